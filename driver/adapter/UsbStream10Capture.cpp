#include "UsbStream10Capture.h"

#include <cstring>

namespace {

constexpr ULONG kIsoHeaderBytes = sizeof(_URB_ISOCH_TRANSFER);
constexpr ULONG kIsoPacketBytes = sizeof(USBD_ISO_PACKET_DESCRIPTOR);
constexpr ULONG kMinPacketsInFlight = 10;

}  // namespace

CUSBStream10Capture::~CUSBStream10Capture()
{
    CKernelMutexLock lock(m_Lock);
    StopLocked();
    CloseLocked();
}

NTSTATUS CUSBStream10Capture::SizeTransfers(const StreamEndpoints& endpoints, ULONG* urbBytes, ULONG* dataBytes)
{
    ULONG block = m_CurrentFormat.Format.nBlockAlign;
    // The device's width is the format's: capture does not widen samples.
    if (!block || !m_Rate || m_SubslotBytes || endpoints.dataMaxPacket < block)
        return STATUS_NOT_SUPPORTED;
    if (m_MsPerTransfer * m_TransfersPerStart < kMinPacketsInFlight)
        m_TransfersPerStart = (kMinPacketsInFlight + m_MsPerTransfer - 1) / m_MsPerTransfer;
    if (m_TransfersPerStart > kTransferSlotCount)
        m_TransfersPerStart = kTransferSlotCount;
    m_SamplesPerPacket = endpoints.dataMaxPacket / block;
    ULONG packets = m_MsPerTransfer * m_PacketsPerMs;
    *urbBytes = packets * kIsoPacketBytes + kIsoHeaderBytes;
    *dataBytes = m_SamplesPerPacket * block * packets;
    return STATUS_SUCCESS;
}

VOID CUSBStream10Capture::ClearCounters()
{
    CUSBStream::ClearCounters();
    KIRQL irql;
    KeAcquireSpinLock(&m_RingLock, &irql);
    m_WriteOffset = 0;
    m_ReadOffset = 0;
    m_ExpectedAccumulator = 0;
    m_ClockDelivered = 0;
    m_ClockNominal = 0;
    m_ClockTransfers = 0;
    KeReleaseSpinLock(&m_RingLock, irql);
}

BOOLEAN CUSBStream10Capture::ReadDeviceClock(ULONG64* delivered, ULONG64* nominal)
{
    if (!delivered || !nominal)
        return FALSE;
    KIRQL irql;
    KeAcquireSpinLock(&m_RingLock, &irql);
    *delivered = m_ClockDelivered;
    *nominal = m_ClockNominal;
    KeReleaseSpinLock(&m_RingLock, irql);
    return m_State == UsbStreamRunning ? TRUE : FALSE;
}

NTSTATUS CUSBStream10Capture::SendStreamUrb()
{
    IUSBDeviceIo* io = m_DeviceIo;
    if (!io)
        return STATUS_INVALID_DEVICE_STATE;
    KIRQL irql;
    KeAcquireSpinLock(&m_SendLock, &irql);
    if (m_State != UsbStreamRunning) {
        KeReleaseSpinLock(&m_SendLock, irql);
        return STATUS_SUCCESS;
    }
    if (m_DeviceGone || io->IsDeviceGone()) {
        KeReleaseSpinLock(&m_SendLock, irql);
        return STATUS_DEVICE_NOT_CONNECTED;
    }
    TransferSlot* slot = TakeSlot();
    if (!slot) {
        ++m_Counters.slotMisses;
        KeReleaseSpinLock(&m_SendLock, irql);
        return STATUS_BUFFER_TOO_SMALL;
    }
    ULONG packets = m_MsPerTransfer * m_PacketsPerMs;
    ULONG urbLength = packets * kIsoPacketBytes + kIsoHeaderBytes;
    std::memset(slot->urb, 0, urbLength);
    _URB_ISOCH_TRANSFER& x = slot->urb->UrbIsochronousTransfer;
    x.Hdr.Length = USHORT(urbLength);
    x.Hdr.Function = URB_FUNCTION_ISOCH_TRANSFER;
    x.PipeHandle = m_Information->Pipes[m_DataPipeIndex].PipeHandle;
    x.TransferBuffer = slot->data;
    x.TransferFlags = USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK |
                      (m_ExplicitStart ? 0 : USBD_START_ISO_TRANSFER_ASAP);
    ULONG slotBytes = m_CurrentFormat.Format.nBlockAlign * m_SamplesPerPacket;
    ULONG offset = 0;
    for (ULONG i = 0; i < packets; ++i) {
        x.IsoPacket[i].Offset = offset;
        x.IsoPacket[i].Length = 0;
        offset += slotBytes;
    }
    x.NumberOfPackets = packets;
    x.TransferBufferLength = offset;
    slot->bytes = offset;
    if (m_ExplicitStart) {
        x.StartFrame = m_NextStartFrame;
        m_NextStartFrame += m_MsPerTransfer;
    }
    PrepareTransferIrp(slot);
    KeReleaseSpinLock(&m_SendLock, irql);
    return io->CallLowerDriver(slot->irp);
}

ULONG CUSBStream10Capture::ExpectedFrames()
{
    ULONG packetsPerSecond = m_PacketsPerMs * 1000;
    ULONG whole = m_Rate / packetsPerSecond;
    m_ExpectedAccumulator += m_Rate % packetsPerSecond;
    if (m_ExpectedAccumulator >= packetsPerSecond) {
        m_ExpectedAccumulator -= packetsPerSecond;
        ++whole;
    }
    return whole < m_SamplesPerPacket ? whole : m_SamplesPerPacket;
}

VOID CUSBStream10Capture::WriteRing(const UCHAR* data, ULONG length)
{
    ULONG first = m_SampleBufferBytes - m_WriteOffset;
    if (first > length)
        first = length;
    std::memcpy(m_SampleBuffer + m_WriteOffset, data, first);
    std::memcpy(m_SampleBuffer, data + first, length - first);
    m_WriteOffset = (m_WriteOffset + length) % m_SampleBufferBytes;
}

VOID CUSBStream10Capture::DeliverRing()
{
    ULONG size = m_SampleBufferBytes;
    ULONG block = m_CurrentFormat.Format.nBlockAlign;
    ULONG available = (m_WriteOffset + size - m_ReadOffset) % size;
    available -= available % block;
    if (!available)
        return;
    ULONG first = size - m_ReadOffset;
    if (first > available)
        first = available;
    ProcessBuffer(&m_CurrentFormat, m_SampleBuffer + m_ReadOffset, first);
    ULONG bytes = first;
    Notify(nullptr, StreamNotifyCaptureData, m_SampleBuffer + m_ReadOffset, &bytes);
    if (available > first) {
        ProcessBuffer(&m_CurrentFormat, m_SampleBuffer, available - first);
        bytes = available - first;
        Notify(nullptr, StreamNotifyCaptureData, m_SampleBuffer, &bytes);
    }
    bytes = available;
    Notify(nullptr, StreamNotifyBytesDone, nullptr, &bytes);
    m_ReadOffset = (m_ReadOffset + available) % size;
}

VOID CUSBStream10Capture::CopyToRing(TransferSlot* slot)
{
    if (!m_SampleBuffer || !m_SampleBufferBytes)
        return;
    _URB_ISOCH_TRANSFER& x = slot->urb->UrbIsochronousTransfer;
    ULONG block = m_CurrentFormat.Format.nBlockAlign;
    ULONG slotBytes = block * m_SamplesPerPacket;
    ULONG packets = x.NumberOfPackets < m_MsPerTransfer * m_PacketsPerMs ? x.NumberOfPackets
                                                                        : m_MsPerTransfer * m_PacketsPerMs;
    KIRQL irql;
    KeAcquireSpinLock(&m_RingLock, &irql);
    for (ULONG i = 0; i < packets; ++i) {
        USBD_ISO_PACKET_DESCRIPTOR& p = x.IsoPacket[i];
        ULONG expected = ExpectedFrames();
        // The packet's own slot bounds what the device may have written.
        ULONG offset = i * slotBytes;
        ULONG length = p.Length < slotBytes ? p.Length : slotBytes;
        length -= length % block;
        if (USBD_ERROR(p.Status))
            continue;
        if (length && m_ClockTransfers) {
            m_ClockDelivered += length / block;
            m_ClockNominal += expected;
        }
        if (length == 0) {
            // An empty packet stands for the samples it should have held.
            length = expected * block;
            std::memset(slot->data + offset, 0, length);
            ++m_Counters.lateEmptyPackets;
        }
        // Hand out what the ring holds before it could overflow.
        ULONG held = (m_WriteOffset + m_SampleBufferBytes - m_ReadOffset) % m_SampleBufferBytes;
        if (held + length >= m_SampleBufferBytes)
            DeliverRing();
        WriteRing(slot->data + offset, length);
    }
    DeliverRing();
    ++m_ClockTransfers;
    KeReleaseSpinLock(&m_RingLock, irql);
}

NTSTATUS CUSBStream10Capture::CompleteTransfer(PDEVICE_OBJECT, PIRP irp, PVOID context)
{
    auto* slot = static_cast<TransferSlot*>(context);
    NTSTATUS status = irp->IoStatus.Status;
    ++m_Counters.transfersCompleted;
    if (NT_SUCCESS(status))
        CopyToRing(slot);
    if (status == STATUS_DEVICE_NOT_CONNECTED || status == STATUS_NO_SUCH_DEVICE)
        InterlockedExchange(&m_DeviceGone, 1);
    if (m_State != UsbStreamRunning || status == STATUS_CANCELLED) {
        ReturnSlot(slot);
    } else {
        USBD_STATUS urbStatus = slot->urb->UrbIsochronousTransfer.Hdr.Status;
        if (!NT_SUCCESS(status) || USBD_ERROR(urbStatus)) {
            DbgPrint("Transfer Error ntStatus = %x, URB Status = %x\n", status, urbStatus);
            ++m_Counters.transferErrors;
            ReturnSlot(slot);
            RequestRecovery();
        } else {
            ReturnSlot(slot);
            if (m_Request == UsbRequestNone)
                SendStreamUrb();
        }
    }
    EndOutstandingTransfer();
    return STATUS_MORE_PROCESSING_REQUIRED;
}
