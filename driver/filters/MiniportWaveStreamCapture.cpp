#include "MiniportWaveStreamCapture.h"

namespace {

constexpr ULONG kBufferTag = KX_POOL_TAG("CCSC");

ULONG Min(ULONG a, ULONG b) { return a < b ? a : b; }

}  // namespace

CMiniportWaveStreamCapture::CMiniportWaveStreamCapture(PUNKNOWN outerUnknown, CKernelLibWaveCyclic* miniport,
                                                       IPhysCapture* endpoint, PSERVICEGROUP serviceGroup,
                                                       ULONG* openFlag)
    : CSystemDmaChannel(kBufferTag, kCaptureMaximumBufferBytes), CUnknown(outerUnknown), m_Miniport(miniport),
      m_Endpoint(endpoint), m_ServiceGroup(serviceGroup), m_OpenFlag(openFlag)
{
    m_Miniport->AddRef();
    m_Endpoint->AddRef();
    if (m_ServiceGroup)
        m_ServiceGroup->AddRef();
}

CMiniportWaveStreamCapture::~CMiniportWaveStreamCapture()
{
    // Once Detach returns the endpoint writes no more.
    if (m_Attached)
        m_Endpoint->Detach(this);
    FreeBuffer();
    if (m_Opened) {
        WriteULongRelease(m_OpenFlag, 0);
        m_Miniport->StreamClosed();
    }
    if (m_ServiceGroup)
        m_ServiceGroup->Release();
    m_Endpoint->Release();
    m_Miniport->Release();
}

NTSTATUS CMiniportWaveStreamCapture::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    *object = nullptr;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IMiniportWaveCyclicStream))
        *object = static_cast<IMiniportWaveCyclicStream*>(this);
    else if (IsEqualGUID(iid, IID_IDmaChannel))
        *object = static_cast<IDmaChannel*>(this);
    else
        return STATUS_INVALID_PARAMETER;
    AddRef();
    return STATUS_SUCCESS;
}

// Capture does not convert: the format must be one the USB stream carries,
// with frames of whole bytes.
NTSTATUS CMiniportWaveStreamCapture::TakeFormat(const KSDATAFORMAT* format, ULONG formatBytes,
                                                WAVEFORMATEXTENSIBLE* wave)
{
    WAVEFORMATEXTENSIBLE copy;
    ULONG available = 0;
    NTSTATUS status = CopyWaveRecord(format, formatBytes, &copy, &available);
    if (!NT_SUCCESS(status))
        return status;
    if (copy.Format.wFormatTag != WAVE_FORMAT_EXTENSIBLE)
        copy.Format.cbSize = 0;
    const WAVEFORMATEX& w = copy.Format;
    if (!HasWholeByteFrames(w))
        return STATUS_INVALID_PARAMETER;
    WAVEFORMATEXTENSIBLE probe = copy;
    status = m_Miniport->Stream()->FindFormat(&probe);
    if (!NT_SUCCESS(status))
        return status;
    copy.Format.nAvgBytesPerSec = w.nSamplesPerSec * w.nBlockAlign;
    *wave = copy;
    return STATUS_SUCCESS;
}

NTSTATUS CMiniportWaveStreamCapture::Init(const KSDATAFORMAT* format, ULONG formatBytes)
{
    PAGED_CODE();
    NTSTATUS status = TakeFormat(format, formatBytes, &m_Format);
    if (!NT_SUCCESS(status))
        return status;
    status = AllocateBuffer(WholeFrameBytes(m_Format.Format, kCaptureBufferMs), nullptr);
    if (!NT_SUCCESS(status))
        return status;
    status = m_Endpoint->Attach(this, &m_Format);
    if (!NT_SUCCESS(status))
        return status;
    m_Attached = TRUE;
    m_Opened = TRUE;
    m_Miniport->StreamOpened();
    return STATUS_SUCCESS;
}

NTSTATUS CMiniportWaveStreamCapture::SetFormat(PKSDATAFORMAT dataFormat)
{
    PAGED_CODE();
    if (m_State == KSSTATE_RUN)
        return STATUS_UNSUCCESSFUL;
    WAVEFORMATEXTENSIBLE next = {};
    NTSTATUS status = TakeFormat(dataFormat, dataFormat ? dataFormat->FormatSize : 0, &next);
    if (!NT_SUCCESS(status))
        return status;
    if (HasSameFrames(next.Format))
        return STATUS_SUCCESS;
    // The endpoint takes the new format first: a refusal leaves everything.
    status = m_Endpoint->Attach(this, &next);
    if (!NT_SUCCESS(status))
        return status;
    status = AllocateBuffer(WholeFrameBytes(next.Format, kCaptureBufferMs), nullptr);
    if (!NT_SUCCESS(status)) {
        m_Endpoint->Attach(this, &m_Format);
        return status;
    }
    AdoptFormat(next);
    return STATUS_SUCCESS;
}

ULONG CMiniportWaveStreamCapture::FramingBytes() const
{
    return WholeFrameBytes(m_Format.Format, kCaptureNotificationMs);
}

ULONG CMiniportWaveStreamCapture::SetNotificationFreq(ULONG, PULONG framingSize)
{
    if (framingSize)
        *framingSize = FramingBytes();
    return kCaptureNotificationMs;
}

NTSTATUS CMiniportWaveStreamCapture::SetState(KSSTATE state)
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
        KeAcquireSpinLock(&m_Lock, &irql);
        m_Running = TRUE;
        KeReleaseSpinLock(&m_Lock, irql);
        const NTSTATUS status = m_Endpoint->Start();
        if (!NT_SUCCESS(status)) {
            KeAcquireSpinLock(&m_Lock, &irql);
            m_Running = FALSE;
            KeReleaseSpinLock(&m_Lock, irql);
            return status;
        }
    } else {
        // PAUSE or STOP from RUN: the endpoint stops writing first.
        if (m_State == KSSTATE_RUN)
            m_Endpoint->Stop();
        KeAcquireSpinLock(&m_Lock, &irql);
        m_Running = FALSE;
        if (state == KSSTATE_STOP) {
            m_WriteOffset = 0;
            m_Unreported = 0;
            m_SinceNotify = 0;
        }
        KeReleaseSpinLock(&m_Lock, irql);
    }
    m_State = state;
    return STATUS_SUCCESS;
}

NTSTATUS CMiniportWaveStreamCapture::GetPosition(PULONG position)
{
    if (!position)
        return STATUS_INVALID_PARAMETER;
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    *position = m_WriteOffset;
    m_Unreported = 0;
    KeReleaseSpinLock(&m_Lock, irql);
    return STATUS_SUCCESS;
}

NTSTATUS CMiniportWaveStreamCapture::NormalizePhysicalPosition(PLONGLONG physicalPosition)
{
    return NormalizeAtByteRate(physicalPosition);
}

void CMiniportWaveStreamCapture::Silence(PVOID buffer, ULONG byteCount)
{
    FillInBuffer(buffer, byteCount, m_BufferSize, SilenceByte());
}

// A new buffer starts every count over; a freed or resized one the write
// position and what the port has not read.
VOID CMiniportWaveStreamCapture::BufferChangedLocked(DmaBufferChange change)
{
    m_WriteOffset = 0;
    m_Unreported = 0;
    if (change == DmaBufferChange::Allocated)
        m_SinceNotify = 0;
}

VOID CMiniportWaveStreamCapture::CaptureData(const UCHAR* data, ULONG bytes)
{
    if (!data || bytes == 0)
        return;
    BOOLEAN notify = FALSE;
    KeAcquireSpinLockAtDpcLevel(&m_Lock);
    const ULONG size = m_BufferSize;
    const ULONG block = m_Format.Format.nBlockAlign;
    if (!m_Running || !m_Buffer || block == 0 || bytes % block) {
        m_Counters.bytesDropped += bytes;
    } else if (m_Unreported + static_cast<ULONGLONG>(bytes) >= size) {
        // The port has not read the position for nearly a buffer: writing on
        // would wrap past it.
        ++m_Counters.overruns;
        m_Counters.bytesDropped += bytes;
        notify = TRUE;
    } else {
        for (ULONG done = 0; done < bytes;) {
            const ULONG piece = Min(bytes - done, size - m_WriteOffset);
            RtlCopyMemory(m_Buffer + m_WriteOffset, data + done, piece);
            m_WriteOffset = (m_WriteOffset + piece) % size;
            done += piece;
        }
        m_Unreported += bytes;
        m_SinceNotify += bytes;
        m_Counters.bytesWritten += bytes;
        const ULONG framing = FramingBytes();
        if (m_SinceNotify >= framing) {
            m_SinceNotify = framing ? m_SinceNotify % framing : 0;
            notify = TRUE;
        }
    }
    if (notify)
        ++m_Counters.notifications;
    KeReleaseSpinLockFromDpcLevel(&m_Lock);
    // The request queues the group's DPC; the port reads the position there.
    if (notify && m_ServiceGroup)
        m_ServiceGroup->RequestService();
}

CaptureStreamCounters CMiniportWaveStreamCapture::Counters()
{
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    const CaptureStreamCounters counters = m_Counters;
    KeReleaseSpinLock(&m_Lock, irql);
    return counters;
}
