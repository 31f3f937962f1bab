#include "HardwareRenderStream.h"

#include "KernelLibWaveCyclic.h"

CHardwareRenderStream::CHardwareRenderStream(CKernelLibWaveCyclic* miniport, CPhysRender* endpoint)
    : CUnknown(nullptr), m_Miniport(miniport), m_Endpoint(endpoint)
{
    m_Endpoint->AddRef();
}

CHardwareRenderStream::~CHardwareRenderStream()
{
    m_Endpoint->Close();
    m_Endpoint->Release();
}

NTSTATUS CHardwareRenderStream::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    *object = nullptr;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IAudioNode))
        *object = static_cast<IAudioNode*>(this);
    else if (IsEqualGUID(iid, IID_IDeviceRenderRing))
        *object = static_cast<IDeviceRenderRing*>(this);
    else
        return STATUS_INVALID_PARAMETER;
    AddRef();
    return STATUS_SUCCESS;
}

NTSTATUS CHardwareRenderStream::SetFormat(const WAVE_HOST_FORMAT& format)
{
    const ULONG channels = format.Format.nChannels;
    if (channels != 2 && channels != 4 && channels != 6 && channels != 8)
        return STATUS_INVALID_PARAMETER;
    m_EngineFormat = format;
    const WAVEFORMATEXTENSIBLE device = m_Miniport->CurrentFormat();
    if (device.Format.nSamplesPerSec != format.Format.nSamplesPerSec)
        return STATUS_INVALID_PARAMETER;
    NTSTATUS status = m_Endpoint->Open(device, kWaveEngineLatencyMs);
    if (NT_SUCCESS(status))
        status = m_Endpoint->Start();
    if (!NT_SUCCESS(status)) {
        m_Endpoint->Close();
        return status;
    }
    // The device channel order follows the endpoint's environment.
    ULONG map[kChannelMapEntries];
    m_Miniport->BuildChannelMap(map);
    if (m_Miniport->StreamManager())
        m_Miniport->StreamManager()->SetChannelMap(map);
    return STATUS_SUCCESS;
}

NTSTATUS CHardwareRenderStream::GetState(AUDIO_NODE_STATE* state)
{
    if (!state)
        return STATUS_INVALID_PARAMETER;
    RtlZeroMemory(state, sizeof(*state));
    state->Queued = m_Endpoint->QueuedFrames();
    return STATUS_SUCCESS;
}

NTSTATUS CHardwareRenderStream::SetLatency(ULONG frames)
{
    m_LatencyFrames = frames;
    return STATUS_SUCCESS;
}

NTSTATUS CHardwareRenderStream::GetRenderRing(UCHAR** ring, ULONG* ringBytes, ULONG* writePosition)
{
    return m_Endpoint->GetRenderRing(ring, ringBytes, writePosition);
}

NTSTATUS CHardwareRenderStream::RenderRingWritten(ULONG writePosition, ULONG wraps)
{
    return m_Endpoint->RenderRingWritten(writePosition, wraps);
}
