#include "PhysCapture.h"

#include <cstring>

namespace {

// Bytes of a format record that identify it: 18 + cbSize, at most 40.
ULONG RecordBytes(const WAVEFORMATEXTENSIBLE& format)
{
    const ULONG bytes = sizeof(WAVEFORMATEX) + format.Format.cbSize;
    return bytes > sizeof(WAVEFORMATEXTENSIBLE) ? ULONG(sizeof(WAVEFORMATEXTENSIBLE)) : bytes;
}

// The ring's layout: two formats that agree here fill it alike (the USB
// stream may hold a client's plain format in its extensible form).
BOOLEAN SameLayout(const WAVEFORMATEXTENSIBLE& a, const WAVEFORMATEXTENSIBLE& b)
{
    return a.Format.nSamplesPerSec == b.Format.nSamplesPerSec && a.Format.nChannels == b.Format.nChannels &&
                   a.Format.wBitsPerSample == b.Format.wBitsPerSample && a.Format.nBlockAlign == b.Format.nBlockAlign
               ? TRUE
               : FALSE;
}

}  // namespace

CPhysCapture::CPhysCapture(IStreamEngine* stream, const WAVEFORMATEXTENSIBLE& format)
    : CUnknown(nullptr), m_Stream(stream)
{
    KeInitializeSpinLock(&m_Lock);
    std::memcpy(&m_Format, &format, RecordBytes(format));
    m_Stream->AddRef();
}

CPhysCapture::~CPhysCapture()
{
    {
        CKernelMutexLock lock(m_Mutex);
        m_WantRunning = FALSE;
        StopFeeding();
        Unregister();
    }
    if (m_UsbStream)
        m_UsbStream->Release();
    ReleaseCaptureEffects(&m_Effects);
    if (m_EffectEngine)
        m_EffectEngine->Release();
    m_Stream->Release();
}

NTSTATUS CPhysCapture::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    *object = nullptr;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IPhysCapture))
        *object = static_cast<IPhysCapture*>(this);
    else if (IsEqualGUID(iid, IID_IPhysCapturePower))
        *object = static_cast<IPhysCapturePower*>(this);
    else
        return STATUS_INVALID_PARAMETER;
    AddRef();
    return STATUS_SUCCESS;
}

NTSTATUS CPhysCapture::Init()
{
    PAGED_CODE();
    CKernelMutexLock lock(m_Mutex);
    if (m_UsbStream)
        return STATUS_SUCCESS;
    if (!NT_SUCCESS(m_Stream->QueryInterface(IID_IUSBStream, reinterpret_cast<PVOID*>(&m_UsbStream)))) {
        m_UsbStream = nullptr;
        return STATUS_SUCCESS;
    }
    return Register(m_Format);
}

NTSTATUS CPhysCapture::Register(const WAVEFORMATEXTENSIBLE& format)
{
    if (format.Format.nBlockAlign == 0)
        return STATUS_INVALID_PARAMETER;
    WAVEFORMATEXTENSIBLE copy = {};
    std::memcpy(&copy, &format, RecordBytes(format));
    PSTREAMCLIENT client = nullptr;
    const NTSTATUS status = m_UsbStream->RegisterClient(StreamClientPhysicalEndpoint, &copy, kPhysCaptureTransferMs,
                                                        kPhysCaptureTransfers, StreamCallback, this, &client);
    if (!NT_SUCCESS(status))
        return status;
    m_Client = client;
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    m_Format = copy;
    m_BlockAlign = copy.Format.nBlockAlign;
    m_FormatMatches = FALSE;
    m_EffectsFormat = IsCaptureEffectsFormat(copy);
    m_EffectLayout = CaptureEffectLayout(copy);
    KeReleaseSpinLock(&m_Lock, irql);
    return STATUS_SUCCESS;
}

VOID CPhysCapture::Unregister()
{
    if (!m_Client)
        return;
    m_UsbStream->UnregisterClient(m_Client);
    m_Client = nullptr;
}

NTSTATUS CPhysCapture::Attach(ICaptureSink* sink, const WAVEFORMATEXTENSIBLE* format)
{
    PAGED_CODE();
    if (!sink || !format)
        return STATUS_INVALID_PARAMETER;
    CKernelMutexLock lock(m_Mutex);
    if (m_Sink && m_Sink != sink)
        return STATUS_DEVICE_BUSY;
    if (!m_UsbStream)
        return STATUS_INVALID_DEVICE_STATE;
    if (m_Running)
        return STATUS_INVALID_DEVICE_STATE;
    if (!m_Client || !SameLayout(*format, m_Format)) {
        // Register the new format first, so a refused one keeps the old client.
        PSTREAMCLIENT old = m_Client;
        NTSTATUS status = Register(*format);
        if (!NT_SUCCESS(status))
            return status;
        if (old)
            m_UsbStream->UnregisterClient(old);
    }
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    m_Sink = sink;
    KeReleaseSpinLock(&m_Lock, irql);
    return STATUS_SUCCESS;
}

VOID CPhysCapture::Detach(ICaptureSink* sink)
{
    PAGED_CODE();
    CKernelMutexLock lock(m_Mutex);
    if (!sink || sink != m_Sink)
        return;
    m_WantRunning = FALSE;
    StopFeeding();
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    m_Sink = nullptr;
    KeReleaseSpinLock(&m_Lock, irql);
}

NTSTATUS CPhysCapture::Start()
{
    PAGED_CODE();
    CKernelMutexLock lock(m_Mutex);
    if (!m_Client || !m_Sink)
        return STATUS_INVALID_DEVICE_STATE;
    m_WantRunning = TRUE;
    if (m_Running || m_PowerState != PowerDeviceD0)
        return STATUS_SUCCESS;
    const NTSTATUS status = StartFeeding();
    if (!NT_SUCCESS(status))
        m_WantRunning = FALSE;
    return status;
}

VOID CPhysCapture::Stop()
{
    PAGED_CODE();
    CKernelMutexLock lock(m_Mutex);
    m_WantRunning = FALSE;
    StopFeeding();
}

NTSTATUS CPhysCapture::StartFeeding()
{
    NTSTATUS status = m_UsbStream->AcquireClient(m_Client, nullptr, nullptr);
    if (!NT_SUCCESS(status))
        return status;
    // Blocks may arrive as soon as the client starts.
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    m_Running = TRUE;
    KeReleaseSpinLock(&m_Lock, irql);
    status = m_UsbStream->StartClient(m_Client, 0, nullptr);
    if (!NT_SUCCESS(status)) {
        KeAcquireSpinLock(&m_Lock, &irql);
        m_Running = FALSE;
        KeReleaseSpinLock(&m_Lock, irql);
        m_UsbStream->ReleaseClient(m_Client);
    }
    return status;
}

VOID CPhysCapture::StopFeeding()
{
    if (!m_Running)
        return;
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    m_Running = FALSE;
    KeReleaseSpinLock(&m_Lock, irql);
    m_UsbStream->StopClient(m_Client);
    m_UsbStream->ReleaseClient(m_Client);
}

NTSTATUS CPhysCapture::PowerChange(ULONG deviceState)
{
    PAGED_CODE();
    if (deviceState < PowerDeviceD0 || deviceState > PowerDeviceD3)
        return STATUS_INVALID_PARAMETER;
    CKernelMutexLock lock(m_Mutex);
    if (deviceState == m_PowerState)
        return STATUS_SUCCESS;
    m_PowerState = deviceState;
    if (deviceState != PowerDeviceD0) {
        StopFeeding();
        return STATUS_SUCCESS;
    }
    if (!m_WantRunning || m_Running || !m_Client || !m_Sink)
        return STATUS_SUCCESS;
    return StartFeeding();
}

VOID CPhysCapture::GetCounters(PhysCaptureCounters* counters)
{
    if (!counters)
        return;
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    *counters = m_Counters;
    KeReleaseSpinLock(&m_Lock, irql);
}

VOID CPhysCapture::StreamCallback(PVOID context, PVOID argument1, PVOID)
{
    auto* self = static_cast<CPhysCapture*>(context);
    auto* note = static_cast<StreamNotification*>(argument1);
    if (!self || !note)
        return;
    KIRQL irql;
    if (note->code == StreamNotifyFormat) {
        // Whoever owns the stream now decides what its ring holds.
        if (!note->data)
            return;
        const auto* announced = static_cast<const WAVEFORMATEXTENSIBLE*>(note->data);
        KeAcquireSpinLock(&self->m_Lock, &irql);
        self->m_FormatMatches = SameLayout(*announced, self->m_Format);
        KeReleaseSpinLock(&self->m_Lock, irql);
        return;
    }
    if (note->code != StreamNotifyCaptureData || !note->data || note->bytes == 0)
        return;
    KeAcquireSpinLock(&self->m_Lock, &irql);
    ++self->m_Counters.blocks;
    const ULONG block = self->m_BlockAlign;
    const ULONG bytes = block ? note->bytes - note->bytes % block : 0;
    if (self->m_Running && self->m_Sink && self->m_FormatMatches && bytes) {
        self->ProcessEffects(static_cast<UCHAR*>(note->data), bytes);
        self->m_Sink->CaptureData(static_cast<const UCHAR*>(note->data), bytes);
        self->m_Counters.bytesDelivered += bytes;
        self->m_Counters.bytesDropped += note->bytes - bytes;
    } else {
        self->m_Counters.bytesDropped += note->bytes;
    }
    KeReleaseSpinLock(&self->m_Lock, irql);
}
