// IUSBStream: how the physical endpoints, the wave streams and the ASIO
// client share one isochronous USB streaming interface. Clients register
// with a format, acquire the stream (it opens with the first acquired
// client's format), start and stop; the stream drives them through its
// callback object "\Callback\CyclicControlAddr%p", whose callbacks get a
// StreamNotification as their first argument.
#pragma once

#include "StreamEngineInterface.h"

// {7C4D1930-875A-418C-A0A4-3A30456A8996}
KX_DEFINE_GUID(IID_IUSBStream, 0x7C4D1930, 0x875A, 0x418C, 0xA0, 0xA4, 0x3A, 0x30, 0x45, 0x6A, 0x89, 0x96);
// {AA68946D-7D26-4137-9A5D-71E1EDB6C0CC}
KX_DEFINE_GUID(IID_IUSBStreamDrm, 0xAA68946D, 0x7D26, 0x4137, 0x9A, 0x5D, 0x71, 0xE1, 0xED, 0xB6, 0xC0, 0xCC);

enum StreamClientKind : ULONG {
    StreamClientPhysicalEndpoint = 2,
    StreamClientWaveStream = 3,
    StreamClientAsio = 4,
};

enum StreamNotifyCode : ULONG {
    StreamNotifyBytesDone = 1,     // data: null; bytes: bytes the transfer or ring pass finished
    StreamNotifyFormat = 2,        // data: the client's format; bytes: period (bit 31: restart)
    StreamNotifyRenderData = 3,    // data: buffer to fill; bytes: in, wanted; out, bytes written
    StreamNotifyCaptureData = 4,   // data: captured bytes in the ring; bytes: their count
};

// Bit 31 of a format notification's period: the stream (re)starts from
// nothing, clients rewind their position.
inline constexpr ULONG kStreamPeriodRestart = 0x80000000u;

// The record every cyclic-control callback receives as argument 1.
// `context` is the client the notification is addressed to (the format
// owner for codes 2 and 3) or null when every client may read it (1, 4).
struct StreamNotification {
    PVOID context;
    ULONG code;
    PVOID data;
    ULONG bytes;
};
static_assert(sizeof(StreamNotification) == 32);

struct StreamClient;
typedef StreamClient* PSTREAMCLIENT;

struct IUSBStream : IUnknown {
    // period: milliseconds per transfer (0: 10); value: transfers kept in
    // flight (0: 10). The format must be one FindFormat accepts.
    STDMETHOD(RegisterClient)(ULONG kind, const WAVEFORMATEXTENSIBLE* format, ULONG period, ULONG value,
                              PCALLBACK_FUNCTION callback, PVOID context, PSTREAMCLIENT* client) PURE;
    STDMETHOD(UnregisterClient)(PSTREAMCLIENT client) PURE;
    STDMETHOD(StartClient)(PSTREAMCLIENT client, ULONG position, ULONG* flags) PURE;
    STDMETHOD(StopClient)(PSTREAMCLIENT client) PURE;
    STDMETHOD(AcquireClient)(PSTREAMCLIENT client, ULONG* period, ULONG* startValue) PURE;
    STDMETHOD(ReleaseClient)(PSTREAMCLIENT client) PURE;
    STDMETHOD(SelectAlternateSetting)(UCHAR alternateSetting) PURE;
    STDMETHOD(FreeTransferSlots)() PURE;
    STDMETHOD(AbortPipe)() PURE;
    STDMETHOD(RecoverFromError)() PURE;
    STDMETHOD(SelectZeroBandwidth)() PURE;
    STDMETHOD(Restart)() PURE;
    STDMETHOD(SendStreamUrb)() PURE;
    STDMETHOD(CompleteTransfer)(PDEVICE_OBJECT deviceObject, PIRP irp, PVOID slot) PURE;
    STDMETHOD_(VOID, CyclicControlThread)() PURE;
    STDMETHOD(Open)(const WAVEFORMATEXTENSIBLE* format, ULONG* startValue) PURE;
    STDMETHOD(Close)() PURE;
    STDMETHOD(Start)(ULONG startValue) PURE;
    STDMETHOD(Stop)() PURE;
    STDMETHOD_(BOOLEAN, IsUsbStream)() PURE;
};
typedef IUSBStream* PUSBSTREAM;

struct IUSBStreamDrm : IUnknown {
    STDMETHOD(ForwardContentId)(ULONG contentId) PURE;
};
