#include "UsbStream10Render.h"

#include <cstring>

namespace {

constexpr ULONG kIsoHeaderBytes = sizeof(_URB_ISOCH_TRANSFER);
constexpr ULONG kIsoPacketBytes = sizeof(USBD_ISO_PACKET_DESCRIPTOR);
constexpr ULONG kMaxFeedbackPackets = 8;
constexpr ULONGLONG kFullSpeedFeedbackScale = 1000ull * 1000;  // frames per second x mHz per Hz
constexpr ULONGLONG kHighSpeedFeedbackScale = 8000ull * 1000;  // microframes per second x mHz per Hz

}  // namespace

PacketSizer MakePacketSizer(ULONGLONG rateMilliHz, ULONG packetsPerSecond)
{
    PacketSizer s = {};
    s.denominator = packetsPerSecond * 1000;
    if (!s.denominator)
        return s;
    s.whole = ULONG(rateMilliHz / s.denominator);
    s.remainder = ULONG(rateMilliHz - ULONGLONG(s.whole) * s.denominator);
    return s;
}

ULONGLONG FeedbackToMilliHz(ULONG value, BOOLEAN highSpeed, ULONG nominalRate)
{
    ULONGLONG scale = highSpeed ? kHighSpeedFeedbackScale : kFullSpeedFeedbackScale;
    ULONG fractionBits = highSpeed ? 16 : 14;
    ULONGLONG measured = (ULONGLONG(value) * scale) >> fractionBits;
    ULONGLONG step = (scale >> fractionBits) + 1;
    ULONGLONG nominal = ULONGLONG(nominalRate) * 1000;
    ULONGLONG distance = measured > nominal ? measured - nominal : nominal - measured;
    if (distance <= step)
        return nominal;
    if (distance * 100 > nominal)
        return 0;
    return measured;
}

CUSBStream10Render::~CUSBStream10Render()
{
    // The base destructor cannot reach this variant's close step.
    CKernelMutexLock lock(m_Lock);
    StopLocked();
    CloseLocked();
}

NTSTATUS CUSBStream10Render::SizeTransfers(const StreamEndpoints& endpoints, ULONG* urbBytes, ULONG* dataBytes)
{
    ULONG block = m_CurrentFormat.Format.nBlockAlign;
    ULONG packets = m_MsPerTransfer * m_PacketsPerMs;
    ULONG deviceBlock = m_SubslotBytes ? m_CurrentFormat.Format.nChannels * m_SubslotBytes : block;
    if (!block || !m_Rate || endpoints.dataMaxPacket < deviceBlock)
        return STATUS_NOT_SUPPORTED;
    m_SamplesPerPacket = m_Rate / (m_PacketsPerMs * 1000);
    *urbBytes = packets * kIsoPacketBytes + kIsoHeaderBytes;
    // One frame of headroom above the spread fraction, one more for a
    // device clock that runs fast.
    *dataBytes = (m_Rate / 1000 / m_PacketsPerMs + 2) * block * packets;
    return STATUS_SUCCESS;
}

CUSBStream* CUSBStream10Render::FindClockReference()
{
    IAudioHal* hal = nullptr;
    if (!m_Adapter || !NT_SUCCESS(m_Adapter->QueryInterface(IID_IAudioHal, reinterpret_cast<PVOID*>(&hal))) || !hal)
        return nullptr;
    CUSBStream* found = nullptr;
    for (ULONG i = 0; i < hal->GetStreamCount() && !found; ++i) {
        IStreamEngine* engine = nullptr;
        if (!NT_SUCCESS(hal->GetStream(i, &engine)) || !engine || engine->GetDirection() != StreamCapture)
            continue;
        IUSBStream* usb = nullptr;
        if (NT_SUCCESS(engine->QueryInterface(IID_IUSBStream, reinterpret_cast<PVOID*>(&usb))) && usb)
            found = static_cast<CUSBStream*>(usb);  // the reference is kept
    }
    hal->Release();
    return found;
}

NTSTATUS CUSBStream10Render::OpenVariant()
{
    m_RateMilliHz = ULONGLONG(m_Rate) * 1000;
    m_Drift.Reset();
    if (m_FeedbackPipeIndex == 0xFFFFFFFF) {
        if (!m_ClockReference)
            m_ClockReference = FindClockReference();
        return STATUS_SUCCESS;
    }
    NTSTATUS status = m_DeviceIo->AllocateTransferIrp(&m_FeedbackIrp);
    if (!NT_SUCCESS(status))
        return status;
    ULONG urbBytes = kIsoHeaderBytes + kMaxFeedbackPackets * kIsoPacketBytes;
    m_FeedbackUrb = static_cast<PURB>(ExAllocatePoolWithTag(NonPagedPool, urbBytes, kUrbTag));
    m_FeedbackData =
        static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPool, kMaxFeedbackPackets * kFeedbackBytes, kUrbTag));
    if (!m_FeedbackUrb || !m_FeedbackData)
        return STATUS_INSUFFICIENT_RESOURCES;
    InterlockedExchange(&m_FeedbackBusy, 0);
    return STATUS_SUCCESS;
}

VOID CUSBStream10Render::CloseVariant()
{
    if (m_ClockReference)
        m_ClockReference->Release();
    m_ClockReference = nullptr;
    if (m_FeedbackIrp)
        IoFreeIrp(m_FeedbackIrp);
    if (m_FeedbackUrb)
        ExFreePoolWithTag(m_FeedbackUrb, kUrbTag);
    if (m_FeedbackData)
        ExFreePoolWithTag(m_FeedbackData, kUrbTag);
    m_FeedbackIrp = nullptr;
    m_FeedbackUrb = nullptr;
    m_FeedbackData = nullptr;
}

ULONG CUSBStream10Render::NarrowSamples(PUCHAR data, ULONG frames)
{
    ULONG channels = m_CurrentFormat.Format.nChannels;
    ULONG container = m_CurrentFormat.Format.nBlockAlign / channels;
    ULONG subslot = m_SubslotBytes;
    ULONG samples = frames * channels;
    // Little-endian: the significant bytes are the top ones of a container.
    for (ULONG i = 0; i < samples; ++i)
        std::memmove(data + i * subslot, data + i * container + (container - subslot), subslot);
    return samples * subslot;
}

BOOLEAN CUSBStream10Render::DriftCallsForDrop(ULONG frames)
{
    ULONG64 delivered = 0, nominal = 0;
    if (!m_ClockReference || !m_ClockReference->ReadDeviceClock(&delivered, &nominal))
        return FALSE;
    // One packet of backlog: the device is a packet behind.
    return m_Drift.Sent(frames, delivered, nominal, m_SamplesPerPacket ? m_SamplesPerPacket : 1);
}

NTSTATUS CUSBStream10Render::SendStreamUrb()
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
    x.TransferFlags = USBD_TRANSFER_DIRECTION_OUT | (m_ExplicitStart ? 0 : USBD_START_ISO_TRANSFER_ASAP);

    // Packet sizes from the measured rate; the fraction is spread by the
    // accumulator so that the long-run average is exact.
    ULONG clientBlock = m_CurrentFormat.Format.nBlockAlign;
    ULONG deviceBlock = m_SubslotBytes ? m_CurrentFormat.Format.nChannels * m_SubslotBytes : clientBlock;
    ULONG maxFrames = m_MaxPacketBytes / deviceBlock;
    ULONG bufferFrames = m_DataBytes / clientBlock;
    PacketSizer sizer = MakePacketSizer(m_RateMilliHz, m_PacketsPerMs * 1000);
    m_SamplesPerPacket = sizer.whole;
    ULONG offset = 0, frames = 0;
    for (ULONG i = 0; i < packets; ++i) {
        m_FractionAccumulator += LONG(sizer.remainder);
        ULONG extra = ULONG(m_FractionAccumulator) / sizer.denominator;
        m_FractionAccumulator = LONG(ULONG(m_FractionAccumulator) % sizer.denominator);
        InterlockedAdd(&m_ExtraSamples, LONG(extra));
        ULONG packetFrames = sizer.whole + extra;
        if (packetFrames > maxFrames)
            packetFrames = maxFrames;
        if (frames + packetFrames > bufferFrames)
            packetFrames = bufferFrames - frames;
        x.IsoPacket[i].Offset = offset;
        x.IsoPacket[i].Length = packetFrames * deviceBlock;
        offset += packetFrames * deviceBlock;
        frames += packetFrames;
    }
    x.NumberOfPackets = packets;

    // The format owner fills the buffer in its own (client) layout.
    ULONG wanted = frames * clientBlock;
    ULONG written = wanted;
    Notify(m_Owner, StreamNotifyRenderData, slot->data, &written);
    if (written > wanted)
        written = wanted;
    written -= written % clientBlock;
    if (written < wanted)
        std::memset(slot->data + written, 0, wanted - written);
    ProcessBuffer(&m_CurrentFormat, slot->data, written);
    if (m_SubslotBytes)
        NarrowSamples(slot->data, frames);

    if (m_ExplicitStart) {
        x.StartFrame = m_NextStartFrame;
        m_NextStartFrame += m_MsPerTransfer;
    }
    if (DriftCallsForDrop(frames))
        RequestDropPacket();
    if (InterlockedExchange(&m_DropPacket, 0) && packets > 1 && x.IsoPacket[packets - 1].Length < offset) {
        const ULONG emptied = x.IsoPacket[packets - 1].Length;
        offset -= emptied;
        x.IsoPacket[packets - 1].Length = 0;
        m_Drift.Dropped(emptied / deviceBlock);
        ++m_Counters.droppedPackets;
        DbgPrint("%s Empty one Frame\n", "CUSBStream10Render::SendStreamUrb");
    }
    x.TransferBufferLength = offset;
    slot->bytes = offset;
    PrepareTransferIrp(slot);
    // The lock is not held across the call: the bus may complete the IRP
    // inline, and the completion sends the next transfer.
    KeReleaseSpinLock(&m_SendLock, irql);
    NTSTATUS status = io->CallLowerDriver(slot->irp);
    SendFeedbackRead();
    return status;
}

NTSTATUS CUSBStream10Render::CompleteTransfer(PDEVICE_OBJECT, PIRP irp, PVOID context)
{
    auto* slot = static_cast<TransferSlot*>(context);
    NTSTATUS status = irp->IoStatus.Status;
    ULONG bytes = slot->bytes;
    ++m_Counters.transfersCompleted;
    if (m_State != UsbStreamRunning) {
        Notify(nullptr, StreamNotifyBytesDone, nullptr, &bytes);
        ReturnSlot(slot);
        EndOutstandingTransfer();
        return STATUS_MORE_PROCESSING_REQUIRED;
    }
    if (status == STATUS_DEVICE_NOT_CONNECTED || status == STATUS_NO_SUCH_DEVICE)
        InterlockedExchange(&m_DeviceGone, 1);
    Notify(nullptr, StreamNotifyBytesDone, nullptr, &bytes);
    if (status == STATUS_CANCELLED) {
        ReturnSlot(slot);
    } else {
        _URB_ISOCH_TRANSFER& x = slot->urb->UrbIsochronousTransfer;
        USBD_STATUS urbStatus = x.Hdr.Status;
        for (ULONG i = 0; i < x.NumberOfPackets; ++i) {
            if (USBD_ERROR(x.IsoPacket[i].Status)) {
                urbStatus = x.IsoPacket[i].Status;
                break;
            }
        }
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

VOID CUSBStream10Render::SendFeedbackRead()
{
    if (!m_FeedbackIrp || m_State != UsbStreamRunning || m_DeviceGone)
        return;
    if (InterlockedCompareExchange(&m_FeedbackBusy, 1, 0) != 0)
        return;
    const USBD_PIPE_INFORMATION& pipe = m_Information->Pipes[m_FeedbackPipeIndex];
    ULONG packets = 1;
    BOOLEAN highSpeed = m_DeviceIo->IsHighSpeed();
    if (highSpeed && pipe.Interval >= 1 && pipe.Interval <= 4)
        packets = 8u >> (pipe.Interval - 1);
    ULONG packetBytes = pipe.MaximumPacketSize < kFeedbackBytes ? pipe.MaximumPacketSize : kFeedbackBytes;
    ULONG urbLength = kIsoHeaderBytes + packets * kIsoPacketBytes;
    std::memset(m_FeedbackUrb, 0, urbLength);
    _URB_ISOCH_TRANSFER& x = m_FeedbackUrb->UrbIsochronousTransfer;
    x.Hdr.Length = USHORT(urbLength);
    x.Hdr.Function = URB_FUNCTION_ISOCH_TRANSFER;
    x.PipeHandle = pipe.PipeHandle;
    x.TransferBuffer = m_FeedbackData;
    x.TransferBufferLength = packets * packetBytes;
    x.TransferFlags = USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK | USBD_START_ISO_TRANSFER_ASAP;
    x.NumberOfPackets = packets;
    for (ULONG i = 0; i < packets; ++i)
        x.IsoPacket[i].Offset = i * packetBytes;
    IoReuseIrp(m_FeedbackIrp, STATUS_NOT_SUPPORTED);
    m_DeviceIo->PrepareUrbIrp(m_FeedbackIrp, m_FeedbackUrb);
    IoSetCompletionRoutine(m_FeedbackIrp, FeedbackCompletionRoutine, this, TRUE, TRUE, TRUE);
    AddRef();
    if (InterlockedIncrement(&m_Outstanding) == 1)
        KeClearEvent(&m_IdleEvent);
    m_DeviceIo->CallLowerDriver(m_FeedbackIrp);
}

NTSTATUS CUSBStream10Render::FeedbackCompletionRoutine(PDEVICE_OBJECT, PIRP irp, PVOID context)
{
    static_cast<CUSBStream10Render*>(context)->CompleteFeedback(irp);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

VOID CUSBStream10Render::CompleteFeedback(PIRP irp)
{
    _URB_ISOCH_TRANSFER& x = m_FeedbackUrb->UrbIsochronousTransfer;
    BOOLEAN highSpeed = m_DeviceIo->IsHighSpeed();
    NTSTATUS status = irp->IoStatus.Status;
    if (!NT_SUCCESS(status) && status != STATUS_CANCELLED && m_State == UsbStreamRunning) {
        // The feedback pipe belongs to the streaming interface: its failure
        // is the stream's, and a stale rate would drift the device's FIFO.
        if (status == STATUS_DEVICE_NOT_CONNECTED || status == STATUS_NO_SUCH_DEVICE)
            InterlockedExchange(&m_DeviceGone, 1);
        DbgPrint("Transfer Error ntStatus = %x, URB Status = %x\n", status, x.Hdr.Status);
        ++m_Counters.transferErrors;
        RequestRecovery();
    }
    if (NT_SUCCESS(status)) {
        // The newest packet that carries a whole value.
        for (ULONG i = x.NumberOfPackets; i-- > 0;) {
            const USBD_ISO_PACKET_DESCRIPTOR& p = x.IsoPacket[i];
            if (USBD_ERROR(p.Status) || p.Offset > x.TransferBufferLength)
                continue;
            ULONG length = p.Length < x.TransferBufferLength - p.Offset ? p.Length : x.TransferBufferLength - p.Offset;
            ULONGLONG rate = 0;
            if (!DecodeFeedback(m_FeedbackData + p.Offset, length > kFeedbackBytes ? kFeedbackBytes : length,
                                highSpeed, &rate))
                continue;
            if (rate)
                m_RateMilliHz = rate;
            ++m_FeedbackReads;
            break;
        }
    }
    InterlockedExchange(&m_FeedbackBusy, 0);
    EndOutstandingTransfer();
}

BOOLEAN CUSBStream10Render::DecodeFeedback(const UCHAR* data, ULONG length, BOOLEAN highSpeed, ULONGLONG* rateMilliHz)
{
    ULONG need = highSpeed ? 4 : 3;
    if (length < need)
        return FALSE;
    ULONG value = ULONG(data[0]) | ULONG(data[1]) << 8 | ULONG(data[2]) << 16 | (need == 4 ? ULONG(data[3]) << 24 : 0);
    *rateMilliHz = FeedbackToMilliHz(value, highSpeed, m_Rate);
    return TRUE;
}
