// IASIOPrivate: the driver side of the private ASIO device interface. A
// user-mode ASIO driver opens "\TDASIOPrivateInterface" on the device and
// sends device-control requests; each code maps to one operation.
#pragma once

#include "ks/ksmedia.h"
#include "nt/ntddk.h"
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

// Device-control codes of the ASIO file (buffered; every length is checked
// before use, and nothing is returned beyond the output length). A client
// owns at most one stream at a time. The sample buffer is the driver's:
// the client writes render samples into it and reads captured ones from
// it through the system buffer, so no client address is ever touched.
#define KX_ASIO_CODE(function) CTL_CODE(FILE_DEVICE_UNKNOWN, 0x900 + (function), METHOD_BUFFERED, FILE_ANY_ACCESS)
inline constexpr ULONG IOCTL_KX_ASIO_GET_VERSION = KX_ASIO_CODE(0);       // out: ULONG
inline constexpr ULONG IOCTL_KX_ASIO_GET_STREAM_COUNT = KX_ASIO_CODE(1);  // out: ULONG
inline constexpr ULONG IOCTL_KX_ASIO_GET_STREAM_INFO = KX_ASIO_CODE(2);   // in: ULONG stream; out: AsioStreamInfo
inline constexpr ULONG IOCTL_KX_ASIO_GET_FORMAT = KX_ASIO_CODE(3);        // in: AsioFormatQuery; out: 40-byte format
inline constexpr ULONG IOCTL_KX_ASIO_OPEN = KX_ASIO_CODE(4);              // in: AsioOpenRequest
inline constexpr ULONG IOCTL_KX_ASIO_CLOSE = KX_ASIO_CODE(5);
inline constexpr ULONG IOCTL_KX_ASIO_START = KX_ASIO_CODE(6);
inline constexpr ULONG IOCTL_KX_ASIO_STOP = KX_ASIO_CODE(7);
inline constexpr ULONG IOCTL_KX_ASIO_WRITE = KX_ASIO_CODE(8);             // in: render bytes; out: ULONG accepted
inline constexpr ULONG IOCTL_KX_ASIO_READ = KX_ASIO_CODE(9);              // out: captured bytes
inline constexpr ULONG IOCTL_KX_ASIO_GET_POSITION = KX_ASIO_CODE(10);     // out: AsioPosition

inline constexpr ULONG kAsioInterfaceVersion = 1;

// Streams are numbered among those that can serve ASIO.
struct AsioStreamInfo {
    ULONG direction;     // 0 render, 1 capture
    ULONG endpointType;
    ULONG formatCount;
    WCHAR name[51];
    WCHAR reserved;
};
static_assert(sizeof(AsioStreamInfo) == 116);

struct AsioFormatQuery {
    ULONG stream;
    ULONG format;
};

struct AsioOpenRequest {
    ULONG stream;
    ULONG bufferFrames;  // frames of the driver's sample buffer, 16 to 16384
    WAVEFORMATEXTENSIBLE format;
};
static_assert(sizeof(AsioOpenRequest) == 48);

struct AsioPosition {
    ULONGLONG frames;    // frames the device played (render) or captured (capture) since start
    ULONG buffered;      // bytes waiting in the driver's sample buffer
    ULONG running;
};
static_assert(sizeof(AsioPosition) == 16);
