#include "StereoAdapterNode.h"

#include "DriverContext.h"
#include "StreamManager.h"

#include <cstring>

CStereoAdapterNode::CStereoAdapterNode()
    : CEngineUnknown(nullptr),
      m_Upstream(nullptr),
      m_Owner(nullptr),
      m_LevelSource(nullptr),
      m_Width(0),
      m_Direction(0),
      m_FrameLength(0),
      m_Buffer(nullptr),
      m_TapGain{1.0, 1.0},
      m_Sink(nullptr)
{
}

CStereoAdapterNode::~CStereoAdapterNode()
{
    if (m_Owner) {
        IUnknown*& place = m_Direction == kAdapterTap ? m_Owner->m_PostEffectStream : m_Owner->m_PreEffectStream;
        if (place == static_cast<IAudioNodeOutput*>(this)) {
            // Out of the chain before the chain's next block: under the gate.
            if (m_Owner->m_EffectChain) {
                m_Owner->CloseRenderGateAndWait();
                if (m_Direction == kAdapterTap)
                    m_Owner->m_EffectChain->DetachPostEffectTap();
                else
                    m_Owner->m_EffectChain->DetachPreEffectTap();
                m_Owner->OpenRenderGate();
            }
            place = nullptr;
        }
        if (m_Owner->m_Context)
            static_cast<IStreamManager*>(m_Owner->m_Context)->Release();
    }
    SetSink(nullptr);
    if (m_Upstream)
        m_Upstream->Release();
    EngineFree(m_Buffer);
}

NTSTATUS CStereoAdapterNode::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return E_INVALIDARG;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IAudioNodeOutput)) {
        *object = static_cast<IAudioNodeOutput*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CStereoAdapterNode::FrameLengthFor(ULONG rate)
{
    if (rate <= 48000)
        return 128;
    return rate == 96000 ? 256 : 512;
}

HRESULT CStereoAdapterNode::Init(IVoiceDataSource* upstream, CStreamManager* owner, ULONG direction,
                                 const WAVEFORMATEX* format)
{
    if (!owner || !upstream || !format || m_Buffer || direction > kAdapterTap)
        return E_INVALIDARG;
    const ULONG width = format->wBitsPerSample;
    if (format->nChannels != 2 || (width != 16 && width != 24 && width != 32) || format->nSamplesPerSec == 0 ||
        format->nSamplesPerSec > 768000)
        return E_INVALIDARG;
    IUnknown*& place = direction == kAdapterTap ? owner->m_PostEffectStream : owner->m_PreEffectStream;
    if (place)
        return E_INVALIDARG;
    m_Width = width;
    m_Direction = direction;
    m_FrameLength = FrameLengthFor(format->nSamplesPerSec);
    // Room for a frame in the client width plus one 8-byte slack word.
    const SIZE_T bytes = static_cast<SIZE_T>(m_FrameLength) * 2 * (width / 8) + 8;
    m_Buffer = static_cast<BYTE*>(EngineAlloc(bytes));
    if (!m_Buffer)
        return E_OUTOFMEMORY;
    upstream->AddRef();
    m_Upstream = upstream;
    m_Owner = owner;
    // The node may outlive its client's reference on the engine.
    if (owner->m_Context)
        static_cast<IStreamManager*>(owner->m_Context)->AddRef();
    place = static_cast<IAudioNodeOutput*>(this);
    return S_OK;
}

HRESULT CStereoAdapterNode::SetChannelVolume(ULONG index, ULONG value)
{
    if (index != 1 && index != 2)
        return E_INVALIDARG;
    m_TapGain[index - 1] = static_cast<double>(value) / 65535.0;
    return S_OK;
}

VOID CStereoAdapterNode::SetLevelSource(const STEREO_LEVEL_SOURCE* source)
{
    if (!source)
        m_LevelSource = nullptr;
    else if (!m_LevelSource)
        m_LevelSource = source;
}

ULONG CStereoAdapterNode::Pull(ULONG frames)
{
    const SIZE_T frameBytes = 2 * (m_Width / 8);
    ULONG copied = 0;
    if (m_Upstream && FAILED(m_Upstream->ReadFrames(m_Buffer, frames, &copied)))
        copied = 0;
    if (copied > frames)
        copied = frames;
    memset(m_Buffer + copied * frameBytes, 0, (frames - copied) * frameBytes);
    return frames;
}

namespace {

LONG Sample(const BYTE* p, ULONG width)
{
    if (width == 16) {
        SHORT v;
        memcpy(&v, p, 2);
        return v;
    }
    if (width == 24)
        return static_cast<LONG>((static_cast<ULONG>(p[0]) << 8) | (static_cast<ULONG>(p[1]) << 16) |
                                 (static_cast<ULONG>(p[2]) << 24));
    LONG v;
    memcpy(&v, p, 4);
    return v;
}

// sample x gain, truncated toward zero and held within the width.
LONG Scaled(LONG sample, double gain, ULONG width)
{
    const double v = static_cast<double>(sample) * gain;
    const double high = width == 16 ? 32767.0 : 2147483647.0;
    const double low = width == 16 ? -32768.0 : -2147483648.0;
    if (v >= high)
        return static_cast<LONG>(high);
    if (v <= low)
        return static_cast<LONG>(low);
    return static_cast<LONG>(v);
}

}  // namespace

VOID CStereoAdapterNode::TapGains(double* gain) const
{
    for (ULONG c = 0; c < 2; ++c) {
        gain[c] = m_TapGain[c];
        if (m_LevelSource)
            gain[c] *= static_cast<double>(DecibelToGain(m_LevelSource->Levels[c])) / 1024.0;
    }
}

ULONG CStereoAdapterNode::ReadTap(PVOID left, PVOID right, ULONG frames)
{
    if (!left || !right || !m_Buffer)
        return 0;
    if (frames > m_FrameLength)
        frames = m_FrameLength;
    Pull(frames);
    double gain[2];
    TapGains(gain);
    const BOOLEAN unity = gain[0] == 1.0 && gain[1] == 1.0;
    const ULONG sampleBytes = m_Width / 8;
    PVOID out[2] = {left, right};
    for (ULONG i = 0; i < frames; ++i)
        for (ULONG c = 0; c < 2; ++c) {
            const LONG s = Sample(m_Buffer + (static_cast<SIZE_T>(i) * 2 + c) * sampleBytes, m_Width);
            const LONG v = unity ? s : Scaled(s, gain[c], m_Width);
            if (m_Width == 16)
                static_cast<SHORT*>(out[c])[i] = static_cast<SHORT>(v);
            else
                static_cast<LONG*>(out[c])[i] = v;
        }
    return frames;
}

LONG CStereoAdapterNode::Upmix(const AUDIO_PAIR* const* pairs, const float* const* gains, ULONG count,
                               const AUDIO_PAIR* average, ULONG frames)
{
    if (m_Width != 16 || !m_Buffer)
        return 0;
    if (frames == 0 || frames > m_FrameLength)
        frames = m_FrameLength;
    Pull(frames);
    const SHORT* x = reinterpret_cast<const SHORT*>(m_Buffer);
    for (ULONG p = 0; p < count; ++p) {
        const AUDIO_PAIR& pair = *pairs[p];
        if (!pair.Valid)
            continue;
        const float g = gains[p] ? *gains[p] : 1.0f;
        const BOOLEAN add = *pair.Valid ? TRUE : FALSE;
        for (ULONG i = 0; i < frames; ++i) {
            const float l = g * x[2 * i], r = g * x[2 * i + 1];
            pair.Left[i] = add ? pair.Left[i] + l : l;
            pair.Right[i] = add ? pair.Right[i] + r : r;
        }
        *pair.Valid = 1;
    }
    if (average && average->Valid) {
        // The centre: the integer average of the pair.
        const BOOLEAN add = *average->Valid ? TRUE : FALSE;
        for (ULONG i = 0; i < frames; ++i) {
            const float c = static_cast<float>((static_cast<LONG>(x[2 * i]) + x[2 * i + 1]) >> 1);
            average->Left[i] = add ? average->Left[i] + c : c;
        }
        if (!add)
            memset(average->Right, 0, frames * sizeof(float));
        *average->Valid = 1;
    }
    return static_cast<LONG>(frames);
}

LONG CStereoAdapterNode::ReadTapPair(const AUDIO_PAIR& pair, ULONG frames)
{
    if (!m_Buffer || !pair.Valid || !pair.Left || !pair.Right)
        return 0;
    if (frames == 0 || frames > m_FrameLength)
        frames = m_FrameLength;
    Pull(frames);
    double gain[2];
    TapGains(gain);
    // 16-bit scale: a wider sample keeps its top 16 bits as the integer part.
    const double scale = m_Width == 16 ? 1.0 : 1.0 / 65536.0;
    const ULONG sampleBytes = m_Width / 8;
    const BOOLEAN add = *pair.Valid ? TRUE : FALSE;
    float* const out[2] = {pair.Left, pair.Right};
    for (ULONG i = 0; i < frames; ++i)
        for (ULONG c = 0; c < 2; ++c) {
            const LONG s = Sample(m_Buffer + (static_cast<SIZE_T>(i) * 2 + c) * sampleBytes, m_Width);
            const float v = static_cast<float>(s * scale * gain[c]);
            out[c][i] = add ? out[c][i] + v : v;
        }
    *pair.Valid = 1;
    return static_cast<LONG>(frames);
}

STDMETHODIMP_(LONG) CStereoAdapterNode::ReadPair(const AUDIO_PAIR& pair, ULONG frames, ULONG)
{
    if (m_Direction == kAdapterTap)
        return ReadTapPair(pair, frames);
    const AUDIO_PAIR* pairs[1] = {&pair};
    const float* gains[1] = {nullptr};
    return Upmix(pairs, gains, 1, nullptr, frames);
}

STDMETHODIMP_(LONG) CStereoAdapterNode::ReadTwoPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, ULONG frames, ULONG)
{
    const AUDIO_PAIR* pairs[2] = {&p1, &p2};
    const float* gains[2] = {nullptr, nullptr};
    return Upmix(pairs, gains, 2, nullptr, frames);
}

STDMETHODIMP_(LONG)
CStereoAdapterNode::ReadThreePairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, ULONG frames,
                                   ULONG)
{
    const AUDIO_PAIR* pairs[2] = {&p1, &p2};
    const float* gains[2] = {nullptr, nullptr};
    return Upmix(pairs, gains, 2, &p3, frames);
}

STDMETHODIMP_(LONG)
CStereoAdapterNode::ReadFourPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3,
                                  const AUDIO_PAIR& p4, ULONG frames, ULONG)
{
    const AUDIO_PAIR* pairs[3] = {&p1, &p2, &p4};
    const float* gains[3] = {nullptr, &kUpmixRearGain, &kUpmixRearGain};
    return Upmix(pairs, gains, 3, &p3, frames);
}

STDMETHODIMP CStereoAdapterNode::ReadStereo(float* left, float* right)
{
    if (!left || !right)
        return E_INVALIDARG;
    LONG valid = 0;
    if (ReadPair(AUDIO_PAIR{left, right, &valid}, m_FrameLength, 0) == 0) {
        memset(left, 0, m_FrameLength * sizeof(float));
        memset(right, 0, m_FrameLength * sizeof(float));
    }
    return S_OK;
}

STDMETHODIMP CStereoAdapterNode::SetSink(IAudioNode* sink)
{
    if (sink)
        sink->AddRef();
    IAudioNode* previous = m_Sink;
    m_Sink = sink;
    if (previous)
        previous->Release();
    return S_OK;
}
