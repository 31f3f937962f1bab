#include "StatusInterrupt.h"

#include "TopologyNotification.h"
#include "UacUnit.h"
#include "UsbAudioFunction.h"

#include <cstring>

namespace {

constexpr UCHAR kStatusOriginatorMask = 0x0F;
constexpr UCHAR kStatusOriginatorAudioControl = 0x00;
constexpr UCHAR kStatusMemoryChanged = 0x40;

// The interrupt IN endpoint of alternate setting 0 of `interfaceNumber`.
PUSB_ENDPOINT_DESCRIPTOR FindStatusEndpoint(PUSB_CONFIGURATION_DESCRIPTOR configuration, UCHAR interfaceNumber)
{
    PUSB_INTERFACE_DESCRIPTOR control =
        USBD_ParseConfigurationDescriptorEx(configuration, configuration, interfaceNumber, 0, -1, -1, -1);
    if (!control)
        return nullptr;
    ULONG total = configuration->wTotalLength;
    PUCHAR start = reinterpret_cast<PUCHAR>(configuration);
    PUCHAR position = reinterpret_cast<PUCHAR>(control) + control->bLength;
    for (;;) {
        auto* next = USBD_ParseDescriptors(start, total, position, -1);
        if (!next || next->bDescriptorType == USB_INTERFACE_DESCRIPTOR_TYPE)
            return nullptr;
        if (next->bDescriptorType == USB_ENDPOINT_DESCRIPTOR_TYPE && next->bLength >= sizeof(USB_ENDPOINT_DESCRIPTOR)) {
            auto* endpoint = reinterpret_cast<PUSB_ENDPOINT_DESCRIPTOR>(next);
            if ((endpoint->bmAttributes & 0x03) == 0x03 && USB_ENDPOINT_DIRECTION_IN(endpoint->bEndpointAddress))
                return endpoint;
        }
        position = reinterpret_cast<PUCHAR>(next) + next->bLength;
    }
}

LARGE_INTEGER RelativeMs(LONGLONG ms)
{
    LARGE_INTEGER due;
    due.QuadPart = -ms * 10000;
    return due;
}

}  // namespace

BOOLEAN CStatusInterruptMonitor::EntityOf(const UCHAR* message, ULONG length, USHORT classVersion, ULONG* entity)
{
    if (classVersion >= 0x0200) {
        if (length < 6)
            return FALSE;
        *entity = message[5];  // high byte of wIndex
        return TRUE;
    }
    if (length < 2 || (message[0] & kStatusOriginatorMask) != kStatusOriginatorAudioControl ||
        (message[0] & kStatusMemoryChanged))
        return FALSE;
    *entity = message[1];
    return TRUE;
}

NTSTATUS CStatusInterruptMonitor::Start()
{
    if (m_Thread)
        return STATUS_SUCCESS;
    IUSBDeviceIo* io = nullptr;
    NTSTATUS status = m_Function->GetDeviceIo(&io);
    if (!NT_SUCCESS(status))
        return status;
    PUSB_CONFIGURATION_DESCRIPTOR configuration = nullptr;
    PUSB_ENDPOINT_DESCRIPTOR endpoint = nullptr;
    if (NT_SUCCESS(io->GetConfigurationDescriptor(&configuration)) && configuration)
        endpoint = FindStatusEndpoint(configuration, m_Function->GetAudioControlInterface());
    PUSBD_INTERFACE_INFORMATION info = nullptr;
    if (endpoint && NT_SUCCESS(io->SelectAlternateSetting(m_Function->GetAudioControlInterface(), 0, &info)) && info)
        for (ULONG i = 0; i < info->NumberOfPipes; ++i)
            if (info->Pipes[i].EndpointAddress == endpoint->bEndpointAddress) {
                m_Pipe = info->Pipes[i].PipeHandle;
                m_MaxPacket = static_cast<USHORT>(info->Pipes[i].MaximumPacketSize & 0x07FF);
            }
    if (m_Pipe && m_MaxPacket)
        status = io->AllocateTransferIrp(&m_Irp);
    io->Release();
    if (!m_Pipe || !m_MaxPacket)
        return STATUS_SUCCESS;  // no status endpoint: nothing to watch
    if (!NT_SUCCESS(status))
        return status;

    KeInitializeEvent(&m_StopEvent, NotificationEvent, FALSE);
    KeInitializeEvent(&m_TransferEvent, NotificationEvent, FALSE);
    HANDLE handle = nullptr;
    status = PsCreateSystemThread(&handle, THREAD_ALL_ACCESS, nullptr, nullptr, nullptr, ThreadMain, this);
    if (NT_SUCCESS(status)) {
        ObReferenceObjectByHandle(handle, THREAD_ALL_ACCESS, nullptr, KernelMode, &m_Thread, nullptr);
        ZwClose(handle);
    } else {
        IoFreeIrp(m_Irp);
        m_Irp = nullptr;
    }
    return status;
}

VOID CStatusInterruptMonitor::Stop()
{
    if (!m_Thread)
        return;
    KeSetEvent(&m_StopEvent, IO_NO_INCREMENT, FALSE);
    KeWaitForSingleObject(m_Thread, Executive, KernelMode, FALSE, nullptr);
    ObDereferenceObject(m_Thread);
    m_Thread = nullptr;
    IoFreeIrp(m_Irp);
    m_Irp = nullptr;
}

VOID CStatusInterruptMonitor::ThreadMain(PVOID context)
{
    auto* self = static_cast<CStatusInterruptMonitor*>(context);
    IUSBDeviceIo* io = nullptr;
    if (NT_SUCCESS(self->m_Function->GetDeviceIo(&io))) {
        self->Run(io);
        io->Release();
    }
    PsTerminateSystemThread(STATUS_SUCCESS);
}

VOID CStatusInterruptMonitor::Run(IUSBDeviceIo* io)
{
    ULONG failures = 0;
    for (;;) {
        ULONG length = 0;
        NTSTATUS status = Receive(io, &length);
        if (status == STATUS_CANCELLED && KeReadStateEvent(&m_StopEvent))
            return;
        if (NT_SUCCESS(status)) {
            failures = 0;
            ULONG entity = 0;
            if (EntityOf(m_Buffer, length, m_Function->GetClassVersion(), &entity))
                Report(entity);
            continue;
        }
        if (io->IsDeviceGone() || status == STATUS_DEVICE_NOT_CONNECTED)
            return;
        if (++failures >= kMaxFailures) {
            DbgPrint("CStatusInterruptMonitor::Run giving up after %u failures ntStatus = %x\n", failures, status);
            return;
        }
        LARGE_INTEGER retry = RelativeMs(kRetryMs);
        if (KeWaitForSingleObject(&m_StopEvent, Executive, KernelMode, FALSE, &retry) == STATUS_SUCCESS)
            return;
    }
}

NTSTATUS CStatusInterruptMonitor::TransferDone(PDEVICE_OBJECT, PIRP, PVOID context)
{
    KeSetEvent(&static_cast<CStatusInterruptMonitor*>(context)->m_TransferEvent, IO_NO_INCREMENT, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

NTSTATUS CStatusInterruptMonitor::Receive(IUSBDeviceIo* io, ULONG* length)
{
    IoReuseIrp(m_Irp, STATUS_NOT_SUPPORTED);
    std::memset(&m_Urb, 0, sizeof(m_Urb));
    _URB_BULK_OR_INTERRUPT_TRANSFER& transfer = m_Urb.UrbBulkOrInterruptTransfer;
    transfer.Hdr.Length = sizeof(transfer);
    transfer.Hdr.Function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;
    transfer.PipeHandle = m_Pipe;
    transfer.TransferFlags = USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK;
    transfer.TransferBuffer = m_Buffer;
    transfer.TransferBufferLength = m_MaxPacket < sizeof(m_Buffer) ? m_MaxPacket : sizeof(m_Buffer);
    io->PrepareUrbIrp(m_Irp, &m_Urb);
    IoSetCompletionRoutine(m_Irp, TransferDone, this, TRUE, TRUE, TRUE);
    KeClearEvent(&m_TransferEvent);
    io->CallLowerDriver(m_Irp);

    PVOID events[2] = {&m_TransferEvent, &m_StopEvent};
    NTSTATUS wait = KeWaitForMultipleObjects(2, events, WaitAny, Executive, KernelMode, FALSE, nullptr, nullptr);
    if (wait == STATUS_WAIT_1) {
        IoCancelIrp(m_Irp);
        KeWaitForSingleObject(&m_TransferEvent, Executive, KernelMode, FALSE, nullptr);
        return STATUS_CANCELLED;
    }
    *length = transfer.TransferBufferLength < sizeof(m_Buffer) ? transfer.TransferBufferLength : sizeof(m_Buffer);
    return m_Irp->IoStatus.Status;
}

VOID CStatusInterruptMonitor::Report(ULONG entity)
{
    CUACUnit* unit = nullptr;
    ULONG nodeId = 0;
    if (!NT_SUCCESS(m_Function->FindUnitObject(entity, &unit)) || !unit ||
        !NT_SUCCESS(unit->GetNodeId(0, 0, &nodeId)))
        return;
    AudioHalNotification record = {AudioHalNotifyControl, AudioHalNotifyNodeChanged, nodeId, 0};
    ExNotifyCallback(m_Function->GetCallbackObject(), &record, nullptr);
}
