#include "Voice.h"

#include "EngineParameters.h"
#include "EngineResults.h"
#include "MixerBus.h"
#include "DriverContext.h"
#include "ReverbListener.h"
#include "ReverbSendDownmix.h"
#include "SourceFilterNode.h"
#include "StreamManager.h"
#include "VoiceNode3D.h"

#include <cstring>

namespace {

constexpr ULONG kDefaultMaximumRate = 192000;
// Client mask bits (front left, front right, centre, LFE, back left, back
// right, ..., back centre, side left, side right) to engine channels. The
// engine holds FL FR SL SR C LFE BL BR: a layout with one rear pair keeps
// it in 2 and 3; with both pairs the back pair moves to 6 and 7.
struct MASK_CHANNEL {
    ULONG Bit;
    LONG Engine;
    LONG EngineWithSidePair;
};
constexpr ULONG kSidePairMask = 0x600;
constexpr MASK_CHANNEL kMaskChannels[] = {{0x1, 0, 0},     {0x2, 1, 1},     {0x4, 4, 4},
                                          {0x8, 5, 5},     {0x10, 2, 6},    {0x20, 3, 7},
                                          {0x100, 2, 2},   {0x200, 2, 2},   {0x400, 3, 3}};
// Engine channel of each client channel for the layouts read as they are
// (the order a plain format of that channel count implies).
constexpr LONG kPlainOrder[kMaxVoiceChannels + 1][kMaxVoiceChannels] = {
    {},
    {0},
    {0, 1},
    {0, 1, 4},
    {0, 1, 2, 3},
    {0, 1, 4, 2, 3},
    {0, 1, 4, 5, 2, 3},
    {0, 1, 4, 5, 2, 3, 6},
    {0, 1, 4, 5, 6, 7, 2, 3},  // FL FR C LFE BL BR SL SR
};
// Doppler ratios are held inside 1/16 .. 10 of the pitch.
constexpr ULONG kMinimumDoppler = 0x1000;

// Remapped layouts mix as six channels: side channels fold into the back.
LONG FoldToSix(LONG engine) { return engine >= 6 ? engine - 4 : engine; }

BOOLEAN IsExtensible(const WAVEFORMATEX* format)
{
    return format->wFormatTag == WAVE_FORMAT_EXTENSIBLE && format->cbSize >= kWaveFormatExtensibleExtra;
}

}  // namespace

CVoice::CVoice(CStreamManager* manager)
    : CEngineUnknown(nullptr),
      m_NextVoice(nullptr),
      m_PreviousVoice(nullptr),
      m_Positional(FALSE),
      m_Type(0),
      m_RunState(VoiceNeverStarted),
      m_PlayState(VoicePlaying),
      m_ResourceAmount(1),
      m_ResourceCount(0),
      m_Splitter(nullptr),
      m_Manager(manager),
      m_Source(nullptr),
      m_Format{},
      m_ClientRate(0),
      m_InternalRate(0),
      m_Pitch(kUnityStep),
      m_StepPending(TRUE),
      m_Connected(FALSE),
      m_SourceEnded(FALSE),
      m_LayoutSupported(TRUE),
      m_MixChannels(0),
      m_KernelKind(MixKernelNone),
      m_GainsChanged(FALSE),
      m_LevelWord(1),
      m_Linked(FALSE),
      m_EngineChannel{},
      m_Mixer(nullptr),
      m_Sink(nullptr),
      m_Kernel{},
      m_Converting(FALSE),
      m_TailFrames(0),
      m_History(nullptr),
      m_Scratch(nullptr),
      m_ScratchFrames(0),
      m_SendBuffer(nullptr),
      m_Rendered(0),
      m_LastPosition(0),
      m_3D{},
      m_Doppler(kUnityStep),
      m_Node3D(nullptr),
      m_ReverbSource(nullptr),
      m_Send(nullptr),
      m_ZoomFx(kZoomFxDefault),
      m_Priority(0),
      m_SourceSaved(FALSE),
      m_SavedEax2{},
      m_SavedI3DL2{},
      m_SavedMix(kEax1ReverbMixFromDistance)
{
    Init3DState(&m_3D);
    for (ULONG& gain : m_Gains)
        gain = kVoiceGainUnity;
    m_Kernel.Step = kUnityStep;
}

CVoice::~CVoice()
{
    Disconnect();
    if (m_Source)
        m_Source->Release();
    if (m_Linked) {
        m_Manager->UnlinkVoice(this);
        if (m_Manager->m_Context)
            static_cast<IStreamManager*>(m_Manager->m_Context)->Release();
    }
}

NTSTATUS CVoice::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return E_INVALIDARG;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IVoiceBuffer) || IsEqualGUID(iid, IID_IAudioNode))
        *object = static_cast<IVoiceBuffer*>(this);
    else if (IsEqualGUID(iid, IID_IVoiceFormat))
        *object = static_cast<IVoiceFormat*>(this);
    else if (IsEqualGUID(iid, IID_IAudioNodeOutput))
        *object = static_cast<IAudioNodeOutput*>(this);
    else if (IsEqualGUID(iid, IID_IDsDriverPropertySet) && m_Positional)
        *object = static_cast<IDsDriverPropertySet*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CVoice::InternalRateFor(ULONG clientRate, BOOLEAN positional, BOOLEAN reverbSend, LONG rateClass)
{
    if (clientRate <= 11025)
        return 11025;
    if (clientRate <= 22050)
        return 22050;
    if (clientRate <= 44100 || positional || reverbSend)
        return 44100;
    if (clientRate > 48000 && rateClass >= 5)
        return clientRate > 96000 && rateClass > 5 ? 192000 : 96000;
    return 48000;
}

BOOLEAN CVoice::IsLayoutSupported(const WAVEFORMATEX* format)
{
    const ULONG channels = format->nChannels;
    if (channels == 1 || channels >= 6)
        return channels <= kMaxVoiceChannels;
    const BOOLEAN extensible = IsExtensible(format);
    const ULONG mask = extensible ? reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format)->dwChannelMask : 0;
    if (channels == 2)
        return !extensible || mask == 0 || mask == 3;
    if (channels == 4)
        return !extensible || mask == 0 || mask == 0x33 || mask == 0x603;
    return FALSE;
}

ULONG CVoice::HistoryFrames(ULONG internalRate, ULONG maximumRate)
{
    const ULONG block = CMixerBus::CapacityForRate(internalRate);
    const ULONG maximumBlock = CMixerBus::CapacityForRate(maximumRate ? maximumRate : kDefaultMaximumRate);
    return (10 * block < maximumBlock ? 10 * block : maximumBlock) + 16;
}

HRESULT CVoice::StoreFormat(const WAVEFORMATEX* format)
{
    if (!format || format->nChannels == 0 || format->nChannels > kMaxVoiceChannels || format->nSamplesPerSec == 0 ||
        format->nSamplesPerSec > 1000000)
        return E_INVALIDARG;
    const WORD bits = format->wBitsPerSample;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return E_INVALIDARG;
    if (bits == 8 && format->nChannels != 1 && format->nChannels != 2)
        return E_INVALIDARG;
    memset(&m_Format, 0, sizeof(m_Format));
    memcpy(&m_Format, format, IsExtensible(format) ? sizeof(WAVEFORMATEXTENSIBLE) : sizeof(WAVEFORMATEX));
    if (!IsExtensible(format))
        m_Format.Format.cbSize = 0;
    m_ClientRate = format->nSamplesPerSec;
    m_StepPending = TRUE;
    // Channel placement: the mask when it names every channel, else the
    // order of a plain format of that count.
    const ULONG channels = format->nChannels;
    m_LayoutSupported = IsLayoutSupported(format);
    const ULONG mask = IsExtensible(format) ? m_Format.dwChannelMask : 0;
    ULONG placed = 0;
    const BOOLEAN bothRearPairs = (mask & kSidePairMask) == kSidePairMask && (mask & 0x30) == 0x30;
    if (mask && channels > 1)
        for (const MASK_CHANNEL& m : kMaskChannels)
            if ((mask & m.Bit) && placed < channels)
                m_EngineChannel[placed++] = bothRearPairs ? m.EngineWithSidePair : m.Engine;
    for (ULONG c = 0; c < channels; ++c) {
        if (placed < channels)
            m_EngineChannel[c] = kPlainOrder[channels][c];
        if (!m_LayoutSupported)
            m_EngineChannel[c] = FoldToSix(m_EngineChannel[c]);
    }
    m_MixChannels = !m_LayoutSupported ? 6 : channels == 7 ? 8 : channels;
    m_KernelKind = SelectMixKernel(channels, m_LayoutSupported, bits);
    return m_KernelKind == MixKernelNone && !(channels == 2 && bits == 8) ? E_INVALIDARG : S_OK;
}

HRESULT CVoice::Init(IVoiceDataSource* source, const WAVEFORMATEX* format, BOOLEAN positional, ULONG type)
{
    if (!m_Manager)
        return E_INVALIDARG;
    HRESULT result = StoreFormat(format);
    if (FAILED(result))
        return result;
    m_Positional = positional;
    m_Type = type;
    m_3D.SourceGain = m_Manager->SourceGainFactor();
    if (source)
        source->AddRef();
    m_Source = source;
    m_InternalRate = m_ClientRate;
    m_RunState = VoiceNeverStarted;
    m_PlayState = VoicePlaying;
    // The voice lists itself with the manager: keep the context alive.
    if (m_Manager->m_Context)
        static_cast<IStreamManager*>(m_Manager->m_Context)->AddRef();
    m_Linked = TRUE;
    m_Manager->LinkVoice(this);
    // A full table leaves the voice unconnected; Start tries again, stealing.
    m_Manager->AllocateVoice(this, FALSE);
    return S_OK;
}

STDMETHODIMP CVoice::Connect()
{
    if (m_Connected)
        return S_OK;
    const LONG rateClass = m_Manager->m_Params ? m_Manager->m_Params->m_DeviceRateClass : 4;
    const BOOLEAN reverbSend = !m_Positional && m_Manager->GivesVoicesTheGlobalSend();
    m_InternalRate = InternalRateFor(m_ClientRate, m_Positional, reverbSend, rateClass);
    if (m_Positional && m_EarsDelay.Rate != m_InternalRate)
        InitEarsDelayTable(&m_EarsDelay, m_InternalRate);
    m_StepPending = TRUE;
    const ULONG maximumRate = m_Manager->m_MaximumDeviceRate ? m_Manager->m_MaximumDeviceRate : kDefaultMaximumRate;
    const ULONG historyFrames = HistoryFrames(m_InternalRate, maximumRate);
    const ULONG channels = Channels();
    m_History = EngineAlloc(MixHistoryBytes(historyFrames, channels, Bits()));
    m_ScratchFrames = CMixerBus::CapacityForRate(m_InternalRate);
    // Remapped layouts read each client channel apart before folding.
    const SIZE_T slots = (m_LayoutSupported ? kMaxVoiceChannels : 2 * kMaxVoiceChannels) + (reverbSend ? 1 : 0);
    m_Scratch = EngineAllocArray<float>(static_cast<SIZE_T>(m_ScratchFrames) * slots);
    m_SendBuffer = reverbSend && m_Scratch ? m_Scratch + static_cast<SIZE_T>(m_ScratchFrames) * (slots - 1) : nullptr;
    // A later SetFrequency may bring a converted ratio: rows up to 44.1 kHz
    // keep the converter's buffers whatever the rate now.
    const BOOLEAN converterFailed =
        m_InternalRate <= 44100 && FAILED(m_Converter.Init(channels, m_ScratchFrames)) ? TRUE : FALSE;
    if (!m_History || !m_Scratch || converterFailed) {
        EngineFree(m_History);
        EngineFree(m_Scratch);
        m_Converter.Release();
        m_History = nullptr;
        m_Scratch = nullptr;
        return E_OUTOFMEMORY;
    }
    m_Kernel = MIX_KERNEL_STATE{};
    m_Kernel.History = m_History;
    m_Kernel.Capacity = historyFrames;
    m_Kernel.Step = kUnityStep;
    m_Kernel.Channels = channels;
    m_Kernel.Bits = Bits();
    m_Kernel.Float = (IsExtensible(&m_Format.Format) ? IsEqualGUID(m_Format.SubFormat, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT)
                                                     : m_Format.Format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) &&
                             Bits() == 32
                         ? TRUE
                         : FALSE;
    m_Kernel.Fetch = &FetchThunk;
    m_Kernel.FetchContext = this;
    CMixerNode* mixer = nullptr;
    HRESULT result = m_Manager->ConnectVoice(this, m_MixChannels, m_InternalRate, Bits(), m_Positional, FALSE, &mixer);
    if (FAILED(result)) {
        EngineFree(m_History);
        EngineFree(m_Scratch);
        m_Converter.Release();
        m_History = nullptr;
        m_Scratch = nullptr;
        return result;
    }
    m_Mixer = mixer;
    m_Connected = TRUE;
    if (reverbSend) {
        m_Manager->CloseRenderGateAndWait();
        AttachSend(m_ScratchFrames);
        m_Manager->OpenRenderGate();
    }
    m_Manager->CountVoice(this, m_ResourceAmount, TRUE);
    m_StepPending = TRUE;
    ApplyParameters();
    if (m_RunState == VoiceRunning) {
        m_Manager->CloseRenderGateAndWait();
        StartNodes();
        m_Manager->OpenRenderGate();
    }
    return S_OK;
}

VOID CVoice::Disconnect()
{
    if (!m_Connected)
        return;
    // The bus lists the connection: unlink it with no period running.
    m_Manager->CloseRenderGateAndWait();
    if (m_Sink)
        m_Sink->Stop();
    SetSink(nullptr);
    m_Splitter = nullptr;
    Detach3D();
    m_Manager->OpenRenderGate();
    m_Connected = FALSE;
    m_Mixer = nullptr;
    m_Manager->CountVoice(this, m_ResourceAmount, FALSE);
    EngineFree(m_History);
    EngineFree(m_Scratch);
    m_Converter.Release();
    m_Converting = FALSE;
    m_History = nullptr;
    m_Scratch = nullptr;
    m_SendBuffer = nullptr;
    m_Kernel.History = nullptr;
    m_Kernel.Held = 0;
}

VOID CVoice::ApplyParameters()
{
    if (m_StepPending) {
        const ULONG maximumRate = m_Manager->m_MaximumDeviceRate ? m_Manager->m_MaximumDeviceRate : kDefaultMaximumRate;
        const ULONG64 pitch = static_cast<ULONG64>(m_Pitch) * m_Doppler >> 16;
        const ULONG clamped = pitch > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(pitch);
        const ULONG step = ComputeVoiceStep(clamped, m_ClientRate, m_InternalRate, maximumRate);
        const ULONG converterStep =
            clamped == kUnityStep && m_Converter.Ready() ? CVoiceRateConverter::StepFor(m_ClientRate, m_InternalRate) : 0;
        if (converterStep == 0) {
            m_Kernel.Step = step;
        } else {
            // Entering the converter, or a new ratio: it starts from silence.
            if (!m_Converting || m_Converter.Step() != converterStep) {
                m_Converter.SetRates(m_ClientRate, m_InternalRate);
                m_Kernel.Phase = 0;
            }
            m_Kernel.Step = kUnityStep;
        }
        m_Converting = converterStep != 0 ? TRUE : FALSE;
        m_StepPending = FALSE;
    }
}

STDMETHODIMP CVoice::Start()
{
    if (m_RunState == VoiceRunning)
        return S_OK;
    if (!m_Connected) {
        HRESULT result = m_Manager->AllocateVoice(this, TRUE);
        if (FAILED(result)) {
            if (!m_Positional)
                return E_FAIL;
            m_PlayState = VoiceStartRefused;
            return result;
        }
    }
    m_Manager->CloseRenderGateAndWait();
    m_Kernel.Held = 0;
    m_Kernel.Phase = 0;
    m_Rendered = 0;
    m_TailFrames = 0;
    m_SourceEnded = FALSE;
    ApplyParameters();
    if (m_Converting)
        m_Converter.Reset();
    StartNodes();
    m_PlayState = VoicePlaying;
    m_RunState = VoiceRunning;
    m_Manager->OpenRenderGate();
    return S_OK;
}

STDMETHODIMP CVoice::Stop()
{
    if (m_RunState == VoiceStopped)
        return S_OK;
    m_Manager->CloseRenderGateAndWait();
    StopNodes();
    m_PlayState = VoicePaused;
    m_RunState = VoiceStopped;
    m_Manager->OpenRenderGate();
    return S_OK;
}

VOID CVoice::MarkStolen()
{
    StopNodes();
    m_PlayState = VoiceFinished;
    m_RunState = VoiceStopped;
}

HRESULT CVoice::SetPitch(ULONG pitch)
{
    if (pitch == m_Pitch)
        return S_OK;
    m_Pitch = pitch;
    m_StepPending = TRUE;
    if (m_RunState == VoiceRunning) {
        m_Manager->CloseRenderGateAndWait();
        ApplyParameters();
        m_Manager->OpenRenderGate();
    }
    return S_OK;
}

STDMETHODIMP CVoice::SetFrequency(ULONG rate)
{
    if (rate == 0 || rate > 1000000)
        return E_INVALIDARG;
    if (rate == m_ClientRate)
        return S_OK;
    m_ClientRate = rate;
    m_StepPending = TRUE;
    if (m_RunState == VoiceRunning) {
        // The step is read by the period: change it with none running.
        m_Manager->CloseRenderGateAndWait();
        ApplyParameters();
        m_Manager->OpenRenderGate();
    }
    return S_OK;
}

VOID CVoice::StoreGain(ULONG channel, ULONG gain)
{
    if (channel < kMaxVoiceChannels)
        m_Gains[channel] = gain == 0 ? 1 : (gain > kVoiceGainUnity ? kVoiceGainUnity : gain);
}

STDMETHODIMP CVoice::SetChannelVolume(LONG index, ULONG gain)
{
    const ULONG channels = Channels();
    if (index >= 0 && static_cast<ULONG>(index) >= channels)
        return E_INVALIDARG;
    if (index < 0) {
        for (ULONG c = 0; c < kMaxVoiceChannels; ++c)
            StoreGain(c, gain);
    } else if (channels == 7 && index >= 4) {
        // A 7-channel voice mixes as eight: its channel 6 feeds the slots
        // 4 and 5, and its 4 and 5 the slots 6 and 7.
        if (index == 6) {
            StoreGain(4, gain);
            StoreGain(5, gain);
        } else {
            StoreGain(static_cast<ULONG>(index) + 2, gain);
        }
    } else {
        StoreGain(static_cast<ULONG>(index), gain);
    }
    m_GainsChanged = TRUE;
    return S_OK;
}

STDMETHODIMP CVoice::SetVolumePair(ULONG left, ULONG right)
{
    StoreGain(0, left);
    StoreGain(1, right);
    m_GainsChanged = TRUE;
    return S_OK;
}

STDMETHODIMP CVoice::GetPosition(ULONG64* bytes)
{
    if (!bytes)
        return E_INVALIDARG;
    if (m_PlayState == VoiceFinished) {
        *bytes = m_LastPosition;
        return E_NOTIMPL;
    }
    const ULONG64 frameBytes = static_cast<ULONG64>(Bits() / 8) * Channels();
    // Frames rendered at the internal rate, in client frames.
    const ULONG64 clientFrames = m_InternalRate ? m_Rendered * m_ClientRate / m_InternalRate : 0;
    m_LastPosition = frameBytes * clientFrames;
    *bytes = m_LastPosition;
    return S_OK;
}

STDMETHODIMP CVoice::SetFormat(const WAVEFORMATEX* format)
{
    if (m_RunState == VoiceRunning)
        return DSERR_INVALIDCALL;
    if (!format)
        return E_INVALIDARG;
    WAVEFORMATEXTENSIBLE saved = m_Format;
    Disconnect();
    HRESULT result = StoreFormat(format);
    if (FAILED(result)) {
        StoreFormat(&saved.Format);
        m_Manager->AllocateVoice(this, FALSE);
        return result;
    }
    m_InternalRate = m_ClientRate;
    m_Manager->AllocateVoice(this, FALSE);
    return S_OK;
}

ULONG CVoice::RemainingTimeMs()
{
    if (!m_Source || m_ClientRate == 0)
        return kOpenEnded;
    const ULONG frames = m_Source->RemainingFrames();
    if (frames == kOpenEnded)
        return kOpenEnded;
    return static_cast<ULONG>(static_cast<ULONG64>(frames) * 1000 / m_ClientRate);
}

ULONG CVoice::StealRank() const
{
    return static_cast<ULONG>((static_cast<ULONG64>(m_Gains[0]) + m_Gains[1]) / 2 * m_LevelWord + 1);
}

ULONG CVoice::FetchThunk(PVOID context, PVOID buffer, ULONG frames)
{
    auto* self = static_cast<CVoice*>(context);
    if (!self->m_Source || self->m_SourceEnded)
        return 0;
    ULONG copied = 0;
    const HRESULT result = self->m_Source->ReadFrames(buffer, frames, &copied);
    if (FAILED(result))
        return 0;
    if (result == S_FALSE)
        self->m_SourceEnded = TRUE;
    return copied > frames ? frames : copied;
}

// --- render path -----------------------------------------------------------

BOOLEAN CVoice::Render(ULONG frames, float* first)
{
    if (m_RunState != VoiceRunning || !m_Scratch || frames == 0 || frames > m_ScratchFrames)
        return FALSE;
    const ULONG channels = Channels();
    // Engine slots first; a remapped layout reads its client channels into
    // the slots behind them and folds them in after the gains.
    float* slot[2 * kMaxVoiceChannels];
    for (ULONG e = 0; e < 2 * kMaxVoiceChannels; ++e)
        slot[e] = m_Scratch + static_cast<SIZE_T>(e) * m_ScratchFrames;
    if (first)
        slot[0] = first;
    float* outputs[kMaxVoiceChannels] = {};
    LONG map[kMaxVoiceChannels] = {};
    for (ULONG c = 0; c < channels; ++c) {
        outputs[c] = m_LayoutSupported ? slot[m_EngineChannel[c]] : slot[kMaxVoiceChannels + c];
        map[c] = static_cast<LONG>(c);
    }
    const BOOLEAN read = m_Converting ? m_Converter.Read(&m_Kernel, outputs, frames)
                                      : MixKernelRead(&m_Kernel, outputs, map, channels, frames, FALSE);
    if (!read)
        return FALSE;
    m_Rendered += frames;
    // Gains belong to client channels (a 7-channel voice keeps them in the
    // slots of its eight-channel mix).
    for (ULONG c = 0; c < channels; ++c) {
        const ULONG gainIndex = channels == 7 && c >= 4 ? (c == 6 ? 4 : c + 2) : c;
        const ULONG gain = m_Gains[gainIndex];
        if (gain == kVoiceGainUnity)
            continue;
        const float g = static_cast<float>(gain) / static_cast<float>(kVoiceGainUnity);
        for (ULONG i = 0; i < frames; ++i)
            outputs[c][i] *= g;
    }
    if (!m_LayoutSupported) {
        for (ULONG e = 0; e < kMaxVoiceChannels; ++e)
            memset(slot[e], 0, frames * sizeof(float));
        for (ULONG c = 0; c < channels; ++c) {
            float* out = slot[m_EngineChannel[c]];
            for (ULONG i = 0; i < frames; ++i)
                out[i] += outputs[c][i];
        }
    }
    RenderSend(slot, frames);
    if (m_SourceEnded && m_Kernel.Held <= kKernelLookahead) {
        // The converter's filter still holds the source's last frames.
        if (m_TailFrames >= (m_Converting ? m_Converter.DelayOutputs() : 0))
            m_PlayState = VoiceFinished;
        m_TailFrames += frames;
    }
    return TRUE;
}

namespace {

VOID PutPair(const AUDIO_PAIR& pair, const float* left, const float* right, ULONG frames)
{
    const BOOLEAN add = *pair.Valid ? TRUE : FALSE;
    float* const out[2] = {pair.Left, pair.Right};
    const float* const in[2] = {left, right};
    for (ULONG s = 0; s < 2; ++s) {
        if (!out[s])
            continue;
        if (add) {
            if (in[s])
                for (ULONG i = 0; i < frames; ++i)
                    out[s][i] += in[s][i];
        } else if (in[s]) {
            if (out[s] != in[s])
                memcpy(out[s], in[s], frames * sizeof(float));
        } else {
            memset(out[s], 0, frames * sizeof(float));
        }
    }
    *pair.Valid = 1;
}

}  // namespace

LONG CVoice::DeliverPairs(const AUDIO_PAIR* const* pairs, const ULONG* firstChannel, ULONG count, ULONG frames)
{
    // A mono voice renders straight into its first pair's left when that
    // pair holds nothing yet: the pair then needs only its right copied.
    const BOOLEAN mono = Channels() == 1;
    float* direct = nullptr;
    if (mono && m_LayoutSupported && m_EngineChannel[0] == 0 && count > 0 && firstChannel[0] == 0 && pairs[0] &&
        pairs[0]->Valid && !*pairs[0]->Valid && pairs[0]->Left)
        direct = pairs[0]->Left;
    if (!Render(frames, direct))
        return 0;
    BOOLEAN present[kMaxVoiceChannels] = {};
    for (ULONG c = 0; c < Channels(); ++c)
        present[m_EngineChannel[c]] = TRUE;
    for (ULONG p = 0; p < count; ++p) {
        if (!pairs[p] || !pairs[p]->Valid)
            continue;
        const ULONG e = firstChannel[p];
        const float* channel = e == 0 && direct ? direct : m_Scratch + static_cast<SIZE_T>(e) * m_ScratchFrames;
        const float* left = present[e] ? channel : nullptr;
        const float* right = present[e + 1] ? m_Scratch + static_cast<SIZE_T>(e + 1) * m_ScratchFrames : nullptr;
        if (mono && p == 0)
            right = left;  // a mono voice plays on both front channels
        if (!left && !right)
            continue;
        PutPair(*pairs[p], left, right, frames);
    }
    return static_cast<LONG>(frames);
}

STDMETHODIMP_(LONG) CVoice::ReadPair(const AUDIO_PAIR& pair, ULONG frames, ULONG)
{
    const AUDIO_PAIR* pairs[1] = {&pair};
    static constexpr ULONG kFirst[1] = {0};
    return DeliverPairs(pairs, kFirst, 1, frames);
}

STDMETHODIMP_(LONG) CVoice::ReadTwoPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, ULONG frames, ULONG)
{
    const AUDIO_PAIR* pairs[2] = {&p1, &p2};
    static constexpr ULONG kFirst[2] = {0, 2};
    return DeliverPairs(pairs, kFirst, 2, frames);
}

STDMETHODIMP_(LONG)
CVoice::ReadThreePairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, ULONG frames, ULONG)
{
    const AUDIO_PAIR* pairs[3] = {&p1, &p2, &p3};
    static constexpr ULONG kFirst[3] = {0, 4, 2};
    return DeliverPairs(pairs, kFirst, 3, frames);
}

STDMETHODIMP_(LONG)
CVoice::ReadFourPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, const AUDIO_PAIR& p4,
                      ULONG frames, ULONG)
{
    const AUDIO_PAIR* pairs[4] = {&p1, &p2, &p3, &p4};
    static constexpr ULONG kFirst[4] = {0, 4, 2, 6};
    return DeliverPairs(pairs, kFirst, 4, frames);
}

STDMETHODIMP CVoice::ReadStereo(float* left, float* right)
{
    if (!left || !right)
        return E_INVALIDARG;
    LONG valid = 0;
    if (ReadPair(AUDIO_PAIR{left, right, &valid}, m_ScratchFrames, 0) == 0) {
        memset(left, 0, m_ScratchFrames * sizeof(float));
        memset(right, 0, m_ScratchFrames * sizeof(float));
    }
    return S_OK;
}

STDMETHODIMP CVoice::FetchThreePairs(float* const*, ULONG)
{
    // Mixers read voices pair by pair; a voice offers no fetch.
    return E_NOTIMPL;
}

STDMETHODIMP CVoice::FetchFourPairs(float* const*, ULONG)
{
    return E_NOTIMPL;
}

STDMETHODIMP CVoice::SetSink(IAudioNode* sink)
{
    if (sink)
        sink->AddRef();
    IAudioNode* previous = m_Sink;
    m_Sink = sink;
    if (previous)
        previous->Release();
    return S_OK;
}

HRESULT CreateEngineVoice(CStreamManager* manager, IUnknown** voice, IUnknown* dataSource, const WAVEFORMATEX* format,
                          BOOLEAN positional, ULONG type)
{
    if (!voice)
        return E_INVALIDARG;
    *voice = nullptr;
    if (!manager || !dataSource || !format)
        return E_INVALIDARG;
    IVoiceDataSource* source = nullptr;
    if (FAILED(dataSource->QueryInterface(IID_IVoiceDataSource, reinterpret_cast<void**>(&source))) || !source)
        return E_INVALIDARG;
    auto* created = new CVoice(manager);
    if (!created) {
        source->Release();
        return E_OUTOFMEMORY;
    }
    created->AddRef();
    const HRESULT result = created->Init(source, format, positional, type);
    source->Release();
    if (FAILED(result)) {
        created->Release();
        return result;
    }
    *voice = static_cast<IVoiceBuffer*>(created);
    return S_OK;
}

// --- 3D voices ---------------------------------------------------------------

VOID CVoice::StartNodes()
{
    if (m_Sink)
        m_Sink->Start();
    if (m_Node3D)
        m_Node3D->Start();
    if (m_Send)
        m_Send->Start();
}

VOID CVoice::StopNodes()
{
    if (m_Sink)
        m_Sink->Stop();
    if (m_Node3D)
        m_Node3D->Stop();
    if (m_Send)
        m_Send->Stop();
}

HRESULT CVoice::Attach3D(CMixerNode* submix)
{
    if (!submix)
        return E_INVALIDARG;
    // The submix makes the node for the voice's mix format.
    WAVEFORMATEX mix = m_Format.Format;
    mix.wFormatTag = WAVE_FORMAT_PCM;
    mix.nChannels = static_cast<WORD>(m_MixChannels);
    mix.nSamplesPerSec = m_InternalRate;
    mix.wBitsPerSample = 32;  // a voice delivers float samples
    mix.cbSize = 0;
    C3DVoiceNode* node = nullptr;
    const HRESULT result = submix->ConnectVoice(&node, static_cast<IAudioNodeOutput*>(this), &mix, 1,
                                                m_Manager->m_ActiveConfig, m_Manager->m_ChannelCount);
    if (FAILED(result))
        return result;
    m_Node3D = node;
    // A new node has no position yet: everything is computed again.
    m_3D.Computed = 0;
    AttachSend(node->Frames());
    m_3D.Reverb = m_ReverbSource;
    return S_OK;
}

VOID CVoice::AttachSend(ULONG blockFrames)
{
    auto* listener = static_cast<CReverbListener*>(m_Manager->m_ReverbListener);
    if (!listener || !m_Manager->m_ReverbMixer)
        return;
    // Without memory for it the voice plays dry.
    auto* source = new CReverbSource(listener);
    auto* send = new CSourceFilterNode();
    if (!source || !send) {
        delete source;
        if (send) {
            send->AddRef();
            send->Release();
        }
        return;
    }
    send->AddRef();
    if (!send->Init(m_InternalRate, blockFrames, 1) ||
        FAILED(m_Manager->m_ReverbMixer->ConnectInput(send, m_InternalRate, 0, 0))) {
        send->Release();
        delete source;
        return;
    }
    // The model's defaults, then what the application set before (checked
    // when it was stored).
    switch (m_Manager->m_ReverbListenerType) {
    case kReverbModeEax1:
        source->ResetEax1Source();
        if (m_SourceSaved)
            source->SetEax1ReverbMix(m_SavedMix);
        break;
    case kReverbModeEax2:
        source->ResetEax2Source();
        if (m_SourceSaved && SUCCEEDED(source->SetAllEax2(&m_SavedEax2)))
            source->CommitEax2();
        break;
    default:
        source->ResetParameters();
        if (m_SourceSaved)
            source->SetParameters(&m_SavedI3DL2);
        break;
    }
    source->AttachNode(send);
    m_ReverbSource = source;
    m_Send = send;
}

VOID CVoice::RenderSend(float* const* slot, ULONG frames)
{
    if (!m_Send)
        return;
    // A 3D voice's source is applied by its 3D update; its send filters
    // the first channel in place, which its 3D node then plays.
    if (m_Positional) {
        m_Send->Send(slot[0], frames);
        return;
    }
    if (!m_SendBuffer || !m_ReverbSource)
        return;
    m_ReverbSource->Apply();
    // A remapped layout is folded into six slots already.
    const ULONG channels = m_LayoutSupported ? Channels() : m_MixChannels;
    if (channels == 1) {
        memcpy(m_SendBuffer, slot[0], frames * sizeof(float));
    } else if (channels == 2) {
        for (ULONG i = 0; i < frames; ++i)
            m_SendBuffer[i] = (slot[0][i] + slot[1][i]) * 0.5f;
    } else if (!DownmixForReverbSend(slot, channels, m_SendBuffer, frames)) {
        return;
    }
    m_Send->Send(m_SendBuffer, frames);
}

VOID CVoice::SetSourceGain(float linear)
{
    if (!m_Positional)
        return;
    m_3D.SourceGain = linear;
    m_3D.ListenerDirty |= 0x400;
}

VOID CVoice::Detach3D()
{
    if (m_Node3D) {
        m_Node3D->Stop();
        m_Node3D->SetSink(nullptr);
        m_Node3D->Release();
        m_Node3D = nullptr;
    }
    m_3D.Reverb = nullptr;
    if (m_ReverbSource) {
        m_ReverbSource->GetAllEax2(&m_SavedEax2);
        m_ReverbSource->GetParameters(&m_SavedI3DL2);
        m_ReverbSource->GetEax1ReverbMix(&m_SavedMix);
        m_SourceSaved = TRUE;
    }
    delete m_ReverbSource;
    m_ReverbSource = nullptr;
    if (m_Send) {
        m_Send->Stop();
        m_Send->SetSink(nullptr);
        m_Send->Release();
        m_Send = nullptr;
    }
}

VOID CVoice::Update3DFrame(const C3DListener* listener)
{
    if (!m_Node3D || !listener)
        return;
    const BOOLEAN sourceDirty = m_ReverbSource && m_ReverbSource->Dirty() ? TRUE : FALSE;
    const LONG changed = Update3D(&m_3D, listener);
    if (changed || sourceDirty) {
        VOICE_3D_EARS ears;
        Ears3D(&m_3D, m_EarsDelay, &ears);  // the node exists only once Connect made the table
        m_Node3D->SetPosition3D(m_3D.Azimuth, m_3D.Elevation, ears.DelayLeft, ears.DelayRight, ears.LevelLeft,
                                ears.LevelRight, ears.LevelFront, ears.LevelRear);
    }
    if (m_3D.Dirty & 0x100) {
        const ULONG doppler = m_3D.DopplerRatio < kMinimumDoppler ? kMinimumDoppler : m_3D.DopplerRatio;
        if (doppler != m_Doppler) {
            m_Doppler = doppler;
            m_StepPending = TRUE;
            ApplyParameters();
        }
    }
}

HRESULT CVoice::PropertyTargets(ULONG reverbMode, VOICE_PROPERTY_TARGETS* t)
{
    // A set of another application model switches the reverb over; the
    // global environment, while the panel keeps it on, stays and keeps the
    // application's values stored only.
    const ULONG type = m_Manager->m_ReverbListenerType;
    const BOOLEAN globalInForce = type == kReverbModeGlobal && m_Manager->m_GlobalReverbActive;
    if (reverbMode && type != reverbMode && !globalInForce && m_Manager->m_MainMixer) {
        const HRESULT result = m_Manager->RebuildReverb(reverbMode);
        if (FAILED(result))
            return result;
    }
    t->Manager = m_Manager;
    t->Listener = &m_Manager->m_Listener3D;
    t->Buffer = &m_3D;
    t->Reverb = static_cast<CReverbListener*>(m_Manager->m_ReverbListener);
    t->Source = m_ReverbSource;
    t->ZoomFx = &m_ZoomFx;
    t->Priority = &m_Priority;
    switch (m_PlayState) {
    case VoicePlaying:
        t->VoiceState = m_RunState == VoiceRunning ? kVoiceStatePlaying : kVoiceStateSilent;
        break;
    case VoiceFinished:
        t->VoiceState = kVoiceStateBumped;
        break;
    case VoiceStartRefused:
        t->VoiceState = kVoiceStatePlayFailed;
        break;
    default:
        t->VoiceState = kVoiceStateSilent;
        break;
    }
    return S_OK;
}

STDMETHODIMP CVoice::Get(PDSPROPERTY property, PVOID, ULONG, PVOID data, ULONG dataBytes, PULONG returned)
{
    m_Manager->m_PropertyLock.Acquire();
    const HRESULT result = VoicePropertyGet(this, property, data, dataBytes, returned);
    m_Manager->m_PropertyLock.Release();
    return result;
}

STDMETHODIMP CVoice::Set(PDSPROPERTY property, PVOID, ULONG, PVOID data, ULONG dataBytes)
{
    m_Manager->m_PropertyLock.Acquire();
    const HRESULT result = VoicePropertySet(this, property, data, dataBytes);
    m_Manager->m_PropertyLock.Release();
    return result;
}

STDMETHODIMP CVoice::QuerySupport(REFGUID set, ULONG id, PULONG support)
{
    return VoicePropertySupport(set, id, support);
}
