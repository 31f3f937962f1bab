/*
 * Creates the device render stream for the engine and runs one render period each time
 * ServicePeriod is called. Both paths need the endpoint, which is null on capture: without it no
 * stream is created and no period is rendered. The host holds its own reference on the endpoint
 * from constructor to destructor, while the miniport pointer is borrowed.
 */
#include "WaveHost.h"

#include "HardwareRenderStream.h"
#include "KernelLibWaveCyclic.h"
#include "PhysRender.h"

BOOLEAN IsHardwareRenderRate(ULONG rate)
{
    for (ULONG r : kHardwareRenderRates)
        if (r == rate)
            return TRUE;
    return FALSE;
}

BOOLEAN IsHardwareRenderChannelCount(ULONG channels)
{
    return channels == 1 || channels == 2 || channels == 4 || channels == 6 || channels == 8;
}

CWaveHost::CWaveHost(CKernelLibWaveCyclic* miniport, CPhysRender* endpoint)
    : CUnknown(nullptr), m_Miniport(miniport), m_Endpoint(endpoint)
{
    KeInitializeSpinLock(&m_Lock);
    if (m_Endpoint)
        m_Endpoint->AddRef();
}

CWaveHost::~CWaveHost()
{
    if (m_Endpoint)
        m_Endpoint->Release();
}

NTSTATUS CWaveHost::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IWaveHost)) {
        *object = static_cast<IWaveHost*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    *object = nullptr;
    return STATUS_INVALID_PARAMETER;
}

NTSTATUS CWaveHost::CreateHardwareRenderStream(ULONG kind, PVOID* stream, IUnknown* engineNode,
                                               const WAVE_HOST_FORMAT* format)
{
    // Cleared before any check, so a caller that passes a pointer reads null after every failure.
    if (stream)
        *stream = nullptr;
    if (kind != kHardwareRenderStreamKind)
        return STATUS_NOT_IMPLEMENTED;
    if (!stream || !format || m_Miniport->IsCapture())
        return STATUS_UNSUCCESSFUL;
    const WAVEFORMATEX& wave = format->Format;
    const ULONG channels = wave.nChannels;
    // Mono passes IsHardwareRenderChannelCount but is refused here: 48000 Hz with 2 channels goes
    // on, with 1 it fails.
    if (!IsHardwareRenderRate(wave.nSamplesPerSec) ||
        (channels != 2 && channels != 4 && channels != 6 && channels != 8))
        return STATUS_UNSUCCESSFUL;
    if (!m_Endpoint)
        return STATUS_UNSUCCESSFUL;
    auto* created = new (NonPagedPool, KX_POOL_TAG("REND")) CHardwareRenderStream(m_Miniport, m_Endpoint);
    if (!created)
        return STATUS_INSUFFICIENT_RESOURCES;
    // A CUnknown starts at count zero. This reference becomes the caller's on success, and the
    // Release below deletes the stream if SetFormat fails.
    created->AddRef();
    NTSTATUS status = created->SetFormat(*format);
    if (!NT_SUCCESS(status)) {
        created->Release();
        return status;
    }
    *stream = static_cast<IAudioNode*>(created);
    return STATUS_SUCCESS;
}

NTSTATUS CWaveHost::ServicePeriod()
{
    // The AtDpcLevel form does not raise IRQL, so the caller must already be at DISPATCH_LEVEL. A
    // period without room is skipped and not counted, yet the service group is still notified.
    KeAcquireSpinLockAtDpcLevel(&m_Lock);
    IStreamManager* manager = m_Miniport->StreamManager();
    if (manager && m_Miniport->IsStreamManagerOpen() && m_Endpoint && m_Endpoint->HasRoom()) {
        manager->Render();
        ++m_Periods;
    }
    // The port moves the clients' data and positions on this notice.
    if (m_Miniport->ServiceGroup())
        m_Miniport->ServiceGroup()->RequestService();
    KeReleaseSpinLockFromDpcLevel(&m_Lock);
    return STATUS_SUCCESS;
}
