#include "EngineTestDoubles.h"

#include <cstring>

NTSTATUS CTestDeviceStream::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (IsEqualGUID(iid, IID_IAudioNode) || IsEqualGUID(iid, IID_IUnknown)) {
        *object = static_cast<IAudioNode*>(this);
        AddRef();
        return S_OK;
    }
    return CEngineUnknown::NonDelegatingQueryInterface(iid, object);
}

STDMETHODIMP CTestDeviceStream::GetState(AUDIO_NODE_STATE* state)
{
    memset(state, 0, sizeof(*state));
    m_Queued = m_Queued > m_Drain ? m_Queued - m_Drain : 0;
    state->Queued = m_Queued;
    return S_OK;
}

STDMETHODIMP_(LONG) CTestDeviceStream::Render(ULONG frames)
{
    m_Queued += frames;
    ++m_Renders;
    return 1;
}

NTSTATUS CTestEffectChain::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (IsEqualGUID(iid, IID_IAudioNode) || IsEqualGUID(iid, IID_IUnknown)) {
        *object = static_cast<IAudioNode*>(this);
        AddRef();
        return S_OK;
    }
    return CEngineUnknown::NonDelegatingQueryInterface(iid, object);
}

CTestEffectChain::~CTestEffectChain()
{
    if (m_Device)
        m_Device->Release();
}

STDMETHODIMP CTestEffectChain::Configure(CWdmDriverContext*, CMixerNode* mainMixer, ULONG, ULONG, ULONG,
                                         ULONG channels)
{
    m_Main = mainMixer;
    m_Channels = channels;
    return S_OK;
}

STDMETHODIMP CTestEffectChain::SetDeviceStream(IAudioNode* stream)
{
    if (stream)
        stream->AddRef();
    if (m_Device)
        m_Device->Release();
    m_Device = stream;
    return S_OK;
}

STDMETHODIMP CTestEffectChain::GetState(AUDIO_NODE_STATE* state)
{
    return m_Device ? m_Device->GetState(state) : E_FAIL;
}

STDMETHODIMP CTestEffectChain::SetLatency(ULONG frames)
{
    return m_Device ? m_Device->SetLatency(frames) : E_FAIL;
}

STDMETHODIMP_(LONG) CTestEffectChain::Render(ULONG frames)
{
    return m_Device ? m_Device->Render(frames) : 0;
}

STDMETHODIMP CTestEffectChain::Process()
{
    // Reads the main mixer's mixed frame as the chain's own connections would.
    LONG valid[4] = {};
    AUDIO_PAIR pairs[4];
    for (ULONG p = 0; p < 4; ++p)
        pairs[p] = AUDIO_PAIR{m_Scratch[2 * p], m_Scratch[2 * p + 1], &valid[p]};
    m_Main->ReadFourPairs(pairs[0], pairs[1], pairs[2], pairs[3], 0, 0);
    ++m_Processed;
    return S_OK;
}

STDMETHODIMP CTestEffectChain::SetChannelMap(const ULONG* map)
{
    memcpy(m_Map, map, sizeof(m_Map));
    return S_OK;
}

STDMETHODIMP CTestEffectChain::GetChannelValues(SHORT* values, ULONG count)
{
    for (ULONG i = 0; i < count; ++i)
        values[i] = static_cast<SHORT>(i + 1);
    return S_OK;
}

STDMETHODIMP CTestWaveHost::CreateHardwareRenderStream(ULONG kind, PVOID* stream, IUnknown*,
                                                       const WAVE_HOST_FORMAT* format)
{
    if (kind != kHardwareRenderStreamKind)
        return STATUS_NOT_IMPLEMENTED;
    if (m_Fail)
        return STATUS_INSUFFICIENT_RESOURCES;
    auto* device = new CTestDeviceStream();
    if (!device)
        return STATUS_INSUFFICIENT_RESOURCES;
    device->AddRef();
    device->m_Drain = m_Drain;
    m_Format = *format;
    m_Stream = device;
    *stream = static_cast<IAudioNode*>(device);
    return STATUS_SUCCESS;
}

namespace {

HRESULT CreateTestChain(CWdmDriverContext*, IEffectChain** chain)
{
    auto* node = new CTestEffectChain();
    if (!node)
        return E_OUTOFMEMORY;
    node->AddRef();
    *chain = node;
    return S_OK;
}

const ENGINE_NEIGHBOUR_SERVICES kServices = {CreateTestChain, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

const ENGINE_NEIGHBOUR_SERVICES* TestNeighbourServices()
{
    return &kServices;
}
