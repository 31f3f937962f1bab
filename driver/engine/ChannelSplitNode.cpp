#include "ChannelSplitNode.h"

#include "EngineParameters.h"
#include "EngineResults.h"
#include "Voice.h"

#include <cmath>
#include <cstring>

namespace {

constexpr ULONG kPairFirst[4] = {0, 4, 2, 6};

VOID PutPair(const AUDIO_PAIR& pair, const float* left, const float* right, ULONG frames)
{
    const BOOLEAN add = *pair.Valid ? TRUE : FALSE;
    float* const out[2] = {pair.Left, pair.Right};
    const float* const in[2] = {left, right};
    for (ULONG s = 0; s < 2; ++s) {
        if (!out[s])
            continue;
        if (add)
            for (ULONG i = 0; i < frames; ++i)
                out[s][i] += in[s][i];
        else
            memcpy(out[s], in[s], frames * sizeof(float));
    }
    *pair.Valid = 1;
}

}  // namespace

// --- output sides ----------------------------------------------------------

STDMETHODIMP CSplitSide::QueryInterface(REFIID iid, void** object)
{
    return m_Owner->QueryInterface(iid, object);
}

STDMETHODIMP_(ULONG) CSplitSide::AddRef()
{
    return m_Owner->AddRef();
}

STDMETHODIMP_(ULONG) CSplitSide::Release()
{
    return m_Owner->Release();
}

STDMETHODIMP CSplitSide::SetSink(IAudioNode* sink)
{
    if (!sink)
        return S_OK;  // the splitter's destruction releases its sinks
    return m_Owner->Attach(sink);
}

LONG CSplitSide::Read(const AUDIO_PAIR* const* pairs, ULONG count, ULONG frames)
{
    return m_Front ? m_Owner->ReadFront(*pairs[0], frames) : m_Owner->ReadRest(pairs, count, frames);
}

STDMETHODIMP_(LONG) CSplitSide::ReadPair(const AUDIO_PAIR& pair, ULONG frames, ULONG)
{
    const AUDIO_PAIR* pairs[1] = {&pair};
    return Read(pairs, 1, frames);
}

STDMETHODIMP_(LONG) CSplitSide::ReadTwoPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, ULONG frames, ULONG)
{
    // A two-pair reader's second pair is the back pair.
    const AUDIO_PAIR none{nullptr, nullptr, nullptr};
    const AUDIO_PAIR* pairs[3] = {&p1, &none, &p2};
    return Read(pairs, 3, frames);
}

STDMETHODIMP_(LONG)
CSplitSide::ReadThreePairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, ULONG frames, ULONG)
{
    const AUDIO_PAIR* pairs[3] = {&p1, &p2, &p3};
    return Read(pairs, 3, frames);
}

STDMETHODIMP_(LONG)
CSplitSide::ReadFourPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, const AUDIO_PAIR& p4,
                          ULONG frames, ULONG)
{
    const AUDIO_PAIR* pairs[4] = {&p1, &p2, &p3, &p4};
    return Read(pairs, 4, frames);
}

// --- splitter --------------------------------------------------------------

CChannelSplitNode::CChannelSplitNode(CEngineParameters* params)
    : CEngineUnknown(nullptr),
      m_Params(params),
      m_Sinks{},
      m_Upstream(nullptr),
      m_Channels(0),
      m_SampleSize(0),
      m_HistoryLength(0),
      m_FrameLength(0),
      m_Buffer(nullptr),
      m_Start{},
      m_Frame{},
      m_OutputType(0),
      m_Pulled(0),
      m_PairValid{},
      m_RestDone(TRUE),
      m_FrontSide(this, TRUE),
      m_RestSide(this, FALSE)
{
}

CChannelSplitNode::~CChannelSplitNode()
{
    for (IAudioNode*& sink : m_Sinks)
        if (sink) {
            IAudioNode* s = sink;
            sink = nullptr;
            s->Release();
        }
    EngineFree(m_Buffer);
}

NTSTATUS CChannelSplitNode::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return E_INVALIDARG;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IChannelSplitNode) ||
        IsEqualGUID(iid, IID_IAudioNode)) {
        *object = static_cast<IAudioNode*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CChannelSplitNode::Init(IAudioNodeOutput* upstream, ULONG rate, ULONG channels, ULONG bitsPerSample,
                              ULONG outputType)
{
    const ULONG size = bitsPerSample / 8;
    if (!upstream || m_Buffer || (size != 2 && size != 4) || bitsPerSample % 8 || channels < 3 || channels > 8 ||
        rate == 0 || rate > 768000)
        return 0;
    m_Channels = channels;
    m_SampleSize = size;
    m_HistoryLength = rate * 5 / 1000;
    m_FrameLength = rate <= 48000 ? 256 : rate * 256 / 48000;
    m_OutputType = outputType & 0xFF;
    const SIZE_T stride = static_cast<SIZE_T>(m_HistoryLength) + m_FrameLength;
    m_Buffer = EngineAllocArray<float>(stride * 8);
    if (!m_Buffer)
        return 0;
    memset(m_Buffer, 0, stride * 8 * sizeof(float));
    for (ULONG c = 0; c < 8; ++c) {
        m_Start[c] = m_Buffer + c * stride;
        m_Frame[c] = m_Start[c] + m_HistoryLength;
    }
    m_Upstream = upstream;
    return SUCCEEDED(upstream->SetSink(static_cast<IAudioNode*>(this))) ? 1 : 0;
}

HRESULT CChannelSplitNode::Attach(IAudioNode* sink)
{
    if (!sink)
        return E_INVALIDARG;
    for (IAudioNode*& slot : m_Sinks)
        if (!slot) {
            sink->AddRef();
            slot = sink;
            return S_OK;
        }
    return DSERR_ALLOCATED;
}

VOID CChannelSplitNode::Detach(IAudioNode* sink)
{
    for (IAudioNode*& slot : m_Sinks)
        if (slot && slot == sink) {
            slot = nullptr;
            sink->Release();
        }
}

STDMETHODIMP CChannelSplitNode::Start()
{
    for (IAudioNode* sink : m_Sinks)
        if (sink)
            sink->Start();
    return S_OK;
}

STDMETHODIMP CChannelSplitNode::Stop()
{
    for (IAudioNode* sink : m_Sinks)
        if (sink)
            sink->Stop();
    return S_OK;
}

STDMETHODIMP CChannelSplitNode::Process()
{
    for (IAudioNode* sink : m_Sinks)
        if (sink)
            sink->Process();
    return S_OK;
}

BOOLEAN CChannelSplitNode::FrontAttenuated() const
{
    if (!m_Params)
        return FALSE;
    const CEngineParameters& p = *m_Params;
    return (p.m_ModeWord & 1) && (m_OutputType == 1 || m_OutputType == 4) && !p.IsVirtualizerActive() &&
                   !p.IsVirtualizerSelected() && !p.IsMatrixSelected() && p.m_LevelCompensation
               ? TRUE
               : FALSE;
}

VOID CChannelSplitNode::Scale(ULONG channel, ULONG frames, float gain, LONG k)
{
    float* x = m_Frame[channel];
    if (m_SampleSize == 4) {
        for (ULONG i = 0; i < frames; ++i)
            x[i] *= gain;
        return;
    }
    for (ULONG i = 0; i < frames; ++i) {
        LONG v = static_cast<LONG>(std::lrint(x[i]));
        v = v > 32767 ? 32767 : v < -32768 ? -32768 : v;
        x[i] = static_cast<float>(ScaleSample16(v, k));
    }
}

LONG CChannelSplitNode::ReadFront(const AUDIO_PAIR& front, ULONG frames)
{
    if (!m_Upstream || !m_Buffer || !front.Valid)
        return 0;
    if (frames == 0 || frames > m_FrameLength)
        frames = m_FrameLength;
    AUDIO_PAIR pairs[4];
    for (ULONG p = 0; p < 4; ++p) {
        m_PairValid[p] = 0;
        pairs[p] = AUDIO_PAIR{m_Frame[kPairFirst[p]], m_Frame[kPairFirst[p] + 1], &m_PairValid[p]};
    }
    const LONG got = m_Upstream->ReadFourPairs(pairs[0], pairs[1], pairs[2], pairs[3], frames, 0);
    m_Pulled = got > 0 ? frames : 0;
    m_RestDone = FALSE;
    if (m_Pulled == 0)
        return 0;
    for (ULONG p = 0; p < 4; ++p)
        if (!m_PairValid[p]) {
            memset(m_Frame[kPairFirst[p]], 0, frames * sizeof(float));
            memset(m_Frame[kPairFirst[p] + 1], 0, frames * sizeof(float));
        }
    if (FrontAttenuated()) {
        Scale(0, frames, kFrontAttenuation, kFrontAttenuationK);
        Scale(1, frames, kFrontAttenuation, kFrontAttenuationK);
    }
    PutPair(front, m_Frame[0], m_Frame[1], frames);
    return static_cast<LONG>(frames);
}

LONG CChannelSplitNode::ReadRest(const AUDIO_PAIR* const* pairs, ULONG count, ULONG frames)
{
    if (m_Pulled == 0 || m_RestDone)
        return 0;
    m_RestDone = TRUE;
    const ULONG n = m_Pulled;
    const CEngineParameters* p = m_Params;
    const BOOLEAN virtualiser = p && p->IsVirtualizerSelected();
    const BOOLEAN delayed = virtualiser && m_OutputType != 7;
    if (delayed) {
        const BOOLEAN modeBit = (p->m_ModeWord & 1) ? TRUE : FALSE;
        for (ULONG c = 2; c < 8; ++c) {
            const BOOLEAN pair23 = c == 2 || c == 3;
            if (pair23 && modeBit)
                Scale(c, n, kRearGainMode, kRearGainModeK);
            else
                Scale(c, n, kRearGain, kRearGainK);
        }
    } else if (!virtualiser && p && p->IsDecoderNeeded()) {
        Scale(2, n, kDownmixAttenuation, kDownmixAttenuationK);
        Scale(3, n, kDownmixAttenuation, kDownmixAttenuationK);
    }
    // Pair 1 (the front) belongs to the front side.
    static constexpr ULONG kReaderPair[4] = {0, 1, 2, 3};
    for (ULONG q = 1; q < count && q < 4; ++q) {
        const AUDIO_PAIR& pair = *pairs[q];
        const ULONG pairIndex = kReaderPair[q];
        if (!pair.Valid || !m_PairValid[pairIndex])
            continue;
        const ULONG first = kPairFirst[pairIndex];
        const float* left = delayed ? m_Start[first] : m_Frame[first];
        const float* right = delayed ? m_Start[first + 1] : m_Frame[first + 1];
        PutPair(pair, left, right, n < frames || frames == 0 ? n : frames);
    }
    if (delayed)
        for (ULONG c = 2; c < 8; ++c)
            memmove(m_Start[c], m_Start[c] + n, m_HistoryLength * sizeof(float));
    return static_cast<LONG>(n);
}
