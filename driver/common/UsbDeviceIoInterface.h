// IUSBDeviceIo: the USB device as the function object, its units and its
// streams reach it: descriptors, interface selection, synchronous URBs,
// transfers passed to the bus, frame number, port cycle and the device-gone
// test. Implemented by the adapter object.
#pragma once

#include "stdunk.h"
#include "usb/urb.h"
#include "usb/usbdesc.h"

// {4E0BFAF2-66CC-40AC-8203-C3C4D08CD4FF}
KX_DEFINE_GUID(IID_IUSBDeviceIo, 0x4E0BFAF2, 0x66CC, 0x40AC, 0x82, 0x03, 0xC3, 0xC4, 0xD0, 0x8C, 0xD4, 0xFF);

struct IUSBDeviceIo : IUnknown {
    // The device's descriptors, owned by the adapter while it is started.
    STDMETHOD(GetDeviceDescriptor)(PUSB_DEVICE_DESCRIPTOR* descriptor) PURE;
    STDMETHOD(GetConfigurationDescriptor)(PUSB_CONFIGURATION_DESCRIPTOR* descriptor) PURE;
    // Selects an alternate setting; *information (adapter-owned, valid until
    // the next selection of that interface) describes its pipes.
    STDMETHOD(SelectAlternateSetting)(UCHAR interfaceNumber, UCHAR alternateSetting,
                                      PUSBD_INTERFACE_INFORMATION* information) PURE;
    // The AudioControl interface number (wIndex low byte of unit requests).
    STDMETHOD_(UCHAR, GetInterfaceNumber)() PURE;
    STDMETHOD_(BOOLEAN, IsHighSpeed)() PURE;
    // Allocates an IRP for transfers to the bus (IoFreeIrp when done).
    STDMETHOD(AllocateTransferIrp)(PIRP* irp) PURE;
    // Sends an IRP whose next stack location the caller prepared to the bus.
    STDMETHOD(CallLowerDriver)(PIRP irp) PURE;
    // Submits a URB and waits for it (PASSIVE_LEVEL).
    STDMETHOD(SubmitUrbSynchronously)(PURB urb) PURE;
    STDMETHOD(GetCurrentFrameNumber)(ULONG* frameNumber) PURE;
    STDMETHOD(CyclePort)() PURE;
    STDMETHOD_(BOOLEAN, IsDeviceGone)() PURE;
    // Prepares the next stack location of `irp` to carry `urb` to the bus.
    STDMETHOD_(void, PrepareUrbIrp)(PIRP irp, PURB urb) PURE;
};
typedef IUSBDeviceIo* PUSBDEVICEIO;
