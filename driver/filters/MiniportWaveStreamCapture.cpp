#include "MiniportWaveStreamCapture.h"

#include "ks/wave_format.h"

#include <cstring>

namespace {

constexpr ULONG kBufferTag = KX_POOL_TAG("CCSC");

ULONG Min(ULONG a, ULONG b) { return a < b ? a : b; }

}  // namespace

CMiniportWaveStreamCapture::CMiniportWaveStreamCapture(PUNKNOWN outerUnknown, CKernelLibWaveCyclic* miniport,
                                                       IPhysCapture* endpoint, PSERVICEGROUP serviceGroup,
                                                       ULONG* openFlag)
    : CUnknown(outerUnknown), m_Miniport(miniport), m_Endpoint(endpoint), m_ServiceGroup(serviceGroup),
      m_OpenFlag(openFlag)
{
    KeInitializeSpinLock(&m_Lock);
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
        __atomic_store_n(m_OpenFlag, 0u, __ATOMIC_RELEASE);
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
    if (!format || formatBytes < sizeof(KSDATAFORMAT) || format->FormatSize > formatBytes)
        return STATUS_INVALID_PARAMETER;
    const WAVEFORMATEX* found = ks::FindWaveFormat(format, formatBytes);
    if (!found)
        return STATUS_INVALID_PARAMETER;
    const ULONG available =
        static_cast<ULONG>(reinterpret_cast<const UCHAR*>(format) + formatBytes - reinterpret_cast<const UCHAR*>(found));
    WAVEFORMATEXTENSIBLE copy = {};
    const ULONG wanted = sizeof(WAVEFORMATEX) + found->cbSize;
    std::memcpy(&copy, found, Min(Min(wanted, available), sizeof(copy)));
    if (copy.Format.wFormatTag != WAVE_FORMAT_EXTENSIBLE)
        copy.Format.cbSize = 0;
    const WAVEFORMATEX& w = copy.Format;
    if (w.nChannels == 0 || w.wBitsPerSample == 0 || w.wBitsPerSample % 8 || w.nSamplesPerSec == 0 ||
        w.nBlockAlign != w.nChannels * (w.wBitsPerSample / 8))
        return STATUS_INVALID_PARAMETER;
    WAVEFORMATEXTENSIBLE probe = copy;
    NTSTATUS status = m_Miniport->Stream()->FindFormat(&probe);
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
    const ULONG frames = m_Format.Format.nSamplesPerSec * kCaptureBufferMs / 1000;
    status = AllocateBuffer(frames * m_Format.Format.nBlockAlign, nullptr);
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
    if (next.Format.nSamplesPerSec == m_Format.Format.nSamplesPerSec &&
        next.Format.nChannels == m_Format.Format.nChannels &&
        next.Format.wBitsPerSample == m_Format.Format.wBitsPerSample)
        return STATUS_SUCCESS;
    // The endpoint takes the new format first: a refusal leaves everything.
    status = m_Endpoint->Attach(this, &next);
    if (!NT_SUCCESS(status))
        return status;
    const ULONG frames = next.Format.nSamplesPerSec * kCaptureBufferMs / 1000;
    status = AllocateBuffer(frames * next.Format.nBlockAlign, nullptr);
    if (!NT_SUCCESS(status)) {
        m_Endpoint->Attach(this, &m_Format);
        return status;
    }
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    m_Format = next;
    KeReleaseSpinLock(&m_Lock, irql);
    return STATUS_SUCCESS;
}

ULONG CMiniportWaveStreamCapture::FramingBytes() const
{
    return m_Format.Format.nSamplesPerSec * kCaptureNotificationMs / 1000 * m_Format.Format.nBlockAlign;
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
    if (!physicalPosition)
        return STATUS_INVALID_PARAMETER;
    const ULONG bytesPerSecond = m_Format.Format.nAvgBytesPerSec;
    if (bytesPerSecond == 0)
        return STATUS_INVALID_DEVICE_STATE;
    *physicalPosition = *physicalPosition * 10000000ll / static_cast<LONGLONG>(bytesPerSecond);
    return STATUS_SUCCESS;
}

BOOLEAN CMiniportWaveStreamCapture::InBuffer(const UCHAR* start, ULONG byteCount) const
{
    return m_Buffer && start >= m_Buffer && start <= m_Buffer + m_BufferSize &&
                   byteCount <= static_cast<ULONG>(m_Buffer + m_BufferSize - start)
               ? TRUE
               : FALSE;
}

void CMiniportWaveStreamCapture::Silence(PVOID buffer, ULONG byteCount)
{
    auto* start = static_cast<PUCHAR>(buffer);
    if (!InBuffer(start, byteCount))
        return;
    RtlFillMemory(start, byteCount, m_Format.Format.wBitsPerSample == 8 ? 0x80 : 0);
}

NTSTATUS CMiniportWaveStreamCapture::AllocateBuffer(ULONG bufferSize, PPHYSICAL_ADDRESS)
{
    if (bufferSize == 0 || bufferSize > kCaptureMaximumBufferBytes)
        return STATUS_INVALID_PARAMETER;
    auto* fresh = static_cast<PUCHAR>(ExAllocatePool2(POOL_FLAG_NON_PAGED, bufferSize, kBufferTag));
    if (!fresh)
        return STATUS_INSUFFICIENT_RESOURCES;
    // The writer holds the lock: buffer, sizes and offsets change together.
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    PUCHAR old = m_Buffer;
    m_Buffer = fresh;
    m_AllocatedSize = bufferSize;
    m_BufferSize = bufferSize;
    m_WriteOffset = 0;
    m_Unreported = 0;
    m_SinceNotify = 0;
    KeReleaseSpinLock(&m_Lock, irql);
    if (old)
        ExFreePoolWithTag(old, kBufferTag);
    return STATUS_SUCCESS;
}

void CMiniportWaveStreamCapture::FreeBuffer()
{
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    PUCHAR old = m_Buffer;
    m_Buffer = nullptr;
    m_AllocatedSize = 0;
    m_BufferSize = 0;
    m_WriteOffset = 0;
    m_Unreported = 0;
    KeReleaseSpinLock(&m_Lock, irql);
    if (old)
        ExFreePoolWithTag(old, kBufferTag);
}

void CMiniportWaveStreamCapture::SetBufferSize(ULONG bufferSize)
{
    const ULONG block = m_Format.Format.nBlockAlign;
    if (block == 0 || bufferSize < block || bufferSize > m_AllocatedSize)
        return;
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    m_BufferSize = bufferSize - bufferSize % block;
    m_WriteOffset = 0;
    m_Unreported = 0;
    KeReleaseSpinLock(&m_Lock, irql);
}

PHYSICAL_ADDRESS CMiniportWaveStreamCapture::PhysicalAddress(PPHYSICAL_ADDRESS physicalAddress)
{
    PHYSICAL_ADDRESS zero = {};
    if (physicalAddress)
        *physicalAddress = zero;
    return zero;
}

void CMiniportWaveStreamCapture::CopyTo(PVOID destination, PVOID source, ULONG byteCount)
{
    if (!source || !InBuffer(static_cast<const UCHAR*>(destination), byteCount))
        return;
    RtlCopyMemory(destination, source, byteCount);
}

void CMiniportWaveStreamCapture::CopyFrom(PVOID destination, PVOID source, ULONG byteCount)
{
    if (!destination || !InBuffer(static_cast<const UCHAR*>(source), byteCount))
        return;
    RtlCopyMemory(destination, source, byteCount);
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
