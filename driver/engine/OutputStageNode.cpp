#include "OutputStageNode.h"

#include "EffectChainInterface.h"
#include "EngineParameters.h"
#include "MixerNode.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kDenormalGuard = 1e-12f;
constexpr float kVirtualPairGain = 0.70794576f;

// Output codes of the steered decoder: the second node's, a six-channel
// context's, every other context's.
constexpr ULONG kPl2xCodeSecondNode = 6;
constexpr ULONG kPl2xCodeSixChannels = 7;
constexpr ULONG kPl2xCodeSevenChannels = 9;
constexpr ULONG kPl2xModeNarrow = 2;  // the modes with their own layout records
constexpr ULONG kPl2xModeWide = 3;

// Layout records (inverted matrix, shelf filter, invert right surround, autobalance).
constexpr PL2X_LAYOUT kLayoutMainNarrow = {0, 1, 1, 0};
constexpr PL2X_LAYOUT kLayoutMainWide = {0, 0, 0, 1};
constexpr PL2X_LAYOUT kLayoutSecondNode = {1, 0, 0, 0};
constexpr PL2X_LAYOUT kLayoutStereoSpeakers = {1, 0, 1, 0};
constexpr PL2X_LAYOUT kLayoutHeadphones = {1, 0, 0, 0};

}  // namespace

COutputStageNode::COutputStageNode()
    : CEngineUnknown(nullptr),
      m_Params(nullptr),
      m_Pl2x(nullptr),
      m_Neo(nullptr),
      m_DirtyBit(kOutputStageBit),
      m_Rate(0),
      m_Source(nullptr),
      m_Sink(nullptr),
      m_UpmixEnable(FALSE),
      m_Balance(14),
      m_Width(7),
      m_FrontGain(1.0f),
      m_CentreGain(0.0f),
      m_RearGain(0.0f),
      m_Layout(0),
      m_OutputChannels(2),
      m_Channels(2),
      m_EightChannel(FALSE),
      m_FrameLength(0),
      m_HistoryLength(0),
      m_Buffer(nullptr),
      m_History{},
      m_Frame{},
      m_Valid{},
      m_Frames(0),
      m_DataValid(FALSE),
      m_SurroundValid(FALSE)
{
}

COutputStageNode::~COutputStageNode()
{
    SetSink(nullptr);
    if (m_Pl2x)
        m_Pl2x->Destroy();
    if (m_Neo)
        m_Neo->Destroy();
    EngineFree(m_Buffer);
}

NTSTATUS COutputStageNode::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return E_INVALIDARG;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IAudioNode))
        *object = static_cast<IAudioNode*>(this);
    else if (IsEqualGUID(iid, IID_IAudioNodeOutput) || IsEqualGUID(iid, IID_IAudioNodeOutputAlias))
        *object = static_cast<IAudioNodeOutput*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG COutputStageNode::OutputChannelsFor(ULONG layout)
{
    switch (layout & 0xFF) {
    case 3:
    case 5:
    case 19:
        return 4;
    case 6:
        return 5;
    case 7:
        return 7;
    default:
        return 2;
    }
}

ULONG COutputStageNode::FrameLengthFor(ULONG rate)
{
    return rate > 48000 ? rate / 48000 * 128 : 128;
}

VOID COutputStageNode::UpmixGains(ULONG balance, ULONG width, float* front, float* centre, float* rear)
{
    const double f = balance / 14.0, h = (7.0 - width) / 7.0;
    *front = static_cast<float>(std::sqrt(1.0 - h / 2.0) * std::sqrt(f));
    *centre = static_cast<float>(std::sqrt(h) * std::sqrt(f));
    *rear = static_cast<float>(std::sqrt(1.0 - f) * 0.7079);
}

VOID COutputStageNode::LoadUpmix(ULONG clearBits)
{
    LONG selection[3] = {};
    CEngineParameters::GetDecoderSelection(m_Params, selection, clearBits);
    m_UpmixEnable = selection[0] ? TRUE : FALSE;
    m_Balance = selection[1] < 0 ? 0 : (selection[1] > 14 ? 14 : static_cast<ULONG>(selection[1]));
    m_Width = selection[2] < 0 ? 0 : (selection[2] > 7 ? 7 : static_cast<ULONG>(selection[2]));
    UpmixGains(m_Balance, m_Width, &m_FrontGain, &m_CentreGain, &m_RearGain);
}

HRESULT COutputStageNode::Init(CEngineParameters* params, IAudioNodeOutput* source, ULONG layout, ULONG rate,
                               ULONG channels, BOOLEAN eightChannel)
{
    if (!params || !source || rate == 0 || rate > 768000 || channels == 0 || channels > 8 || m_Buffer)
        return E_INVALIDARG;
    m_Params = params;
    m_Rate = rate;
    m_DirtyBit = eightChannel ? kEightChannelStageBit : kOutputStageBit;
    // The first buffer loads every decoder setting.
    params->m_Pl2xDirty |= m_DirtyBit;
    params->m_NeoDirty |= m_DirtyBit;
    params->m_DecoderSelectionDirty |= m_DirtyBit;
    m_Layout = layout & 0xFF;
    m_OutputChannels = OutputChannelsFor(layout);
    m_Channels = channels;
    m_EightChannel = eightChannel;
    m_FrameLength = FrameLengthFor(rate);
    m_HistoryLength = 0;
    if (eightChannel && m_Layout == 7)
        m_HistoryLength = (rate * 5 / 1000 + 3) & ~3u;
    const ULONG stride = m_HistoryLength + m_FrameLength;
    m_Buffer = EngineAllocArray<float>(static_cast<SIZE_T>(stride) * 8);
    if (!m_Buffer)
        return E_OUTOFMEMORY;
    memset(m_Buffer, 0, static_cast<SIZE_T>(stride) * 8 * sizeof(float));
    for (ULONG c = 0; c < 8; ++c) {
        m_History[c] = m_Buffer + static_cast<SIZE_T>(c) * stride;
        m_Frame[c] = m_History[c] + m_HistoryLength;
    }
    LoadUpmix(0);
    m_Source = source;
    return source->SetSink(static_cast<IAudioNode*>(this));
}

STDMETHODIMP COutputStageNode::Start()
{
    return m_Sink ? m_Sink->Start() : S_OK;
}

STDMETHODIMP COutputStageNode::Stop()
{
    return m_Sink ? m_Sink->Stop() : S_OK;
}

VOID COutputStageNode::Scale(ULONG channel, float gain)
{
    float* x = m_Frame[channel];
    for (ULONG i = 0; i < m_Frames; ++i)
        x[i] *= gain;
}

VOID COutputStageNode::ConfigurePl2x()
{
    PL2X_PARAMS setting;
    CEngineParameters::GetPl2xParams(m_Params, &setting, m_DirtyBit);
    const LONG enable = setting.Words[0];
    const ULONG mode = static_cast<ULONG>(setting.Words[1]);
    if (!enable) {
        if (m_Pl2x)
            m_Pl2x->Destroy();
        m_Pl2x = nullptr;
        return;
    }
    if (!m_Pl2x) {
        // The second node decodes only for the 7.1 layout.
        if (m_EightChannel && m_Layout != 7)
            return;
        const ENGINE_NEIGHBOUR_SERVICES* services = EngineNeighbourServices();
        if (!services || !services->CreatePl2xDecoder)
            return;
        services->CreatePl2xDecoder(m_Params, &m_Pl2x);
        if (!m_Pl2x)
            return;
        const ULONG code = m_EightChannel ? kPl2xCodeSecondNode
                                          : (m_Channels == 6 ? kPl2xCodeSixChannels : kPl2xCodeSevenChannels);
        if (!m_Pl2x->Init(code, m_EightChannel, m_Rate, m_Channels)) {
            m_Pl2x->Destroy();
            m_Pl2x = nullptr;
            return;
        }
    }
    m_Pl2x->SetEnable(enable);
    m_Pl2x->SetMode(mode);
    const PL2X_LAYOUT* record = nullptr;
    if (mode == kPl2xModeNarrow) {
        if (m_EightChannel) {
            m_Pl2x->SetCenterWidth(3);
            m_Pl2x->SetDimension(3);
            m_Pl2x->SetPanorama(0);
        } else {
            m_Pl2x->SetCenterWidth(static_cast<ULONG>(setting.Words[3]));
            m_Pl2x->SetDimension(static_cast<ULONG>(setting.Words[2]));
            m_Pl2x->SetPanorama(static_cast<ULONG>(setting.Words[4]));
        }
        record = m_EightChannel ? &kLayoutSecondNode : &kLayoutMainNarrow;
    } else {
        m_Pl2x->SetCenterWidth(0);
        m_Pl2x->SetDimension(3);
        m_Pl2x->SetPanorama(0);
        if (mode == kPl2xModeWide)
            record = m_EightChannel ? &kLayoutSecondNode : &kLayoutMainWide;
        else if (m_Layout == 4)
            record = &kLayoutStereoSpeakers;
        else if (m_Layout == 1)
            record = &kLayoutHeadphones;
    }
    if (record)
        m_Pl2x->SetOutputLayout(record);
}

VOID COutputStageNode::ConfigureNeo()
{
    NEO_PARAMS setting;
    CEngineParameters::GetNeoParams(m_Params, &setting, m_DirtyBit);
    if (!setting.Enable) {
        if (m_Neo)
            m_Neo->Destroy();
        m_Neo = nullptr;
        return;
    }
    if (!m_Neo) {
        const ULONG outputs = m_Channels == 8 ? 7 : (m_Channels == 6 ? 5 : 0);
        const ENGINE_NEIGHBOUR_SERVICES* services = EngineNeighbourServices();
        if (m_EightChannel || !outputs || !services || !services->CreateNeoDecoder)
            return;
        services->CreateNeoDecoder(outputs, m_Rate, &m_Neo);
        if (!m_Neo)
            return;
    }
    m_Neo->SetCenterGain(setting.CenterGain);
    m_Neo->SetMode(static_cast<ULONG>(setting.Mode));
    m_Neo->SetLevel(static_cast<ULONG>(setting.Level));
}

VOID COutputStageNode::ConfigureDecoders()
{
    if (m_Params->IsPl2xDirty(m_DirtyBit))
        ConfigurePl2x();
    if (m_Params->IsNeoDirty(m_DirtyBit))
        ConfigureNeo();
    if (!m_EightChannel && m_Params->IsDecoderSelectionDirty(m_DirtyBit))
        LoadUpmix(m_DirtyBit);
}

VOID COutputStageNode::ZeroSurround()
{
    for (ULONG c = 2; c < 8; ++c) {
        memset(m_Frame[c], 0, m_Frames * sizeof(float));
        m_Frame[c][0] = kDenormalGuard;
    }
}

STDMETHODIMP COutputStageNode::Process()
{
    if (!m_Source || !m_Buffer)
        return S_OK;
    ConfigureDecoders();
    if (m_EightChannel)
        ProcessEightChannel();
    else
        ProcessTwoChannel();
    if (m_Sink)
        m_Sink->Process();
    return S_OK;
}

VOID COutputStageNode::ProcessTwoChannel()
{
    LONG valid = 0;
    LONG frames = m_Source->ReadPair(AUDIO_PAIR{m_Frame[0], m_Frame[1], &valid}, m_FrameLength, 0);
    m_Frames = frames > 0 && static_cast<ULONG>(frames) <= m_FrameLength ? static_cast<ULONG>(frames) : m_FrameLength;
    m_DataValid = valid ? TRUE : FALSE;
    if (!m_DataValid)
        for (ULONG c = 0; c < 8; ++c)
            memset(m_Frame[c], 0, m_FrameLength * sizeof(float));
    for (ULONG c = 0; c < 8; ++c)
        m_Frame[c][0] += kDenormalGuard;
    if (!m_DataValid)
        return;
    const CEngineParameters& p = *m_Params;
    if (m_Pl2x && p.IsVirtualizerSelected()) {
        // Modes that write no surround leave it silent, never last frame's.
        ZeroSurround();
        float* const input[2] = {m_Frame[0], m_Frame[1]};
        m_Pl2x->Process(input, m_Frame, m_Frames, FALSE);
        if (m_Layout != 7) {
            memset(m_Frame[6], 0, m_Frames * sizeof(float));
            memset(m_Frame[7], 0, m_Frames * sizeof(float));
        }
        if (p.IsDecoderNeeded() && p.m_LevelCompensation) {
            Scale(2, kRearRestore);
            Scale(3, kRearRestore);
        }
        m_SurroundValid = TRUE;
        return;
    }
    if (m_Neo && p.IsNeoSelected()) {
        ZeroSurround();
        float* const input[2] = {m_Frame[0], m_Frame[1]};
        m_Neo->Process(input, m_Frame, m_Frames);
        m_SurroundValid = TRUE;
        return;
    }
    m_SurroundValid = m_UpmixEnable;
    if (!m_UpmixEnable) {
        ZeroSurround();
        if ((p.m_ModeWord & 1) && (m_Layout == 4 || m_Layout == 1) && !p.IsVirtualizerActive() &&
            p.m_LevelCompensation) {
            Scale(0, kFrontRestore);
            Scale(1, kFrontRestore);
        }
        return;
    }
    float* const* x = m_Frame;
    for (ULONG i = 0; i < m_Frames; ++i) {
        const float l = x[0][i], r = x[1][i];
        x[2][i] = m_RearGain * l;
        x[3][i] = m_RearGain * r;
        x[4][i] = (l + r) * m_CentreGain;
        x[5][i] = 0.0f;
        x[0][i] = l * m_FrontGain;
        x[1][i] = r * m_FrontGain;
        x[6][i] = x[2][i];
        x[7][i] = x[3][i];
    }
}

VOID COutputStageNode::ProcessEightChannel()
{
    static constexpr ULONG kPairFirst[4] = {0, 4, 2, 6};
    AUDIO_PAIR pairs[4];
    for (ULONG p = 0; p < 4; ++p) {
        m_Valid[p] = 0;
        pairs[p] = AUDIO_PAIR{m_Frame[kPairFirst[p]], m_Frame[kPairFirst[p] + 1], &m_Valid[p]};
    }
    m_Source->ReadFourPairs(pairs[0], pairs[1], pairs[2], pairs[3], m_FrameLength, 0);
    m_Frames = m_FrameLength;
    const CEngineParameters& p = *m_Params;
    const BOOLEAN virtualiser = p.IsVirtualizerSelected();
    m_DataValid = FALSE;
    m_SurroundValid = TRUE;
    for (ULONG q = 0; q < 4; ++q) {
        const ULONG first = kPairFirst[q];
        if (!m_Valid[q]) {
            memset(m_Frame[first], 0, m_FrameLength * sizeof(float));
            memset(m_Frame[first + 1], 0, m_FrameLength * sizeof(float));
            continue;
        }
        m_DataValid = TRUE;
        if (m_Layout == 7 && virtualiser && first != 4) {
            Scale(first, kVirtualPairGain);
            Scale(first + 1, kVirtualPairGain);
        }
    }
    for (ULONG c = 0; c < 8; ++c)
        m_Frame[c][0] += kDenormalGuard;
    if (!m_DataValid)
        return;
    const BOOLEAN compensate = p.IsDecoderNeeded() && p.m_LevelCompensation;
    if (virtualiser && m_Pl2x && m_Layout == 7) {
        // The side pair decoded into the sides and added into the backs.
        float* const input[2] = {m_Frame[2], m_Frame[3]};
        m_Pl2x->Process(input, m_Frame, m_Frames, TRUE);
    } else if (!virtualiser && m_UpmixEnable) {
        for (ULONG i = 0; i < m_Frames; ++i) {
            m_Frame[2][i] *= kRearUpmixGain;
            m_Frame[3][i] *= kRearUpmixGain;
            m_Frame[6][i] += m_Frame[2][i];
            m_Frame[7][i] += m_Frame[3][i];
        }
    } else if (compensate) {
        Scale(2, kRearRestore);
        Scale(3, kRearRestore);
    }
}

// --- output side -----------------------------------------------------------

STDMETHODIMP COutputStageNode::SetSink(IAudioNode* sink)
{
    if (sink)
        sink->AddRef();
    IAudioNode* previous = m_Sink;
    m_Sink = sink;
    if (previous)
        previous->Release();
    return S_OK;
}

LONG COutputStageNode::Deliver(const AUDIO_PAIR* const* pairs, const ULONG* firstChannel, ULONG count, ULONG frames,
                               BOOLEAN centreCopyQuirk)
{
    if (!m_DataValid)
        return 0;
    const ULONG n = frames && frames < m_Frames ? frames : m_Frames;
    BOOLEAN allValid = TRUE;
    for (ULONG p = 0; p < count; ++p)
        if (!pairs[p]->Valid || !*pairs[p]->Valid)
            allValid = FALSE;
    for (ULONG p = 0; p < count; ++p) {
        const AUDIO_PAIR& pair = *pairs[p];
        // Silent surround channels are not offered: a multichannel voice's
        // own surround pairs reach the same reader through its splitter.
        if (!pair.Valid || (p > 0 && !m_SurroundValid))
            continue;
        BOOLEAN add = *pair.Valid ? TRUE : FALSE;
        // The three-pair read copies the centre pair unless every pair
        // already holds samples.
        if (centreCopyQuirk && p == 1 && !allValid)
            add = FALSE;
        const float* in[2] = {m_Frame[firstChannel[p]], m_Frame[firstChannel[p] + 1]};
        float* out[2] = {pair.Left, pair.Right};
        for (ULONG s = 0; s < 2; ++s) {
            if (!out[s])
                continue;
            if (add)
                for (ULONG i = 0; i < n; ++i)
                    out[s][i] += in[s][i];
            else
                memcpy(out[s], in[s], n * sizeof(float));
        }
        *pair.Valid = 1;
    }
    return static_cast<LONG>(n);
}

STDMETHODIMP_(LONG) COutputStageNode::ReadPair(const AUDIO_PAIR& pair, ULONG frames, ULONG)
{
    const AUDIO_PAIR* pairs[1] = {&pair};
    static constexpr ULONG kFirst[1] = {0};
    return Deliver(pairs, kFirst, 1, frames, FALSE);
}

STDMETHODIMP_(LONG) COutputStageNode::ReadTwoPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, ULONG frames, ULONG)
{
    const AUDIO_PAIR* pairs[2] = {&p1, &p2};
    static constexpr ULONG kFirst[2] = {0, 2};
    return Deliver(pairs, kFirst, 2, frames, FALSE);
}

STDMETHODIMP_(LONG)
COutputStageNode::ReadThreePairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, ULONG frames, ULONG)
{
    const AUDIO_PAIR* pairs[3] = {&p1, &p2, &p3};
    static constexpr ULONG kFirst[3] = {0, 4, 2};
    return Deliver(pairs, kFirst, 3, frames, TRUE);
}

STDMETHODIMP_(LONG)
COutputStageNode::ReadFourPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3,
                                const AUDIO_PAIR& p4, ULONG frames, ULONG)
{
    const AUDIO_PAIR* pairs[4] = {&p1, &p2, &p3, &p4};
    static constexpr ULONG kFirst[4] = {0, 4, 2, 6};
    return Deliver(pairs, kFirst, 4, frames, FALSE);
}

STDMETHODIMP COutputStageNode::ReadStereo(float* left, float* right)
{
    if (!left || !right)
        return E_INVALIDARG;
    LONG valid = 0;
    if (ReadPair(AUDIO_PAIR{left, right, &valid}, 0, 0) == 0) {
        memset(left, 0, m_FrameLength * sizeof(float));
        memset(right, 0, m_FrameLength * sizeof(float));
    }
    return S_OK;
}

STDMETHODIMP COutputStageNode::FetchThreePairs(float* const* buffers, ULONG count)
{
    return Fetch(buffers, 6, count);
}

STDMETHODIMP COutputStageNode::FetchFourPairs(float* const* buffers, ULONG count)
{
    return Fetch(buffers, 8, count);
}

HRESULT COutputStageNode::Fetch(float* const* buffers, ULONG bufferCount, ULONG count)
{
    if (!buffers)
        return E_INVALIDARG;
    if (count > m_FrameLength)
        count = m_FrameLength;
    static constexpr ULONG kOrder[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    for (ULONG b = 0; b < bufferCount; ++b) {
        if (!buffers[b])
            continue;
        if (m_DataValid)
            memcpy(buffers[b], m_Frame[kOrder[b]], count * sizeof(float));
        else
            memset(buffers[b], 0, count * sizeof(float));
    }
    return S_OK;
}

HRESULT CreateOutputStage(CEngineParameters* params, CMixerNode* source, CMixerNode* mainMixer, ULONG layout,
                          ULONG rate, ULONG channels, BOOLEAN eightChannel, IUnknown** stage)
{
    if (!stage || !source || !mainMixer)
        return E_INVALIDARG;
    *stage = nullptr;
    auto* node = new COutputStageNode();
    if (!node)
        return E_OUTOFMEMORY;
    node->AddRef();
    HRESULT result = node->Init(params, source, layout, rate, channels, eightChannel);
    // Read by the main mixer's late pass, after the source mixer committed.
    if (SUCCEEDED(result))
        result = mainMixer->ConnectInput(static_cast<IAudioNodeOutput*>(node), mainMixer->Rate(), 1, 0);
    if (SUCCEEDED(result))
        result = node->Start();
    if (FAILED(result)) {
        source->SetSink(nullptr);
        node->Release();
        return result;
    }
    *stage = static_cast<IAudioNode*>(node);
    return S_OK;
}
