// IAudioHal: how the driver entry, the miniports, the streams and the units
// reach the device side (the adapter and every USB audio function object).
#pragma once

#include "CapabilityRecord.h"
#include "ks/ks.h"
#include "portcls/portcls.h"
#include "stdunk.h"

struct IStreamEngine;
struct IUACNode;

// {7284B608-74F9-4B95-A5BB-EC6DDD0B6F58}
KX_DEFINE_GUID(IID_IAudioHal, 0x7284B608, 0x74F9, 0x4B95, 0xA5, 0xBB, 0xEC, 0x6D, 0xDD, 0x0B, 0x6F, 0x58);

// Device power states as IAudioHal keeps them.
enum AudioHalPowerState : ULONG {
    AudioHalD0 = 1,
    AudioHalD3 = 4,
};

struct IAudioHal : IUnknown {
    STDMETHOD(GetStreamCapabilities)(ULONG streamIndex, CapabilityRecord* record) PURE;
    STDMETHOD(GetComponentId)(KSCOMPONENTID* componentId) PURE;
    STDMETHOD_(ULONG, GetStreamCount)() PURE;
    // No reference is added to the returned stream.
    STDMETHOD(GetStream)(ULONG index, IStreamEngine** stream) PURE;
    STDMETHOD_(ULONG, GetUnitCount)() PURE;
    // No reference is added to the returned unit.
    STDMETHOD(GetUnit)(ULONG index, IUACNode** unit) PURE;
    STDMETHOD_(PDEVICE_OBJECT, GetDeviceObject)() PURE;
    STDMETHOD(Init)(PRESOURCELIST resources, PDEVICE_OBJECT deviceObject, PDEVICE_OBJECT lowerDevice,
                    PDEVICE_OBJECT physicalDevice) PURE;
    STDMETHOD(Start)() PURE;
    STDMETHOD(Stop)() PURE;
    // Registers for the device status changes broadcast on the callback object.
    STDMETHOD(RegisterCallback)(PCALLBACK_FUNCTION callback, PVOID context, PVOID* registration) PURE;
    STDMETHOD(UnregisterCallback)(PVOID registration) PURE;
    STDMETHOD(PreDispatchIrp)(PIRP irp) PURE;
    STDMETHOD(StartHardware)() PURE;
    STDMETHOD(GetCapabilityRecord)(ULONG direction, ULONG endpointType, CapabilityRecord* record) PURE;
};
typedef IAudioHal* PAUDIOHAL;
