/*
 * Feeds the compressed bytes the port writes into a cyclic buffer to a client of the USB stream,
 * and tells the port how far the wire has got. Init takes the format, allocates the buffer and
 * registers the client; SetState and PowerChange start and stop it. While it runs, StreamCallback
 * passes the data requests to FillTransfer, which copies from the buffer, advances m_Consumed and
 * asks the service group to call the port back. GetPosition estimates the played position from the
 * performance counter, bounded by m_Consumed. The positions, the counters and m_Running are shared
 * between these paths under m_Lock.
 */
#include "MiniportWaveStreamPassThrough.h"

#include <cstring>

namespace {

constexpr ULONG kBufferTag = KX_POOL_TAG("CCSP");

ULONG Min(ULONG a, ULONG b) { return a < b ? a : b; }

}  // namespace

// Decided by exclusion: a record that is long enough and is not a sample format counts as a
// bitstream. A null or short record gives FALSE, so FALSE alone does not mean PCM or float.
BOOLEAN IsBitstreamFormat(const WAVEFORMATEX* format, ULONG bytes)
{
    return format && bytes >= sizeof(WAVEFORMATEX) && !IsSampleFormat(format, bytes) ? TRUE : FALSE;
}

CMiniportWaveStreamPassThrough::CMiniportWaveStreamPassThrough(PUNKNOWN outerUnknown, CKernelLibWaveCyclic* miniport,
                                                               PSERVICEGROUP serviceGroup, ULONG* openFlag)
    : CSystemDmaChannel(kBufferTag, kPassThroughMaximumBufferBytes), CUnknown(outerUnknown), m_Miniport(miniport),
      m_ServiceGroup(serviceGroup), m_OpenFlag(openFlag)
{
    m_Miniport->AddRef();
    if (m_ServiceGroup)
        m_ServiceGroup->AddRef();
}

// The order matters: the client is stopped and unregistered before the buffer it reads from is
// freed, and the miniport reference goes last because the earlier steps still call through it.
CMiniportWaveStreamPassThrough::~CMiniportWaveStreamPassThrough()
{
    // No power notice reaches this stream from here on; once the client is
    // gone the USB stream asks for no more data.
    m_Miniport->PassThroughGone(this);
    StopClient();
    Unregister();
    FreeBuffer();
    // Only an Init that succeeded set the flag and counted the stream, so a stream whose Init
    // failed must not undo either.
    if (m_Opened) {
        WriteULongRelease(m_OpenFlag, 0);
        m_Miniport->StreamClosed();
    }
    if (m_ServiceGroup)
        m_ServiceGroup->Release();
    m_Miniport->Release();
}

NTSTATUS CMiniportWaveStreamPassThrough::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    *object = nullptr;
    // Each interface is a separate base with its own vtable, so the cast picks the pointer that
    // matches the requested id.
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IMiniportWaveCyclicStream))
        *object = static_cast<IMiniportWaveCyclicStream*>(this);
    else if (IsEqualGUID(iid, IID_IDmaChannel))
        *object = static_cast<IDmaChannel*>(this);
    else
        return STATUS_INVALID_PARAMETER;
    AddRef();
    return STATUS_SUCCESS;
}

// The format must be one of the USB stream's own compressed formats, with
// frames of whole bytes: the bytes go to the wire as they are.
NTSTATUS CMiniportWaveStreamPassThrough::TakeFormat(const KSDATAFORMAT* format, ULONG formatBytes,
                                                    WAVEFORMATEXTENSIBLE* wave)
{
    // The checks run on a local copy, so the caller's output is written only when the format has
    // passed them all.
    WAVEFORMATEXTENSIBLE copy;
    ULONG available = 0;
    const NTSTATUS status = CopyWaveRecord(format, formatBytes, &copy, &available);
    if (!NT_SUCCESS(status))
        return status;
    if (!IsBitstreamFormat(&copy.Format, Min(available, sizeof(copy))))
        return STATUS_NO_MATCH;
    const WAVEFORMATEX& w = copy.Format;
    // The buffer size and the position clock both come from nAvgBytesPerSec, so it must agree with
    // the frames: 48000 frames of 4 bytes need exactly 192000.
    if (!HasWholeByteFrames(w) || w.nAvgBytesPerSec != w.nSamplesPerSec * w.nBlockAlign)
        return STATUS_INVALID_PARAMETER;
    WAVEFORMATEXTENSIBLE probe = copy;
    if (!NT_SUCCESS(m_Miniport->Stream()->FindFormat(&probe)))
        return STATUS_NO_MATCH;
    *wave = probe;
    return STATUS_SUCCESS;
}

// Sets m_Client only on success and leaves it untouched on failure, which SetFormat relies on to
// put the old client back. The stream interface is fetched once and kept for later registrations.
NTSTATUS CMiniportWaveStreamPassThrough::Register(const WAVEFORMATEXTENSIBLE& format)
{
    if (!m_UsbStream) {
        NTSTATUS status = m_Miniport->Stream()->QueryInterface(IID_IUSBStream, reinterpret_cast<PVOID*>(&m_UsbStream));
        if (!NT_SUCCESS(status)) {
            m_UsbStream = nullptr;
            return status;
        }
    }
    PSTREAMCLIENT client = nullptr;
    NTSTATUS status = m_UsbStream->RegisterClient(StreamClientWaveStream, &format, kPassThroughTransferMs,
                                                  kPassThroughTransfers, StreamCallback, this, &client);
    if (NT_SUCCESS(status))
        m_Client = client;
    return status;
}

// The client goes before the interface it was registered through. Both pointers are cleared, so a
// second call does nothing.
VOID CMiniportWaveStreamPassThrough::Unregister()
{
    if (m_Client)
        m_UsbStream->UnregisterClient(m_Client);
    m_Client = nullptr;
    if (m_UsbStream)
        m_UsbStream->Release();
    m_UsbStream = nullptr;
}

NTSTATUS CMiniportWaveStreamPassThrough::Init(const KSDATAFORMAT* format, ULONG formatBytes)
{
    PAGED_CODE();
    // m_Format must be filled first: AllocateBuffer rounds the size with its block alignment. At
    // 192000 bytes per second the buffer gets 192000 / 20 = 9600 bytes, or 50 ms.
    NTSTATUS status = TakeFormat(format, formatBytes, &m_Format);
    if (!NT_SUCCESS(status))
        return status;
    status = AllocateBuffer(m_Format.Format.nAvgBytesPerSec / kPassThroughBufferDivisor, nullptr);
    if (NT_SUCCESS(status))
        status = Register(m_Format);
    if (!NT_SUCCESS(status))
        return status;
    // Set last, after everything that can fail; the destructor uses it to decide what to undo.
    m_Opened = TRUE;
    WriteULongRelease(m_OpenFlag, 1);
    m_Miniport->StreamOpened();
    return STATUS_SUCCESS;
}

NTSTATUS CMiniportWaveStreamPassThrough::SetFormat(PKSDATAFORMAT dataFormat)
{
    PAGED_CODE();
    if (m_State == KSSTATE_RUN)
        return STATUS_UNSUCCESSFUL;
    WAVEFORMATEXTENSIBLE next = {};
    NTSTATUS status = TakeFormat(dataFormat, dataFormat ? dataFormat->FormatSize : 0, &next);
    if (!NT_SUCCESS(status))
        return status;
    const ULONG bytes = WaveFormatBytes(next.Format);
    // An identical format keeps the buffer, the client and the positions as they are.
    if (bytes == WaveFormatBytes(m_Format.Format) && std::memcmp(&next, &m_Format, bytes) == 0)
        return STATUS_SUCCESS;
    // The new client first: a refusal leaves the old one in place.
    PSTREAMCLIENT old = m_Client;
    // While this is null, StreamCallback ignores notifications, so none is answered between the
    // two clients.
    m_Client = nullptr;
    status = Register(next);
    if (!NT_SUCCESS(status)) {
        m_Client = old;
        return status;
    }
    status = AllocateBuffer(next.Format.nAvgBytesPerSec / kPassThroughBufferDivisor, nullptr);
    if (!NT_SUCCESS(status)) {
        m_UsbStream->UnregisterClient(m_Client);
        m_Client = old;
        return status;
    }
    m_UsbStream->UnregisterClient(old);
    AdoptFormat(next);
    return STATUS_SUCCESS;
}

ULONG CMiniportWaveStreamPassThrough::FramingBytes() const
{
    return WholeFrameBytes(m_Format.Format, kPassThroughNotificationMs);
}

ULONG CMiniportWaveStreamPassThrough::SetNotificationFreq(ULONG, PULONG framingSize)
{
    if (framingSize)
        *framingSize = FramingBytes();
    return kPassThroughNotificationMs;
}

// Does nothing if the client already runs, so SetState and PowerChange may both call it. A failed
// start gives the acquired stream back, so m_ClientRunning is TRUE only when both steps succeeded.
NTSTATUS CMiniportWaveStreamPassThrough::StartClient()
{
    if (m_ClientRunning)
        return STATUS_SUCCESS;
    if (!m_Client)
        return STATUS_INVALID_DEVICE_STATE;
    NTSTATUS status = m_UsbStream->AcquireClient(m_Client, nullptr, nullptr);
    if (!NT_SUCCESS(status))
        return status;
    status = m_UsbStream->StartClient(m_Client, 0, nullptr);
    if (!NT_SUCCESS(status)) {
        m_UsbStream->ReleaseClient(m_Client);
        return status;
    }
    m_ClientRunning = TRUE;
    return STATUS_SUCCESS;
}

VOID CMiniportWaveStreamPassThrough::StopClient()
{
    if (!m_ClientRunning)
        return;
    // The stream goes back to the clients that wait (the PCM path).
    m_UsbStream->StopClient(m_Client);
    m_UsbStream->ReleaseClient(m_Client);
    m_ClientRunning = FALSE;
}

NTSTATUS CMiniportWaveStreamPassThrough::SetState(KSSTATE state)
{
    PAGED_CODE();
    if (state == KSSTATE_ACQUIRE)
        state = KSSTATE_PAUSE;
    if (state == m_State)
        return STATUS_SUCCESS;
    KIRQL irql;
    if (state == KSSTATE_RUN) {
        if (!m_Buffer)
            return STATUS_UNSUCCESSFUL;
        // The stream asks for data as soon as the client starts.
        KeAcquireSpinLock(&m_Lock, &irql);
        m_Running = TRUE;
        // The clock restarts here, so the time spent paused is not counted as played.
        m_LastStamp = KeQueryPerformanceCounter(nullptr).QuadPart;
        KeReleaseSpinLock(&m_Lock, irql);
        // While powered down, RUN succeeds without the client; m_State then tells PowerChange to
        // start it on return to D0.
        const NTSTATUS status = m_PoweredDown ? STATUS_SUCCESS : StartClient();
        if (!NT_SUCCESS(status)) {
            KeAcquireSpinLock(&m_Lock, &irql);
            m_Running = FALSE;
            KeReleaseSpinLock(&m_Lock, irql);
            return status;
        }
    } else {
        // PAUSE or STOP from RUN: the wire stops taking bytes first.
        StopClient();
        // The position takes a last step up to now and then stands still: PAUSE keeps it for the
        // next RUN, STOP sets it back to zero.
        KeAcquireSpinLock(&m_Lock, &irql);
        if (m_Running)
            AdvancePositionLocked();
        m_Running = FALSE;
        if (state == KSSTATE_STOP)
            ResetPositionLocked();
        KeReleaseSpinLock(&m_Lock, irql);
    }
    m_State = state;
    return STATUS_SUCCESS;
}

// m_State and m_Running are left alone, so the stream stays in RUN across the power change. The
// position cannot run away meanwhile, because nothing raises m_Consumed.
VOID CMiniportWaveStreamPassThrough::PowerChange(ULONG deviceState)
{
    PAGED_CODE();
    m_PoweredDown = deviceState != PowerDeviceD0 ? TRUE : FALSE;
    if (m_PoweredDown)
        StopClient();
    else if (m_State == KSSTATE_RUN && !NT_SUCCESS(StartClient()))
        DbgPrint("CMiniportWaveStreamPassThrough::PowerChange the stream did not take the client back\n");
}

// The caller holds m_Lock. The totals in m_Counters are not positions and live on.
VOID CMiniportWaveStreamPassThrough::ResetPositionLocked()
{
    m_Consumed = 0;
    m_Played = 0;
    m_Fraction = 0;
    m_SinceNotify = 0;
}

// Turns elapsed ticks into bytes and carries the remainder. With a 10 MHz counter and 192000 bytes
// per second, 1000 ticks are 19.2 bytes: 19 are added and 2000000 stays in m_Fraction, so five
// such steps give 96 bytes, not 95.
VOID CMiniportWaveStreamPassThrough::AdvancePositionLocked()
{
    LARGE_INTEGER frequency = {};
    const LONGLONG now = KeQueryPerformanceCounter(&frequency).QuadPart;
    const ULONGLONG ticks = now > m_LastStamp ? static_cast<ULONGLONG>(now - m_LastStamp) : 0;
    m_LastStamp = now;
    if (frequency.QuadPart <= 0)
        return;
    const ULONGLONG hz = static_cast<ULONGLONG>(frequency.QuadPart);
    // Whole seconds apart so that the product stays in range however long
    // the position went unread.
    const ULONGLONG rate = m_Format.Format.nAvgBytesPerSec;
    const ULONGLONG scaled = (ticks % hz) * rate + m_Fraction;
    m_Played += ticks / hz * rate + scaled / hz;
    m_Fraction = scaled % hz;
    // The fraction is dropped too; otherwise time spent waiting would be credited once more data
    // is consumed.
    if (m_Played >= m_Consumed) {
        // The wire is the bound: the clock waits for it.
        m_Played = m_Consumed;
        m_Fraction = 0;
    }
}

NTSTATUS CMiniportWaveStreamPassThrough::GetPosition(PULONG position)
{
    if (!position)
        return STATUS_INVALID_PARAMETER;
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    if (m_Running)
        AdvancePositionLocked();
    // The total is cut to whole frames before it is wrapped: 19402 played bytes with 4-byte frames
    // become 19400, which is offset 200 in a 9600-byte buffer. Without a buffer the answer is 0.
    const ULONG block = m_Format.Format.nBlockAlign;
    const ULONGLONG played = block ? m_Played - m_Played % block : m_Played;
    *position = m_BufferSize ? static_cast<ULONG>(played % m_BufferSize) : 0;
    KeReleaseSpinLock(&m_Lock, irql);
    return STATUS_SUCCESS;
}

NTSTATUS CMiniportWaveStreamPassThrough::NormalizePhysicalPosition(PLONGLONG physicalPosition)
{
    return NormalizeAtByteRate(physicalPosition);
}

void CMiniportWaveStreamPassThrough::Silence(PVOID buffer, ULONG byteCount)
{
    FillInBuffer(buffer, byteCount, m_BufferSize, 0);
}

// Rounds down to whole frames of m_Format, so that the wrap falls between two frames and not
// inside one.
NTSTATUS CMiniportWaveStreamPassThrough::AllocateBuffer(ULONG bufferSize, PPHYSICAL_ADDRESS constraint)
{
    const ULONG block = m_Format.Format.nBlockAlign;
    if (block)
        bufferSize -= bufferSize % block;
    return CSystemDmaChannel::AllocateBuffer(bufferSize, constraint);
}

// The wire's reader holds the lock: whatever happened to the buffer, the
// positions start over with it.
VOID CMiniportWaveStreamPassThrough::BufferChangedLocked(DmaBufferChange)
{
    ResetPositionLocked();
}

// Must run at DISPATCH_LEVEL, as the lock is taken without raising the IRQL. The whole transfer is
// always written, with zeros where the buffer gives nothing.
VOID CMiniportWaveStreamPassThrough::FillTransfer(UCHAR* data, ULONG bytes)
{
    BOOLEAN notify = FALSE;
    KeAcquireSpinLockAtDpcLevel(&m_Lock);
    const ULONG size = m_BufferSize;
    const ULONG block = m_Format.Format.nBlockAlign;
    const ULONG wanted = block ? bytes - bytes % block : 0;
    if (!m_Running || !m_Buffer || size == 0 || wanted == 0) {
        RtlZeroMemory(data, bytes);
        m_Counters.bytesSilent += bytes;
    } else {
        // Whole frames from the consumed position, wrapping at the end.
        ULONG offset = static_cast<ULONG>(m_Consumed % size);
        // At most size - offset bytes are copied per pass. With a 9600-byte buffer and 19000 bytes
        // consumed, a 768-byte transfer starts at 9400, takes 200 bytes, then 568 from the start.
        for (ULONG done = 0; done < wanted;) {
            const ULONG piece = Min(wanted - done, size - offset);
            RtlCopyMemory(data + done, m_Buffer + offset, piece);
            offset = (offset + piece) % size;
            done += piece;
        }
        if (wanted < bytes)
            RtlZeroMemory(data + wanted, bytes - wanted);
        m_Consumed += wanted;
        m_Counters.bytesConsumed += wanted;
        ++m_Counters.transfers;
        m_SinceNotify += wanted;
        const ULONG framing = FramingBytes();
        // The remainder carries over, so requests keep their average spacing. With a framing of
        // 1920, the third transfer of 768 bytes reaches 2304, asks for service and leaves 384.
        if (framing && m_SinceNotify >= framing) {
            m_SinceNotify %= framing;
            notify = TRUE;
            ++m_Counters.notifications;
        }
    }
    // Released before the request, since the port's GetPosition takes the same lock.
    KeReleaseSpinLockFromDpcLevel(&m_Lock);
    // The request queues the group's DPC; the port reads the position and
    // refills the buffer there.
    if (notify && m_ServiceGroup)
        m_ServiceGroup->RequestService();
}

// Notes for any client but the current one are dropped, which covers the time when SetFormat has
// two registered.
VOID CMiniportWaveStreamPassThrough::StreamCallback(PVOID context, PVOID argument1, PVOID)
{
    auto* self = static_cast<CMiniportWaveStreamPassThrough*>(context);
    auto* note = static_cast<StreamNotification*>(argument1);
    if (!self || !note || !self->m_Client || note->context != self->m_Client)
        return;
    if (note->code == StreamNotifyRenderData && note->data) {
        KIRQL irql;
        // FillTransfer needs DISPATCH_LEVEL, whatever level the stream calls at.
        KeRaiseIrql(DISPATCH_LEVEL, &irql);
        self->FillTransfer(static_cast<UCHAR*>(note->data), note->bytes);
        KeLowerIrql(irql);
    }
}

PassThroughCounters CMiniportWaveStreamPassThrough::Counters()
{
    KIRQL irql;
    // Copied under the lock so that the values belong to the same moment.
    KeAcquireSpinLock(&m_Lock, &irql);
    const PassThroughCounters counters = m_Counters;
    KeReleaseSpinLock(&m_Lock, irql);
    return counters;
}
