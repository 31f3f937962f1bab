#include "EngineTestDoubles.h"

#include <cmath>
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
    m_Pending = frames;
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
    if (m_Device)
        m_Device->Process();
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

NTSTATUS CTestToneSource::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (IsEqualGUID(iid, IID_IAudioNodeOutput) || IsEqualGUID(iid, IID_IUnknown)) {
        *object = static_cast<IAudioNodeOutput*>(this);
        AddRef();
        return S_OK;
    }
    return CEngineUnknown::NonDelegatingQueryInterface(iid, object);
}

CTestToneSource::~CTestToneSource()
{
    if (m_Sink)
        m_Sink->Release();
}

STDMETHODIMP CTestToneSource::SetSink(IAudioNode* sink)
{
    if (sink)
        sink->AddRef();
    IAudioNode* previous = m_Sink;
    m_Sink = sink;
    if (previous)
        previous->Release();
    return S_OK;
}

VOID CTestToneSource::Fill(const AUDIO_PAIR& pair, ULONG frames, double phase)
{
    const bool add = *pair.Valid != 0;
    for (ULONG i = 0; i < frames; ++i) {
        const float v = static_cast<float>(m_Amplitude * std::sin(2 * 3.14159265358979323846 * (phase + m_Step * i)));
        pair.Left[i] = add ? pair.Left[i] + v : v;
        pair.Right[i] = add ? pair.Right[i] - v : -v;
    }
    *pair.Valid = 1;
}

STDMETHODIMP_(LONG) CTestToneSource::ReadPair(const AUDIO_PAIR& pair, ULONG frames, ULONG)
{
    ++m_Reads;
    m_Frames += frames;
    Fill(pair, frames, m_Phase);
    m_Phase += m_Step * frames;
    m_Phase -= std::floor(m_Phase);
    return static_cast<LONG>(frames);
}

STDMETHODIMP_(LONG) CTestToneSource::ReadTwoPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, ULONG frames, ULONG pass)
{
    Fill(p2, frames, m_Phase);
    return ReadPair(p1, frames, pass);
}

STDMETHODIMP_(LONG)
CTestToneSource::ReadThreePairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, ULONG frames,
                                ULONG pass)
{
    Fill(p2, frames, m_Phase);
    Fill(p3, frames, m_Phase);
    return ReadPair(p1, frames, pass);
}

STDMETHODIMP_(LONG)
CTestToneSource::ReadFourPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, const AUDIO_PAIR& p4,
                               ULONG frames, ULONG pass)
{
    Fill(p2, frames, m_Phase);
    Fill(p3, frames, m_Phase);
    Fill(p4, frames, m_Phase);
    return ReadPair(p1, frames, pass);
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
