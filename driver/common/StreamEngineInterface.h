// IStreamEngine: the endpoint half of a USB stream, read by the wave
// miniport, device start and removal: direction, name, formats, attached
// units and the WaveCyclic subdevice that publishes the stream.
#pragma once

#include "ks/ksmedia.h"
#include "portcls/portcls.h"
#include "stdunk.h"

struct IUACNode;

// {3D64C291-9F42-43E5-A468-2C5DC9BB2353}
KX_DEFINE_GUID(IID_IStreamEngine, 0x3D64C291, 0x9F42, 0x43E5, 0xA4, 0x68, 0x2C, 0x5D, 0xC9, 0xBB, 0x23, 0x53);

enum StreamDirection : ULONG {
    StreamRender = 0,
    StreamCapture = 1,
};

// Stream names hold at most this many characters (and a terminator).
inline constexpr ULONG kStreamNameMaxChars = 50;

// Creates the wave miniport of one stream.
typedef NTSTATUS (*PSTREAM_MINIPORT_CREATOR)(PUNKNOWN* miniport, REFCLSID portClassId, PUNKNOWN outerUnknown,
                                             POOL_TYPE poolType, ULONG streamIndex);

struct IStreamEngine : IUnknown {
    STDMETHOD_(ULONG, GetDirection)() PURE;
    STDMETHOD_(ULONG, GetEndpointType)() PURE;
    STDMETHOD(SetName)(PCWSTR name) PURE;
    STDMETHOD(GetName)(PWSTR name) PURE;
    STDMETHOD_(ULONG, GetFormatCount)() PURE;
    STDMETHOD(GetFormat)(ULONG index, WAVEFORMATEXTENSIBLE* format) PURE;
    STDMETHOD_(ULONG, GetUnitCount)() PURE;
    STDMETHOD(GetUnit)(ULONG index, IUACNode** unit) PURE;
    STDMETHOD(SetMiniportCreator)(PSTREAM_MINIPORT_CREATOR creator, REFCLSID portClassId) PURE;
    STDMETHOD(SetTopology)(PPORT topologyPort, PUNKNOWN topologyMiniport) PURE;
    STDMETHOD(InstallSubdevice)(PDEVICE_OBJECT deviceObject, PIRP irp, PUNKNOWN adapter) PURE;
    STDMETHOD(RemoveSubdevice)(PDEVICE_OBJECT deviceObject) PURE;
    STDMETHOD(FindFormat)(WAVEFORMATEXTENSIBLE* format) PURE;
    STDMETHOD(RegisterCallback)(PCALLBACK_FUNCTION callback, PVOID context, PVOID* registration) PURE;
    STDMETHOD(UnregisterCallback)(PVOID registration) PURE;
    // Does nothing and returns 0; holds its place in the slot order.
    STDMETHOD_(ULONG, Reserved)() PURE;
    STDMETHOD(Init)(ULONG direction) PURE;
    // TRUE while transfers run on the stream (selective suspend waits).
    STDMETHOD_(BOOLEAN, IsStreaming)() { return FALSE; }
};
typedef IStreamEngine* PSTREAMENGINE;
