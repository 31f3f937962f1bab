#include "UsbDevice.h"

#include "AudioFunctionLayout.h"
#include "DriverNotice.h"

#include <cstring>

namespace {

constexpr ULONG kUsbTag = KX_POOL_TAG("USBA");
constexpr USHORT kLanguageUsEnglish = 0x0409;

bool IsDeviceGoneStatus(NTSTATUS status, USBD_STATUS usbdStatus)
{
    return status == STATUS_DEVICE_NOT_CONNECTED || status == STATUS_NO_SUCH_DEVICE ||
           usbdStatus == USBD_STATUS_DEVICE_GONE;
}

// Every descriptor of the configuration must have a length of at least 2
// and end inside wTotalLength.
bool DescriptorsChainInside(const UCHAR* bytes, ULONG total)
{
    ULONG offset = 0;
    while (offset < total) {
        if (total - offset < 2)
            return false;
        UCHAR length = bytes[offset];
        if (length < 2 || length > total - offset)
            return false;
        offset += length;
    }
    return true;
}

NTSTATUS SignalCompletion(PDEVICE_OBJECT, PIRP, PVOID context)
{
    KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

}  // namespace

NTSTATUS CUsbDevice::Start(PDEVICE_OBJECT lowerDevice)
{
    PAGED_CODE();
    if (!lowerDevice)
        return STATUS_INVALID_PARAMETER;
    m_Lower = lowerDevice;
    m_DeviceDescriptor = static_cast<PUSB_DEVICE_DESCRIPTOR>(
        AllocateZeroedPool(NonPagedPool, sizeof(USB_DEVICE_DESCRIPTOR), kUsbTag));
    if (!m_DeviceDescriptor)
        return STATUS_INSUFFICIENT_RESOURCES;
    ULONG transferred = 0;
    NTSTATUS status = GetDescriptor(USB_DEVICE_DESCRIPTOR_TYPE, 0, 0, m_DeviceDescriptor,
                                    sizeof(USB_DEVICE_DESCRIPTOR), &transferred);
    if (NT_SUCCESS(status) && (transferred < sizeof(USB_DEVICE_DESCRIPTOR) ||
                               m_DeviceDescriptor->bLength < sizeof(USB_DEVICE_DESCRIPTOR) ||
                               m_DeviceDescriptor->bNumConfigurations == 0))
        status = STATUS_DEVICE_CONFIGURATION_ERROR;
    if (NT_SUCCESS(status))
        status = ReadConfiguration();
    if (NT_SUCCESS(status))
        status = SelectConfiguration();
    if (NT_SUCCESS(status))
        status = QuerySpeed();
    if (!NT_SUCCESS(status))
        Stop();
    return status;
}

VOID CUsbDevice::Stop()
{
    if (m_ConfigurationHandle && !IsGone()) {
        // Unconfigure: the device stops drawing bandwidth.
        _URB_SELECT_CONFIGURATION urb = {};
        urb.Hdr.Length = sizeof(urb);
        urb.Hdr.Function = URB_FUNCTION_SELECT_CONFIGURATION;
        SubmitUrbSynchronously(reinterpret_cast<PURB>(&urb));
    }
    m_ConfigurationHandle = nullptr;
    for (PUSBD_INTERFACE_INFORMATION& info : m_Interfaces) {
        if (info)
            ExFreePoolWithTag(info, kUsbTag);
        info = nullptr;
    }
    if (m_Configuration)
        ExFreePoolWithTag(m_Configuration, kUsbTag);
    if (m_DeviceDescriptor)
        ExFreePoolWithTag(m_DeviceDescriptor, kUsbTag);
    m_Configuration = nullptr;
    m_DeviceDescriptor = nullptr;
    m_AudioControlInterface = 0xFF;
}

NTSTATUS CUsbDevice::GetDescriptor(UCHAR type, UCHAR index, USHORT language, PVOID buffer, ULONG length,
                                   ULONG* transferred)
{
    URB urb;
    UsbBuildGetDescriptorRequest(&urb, sizeof(_URB_CONTROL_DESCRIPTOR_REQUEST), type, index, language, buffer, length);
    NTSTATUS status = SubmitUrbSynchronously(&urb);
    ULONG got = urb.UrbControlDescriptorRequest.TransferBufferLength;
    *transferred = got < length ? got : length;
    return status;
}

NTSTATUS CUsbDevice::ReadConfiguration()
{
    USB_CONFIGURATION_DESCRIPTOR header = {};
    ULONG transferred = 0;
    NTSTATUS status = GetDescriptor(USB_CONFIGURATION_DESCRIPTOR_TYPE, 0, 0, &header, sizeof(header), &transferred);
    if (!NT_SUCCESS(status))
        return status;
    ULONG total = header.wTotalLength;
    if (transferred < sizeof(header) || header.bLength < sizeof(header) ||
        header.bDescriptorType != USB_CONFIGURATION_DESCRIPTOR_TYPE || total < sizeof(header) ||
        total > kMaxConfigurationBytes)
        return STATUS_DEVICE_CONFIGURATION_ERROR;
    m_Configuration =
        static_cast<PUSB_CONFIGURATION_DESCRIPTOR>(AllocateZeroedPool(NonPagedPool, total, kUsbTag));
    if (!m_Configuration)
        return STATUS_INSUFFICIENT_RESOURCES;
    status = GetDescriptor(USB_CONFIGURATION_DESCRIPTOR_TYPE, 0, 0, m_Configuration, total, &transferred);
    if (!NT_SUCCESS(status))
        return status;
    if (transferred != total || m_Configuration->wTotalLength != total ||
        !DescriptorsChainInside(reinterpret_cast<const UCHAR*>(m_Configuration), total)) {
        KxNotice("the device is refused: its configuration's descriptors do not chain inside wTotalLength %u\n",
                 total);
        return STATUS_DEVICE_CONFIGURATION_ERROR;
    }
    // The class version is that of the audio function, not of whichever
    // AudioControl interface comes first.
    AUDIO_FUNCTION_LAYOUT function;
    FindAudioFunction(reinterpret_cast<const UCHAR*>(m_Configuration), total, &function);
    m_AudioControlInterface = function.ControlInterface;
    m_AudioControlProtocol = function.Protocol;
    return STATUS_SUCCESS;
}

NTSTATUS CUsbDevice::SelectConfiguration()
{
    USBD_INTERFACE_LIST_ENTRY list[kMaxInterfaces + 1] = {};
    ULONG count = 0;
    PUSB_INTERFACE_DESCRIPTOR found = nullptr;
    for (PVOID start = m_Configuration;
         (found = USBD_ParseConfigurationDescriptorEx(m_Configuration, start, -1, 0, -1, -1, -1)) != nullptr;
         start = reinterpret_cast<PUCHAR>(found) + found->bLength) {
        if (found->bInterfaceNumber >= kMaxInterfaces || count >= kMaxInterfaces)
            return STATUS_DEVICE_CONFIGURATION_ERROR;
        // An interface number the configuration lists twice at setting 0
        // is selected once, as its first listing has it.
        BOOLEAN repeated = FALSE;
        for (ULONG i = 0; i < count; ++i)
            repeated = repeated || list[i].InterfaceDescriptor->bInterfaceNumber == found->bInterfaceNumber;
        if (repeated) {
            DbgPrint("CUsbDevice::SelectConfiguration: interface %u is listed twice at alternate setting 0; the "
                     "first stays\n",
                     found->bInterfaceNumber);
            continue;
        }
        list[count++].InterfaceDescriptor = found;
    }
    if (count == 0)
        return STATUS_DEVICE_CONFIGURATION_ERROR;
    PURB urb = USBD_CreateConfigurationRequestEx(m_Configuration, list);
    if (!urb)
        return STATUS_INSUFFICIENT_RESOURCES;
    NTSTATUS status = SubmitUrbSynchronously(urb);
    if (NT_SUCCESS(status)) {
        m_ConfigurationHandle = urb->UrbSelectConfiguration.ConfigurationHandle;
        for (ULONG i = 0; i < count && NT_SUCCESS(status); ++i) {
            PUSBD_INTERFACE_INFORMATION info = list[i].Interface;
            auto* copy = static_cast<PUSBD_INTERFACE_INFORMATION>(
                AllocateZeroedPool(NonPagedPool, info->Length, kUsbTag));
            if (!copy) {
                status = STATUS_INSUFFICIENT_RESOURCES;
                break;
            }
            std::memcpy(copy, info, info->Length);
            // Indexed by the checked descriptor's number; a copy already
            // there is replaced, not lost.
            PUSBD_INTERFACE_INFORMATION& slot = m_Interfaces[list[i].InterfaceDescriptor->bInterfaceNumber];
            if (slot)
                ExFreePoolWithTag(slot, kUsbTag);
            slot = copy;
        }
    }
    ExFreePool(urb);
    return status;
}

NTSTATUS CUsbDevice::SelectAlternateSetting(UCHAR interfaceNumber, UCHAR alternateSetting,
                                            PUSBD_INTERFACE_INFORMATION* information)
{
    if (information)
        *information = nullptr;
    if (!m_Configuration || !m_ConfigurationHandle || interfaceNumber >= kMaxInterfaces)
        return STATUS_INVALID_DEVICE_STATE;
    PUSB_INTERFACE_DESCRIPTOR descriptor = USBD_ParseConfigurationDescriptorEx(
        m_Configuration, m_Configuration, interfaceNumber, alternateSetting, -1, -1, -1);
    if (!descriptor)
        return STATUS_INVALID_PARAMETER;
    ULONG pipes = descriptor->bNumEndpoints;
    ULONG urbBytes = GET_SELECT_INTERFACE_REQUEST_SIZE(pipes);
    auto* urb = static_cast<PURB>(AllocateZeroedPool(NonPagedPool, urbBytes, kUsbTag));
    if (!urb)
        return STATUS_INSUFFICIENT_RESOURCES;
    _URB_SELECT_INTERFACE& select = urb->UrbSelectInterface;
    select.Hdr.Length = static_cast<USHORT>(urbBytes);
    select.Hdr.Function = URB_FUNCTION_SELECT_INTERFACE;
    select.ConfigurationHandle = m_ConfigurationHandle;
    select.Interface.Length = static_cast<USHORT>(GET_USBD_INTERFACE_SIZE(pipes));
    select.Interface.InterfaceNumber = interfaceNumber;
    select.Interface.AlternateSetting = alternateSetting;
    select.Interface.NumberOfPipes = pipes;
    NTSTATUS status = SubmitUrbSynchronously(urb);
    if (NT_SUCCESS(status)) {
        ULONG infoBytes = select.Interface.Length;
        auto* copy = static_cast<PUSBD_INTERFACE_INFORMATION>(AllocateZeroedPool(NonPagedPool, infoBytes, kUsbTag));
        if (!copy) {
            status = STATUS_INSUFFICIENT_RESOURCES;
        } else {
            std::memcpy(copy, &select.Interface, infoBytes);
            if (m_Interfaces[interfaceNumber])
                ExFreePoolWithTag(m_Interfaces[interfaceNumber], kUsbTag);
            m_Interfaces[interfaceNumber] = copy;
            if (information)
                *information = copy;
        }
    }
    ExFreePoolWithTag(urb, kUsbTag);
    return status;
}

VOID CUsbDevice::PrepareUrbIrp(PIRP irp, PURB urb)
{
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    next->MinorFunction = 0;
    next->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
    next->Parameters.Others.Argument1 = urb;
}

NTSTATUS CUsbDevice::SubmitUrbSynchronously(PURB urb)
{
    if (!urb)
        return STATUS_INVALID_PARAMETER;
    if (IsGone() || !m_Lower)
        return STATUS_DEVICE_NOT_CONNECTED;
    if (m_Activity)
        m_Activity(m_ActivityContext);
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IO_STATUS_BLOCK io = {};
    PIRP irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB, m_Lower, nullptr, 0, nullptr, 0, TRUE,
                                             &done, &io);
    if (!irp)
        return STATUS_INSUFFICIENT_RESOURCES;
    IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = urb;
    NTSTATUS status = IoCallDriver(m_Lower, irp);
    if (status == STATUS_PENDING) {
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
        status = io.Status;
    }
    NoteFailure(status, urb->UrbHeader.Status);
    return status;
}

NTSTATUS CUsbDevice::CallLowerDriver(PIRP irp)
{
    if (!irp)
        return STATUS_INVALID_PARAMETER;
    return IoCallDriver(m_Lower, irp);
}

NTSTATUS CUsbDevice::AllocateTransferIrp(PIRP* irp)
{
    if (!irp)
        return STATUS_INVALID_PARAMETER;
    *irp = m_Lower ? IoAllocateIrp(m_Lower->StackSize, FALSE) : nullptr;
    return *irp ? STATUS_SUCCESS : STATUS_INSUFFICIENT_RESOURCES;
}

NTSTATUS CUsbDevice::GetCurrentFrameNumber(ULONG* frameNumber)
{
    if (!frameNumber)
        return STATUS_INVALID_PARAMETER;
    URB urb = {};
    urb.UrbGetCurrentFrameNumber.Hdr.Length = sizeof(_URB_GET_CURRENT_FRAME_NUMBER);
    urb.UrbGetCurrentFrameNumber.Hdr.Function = URB_FUNCTION_GET_CURRENT_FRAME_NUMBER;
    NTSTATUS status = SubmitUrbSynchronously(&urb);
    *frameNumber = NT_SUCCESS(status) ? urb.UrbGetCurrentFrameNumber.FrameNumber : 0;
    return status;
}

NTSTATUS CUsbDevice::SendInternalControl(ULONG code, PVOID argument)
{
    if (IsGone() || !m_Lower)
        return STATUS_DEVICE_NOT_CONNECTED;
    if (m_Activity)
        m_Activity(m_ActivityContext);
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IO_STATUS_BLOCK io = {};
    PIRP irp = IoBuildDeviceIoControlRequest(code, m_Lower, nullptr, 0, nullptr, 0, TRUE, &done, &io);
    if (!irp)
        return STATUS_INSUFFICIENT_RESOURCES;
    IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = argument;
    NTSTATUS status = IoCallDriver(m_Lower, irp);
    if (status == STATUS_PENDING) {
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
        status = io.Status;
    }
    NoteFailure(status, USBD_STATUS_SUCCESS);
    return status;
}

NTSTATUS CUsbDevice::CyclePort()
{
    return SendInternalControl(IOCTL_INTERNAL_USB_CYCLE_PORT, nullptr);
}

// A bus without the USBDI interface runs the device at full speed.
NTSTATUS CUsbDevice::QuerySpeed()
{
    m_HighSpeed = FALSE;
    PIRP irp = IoAllocateIrp(m_Lower->StackSize, FALSE);
    if (!irp)
        return STATUS_INSUFFICIENT_RESOURCES;
    USB_BUS_INTERFACE_USBDI_V1 bus = {};
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = IRP_MJ_PNP;
    next->MinorFunction = IRP_MN_QUERY_INTERFACE;
    next->Parameters.QueryInterface.InterfaceType = &USB_BUS_INTERFACE_USBDI_GUID;
    next->Parameters.QueryInterface.Size = sizeof(bus);
    next->Parameters.QueryInterface.Version = USB_BUSIF_USBDI_VERSION_1;
    next->Parameters.QueryInterface.Interface = reinterpret_cast<PINTERFACE>(&bus);
    IoSetCompletionRoutine(irp, SignalCompletion, &done, TRUE, TRUE, TRUE);
    if (IoCallDriver(m_Lower, irp) == STATUS_PENDING)
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    if (NT_SUCCESS(irp->IoStatus.Status) && bus.IsDeviceHighSpeed) {
        m_HighSpeed = bus.IsDeviceHighSpeed(bus.BusContext);
        if (bus.InterfaceDereference)
            bus.InterfaceDereference(bus.BusContext);
    }
    IoFreeIrp(irp);
    return STATUS_SUCCESS;
}

NTSTATUS CUsbDevice::GetString(UCHAR index, PWSTR text, ULONG capacity)
{
    if (!text || capacity == 0)
        return STATUS_INVALID_PARAMETER;
    text[0] = 0;
    if (index == 0)
        return STATUS_NOT_FOUND;
    UCHAR buffer[256] = {};
    ULONG transferred = 0;
    NTSTATUS status = GetDescriptor(USB_STRING_DESCRIPTOR_TYPE, index, kLanguageUsEnglish, buffer, sizeof(buffer),
                                    &transferred);
    if (!NT_SUCCESS(status))
        return status;
    ULONG length = buffer[0];
    if (transferred < 2 || length < 2 || length > transferred || buffer[1] != USB_STRING_DESCRIPTOR_TYPE)
        return STATUS_DEVICE_DATA_ERROR;
    ULONG chars = (length - 2) / 2;
    if (chars >= capacity)
        chars = capacity - 1;
    std::memcpy(text, buffer + 2, chars * sizeof(WCHAR));
    text[chars] = 0;
    return STATUS_SUCCESS;
}

VOID CUsbDevice::NoteFailure(NTSTATUS status, USBD_STATUS usbdStatus)
{
    if (IsDeviceGoneStatus(status, usbdStatus))
        SetGone();
}
