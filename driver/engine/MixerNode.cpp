#include "MixerNode.h"

#include "VoiceNode3D.h"

#include "EffectChainInterface.h"
#include "EngineParameters.h"
#include "EngineResults.h"
#include "NodeConnection.h"

#include <cstring>

namespace {

const ULONG kRowRates[kRateRows] = {11025, 22050, 44100, 48000, 96000, 192000};
constexpr ULONG kRow44 = 2;
constexpr ULONG kRow48 = 3;
constexpr ULONG kRow96 = 4;
constexpr ULONG kRow192 = 5;
constexpr ULONG kStageDryFrames = 4;  // passes that stay dry after enabling

ULONG RowsOfRateClass(LONG rateClass)
{
    if (rateClass == 5)
        return 5;
    if (rateClass == 6)
        return 6;
    return 4;
}

}  // namespace

CMixerNode::CMixerNode()
    : CEngineUnknown(nullptr),
      m_Params(nullptr),
      m_Rate(0),
      m_OutputRate(0),
      m_OwnRow(0),
      m_Channels(0),
      m_Frames(0),
      m_FloatMixing(0),
      m_Sink(nullptr),
      m_Mode(0),
      m_Role(0),
      m_RowCount(0),
      m_LatencyMs(0),
      m_Brilliance(nullptr),
      m_Clarity(nullptr),
      m_BrillianceCount(0),
      m_ClarityCount(0),
      m_Channel{},
      m_Dry(nullptr),
      m_DryChannel{},
      m_DryFrames(0),
      m_Predicted{},
      m_PrevClarity(0),
      m_PrevBrilliance(0),
      m_Bus{}
{
}

CMixerNode::~CMixerNode()
{
    if (m_Sink) {
        IAudioNode* sink = m_Sink;
        m_Sink = nullptr;
        sink->Release();
    }
    for (auto& row : m_Bus)
        for (CMixerBus*& bus : row) {
            delete bus;
            bus = nullptr;
        }
    if (m_Clarity)
        m_Clarity->Destroy();
    if (m_Brilliance)
        m_Brilliance->Destroy();
    EngineFree(m_Dry);
}

NTSTATUS CMixerNode::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return E_INVALIDARG;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IAudioNodeOutput) ||
        IsEqualGUID(iid, IID_IAudioNodeOutputAlias)) {
        *object = static_cast<IAudioNodeOutput*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

LONG CMixerNode::RowOfRate(ULONG rate)
{
    for (ULONG row = 0; row < kRateRows; ++row)
        if (kRowRates[row] == rate)
            return static_cast<LONG>(row);
    return -1;
}

ULONG CMixerNode::RateOfRow(ULONG row)
{
    return row < kRateRows ? kRowRates[row] : 0;
}

HRESULT CMixerNode::Init(CEngineParameters* params, ULONG rate, ULONG channels, ULONG role, ULONG outputRate,
                         LONG floatMixing)
{
    const LONG ownRow = RowOfRate(rate);
    if (!params || ownRow < static_cast<LONG>(kRow44) ||
        (channels != 2 && channels != 4 && channels != 6 && channels != 8))
        return E_INVALIDARG;
    m_Params = params;
    m_Rate = rate;
    m_OutputRate = outputRate;
    m_OwnRow = static_cast<ULONG>(ownRow);
    m_Channels = channels;
    m_FloatMixing = floatMixing;
    m_Role = role;
    if (role == MixerRoleSubmix44 || role == MixerRoleReverb) {
        if (m_OwnRow != kRow44)
            return E_INVALIDARG;
        m_RowCount = 3;
    } else {
        m_RowCount = RowsOfRateClass(params->m_DeviceRateClass);
        if (m_RowCount <= m_OwnRow)
            m_RowCount = m_OwnRow + 1;
    }
    m_LatencyMs = static_cast<ULONG>(params->m_LatencyMs);
    const ULONG columns = channels / 2;
    for (ULONG row = 0; row < m_RowCount; ++row) {
        CMixerBus* subs[kBusColumns - 1] = {nullptr, nullptr, nullptr};
        for (ULONG column = 1; column < columns; ++column) {
            auto* bus = new CMixerBus(params, role, kRowRates[row]);
            if (!bus)
                return E_OUTOFMEMORY;
            m_Bus[row][column] = bus;
            if (FAILED(bus->Init(nullptr)))
                return E_OUTOFMEMORY;
            subs[column - 1] = bus;
        }
        auto* bus = new CMixerBus(params, role, kRowRates[row]);
        if (!bus)
            return E_OUTOFMEMORY;
        m_Bus[row][0] = bus;
        if (FAILED(bus->Init(subs)))
            return E_OUTOFMEMORY;
    }
    // Own-row channels: column 0, column 2, (eight channels) column 3, column 1.
    const ULONG order8[kBusColumns] = {0, 2, 3, 1};
    const ULONG order6[3] = {0, 2, 1};
    const ULONG order4[2] = {0, 1};
    const ULONG* order = channels == 8 ? order8 : channels == 6 ? order6 : order4;
    for (ULONG pair = 0; pair < columns; ++pair) {
        CMixerBus* bus = m_Bus[m_OwnRow][order[pair]];
        m_Channel[2 * pair] = bus->Left();
        m_Channel[2 * pair + 1] = bus->Right();
    }
    if (role == MixerRoleOutputRate || role == MixerRoleEightChannelA || role == MixerRoleEightChannelB)
        CreateStages();
    AddRef();
    return S_OK;
}

VOID CMixerNode::CreateStages()
{
    // Made at set-up so the render path never allocates; a stage that cannot
    // be made is absent until the next graph build.
    const ENGINE_NEIGHBOUR_SERVICES* services = EngineNeighbourServices();
    if (!services)
        return;
    if (services->CreateVoiceClarityNode)
        services->CreateVoiceClarityNode(m_Rate, m_Channels, &m_Clarity);
    if (services->CreateAudioBrilliantNode)
        services->CreateAudioBrilliantNode(m_Rate, m_Channels, &m_Brilliance);
    if (!m_Clarity && !m_Brilliance)
        return;
    const ULONG frames = m_Bus[m_OwnRow][0]->Capacity();
    m_Dry = EngineAllocArray<float>(static_cast<SIZE_T>(frames) * m_Channels);
    if (m_Dry) {
        m_DryFrames = frames;
        for (ULONG c = 0; c < m_Channels; ++c)
            m_DryChannel[c] = m_Dry + static_cast<SIZE_T>(c) * frames;
    }
}

HRESULT CMixerNode::Start()
{
    return m_Sink ? m_Sink->Start() : E_OUTOFMEMORY;
}

HRESULT CMixerNode::Stop()
{
    return m_Sink ? m_Sink->Stop() : E_OUTOFMEMORY;
}

HRESULT CMixerNode::ConnectInput(IAudioNodeOutput* source, ULONG rate, LONG late, LONG wide)
{
    const LONG row = RowOfRate(rate);
    if (row < 0 || static_cast<ULONG>(row) >= m_RowCount || !m_Bus[row][0])
        return E_INVALIDARG;
    return CNodeConnection::Create(m_Bus[row][0], source, late, wide);
}

HRESULT CMixerNode::ConnectVoice(C3DVoiceNode** node, IAudioNodeOutput* voice, const WAVEFORMATEX* format,
                                 LONG positional, ULONG speakerConfig, ULONG graphChannels)
{
    if (!node || !voice || !format)
        return E_INVALIDARG;
    *node = nullptr;
    if (format->wBitsPerSample != 16 && format->wBitsPerSample != 32)
        return DSERR_ALLOCATED;
    const LONG row = RowOfRate(format->nSamplesPerSec);
    if (row < 0 || static_cast<ULONG>(row) >= m_RowCount || !m_Bus[row][0])
        return DSERR_ALLOCATED;
    auto* made = new C3DVoiceNode();
    if (!made)
        return E_OUTOFMEMORY;
    made->AddRef();
    // The node's speaker layout (2, 6 or 8); a four-channel output is the
    // two-speaker layout with its rear pair (the four-output word).
    const ULONG outputs = VoiceOutputChannels(m_Role, format->nChannels, speakerConfig, graphChannels);
    const ULONG layout = outputs >= 8 ? 8 : outputs >= 6 ? 6 : 2;
    const CMixerBus* bus = m_Bus[row][0];
    const HRESULT result = made->Init(this, voice, format->nSamplesPerSec, format->nChannels, positional,
                                      m_Params->m_FourOutputWord, bus->UpRamp(), bus->DownRamp(), layout, 0);
    if (FAILED(result)) {
        made->SetSink(nullptr);
        made->Release();
        return result;
    }
    *node = made;
    return S_OK;
}

ULONG CMixerNode::VoiceOutputChannels(ULONG role, ULONG formatChannels, ULONG speakerConfig, ULONG graphChannels)
{
    switch (role) {
    case MixerRoleMain:
    case MixerRoleEightChannelA:
    case MixerRoleEightChannelB:
    case MixerRoleHighRate:
        return formatChannels;
    case MixerRoleOutputRate:
        return 2;
    default:
        break;
    }
    ULONG channels;
    switch (speakerConfig & 0xFF) {
    case 3:
    case 5:
    case 19:
        channels = 4;
        break;
    case 6:
        channels = 6;
        break;
    case 7:
        channels = 8;
        break;
    default:
        channels = 2;
        break;
    }
    return (graphChannels == 6 && channels > 6) ? 6 : channels;
}

VOID CMixerNode::UpdateCrossfeed(ULONG speakerConfig)
{
    for (ULONG row = 0; row < m_RowCount; ++row)
        if (m_Bus[row][0])
            m_Bus[row][0]->SetCrossfeedEnable(speakerConfig);
}

HRESULT CMixerNode::SetSinkLatency(ULONG frames)
{
    return m_Sink ? m_Sink->SetLatency(frames) : E_OUTOFMEMORY;
}

LONG CMixerNode::RenderStep(ULONG frames)
{
    if (!m_Sink)
        return 0;
    AUDIO_NODE_STATE state = {};
    m_Sink->GetState(&state);
    const ULONG64 threshold = static_cast<ULONG64>(m_LatencyMs) * m_OutputRate / 1000;
    const LONG rendered = m_Sink->Render(frames);
    return state.Queued < threshold ? rendered : 0;
}

VOID CMixerNode::RenderFrame(ULONG mode, ULONG frames)
{
    m_Mode = mode;
    m_Frames = frames;
    if (!m_Sink)
        return;
    MixFrame(frames);
    if (mode & kFrameCommit)
        m_Sink->Process();
}

ULONG CMixerNode::SubmixFrames44(ULONG frames) const
{
    if (m_Rate == 44100)
        return frames;
    const CMixerBus* row2 = m_Bus[kRow44][0];
    const ULONG held = row2 ? row2->m_ConvHeld : 0;
    return static_cast<ULONG64>(frames) * 201 / 441 < held ? frames >> 1 : frames;
}

ULONG CMixerNode::SubmixFrames48(ULONG frames) const
{
    if (m_RowCount <= kRow48)
        return 0;
    if (m_Rate != 44100)
        return frames;
    const ULONG held = m_Bus[kRow48][0]->m_ConvHeld;
    return static_cast<ULONG64>(frames) * 39 / 480 >= held ? frames << 1 : frames;
}

VOID CMixerNode::MixFrame(ULONG frames)
{
    const ULONG d = SubmixFrames44(frames);
    const ULONG e = SubmixFrames48(frames);
    const ULONG passFrames[kRateRows] = {d >> 2, d >> 1, d, e, e << 1, e << 2};
    for (ULONG row = 0; row < m_RowCount; ++row)
        m_Bus[row][0]->Pass(m_Mode, passFrames[row]);
    if (m_Mode & kPassFirst)
        return;
    const LONG delivered = ConvertRows(frames);
    if (delivered && (m_Role == MixerRoleOutputRate || m_Role == MixerRoleEightChannelA ||
                      m_Role == MixerRoleEightChannelB))
        RunStages(m_Bus[m_OwnRow][0]->Frames());
    for (ULONG row = 0; row < m_RowCount; ++row)
        for (CMixerBus* bus : m_Bus[row])
            if (bus)
                bus->AdvanceHistory();
}

LONG CMixerNode::ConvertRows(ULONG frames)
{
    LONG h = 0;
    const ULONG columns = m_Channels / 2;
    for (ULONG c = 0; c < columns; ++c) {
        h |= UpX2(0, 1, c);
        h |= UpX2(1, kRow44, c);
        switch (m_Rate) {
        case 44100:
            if (m_RowCount > kRow192)
                h |= DownX2(kRow192, kRow96, c);
            if (m_RowCount > kRow96)
                h |= DownX2(kRow96, kRow48, c);
            if (m_RowCount > kRow48)
                h |= Convert4844(c, frames);
            break;
        case 48000:
            if (m_RowCount > kRow192)
                h |= DownX2(kRow192, kRow96, c);
            if (m_RowCount > kRow96)
                h |= DownX2(kRow96, kRow48, c);
            h |= Convert4448(c, frames);
            break;
        case 96000:
            h |= Convert4448(c, frames);
            if (m_RowCount > kRow192)
                h |= DownX2(kRow192, kRow96, c);
            h |= UpX2(kRow48, kRow96, c);
            break;
        default:  // 192000
            h |= Convert4448(c, frames);
            h |= UpX2(kRow48, kRow96, c);
            h |= UpX2(kRow96, kRow192, c);
            break;
        }
    }
    return h;
}

LONG CMixerNode::UpX2(ULONG source, ULONG destination, ULONG column)
{
    CMixerBus* src = m_Bus[source][column];
    CMixerBus* dst = m_Bus[destination][column];
    if (!src || !dst)
        return 0;
    if (!src->m_Valid)
        return dst->m_Valid;
    ULONG inputs = src->Frames();
    if (inputs > dst->Frames() / 2)
        inputs = dst->Frames() / 2;
    const BOOLEAN add = dst->m_Valid ? TRUE : FALSE;
    HalfBandUp(src->Left(), inputs, dst->Left(), add);
    HalfBandUp(src->Right(), inputs, dst->Right(), add);
    dst->m_Valid = 1;
    return 1;
}

LONG CMixerNode::DownX2(ULONG source, ULONG destination, ULONG column)
{
    CMixerBus* src = m_Bus[source][column];
    CMixerBus* dst = m_Bus[destination][column];
    if (!src || !dst)
        return 0;
    if (!src->m_Valid)
        return dst->m_Valid;
    ULONG outputs = dst->Frames();
    if (outputs > src->Frames() / 2)
        outputs = src->Frames() / 2;
    const BOOLEAN add = dst->m_Valid ? TRUE : FALSE;
    HalfBandDown(src->Left(), outputs, dst->Left(), add);
    HalfBandDown(src->Right(), outputs, dst->Right(), add);
    dst->m_Valid = 1;
    return 1;
}

namespace {

// Converts the source bus's pass into its converter outputs and delivers
// `frames` of them into the destination bus.
LONG ConvertAndDeliver(POLYPHASE_DIRECTION direction, CMixerBus* src, CMixerBus* dst, ULONG frames)
{
    const ULONG passFrames = src->Frames();
    const ULONG room = kConverterCapacity - src->m_ConvHeld;
    const ULONG heldBefore = src->m_ConvHeld;
    ULONG produced;
    if (src->m_Valid) {
        produced = PolyphaseConvert(direction, src->Left(), src->Right(), passFrames, src->m_ConvPosition,
                                    src->m_ConvOut[0] + src->m_ConvHeld, src->m_ConvOut[1] + src->m_ConvHeld, room);
        PolyphaseAdvance(direction, &src->m_ConvPosition, passFrames);
        src->m_ConvQuiet = FALSE;
    } else {
        // Keep time: the position advances by the outputs a live pass would make.
        produced = PolyphaseAdvance(direction, &src->m_ConvPosition, passFrames);
        if (produced > room)
            produced = room;
        if (!src->m_ConvQuiet) {
            memset(src->m_ConvOut[0] + src->m_ConvHeld, 0, produced * sizeof(float));
            memset(src->m_ConvOut[1] + src->m_ConvHeld, 0, produced * sizeof(float));
        }
    }
    src->m_ConvHeld += produced;
    ULONG n = frames;
    if (n > dst->Frames())
        n = dst->Frames();
    if (n > src->m_ConvHeld)
        n = src->m_ConvHeld;
    if (src->m_Valid || src->m_HistoryLive) {
        const BOOLEAN add = dst->m_Valid ? TRUE : FALSE;
        for (ULONG ch = 0; ch < 2; ++ch) {
            float* out = ch == 0 ? dst->Left() : dst->Right();
            const float* in = src->m_ConvOut[ch];
            if (add)
                for (ULONG i = 0; i < n; ++i)
                    out[i] += in[i];
            else
                memcpy(out, in, n * sizeof(float));
        }
        dst->m_Valid = 1;
    }
    const ULONG rest = src->m_ConvHeld - n;
    if (!src->m_ConvQuiet) {
        memmove(src->m_ConvOut[0], src->m_ConvOut[0] + n, rest * sizeof(float));
        memmove(src->m_ConvOut[1], src->m_ConvOut[1] + n, rest * sizeof(float));
        // A silent pass that delivered every earlier output holds only its
        // own zeros: clear the rest once, later silent passes only keep time.
        if (!src->m_Valid && n >= heldBefore)
            src->QuietConverter();
    }
    src->m_ConvHeld = rest;
    return src->m_Valid;
}

}  // namespace

LONG CMixerNode::Convert4448(ULONG column, ULONG frames)
{
    CMixerBus* src = m_Bus[kRow44][column];
    CMixerBus* dst = m_Bus[kRow48][column];
    if (!src || !dst)
        return 0;
    return ConvertAndDeliver(Polyphase44To48, src, dst, frames);
}

LONG CMixerNode::Convert4844(ULONG column, ULONG frames)
{
    CMixerBus* src = m_Bus[kRow48][column];
    CMixerBus* dst = m_Bus[kRow44][column];
    if (!src || !dst)
        return 0;
    return ConvertAndDeliver(Polyphase48To44, src, dst, frames);
}

VOID CMixerNode::RunStages(ULONG frames)
{
    // Keeps denormals out of the stages' recursive filters.
    for (ULONG c = 0; c < m_Channels; ++c)
        m_Channel[c][0] += 1e-12f;
    const LONG clarity = (m_Params->m_VoiceClarityEnable && m_Clarity) ? 1 : 0;
    const LONG brilliance = (m_Params->m_BrillianceEnable && m_Brilliance) ? 1 : 0;
    const BOOLEAN canFade = (m_Dry && frames <= m_DryFrames) ? TRUE : FALSE;
    auto runStage = [&](auto* stage, ULONG* counter, LONG previous) {
        if (!previous)
            *counter = 0;
        if (*counter <= kStageDryFrames && canFade)
            for (ULONG c = 0; c < m_Channels; ++c)
                memcpy(m_DryChannel[c], m_Channel[c], frames * sizeof(float));
        stage->Process(m_Channel, m_Channels, m_Channel, m_Channels, frames);
        if (*counter < kStageDryFrames) {
            if (canFade)
                for (ULONG c = 0; c < m_Channels; ++c)
                    memcpy(m_Channel[c], m_DryChannel[c], frames * sizeof(float));
            ++*counter;
        } else if (*counter == kStageDryFrames) {
            if (canFade)
                for (ULONG c = 0; c < m_Channels; ++c)
                    for (ULONG i = 0; i < frames; ++i) {
                        const float w = static_cast<float>(i) / frames;
                        m_Channel[c][i] = (1.0f - w) * m_DryChannel[c][i] + w * m_Channel[c][i];
                    }
            ++*counter;
        }
    };
    if (clarity) {
        if (m_Params->m_VoiceClarityLevel != m_Clarity->GetLevel())
            m_Clarity->SetLevel(m_Params->m_VoiceClarityLevel);
        if (m_Params->m_NoiseSuppressionLevel != m_Clarity->GetNoiseSuppressionLevel())
            m_Clarity->SetNoiseSuppressionLevel(m_Params->m_NoiseSuppressionLevel);
        runStage(m_Clarity, &m_ClarityCount, m_PrevClarity);
    }
    if (brilliance) {
        if (m_Params->m_BrillianceLevel != m_Brilliance->GetLevel())
            m_Brilliance->SetLevel(m_Params->m_BrillianceLevel);
        runStage(m_Brilliance, &m_BrillianceCount, m_PrevBrilliance);
    }
    if ((m_PrevClarity && !clarity) || (m_PrevBrilliance && !brilliance))
        FadeFromPrediction(frames);
    if ((clarity || brilliance) && frames >= 2)
        for (ULONG c = 0; c < m_Channels; ++c)
            m_Predicted[c] = 2.0f * m_Channel[c][frames - 1] - m_Channel[c][frames - 2];
    m_PrevClarity = clarity;
    m_PrevBrilliance = brilliance;
}

VOID CMixerNode::FadeFromPrediction(ULONG frames)
{
    for (ULONG c = 0; c < 2 && c < m_Channels; ++c)
        for (ULONG i = 0; i < frames; ++i) {
            const float w = static_cast<float>(i) / frames;
            m_Channel[c][i] = (1.0f - w) * m_Predicted[c] + w * m_Channel[c][i];
        }
}

// --- output side -------------------------------------------------------------

STDMETHODIMP CMixerNode::SetSink(IAudioNode* sink)
{
    if (sink)
        sink->AddRef();
    IAudioNode* previous = m_Sink;
    m_Sink = sink;
    if (previous)
        previous->Release();
    return S_OK;
}

STDMETHODIMP CMixerNode::ReadStereo(float* left, float* right)
{
    CMixerBus* bus = m_Bus[m_OwnRow][0];
    if (!bus || !left || !right)
        return E_INVALIDARG;
    bus->ResetSubReadState();
    bus->Fetch(left, right, bus->Frames());
    return S_OK;
}

STDMETHODIMP_(LONG) CMixerNode::ReadPair(const AUDIO_PAIR& pair, ULONG frames, ULONG)
{
    CMixerBus* bus = m_Bus[m_OwnRow][0];
    return bus ? bus->ReadInto(pair, frames) : 0;
}

STDMETHODIMP_(LONG) CMixerNode::ReadTwoPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, ULONG frames, ULONG)
{
    const AUDIO_PAIR* into[kBusColumns] = {&p1, &p2, nullptr, nullptr};
    for (ULONG c = 0; c < kBusColumns; ++c)
        if (into[c] && m_Bus[m_OwnRow][c])
            m_Bus[m_OwnRow][c]->ReadInto(*into[c], frames);
    return 0;
}

STDMETHODIMP_(LONG)
CMixerNode::ReadThreePairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, ULONG frames, ULONG)
{
    // Column 1 (side or back) goes to the third pair, column 2 (centre) to the second.
    const AUDIO_PAIR* into[kBusColumns] = {&p1, &p3, &p2, nullptr};
    for (ULONG c = 0; c < kBusColumns; ++c)
        if (into[c] && m_Bus[m_OwnRow][c])
            m_Bus[m_OwnRow][c]->ReadInto(*into[c], frames);
    return 0;
}

STDMETHODIMP_(LONG)
CMixerNode::ReadFourPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, const AUDIO_PAIR& p4,
                          ULONG frames, ULONG)
{
    const AUDIO_PAIR* into[kBusColumns] = {&p1, &p3, &p2, &p4};
    for (ULONG c = 0; c < kBusColumns; ++c)
        if (m_Bus[m_OwnRow][c])
            m_Bus[m_OwnRow][c]->ReadInto(*into[c], frames);
    return 0;
}

STDMETHODIMP CMixerNode::FetchThreePairs(float* const* buffers, ULONG count)
{
    if (!buffers)
        return E_INVALIDARG;
    for (ULONG c = 0; c < 3; ++c) {
        CMixerBus* bus = m_Bus[m_OwnRow][c];
        if (!bus || !buffers[2 * c] || !buffers[2 * c + 1])
            continue;
        if (c == 0)
            bus->ResetSubReadState();
        bus->Fetch(buffers[2 * c], buffers[2 * c + 1], count);
    }
    return S_OK;
}

STDMETHODIMP CMixerNode::FetchFourPairs(float* const* buffers, ULONG count)
{
    if (!buffers)
        return E_INVALIDARG;
    for (ULONG c = 0; c < kBusColumns; ++c) {
        CMixerBus* bus = m_Bus[m_OwnRow][c];
        if (!bus || !buffers[2 * c] || !buffers[2 * c + 1])
            continue;
        if (c == 0)
            bus->ResetSubReadState();
        bus->Fetch(buffers[2 * c], buffers[2 * c + 1], count);
    }
    return S_OK;
}
