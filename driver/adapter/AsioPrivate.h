// IASIOPrivate: the driver side of the private ASIO device interface. A
// user-mode ASIO driver opens "\TDASIOPrivateInterface" on the device and
// sends device-control requests; each code maps to one operation.
#pragma once

#include "stdunk.h"

// {DB4D55AC-CB0E-4611-8CEB-16E32336876D}
KX_DEFINE_GUID(IID_IASIOPrivate, 0xDB4D55AC, 0xCB0E, 0x4611, 0x8C, 0xEB, 0x16, 0xE3, 0x23, 0x36, 0x87, 0x6D);

struct IASIOPrivate : IUnknown {
    STDMETHOD(OpenClient)(PFILE_OBJECT fileObject) PURE;
    STDMETHOD(CloseClient)(PFILE_OBJECT fileObject) PURE;
    // One device-control request on an open client: the system buffer
    // holds the input and receives the output; *bytesReturned never
    // exceeds outputLength. An unknown code gives STATUS_NOT_SUPPORTED.
    STDMETHOD(DeviceControl)(PFILE_OBJECT fileObject, ULONG code, PVOID systemBuffer, ULONG inputLength,
                             ULONG outputLength, ULONG_PTR* bytesReturned) PURE;
};
typedef IASIOPrivate* PASIOPRIVATE;
