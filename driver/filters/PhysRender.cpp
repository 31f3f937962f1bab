#include "PhysRender.h"

namespace {

constexpr ULONG kTag = KX_POOL_TAG("REND");

ULONG Min(ULONG a, ULONG b) { return a < b ? a : b; }

}  // namespace

CPhysRender::CPhysRender(IStreamEngine* stream, IWaveHost* host) : CUnknown(nullptr), m_Stream(stream), m_Host(host)
{
    KeInitializeSpinLock(&m_Lock);
    KeInitializeTimer(&m_Timer);
    KeInitializeDpc(&m_Dpc, TimerDpc, this);
    m_Stream->AddRef();
}

CPhysRender::~CPhysRender()
{
    Close();
    m_Stream->Release();
}

NTSTATUS CPhysRender::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IPhysRender) || IsEqualGUID(iid, IID_IUnknown)) {
        *object = static_cast<IUnknown*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    *object = nullptr;
    return STATUS_INVALID_PARAMETER;
}

NTSTATUS CPhysRender::Open(const WAVEFORMATEXTENSIBLE& format, ULONG latencyMs)
{
    PAGED_CODE();
    CKernelMutexLock lock(m_Control);
    if (m_Client)
        CloseLocked();
    const ULONG blockAlign = format.Format.nBlockAlign;
    const ULONG rate = format.Format.nSamplesPerSec;
    if (blockAlign == 0 || rate == 0 || latencyMs == 0 || latencyMs >= kPhysRenderRingMs)
        return STATUS_INVALID_PARAMETER;
    NTSTATUS status = m_Stream->QueryInterface(IID_IUSBStream, reinterpret_cast<PVOID*>(&m_UsbStream));
    if (!NT_SUCCESS(status))
        return status;
    const ULONG frames = rate * kPhysRenderRingMs / 1000;
    m_Ring = static_cast<UCHAR*>(ExAllocatePool2(POOL_FLAG_NON_PAGED, static_cast<SIZE_T>(frames) * blockAlign, kTag));
    if (!m_Ring) {
        CloseLocked();
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    m_RingBytes = frames * blockAlign;
    m_LatencyBytes = rate * latencyMs / 1000 * blockAlign;
    m_ReadPosition = m_WritePosition = m_Queued = 0;
    m_Format = format;
    status = m_UsbStream->RegisterClient(StreamClientPhysicalEndpoint, &format, kPhysRenderTransferMs,
                                         kPhysRenderTransfers, StreamCallback, this, &m_Client);
    if (!NT_SUCCESS(status)) {
        m_Client = nullptr;
        CloseLocked();
    }
    return status;
}

VOID CPhysRender::Close()
{
    CKernelMutexLock lock(m_Control);
    CloseLocked();
}

VOID CPhysRender::CloseLocked()
{
    m_WantRunning = FALSE;
    StopFeeding();
    if (m_Client) {
        m_UsbStream->UnregisterClient(m_Client);
        m_Client = nullptr;
    }
    if (m_UsbStream) {
        m_UsbStream->Release();
        m_UsbStream = nullptr;
    }
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    UCHAR* ring = m_Ring;
    m_Ring = nullptr;
    m_RingBytes = 0;
    m_ReadPosition = m_WritePosition = m_Queued = 0;
    KeReleaseSpinLock(&m_Lock, irql);
    if (ring)
        ExFreePoolWithTag(ring, kTag);
}

NTSTATUS CPhysRender::Start()
{
    PAGED_CODE();
    CKernelMutexLock lock(m_Control);
    if (!m_Client)
        return STATUS_INVALID_DEVICE_STATE;
    m_WantRunning = TRUE;
    if (m_Running || m_PowerState != PowerDeviceD0)
        return STATUS_SUCCESS;
    const NTSTATUS status = StartFeeding();
    if (!NT_SUCCESS(status))
        m_WantRunning = FALSE;
    return status;
}

NTSTATUS CPhysRender::StartFeeding()
{
    NTSTATUS status = m_UsbStream->AcquireClient(m_Client, nullptr, nullptr);
    if (!NT_SUCCESS(status))
        return status;
    status = m_UsbStream->StartClient(m_Client, 0, nullptr);
    if (!NT_SUCCESS(status)) {
        m_UsbStream->ReleaseClient(m_Client);
        return status;
    }
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    m_Running = TRUE;
    m_Fed = FALSE;
    ArmTimerLocked();
    KeReleaseSpinLock(&m_Lock, irql);
    return STATUS_SUCCESS;
}

VOID CPhysRender::ArmTimerLocked()
{
    if (!m_Host || !m_Running || m_TimerArmed)
        return;
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(kPhysRenderPeriodMs) * 10000;
    KeSetTimerEx(&m_Timer, due, static_cast<LONG>(kPhysRenderPeriodMs), &m_Dpc);
    m_TimerArmed = TRUE;
    m_PeriodsWithoutRequest = 0;
}

VOID CPhysRender::Stop()
{
    CKernelMutexLock lock(m_Control);
    m_WantRunning = FALSE;
    StopFeeding();
}

VOID CPhysRender::StopFeeding()
{
    if (!m_Running)
        return;
    // No request re-arms the timer once this is clear.
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    m_Running = FALSE;
    m_TimerArmed = FALSE;
    KeReleaseSpinLock(&m_Lock, irql);
    KeCancelTimer(&m_Timer);
    KeFlushQueuedDpcs();
    m_UsbStream->StopClient(m_Client);
    m_UsbStream->ReleaseClient(m_Client);
}

NTSTATUS CPhysRender::PowerChange(ULONG code, ULONG deviceState)
{
    PAGED_CODE();
    if (code != kPhysRenderPowerDeviceState)
        return STATUS_NOT_SUPPORTED;
    if (deviceState < PowerDeviceD0 || deviceState > PowerDeviceD3)
        return STATUS_INVALID_PARAMETER;
    CKernelMutexLock lock(m_Control);
    if (deviceState == m_PowerState)
        return STATUS_SUCCESS;
    m_PowerState = deviceState;
    if (deviceState != PowerDeviceD0) {
        StopFeeding();
        return STATUS_SUCCESS;
    }
    if (!m_WantRunning || m_Running || !m_Client)
        return STATUS_SUCCESS;
    return StartFeeding();
}

BOOLEAN CPhysRender::HasRoom()
{
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    const BOOLEAN room = m_Ring && m_Queued < m_LatencyBytes ? TRUE : FALSE;
    KeReleaseSpinLock(&m_Lock, irql);
    return room;
}

ULONG CPhysRender::QueuedFrames()
{
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    const ULONG frames = m_Format.Format.nBlockAlign ? m_Queued / m_Format.Format.nBlockAlign : 0;
    KeReleaseSpinLock(&m_Lock, irql);
    return frames;
}

NTSTATUS CPhysRender::GetRenderRing(UCHAR** ring, ULONG* ringBytes, ULONG* writePosition)
{
    if (!ring || !ringBytes || !writePosition || !m_Ring)
        return STATUS_INVALID_DEVICE_STATE;
    *ring = m_Ring;
    *ringBytes = m_RingBytes;
    *writePosition = m_WritePosition;
    return STATUS_SUCCESS;
}

NTSTATUS CPhysRender::RenderRingWritten(ULONG writePosition, ULONG wraps)
{
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    if (!m_Ring || writePosition >= m_RingBytes) {
        KeReleaseSpinLock(&m_Lock, irql);
        return STATUS_INVALID_PARAMETER;
    }
    ULONG written = writePosition >= m_WritePosition ? writePosition - m_WritePosition
                                                     : m_RingBytes - m_WritePosition + writePosition;
    if (wraps > 1)
        written += (wraps - 1) * m_RingBytes;
    // A writer that ran past the reader overwrote the oldest data.
    m_Queued = Min(m_Queued + written, m_RingBytes);
    m_WritePosition = writePosition;
    if (m_Queued == m_RingBytes)
        m_ReadPosition = m_WritePosition;
    m_Counters.bytesWritten += written;
    m_Fed = m_Fed || written != 0;
    KeReleaseSpinLock(&m_Lock, irql);
    return STATUS_SUCCESS;
}

ULONG CPhysRender::Write(const UCHAR* data, ULONG bytes)
{
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    ULONG taken = m_Ring ? Min(bytes, m_RingBytes - m_Queued) : 0;
    for (ULONG done = 0; done < taken;) {
        const ULONG piece = Min(taken - done, m_RingBytes - m_WritePosition);
        RtlCopyMemory(m_Ring + m_WritePosition, data + done, piece);
        m_WritePosition = (m_WritePosition + piece) % m_RingBytes;
        done += piece;
    }
    m_Queued += taken;
    m_Counters.bytesWritten += taken;
    m_Fed = m_Fed || taken != 0;
    KeReleaseSpinLock(&m_Lock, irql);
    return taken;
}

PhysRenderCounters CPhysRender::Counters()
{
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    PhysRenderCounters counters = m_Counters;
    KeReleaseSpinLock(&m_Lock, irql);
    return counters;
}

VOID CPhysRender::FillTransfer(UCHAR* data, ULONG bytes)
{
    KeAcquireSpinLockAtDpcLevel(&m_Lock);
    const ULONG taken = m_Ring ? Min(bytes, m_Queued) : 0;
    for (ULONG done = 0; done < taken;) {
        const ULONG piece = Min(taken - done, m_RingBytes - m_ReadPosition);
        RtlCopyMemory(data + done, m_Ring + m_ReadPosition, piece);
        m_ReadPosition = (m_ReadPosition + piece) % m_RingBytes;
        done += piece;
    }
    m_Queued -= taken;
    if (taken < bytes) {
        RtlFillMemory(data + taken, bytes - taken, m_Format.Format.wBitsPerSample == 8 ? 0x80 : 0);
        // Before the engine's first data the stream starts on silence;
        // after it, a short transfer is a gap.
        if (m_Running && m_Fed)
            ++m_Counters.underruns;
    }
    m_Counters.bytesSent += bytes;
    // The stream asks again after a pause: drive the engine again.
    m_PeriodsWithoutRequest = 0;
    ArmTimerLocked();
    KeReleaseSpinLockFromDpcLevel(&m_Lock);
}

VOID CPhysRender::StreamCallback(PVOID context, PVOID argument1, PVOID)
{
    auto* self = static_cast<CPhysRender*>(context);
    auto* note = static_cast<StreamNotification*>(argument1);
    if (!self || !note || note->context != self->m_Client)
        return;
    if (note->code == StreamNotifyRenderData && note->data) {
        KIRQL irql;
        KeRaiseIrql(DISPATCH_LEVEL, &irql);
        self->FillTransfer(static_cast<UCHAR*>(note->data), note->bytes);
        KeLowerIrql(irql);
    }
}

VOID CPhysRender::TimerDpc(PKDPC, PVOID context, PVOID, PVOID)
{
    auto* self = static_cast<CPhysRender*>(context);
    if (!self->m_Host)
        return;
    KeAcquireSpinLockAtDpcLevel(&self->m_Lock);
    if (!self->m_TimerArmed) {
        KeReleaseSpinLockFromDpcLevel(&self->m_Lock);
        return;
    }
    if (++self->m_PeriodsWithoutRequest > kPhysRenderIdlePeriods) {
        // Nothing takes the ring: rendering into it would only spin.
        KeCancelTimer(&self->m_Timer);
        self->m_TimerArmed = FALSE;
        ++self->m_Counters.idles;
        KeReleaseSpinLockFromDpcLevel(&self->m_Lock);
        return;
    }
    KeReleaseSpinLockFromDpcLevel(&self->m_Lock);
    self->m_Host->ServicePeriod();
    KeAcquireSpinLockAtDpcLevel(&self->m_Lock);
    ++self->m_Counters.periods;
    KeReleaseSpinLockFromDpcLevel(&self->m_Lock);
}
