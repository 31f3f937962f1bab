// USB request blocks with their Windows x64 layouts, the internal device
// controls that carry them to the bus, the bus interface a function driver
// queries from its physical device object, and the URB build helpers.
#pragma once

#include "nt/io.h"
#include "nt/ntdef.h"
#include "usb/usbdesc.h"

// ---------------------------------------------------------------------------
// Internal device controls (IRP_MJ_INTERNAL_DEVICE_CONTROL on the PDO)

inline constexpr ULONG IOCTL_INTERNAL_USB_SUBMIT_URB = CTL_CODE(FILE_DEVICE_USB, 0, METHOD_NEITHER, FILE_ANY_ACCESS);
inline constexpr ULONG IOCTL_INTERNAL_USB_RESET_PORT = CTL_CODE(FILE_DEVICE_USB, 1, METHOD_NEITHER, FILE_ANY_ACCESS);
inline constexpr ULONG IOCTL_INTERNAL_USB_GET_PORT_STATUS = CTL_CODE(FILE_DEVICE_USB, 4, METHOD_NEITHER, FILE_ANY_ACCESS);
inline constexpr ULONG IOCTL_INTERNAL_USB_CYCLE_PORT = CTL_CODE(FILE_DEVICE_USB, 7, METHOD_NEITHER, FILE_ANY_ACCESS);
inline constexpr ULONG IOCTL_INTERNAL_USB_SUBMIT_IDLE_NOTIFICATION =
    CTL_CODE(FILE_DEVICE_USB, 9, METHOD_NEITHER, FILE_ANY_ACCESS);
static_assert(IOCTL_INTERNAL_USB_SUBMIT_URB == 0x220003);

// GET_PORT_STATUS answer bits.
inline constexpr ULONG USBD_PORT_ENABLED = 0x00000001;
inline constexpr ULONG USBD_PORT_CONNECTED = 0x00000002;

typedef VOID USB_IDLE_CALLBACK(PVOID Context);
typedef USB_IDLE_CALLBACK* PUSB_IDLE_CALLBACK;
struct USB_IDLE_CALLBACK_INFO {
    PUSB_IDLE_CALLBACK IdleCallback;
    PVOID IdleContext;
};
typedef USB_IDLE_CALLBACK_INFO* PUSB_IDLE_CALLBACK_INFO;

// ---------------------------------------------------------------------------
// URB function codes

inline constexpr USHORT URB_FUNCTION_SELECT_CONFIGURATION = 0x0000;
inline constexpr USHORT URB_FUNCTION_SELECT_INTERFACE = 0x0001;
inline constexpr USHORT URB_FUNCTION_ABORT_PIPE = 0x0002;
inline constexpr USHORT URB_FUNCTION_GET_CURRENT_FRAME_NUMBER = 0x0007;
inline constexpr USHORT URB_FUNCTION_CONTROL_TRANSFER = 0x0008;
inline constexpr USHORT URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER = 0x0009;
inline constexpr USHORT URB_FUNCTION_ISOCH_TRANSFER = 0x000A;
inline constexpr USHORT URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE = 0x000B;
inline constexpr USHORT URB_FUNCTION_GET_STATUS_FROM_DEVICE = 0x0013;
inline constexpr USHORT URB_FUNCTION_VENDOR_DEVICE = 0x0017;
inline constexpr USHORT URB_FUNCTION_VENDOR_INTERFACE = 0x0018;
inline constexpr USHORT URB_FUNCTION_VENDOR_ENDPOINT = 0x0019;
inline constexpr USHORT URB_FUNCTION_CLASS_DEVICE = 0x001A;
inline constexpr USHORT URB_FUNCTION_CLASS_INTERFACE = 0x001B;
inline constexpr USHORT URB_FUNCTION_CLASS_ENDPOINT = 0x001C;
inline constexpr USHORT URB_FUNCTION_SYNC_RESET_PIPE_AND_CLEAR_STALL = 0x001E;
inline constexpr USHORT URB_FUNCTION_GET_DESCRIPTOR_FROM_INTERFACE = 0x0028;
inline constexpr USHORT URB_FUNCTION_SYNC_RESET_PIPE = 0x0030;
inline constexpr USHORT URB_FUNCTION_SYNC_CLEAR_STALL = 0x0031;

// Transfer flags.
inline constexpr ULONG USBD_TRANSFER_DIRECTION_OUT = 0;
inline constexpr ULONG USBD_TRANSFER_DIRECTION_IN = 1;
inline constexpr ULONG USBD_SHORT_TRANSFER_OK = 2;
inline constexpr ULONG USBD_START_ISO_TRANSFER_ASAP = 4;

// ---------------------------------------------------------------------------
// USBD status codes

typedef LONG USBD_STATUS;
#define USBD_SUCCESS(status) (static_cast<LONG>(status) >= 0)
#define USBD_ERROR(status) ((static_cast<ULONG>(status) & 0xC0000000u) == 0xC0000000u)

#define KX_USBD_STATUS(name, value) inline constexpr USBD_STATUS name = static_cast<USBD_STATUS>(value##u)
KX_USBD_STATUS(USBD_STATUS_SUCCESS, 0x00000000);
KX_USBD_STATUS(USBD_STATUS_PENDING, 0x40000000);
KX_USBD_STATUS(USBD_STATUS_CRC, 0xC0000001);
KX_USBD_STATUS(USBD_STATUS_STALL_PID, 0xC0000004);
KX_USBD_STATUS(USBD_STATUS_DEV_NOT_RESPONDING, 0xC0000005);
KX_USBD_STATUS(USBD_STATUS_DATA_OVERRUN, 0xC0000008);
KX_USBD_STATUS(USBD_STATUS_DATA_UNDERRUN, 0xC0000009);
KX_USBD_STATUS(USBD_STATUS_BUFFER_OVERRUN, 0xC000000C);
KX_USBD_STATUS(USBD_STATUS_NOT_ACCESSED, 0xC000000F);
KX_USBD_STATUS(USBD_STATUS_XACT_ERROR, 0xC0000011);
KX_USBD_STATUS(USBD_STATUS_ENDPOINT_HALTED, 0xC0000030);
KX_USBD_STATUS(USBD_STATUS_INVALID_URB_FUNCTION, 0x80000200);
KX_USBD_STATUS(USBD_STATUS_INVALID_PARAMETER, 0x80000300);
KX_USBD_STATUS(USBD_STATUS_ERROR_BUSY, 0x80000400);
KX_USBD_STATUS(USBD_STATUS_INVALID_PIPE_HANDLE, 0x80000600);
KX_USBD_STATUS(USBD_STATUS_NO_BANDWIDTH, 0x80000700);
KX_USBD_STATUS(USBD_STATUS_ERROR_SHORT_TRANSFER, 0x80000900);
KX_USBD_STATUS(USBD_STATUS_BAD_START_FRAME, 0xC0000A00);
KX_USBD_STATUS(USBD_STATUS_ISOCH_REQUEST_FAILED, 0xC0000B00);
KX_USBD_STATUS(USBD_STATUS_NOT_SUPPORTED, 0xC0000E00);
KX_USBD_STATUS(USBD_STATUS_INVALID_CONFIGURATION_DESCRIPTOR, 0xC0000F00);
KX_USBD_STATUS(USBD_STATUS_INSUFFICIENT_RESOURCES, 0xC0001000);
KX_USBD_STATUS(USBD_STATUS_SET_CONFIG_FAILED, 0xC0002000);
KX_USBD_STATUS(USBD_STATUS_BUFFER_TOO_SMALL, 0xC0003000);
KX_USBD_STATUS(USBD_STATUS_INTERFACE_NOT_FOUND, 0xC0004000);
KX_USBD_STATUS(USBD_STATUS_TIMEOUT, 0xC0006000);
KX_USBD_STATUS(USBD_STATUS_DEVICE_GONE, 0xC0007000);
KX_USBD_STATUS(USBD_STATUS_CANCELED, 0xC0010000);
KX_USBD_STATUS(USBD_STATUS_ISO_NOT_ACCESSED_BY_HW, 0xC0020000);
KX_USBD_STATUS(USBD_STATUS_ISO_NA_LATE_USBPORT, 0xC0040000);
#undef KX_USBD_STATUS

// ---------------------------------------------------------------------------
// Handles and interface information

typedef PVOID USBD_PIPE_HANDLE;
typedef PVOID USBD_CONFIGURATION_HANDLE;
typedef PVOID USBD_INTERFACE_HANDLE;

enum USBD_PIPE_TYPE { UsbdPipeTypeControl, UsbdPipeTypeIsochronous, UsbdPipeTypeBulk, UsbdPipeTypeInterrupt };

struct USBD_PIPE_INFORMATION {
    USHORT MaximumPacketSize;
    UCHAR EndpointAddress;
    UCHAR Interval;
    USBD_PIPE_TYPE PipeType;
    USBD_PIPE_HANDLE PipeHandle;
    ULONG MaximumTransferSize;
    ULONG PipeFlags;
};
typedef USBD_PIPE_INFORMATION* PUSBD_PIPE_INFORMATION;

struct USBD_INTERFACE_INFORMATION {
    USHORT Length;
    UCHAR InterfaceNumber;
    UCHAR AlternateSetting;
    UCHAR Class;
    UCHAR SubClass;
    UCHAR Protocol;
    UCHAR Reserved;
    USBD_INTERFACE_HANDLE InterfaceHandle;
    ULONG NumberOfPipes;
    USBD_PIPE_INFORMATION Pipes[1];
};
typedef USBD_INTERFACE_INFORMATION* PUSBD_INTERFACE_INFORMATION;

static_assert(sizeof(USBD_PIPE_INFORMATION) == 24);
static_assert(sizeof(USBD_INTERFACE_INFORMATION) == 48);

inline constexpr ULONG GET_USBD_INTERFACE_SIZE(ULONG numEndpoints)
{
    return ULONG(sizeof(USBD_INTERFACE_INFORMATION) +
                 sizeof(USBD_PIPE_INFORMATION) * (numEndpoints == 0 ? 0 : numEndpoints - 1));
}

struct USBD_INTERFACE_LIST_ENTRY {
    PUSB_INTERFACE_DESCRIPTOR InterfaceDescriptor;
    PUSBD_INTERFACE_INFORMATION Interface;
};
typedef USBD_INTERFACE_LIST_ENTRY* PUSBD_INTERFACE_LIST_ENTRY;

struct USBD_ISO_PACKET_DESCRIPTOR {
    ULONG Offset;
    ULONG Length;
    USBD_STATUS Status;
};
typedef USBD_ISO_PACKET_DESCRIPTOR* PUSBD_ISO_PACKET_DESCRIPTOR;

// ---------------------------------------------------------------------------
// URBs

struct URB;
typedef URB* PURB;

struct _URB_HEADER {
    USHORT Length;
    USHORT Function;
    USBD_STATUS Status;
    PVOID UsbdDeviceHandle;
    ULONG UsbdFlags;
};

// Host controller scratch area of every transfer URB.
struct _URB_HCD_AREA {
    PVOID Reserved8[8];
};

struct _URB_SELECT_CONFIGURATION {
    _URB_HEADER Hdr;
    PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor;  // null: unconfigure
    USBD_CONFIGURATION_HANDLE ConfigurationHandle;
    USBD_INTERFACE_INFORMATION Interface;  // one per interface, back to back
};

struct _URB_SELECT_INTERFACE {
    _URB_HEADER Hdr;
    USBD_CONFIGURATION_HANDLE ConfigurationHandle;
    USBD_INTERFACE_INFORMATION Interface;
};

struct _URB_PIPE_REQUEST {
    _URB_HEADER Hdr;
    USBD_PIPE_HANDLE PipeHandle;
    ULONG Reserved;
};

struct _URB_GET_CURRENT_FRAME_NUMBER {
    _URB_HEADER Hdr;
    ULONG FrameNumber;
};

struct _URB_CONTROL_TRANSFER {
    _URB_HEADER Hdr;
    USBD_PIPE_HANDLE PipeHandle;  // null: the default pipe
    ULONG TransferFlags;
    ULONG TransferBufferLength;
    PVOID TransferBuffer;
    PVOID TransferBufferMDL;
    PURB UrbLink;
    _URB_HCD_AREA hca;
    UCHAR SetupPacket[8];
};

struct _URB_CONTROL_VENDOR_OR_CLASS_REQUEST {
    _URB_HEADER Hdr;
    PVOID Reserved;
    ULONG TransferFlags;
    ULONG TransferBufferLength;
    PVOID TransferBuffer;
    PVOID TransferBufferMDL;
    PURB UrbLink;
    _URB_HCD_AREA hca;
    UCHAR RequestTypeReservedBits;
    UCHAR Request;
    USHORT Value;
    USHORT Index;
    USHORT Reserved1;
};

struct _URB_CONTROL_DESCRIPTOR_REQUEST {
    _URB_HEADER Hdr;
    PVOID Reserved;
    ULONG Reserved0;
    ULONG TransferBufferLength;
    PVOID TransferBuffer;
    PVOID TransferBufferMDL;
    PURB UrbLink;
    _URB_HCD_AREA hca;
    USHORT Reserved1;
    UCHAR Index;
    UCHAR DescriptorType;
    USHORT LanguageId;
    USHORT Reserved2;
};

struct _URB_BULK_OR_INTERRUPT_TRANSFER {
    _URB_HEADER Hdr;
    USBD_PIPE_HANDLE PipeHandle;
    ULONG TransferFlags;
    ULONG TransferBufferLength;
    PVOID TransferBuffer;
    PVOID TransferBufferMDL;
    PURB UrbLink;
    _URB_HCD_AREA hca;
};

struct _URB_ISOCH_TRANSFER {
    _URB_HEADER Hdr;
    USBD_PIPE_HANDLE PipeHandle;
    ULONG TransferFlags;
    ULONG TransferBufferLength;
    PVOID TransferBuffer;
    PVOID TransferBufferMDL;
    PURB UrbLink;
    _URB_HCD_AREA hca;
    ULONG StartFrame;
    ULONG NumberOfPackets;
    ULONG ErrorCount;
    USBD_ISO_PACKET_DESCRIPTOR IsoPacket[1];
};

struct URB {
    union {
        _URB_HEADER UrbHeader;
        _URB_SELECT_INTERFACE UrbSelectInterface;
        _URB_SELECT_CONFIGURATION UrbSelectConfiguration;
        _URB_PIPE_REQUEST UrbPipeRequest;
        _URB_GET_CURRENT_FRAME_NUMBER UrbGetCurrentFrameNumber;
        _URB_CONTROL_TRANSFER UrbControlTransfer;
        _URB_CONTROL_DESCRIPTOR_REQUEST UrbControlDescriptorRequest;
        _URB_CONTROL_VENDOR_OR_CLASS_REQUEST UrbControlVendorClassRequest;
        _URB_BULK_OR_INTERRUPT_TRANSFER UrbBulkOrInterruptTransfer;
        _URB_ISOCH_TRANSFER UrbIsochronousTransfer;
    };
};

static_assert(sizeof(_URB_HEADER) == 24);
static_assert(sizeof(_URB_HCD_AREA) == 64);
static_assert(sizeof(_URB_SELECT_CONFIGURATION) == 88);
static_assert(sizeof(_URB_SELECT_INTERFACE) == 80);
static_assert(sizeof(_URB_PIPE_REQUEST) == 40);
static_assert(sizeof(_URB_GET_CURRENT_FRAME_NUMBER) == 32);
static_assert(sizeof(_URB_CONTROL_TRANSFER) == 136);
static_assert(sizeof(_URB_CONTROL_VENDOR_OR_CLASS_REQUEST) == 136);
static_assert(sizeof(_URB_CONTROL_DESCRIPTOR_REQUEST) == 136);
static_assert(sizeof(_URB_BULK_OR_INTERRUPT_TRANSFER) == 128);
static_assert(sizeof(_URB_ISOCH_TRANSFER) == 152);
static_assert(offsetof(_URB_ISOCH_TRANSFER, IsoPacket) == 140);
static_assert(offsetof(_URB_CONTROL_VENDOR_OR_CLASS_REQUEST, Request) == 129);

// Bytes of an isochronous URB with n packets.
inline constexpr ULONG GET_ISO_URB_SIZE(ULONG n)
{
    return ULONG(offsetof(_URB_ISOCH_TRANSFER, IsoPacket) + n * sizeof(USBD_ISO_PACKET_DESCRIPTOR));
}
inline constexpr ULONG GET_SELECT_INTERFACE_REQUEST_SIZE(ULONG numPipes)
{
    return ULONG(sizeof(_URB_SELECT_INTERFACE) + (numPipes == 0 ? 0 : numPipes - 1) * sizeof(USBD_PIPE_INFORMATION));
}

// The stack-location view of IRP_MN_QUERY_INTERFACE.
struct INTERFACE;
typedef VOID INTERFACE_REFERENCE(PVOID Context);
typedef INTERFACE_REFERENCE* PINTERFACE_REFERENCE;
typedef INTERFACE_REFERENCE* PINTERFACE_DEREFERENCE;
struct USB_QUERY_INTERFACE_PARAMETERS {
    const GUID* InterfaceType;
    USHORT Size;
    USHORT Version;
    PVOID Interface;
    PVOID InterfaceSpecificData;
};
static_assert(sizeof(USB_QUERY_INTERFACE_PARAMETERS) <= sizeof(IO_STACK_LOCATION::Parameters));
inline USB_QUERY_INTERFACE_PARAMETERS* UsbQueryInterfaceParameters(PIO_STACK_LOCATION stack)
{
    return reinterpret_cast<USB_QUERY_INTERFACE_PARAMETERS*>(&stack->Parameters);
}

// The bus interface (IRP_MN_QUERY_INTERFACE on the PDO).
KX_DEFINE_GUID(USB_BUS_INTERFACE_USBDI_GUID, 0xB1A96A13, 0x3DE0, 0x4574, 0x9B, 0x01, 0xC0, 0x8F, 0xEA, 0xB3, 0x18, 0xD6);
inline constexpr USHORT USB_BUSIF_USBDI_VERSION_0 = 0;
inline constexpr USHORT USB_BUSIF_USBDI_VERSION_1 = 1;

struct USBD_VERSION_INFORMATION {
    ULONG USBDI_Version;
    ULONG Supported_USB_Version;
};
typedef USBD_VERSION_INFORMATION* PUSBD_VERSION_INFORMATION;

typedef VOID USB_BUSIFFN_GETUSBDI_VERSION(PVOID BusContext, PUSBD_VERSION_INFORMATION VersionInformation,
                                          PULONG HcdCapabilities);
typedef NTSTATUS USB_BUSIFFN_QUERY_BUS_TIME(PVOID BusContext, PULONG CurrentUsbFrame);
typedef NTSTATUS USB_BUSIFFN_SUBMIT_ISO_OUT_URB(PVOID BusContext, PURB Urb);
typedef NTSTATUS USB_BUSIFFN_QUERY_BUS_INFORMATION(PVOID BusContext, ULONG Level, PVOID BusInformationBuffer,
                                                   PULONG BusInformationBufferLength,
                                                   PULONG BusInformationActualLength);
typedef BOOLEAN USB_BUSIFFN_IS_DEVICE_HIGH_SPEED(PVOID BusContext);

struct USB_BUS_INTERFACE_USBDI_V1 {
    USHORT Size;
    USHORT Version;
    PVOID BusContext;
    PINTERFACE_REFERENCE InterfaceReference;
    PINTERFACE_DEREFERENCE InterfaceDereference;
    USB_BUSIFFN_GETUSBDI_VERSION* GetUSBDIVersion;
    USB_BUSIFFN_QUERY_BUS_TIME* QueryBusTime;
    USB_BUSIFFN_SUBMIT_ISO_OUT_URB* SubmitIsoOutUrb;
    USB_BUSIFFN_QUERY_BUS_INFORMATION* QueryBusInformation;
    USB_BUSIFFN_IS_DEVICE_HIGH_SPEED* IsDeviceHighSpeed;
};
typedef USB_BUS_INTERFACE_USBDI_V1* PUSB_BUS_INTERFACE_USBDI_V1;
static_assert(sizeof(USB_BUS_INTERFACE_USBDI_V1) == 72);

// ---------------------------------------------------------------------------
// Bus library routines

// Allocates (non-paged, tag "USBD") a select-configuration URB for the
// listed interfaces, sizes each interface record from its descriptor's
// endpoint count and points the list entries at them. The caller frees it
// with ExFreePool. Null on a bad list or no memory.
PURB USBD_CreateConfigurationRequestEx(PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor,
                                       PUSBD_INTERFACE_LIST_ENTRY InterfaceList);

inline VOID UsbBuildVendorClassRequest(PURB urb, USHORT function, ULONG transferFlags, PVOID buffer, ULONG length,
                                       UCHAR request, USHORT value, USHORT index)
{
    auto& r = urb->UrbControlVendorClassRequest;
    r = {};
    r.Hdr.Length = sizeof(_URB_CONTROL_VENDOR_OR_CLASS_REQUEST);
    r.Hdr.Function = function;
    r.TransferFlags = transferFlags;
    r.TransferBuffer = buffer;
    r.TransferBufferLength = length;
    r.Request = request;
    r.Value = value;
    r.Index = index;
}

inline VOID UsbBuildInterruptOrBulkTransferRequest(PURB urb, USHORT length, USBD_PIPE_HANDLE pipe, PVOID buffer,
                                                   ULONG bufferLength, ULONG transferFlags)
{
    auto& r = urb->UrbBulkOrInterruptTransfer;
    r = {};
    r.Hdr.Length = length;
    r.Hdr.Function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;
    r.PipeHandle = pipe;
    r.TransferBuffer = buffer;
    r.TransferBufferLength = bufferLength;
    r.TransferFlags = transferFlags;
}

// Fills the fixed part of a select-interface URB; the caller sizes it with
// GET_SELECT_INTERFACE_REQUEST_SIZE and sets Interface.Length.
inline VOID UsbBuildSelectInterfaceRequest(PURB urb, USHORT length, USBD_CONFIGURATION_HANDLE configurationHandle,
                                           UCHAR interfaceNumber, UCHAR alternateSetting)
{
    auto& r = urb->UrbSelectInterface;
    r.Hdr = {};
    r.Hdr.Length = length;
    r.Hdr.Function = URB_FUNCTION_SELECT_INTERFACE;
    r.ConfigurationHandle = configurationHandle;
    r.Interface.InterfaceNumber = interfaceNumber;
    r.Interface.AlternateSetting = alternateSetting;
}

inline VOID UsbBuildGetDescriptorRequest(PURB urb, USHORT length, UCHAR descriptorType, UCHAR index, USHORT languageId,
                                         PVOID buffer, ULONG bufferLength)
{
    auto& r = urb->UrbControlDescriptorRequest;
    r = {};
    r.Hdr.Length = length;
    r.Hdr.Function = URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE;
    r.TransferBuffer = buffer;
    r.TransferBufferLength = bufferLength;
    r.DescriptorType = descriptorType;
    r.Index = index;
    r.LanguageId = languageId;
}
