// The settings interfaces of the driver context.
#include "DriverContext.h"

#include "EngineTrace.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kMinimumDistance = 1.1920929e-7f;
constexpr float kMaximumDistanceGain = 2.37f;
constexpr float kMinimumBassGainDb = -12.0f;
constexpr float kMaximumBassGainDb = 12.0f;

LONG ToDb1616(double linear)
{
    return static_cast<LONG>(std::lround(20.0 * std::log10(linear) * 65536.0));
}

// The enable of a module that does not run in this driver yet: refused, and
// its switch stays off, so no stage takes a branch for a module that does
// nothing. The module's parameters are still stored for the day it runs.
// The change that makes a module run replaces its refusal.
HRESULT RefuseAbsentModule(LONG* switchWord)
{
    *switchWord = 0;
    return E_NOTIMPL;
}

}  // namespace

IUnknown* CContextSettings::Find(REFIID iid)
{
    if (IsEqualGUID(iid, IID_IEngineFlags) || IsEqualGUID(iid, IID_IEngineFlags2))
        return &EngineFlags;
    struct Entry {
        const GUID* iid;
        IUnknown* object;
    };
    const Entry table[] = {
        {&IID_IGlobalReverb, &GlobalReverb},         {&IID_IEngineState, &EngineState},
        {&IID_ISpeakerPosition, &SpeakerPosition},   {&IID_IGraphicEq, &GraphicEq},
        {&IID_IKaraoke, &Karaoke},                   {&IID_IPl2xDecoder, &Pl2xDecoder},
        {&IID_IHeadphoneRoom, &HeadphoneRoom},       {&IID_IDolbyHeadphone, &DolbyHeadphone},
        {&IID_ISpeakerRoom, &SpeakerRoom},           {&IID_INeoDecoder, &NeoDecoder},
        {&IID_IBassManagement, &BassManagement},     {&IID_ISmartVolume, &SmartVolume},
        {&IID_IGxParams, &GxParams},                 {&IID_ISoundEnhancement, &SoundEnhancement},
        {&IID_IHeadphoneSurround, &HeadphoneSurround}, {&IID_ISpeakerSurround, &SpeakerSurround},
        {&IID_IEngineOption, &EngineOption},         {&IID_ISfxVirtualizer, &SfxVirtualizer},
    };
    for (const Entry& entry : table)
        if (IsEqualGUID(iid, *entry.iid))
            return entry.object;
    return nullptr;
}

// --- IEngineFlags, IEngineState -----------------------------------------------

STDMETHODIMP CEngineFlagsInterface::SetWordA(ULONG word)
{
    m_Context->m_FlagWords[0] = word;
    return S_OK;
}

STDMETHODIMP CEngineFlagsInterface::SetWordB(ULONG word)
{
    m_Context->m_FlagWords[1] = word;
    return S_OK;
}

STDMETHODIMP CEngineFlagsInterface::SetWordC(ULONG word)
{
    m_Context->m_FlagWords[2] = word;
    return S_OK;
}

STDMETHODIMP_(ULONG) CEngineStateInterface::GetWordA()
{
    return m_Context->m_FlagWords[0];
}

// --- IGlobalReverb ------------------------------------------------------------

STDMETHODIMP CGlobalReverbInterface::SetGlobalReverb(const I3DL2_LISTENER_RECORD* environment, ULONG flags)
{
    const BOOLEAN enable = (flags & 0x2) ? TRUE : FALSE;
    const BOOLEAN locked = (flags & 0x1) ? TRUE : FALSE;
    if (enable && !environment)
        return E_INVALIDARG;
    ENGINE_TRACE(enable ? "bGlobalReverb2DEnable is TRUE" : "bGlobalReverb2DEnable is FALSE");
    ENGINE_TRACE(locked ? "bGlobalReverbLocked is TRUE" : "bGlobalReverbLocked is FALSE");
    CWdmDriverContext* c = m_Context;
    c->m_FrameLock.Acquire();
    c->m_GlobalEnvironment = enable ? *environment : kI3DL2DefaultEnvironment;
    c->m_DefaultEnvironment = enable ? FALSE : TRUE;
    c->m_GlobalReverbActive = enable;
    c->m_GlobalReverbLocked = locked;
    c->m_FrameLock.Release();
    ENGINE_TRACE("bDefaultEnv = %d", c->m_DefaultEnvironment ? 1 : 0);
    // Applying needs a main mixer; the record is kept for the next build.
    c->ApplyGlobalReverb();
    return S_OK;
}

STDMETHODIMP CGlobalReverbInterface::SetReverbLevel(LONG front, LONG rear)
{
    CEngineParameters* p = m_Context->Parameters();
    p->m_ReverbFrontLevel = front;
    p->m_ReverbRearLevel = rear;
    p->m_ReverbLevelsChanged = 1;
    return S_OK;
}

// --- ISpeakerPosition -----------------------------------------------------------

STDMETHODIMP CSpeakerPositionInterface::SetSpeakerLayout(ULONG layout)
{
    // Nonzero: the effect chain's speaker-angle panner re-pans the mix.
    m_Context->Parameters()->SetSpeakerLayout(static_cast<LONG>(layout));
    return S_OK;
}

VOID CSpeakerPositionInterface::UpdateGain(ULONG slot)
{
    CEngineParameters* p = m_Context->Parameters();
    const double ratio = static_cast<double>(p->m_ReferenceDistance) / p->m_SpeakerDistance[slot];
    double gain = ratio * ratio;
    if (gain > kMaximumDistanceGain)
        gain = kMaximumDistanceGain;
    p->m_SpeakerGain[slot] = static_cast<float>(gain);
    p->m_SpeakerLevel[slot] = ToDb1616(gain);
    if (m_Context->m_EffectChain)
        m_Context->m_EffectChain->SetSpeakerGain(slot, static_cast<float>(gain));
}

namespace {

// The panner slot of a speaker: callers count front L/R, centre/LFE, then
// the back and side pairs.
ULONG SpeakerSlot(ULONG speaker)
{
    static const ULONG kSlot[kSpeakers] = {0, 1, 4, 7, 2, 3, 5, 6};
    return kSlot[speaker];
}

}  // namespace

STDMETHODIMP CSpeakerPositionInterface::SetSpeakerPosition(ULONG speaker, float x, float y, float z)
{
    if (speaker >= kSpeakers)
        return E_INVALIDARG;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return E_INVALIDARG;
    const ULONG slot = SpeakerSlot(speaker);
    CEngineParameters* p = m_Context->Parameters();
    double azimuth = std::atan2(static_cast<double>(x), static_cast<double>(z)) * 180.0 / M_PI;
    const double horizontal = std::sqrt(static_cast<double>(x) * x + static_cast<double>(z) * z);
    double elevation = std::atan2(static_cast<double>(y), horizontal) * 180.0 / M_PI;
    azimuth = azimuth > 180.0 ? 180.0 : azimuth < -180.0 ? -180.0 : azimuth;
    elevation = elevation > 90.0 ? 90.0 : elevation < -90.0 ? -90.0 : elevation;
    double distance = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z);
    if (distance < kMinimumDistance)
        distance = kMinimumDistance;
    p->m_SpeakerAzimuth[slot] = static_cast<float>(azimuth);
    p->m_SpeakerElevation[slot] = static_cast<float>(elevation);
    p->m_SpeakerDistance[slot] = static_cast<float>(distance);
    UpdateGain(slot);
    return S_OK;
}

STDMETHODIMP CSpeakerPositionInterface::SetReferenceDistance(float distance)
{
    if (!(distance > kMinimumDistance) || !std::isfinite(distance))
        return E_INVALIDARG;
    m_Context->Parameters()->m_ReferenceDistance = distance;
    for (ULONG slot = 0; slot < kSpeakers; ++slot)
        UpdateGain(slot);
    return S_OK;
}

STDMETHODIMP CSpeakerPositionInterface::GetSpeakerPosition(ULONG speaker, LONG* levelDb)
{
    if (speaker >= kSpeakers || !levelDb)
        return E_INVALIDARG;
    // The level of the speaker the caller placed (kept at its panner slot).
    *levelDb = m_Context->Parameters()->m_SpeakerLevel[SpeakerSlot(speaker)];
    return S_OK;
}

// --- IGraphicEq -------------------------------------------------------------------

namespace {

// Lowers a channel's ten gains by their mean when the mean is positive.
void NormaliseEqChannel(CEngineParameters* p, ULONG channel)
{
    LONG64 sum = 0;
    for (ULONG band = 0; band < kEqBands; ++band)
        sum += p->m_EqGains[channel][band];
    const LONG mean = static_cast<LONG>(sum / static_cast<LONG64>(kEqBands));
    for (ULONG band = 0; band < kEqBands; ++band)
        p->m_EqNormalised[channel][band] = p->m_EqGains[channel][band] - (mean > 0 ? mean : 0);
}

}  // namespace

STDMETHODIMP CGraphicEqInterface::Enable(BOOLEAN enable)
{
    m_Context->Parameters()->m_EqEnable = enable ? 1 : 0;
    return S_OK;
}

STDMETHODIMP CGraphicEqInterface::SetBandGainAllChannels(ULONG band, LONG gain)
{
    if (band >= kEqBands)
        return E_INVALIDARG;
    CEngineParameters* p = m_Context->Parameters();
    const ULONG channels = CStreamManager::MainChannelsFor(m_Context->m_ActiveConfig);
    for (ULONG channel = 0; channel < kEqChannels; ++channel) {
        p->m_EqGains[channel][band] = gain;
        NormaliseEqChannel(p, channel);
    }
    p->m_EqChangedMask |= (1u << channels) - 1;
    return S_OK;
}

STDMETHODIMP CGraphicEqInterface::SetBandGain(ULONG channel, ULONG band, LONG gain)
{
    if (channel >= kEqChannels || band >= kEqBands)
        return E_INVALIDARG;
    CEngineParameters* p = m_Context->Parameters();
    p->m_EqGains[channel][band] = gain;
    NormaliseEqChannel(p, channel);
    p->m_EqChangedMask |= 1u << channel;
    return S_OK;
}

// --- IKaraoke, IPl2xDecoder, INeoDecoder ----------------------------------------------

STDMETHODIMP CKaraokeInterface::EnablePitchShift(LONG value)
{
    // The chain's pitch shifter is made (or freed) here, between two
    // periods, so no block allocates it; the chain runs it while karaoke
    // and pitch shift are both on. Without a graph the next chain makes it
    // from the record.
    CWdmDriverContext* context = m_Context;
    HRESULT result = S_OK;
    if (context->m_EffectChain) {
        context->CloseRenderGateAndWait();
        result = context->m_EffectChain->PreparePitchShifter(value ? TRUE : FALSE);
        context->OpenRenderGate();
    }
    return Store(kPitchShiftSwitchSlot, SUCCEEDED(result) ? value : 0, result);
}

STDMETHODIMP CKaraokeInterface::SetVocalFadingLevel(LONG value)
{
    return Store(kVocalFadingLevelSlot, ClampVocalFadingLevel(value), S_OK);
}

HRESULT CKaraokeInterface::Store(ULONG slot, LONG value, HRESULT result)
{
    CEngineParameters* p = m_Context->Parameters();
    p->m_KaraokeValues[slot] = value;
    p->m_KaraokeMask |= 1u << slot;
    return result;
}

STDMETHODIMP CPl2xDecoderInterface::SetParams(PL2X_PARAMS* params)
{
    if (!params)
        return E_INVALIDARG;
    // The output stage's matrix decoder follows the record.
    m_Context->Parameters()->SetPl2xParams(params);
    return S_OK;
}

STDMETHODIMP CPl2xDecoderInterface::GetParams(PL2X_PARAMS* params)
{
    if (!params)
        return E_INVALIDARG;
    memcpy(params->Words, m_Context->Parameters()->m_Pl2x, sizeof(params->Words));
    return S_OK;
}

STDMETHODIMP CNeoDecoderInterface::SetParams(const NEO_PARAMS* params)
{
    if (!params)
        return E_INVALIDARG;
    // The output stage's second matrix decoder follows the record.
    m_Context->Parameters()->SetNeoParams(params);
    return S_OK;
}

STDMETHODIMP CNeoDecoderInterface::SetExtraWord(LONG word)
{
    CEngineParameters* p = m_Context->Parameters();
    p->m_NeoExtraWord = word;
    p->m_NeoDirty = kAllDirty;
    return S_OK;
}

// --- rooms -------------------------------------------------------------------

// The effect chain's room convolver, made from the context's filter data
// when the output is this room's. Without filter data the room cannot run:
// refused with E_OUTOFMEMORY (the convolver cannot be made), switch off.
template <class I, LONG OutputType>
STDMETHODIMP TRoomInterface<I, OutputType>::Enable(BOOLEAN enable)
{
    CWdmDriverContext* c = this->m_Context;
    CEngineParameters* p = c->Parameters();
    LONG* roomSwitch = OutputType == kOutputHeadphones ? &p->m_HpRoomSwitch : &p->m_SpkRoomSwitch;
    if (enable && !c->m_FilterData) {
        *roomSwitch = 0;
        return E_OUTOFMEMORY;
    }
    if (OutputType == kOutputHeadphones)
        p->SetHpRoomEnable(enable ? 1 : 0);
    else
        p->SetSpkRoomEnable(enable ? 1 : 0);
    const BOOLEAN matches = (p->m_OutputType == OutputType ||
                             (OutputType == kOutputSpeakers && p->m_OutputType == kOutputSpeakersWide))
                                ? TRUE
                                : FALSE;
    if (matches && c->m_EffectChain && FAILED(c->m_EffectChain->EnableRoomConvolver(OutputType, enable))) {
        *roomSwitch = 0;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

template <class I, LONG OutputType>
STDMETHODIMP TRoomInterface<I, OutputType>::SetRoom(ULONG room)
{
    CWdmDriverContext* c = this->m_Context;
    if (OutputType == kOutputHeadphones)
        c->Parameters()->SetHpRoom(static_cast<LONG>(room));
    else
        c->Parameters()->SetSpkRoom(static_cast<LONG>(room));
    if (c->m_EffectChain)
        c->m_EffectChain->SetConvolverRoom(OutputType, room);
    return S_OK;
}

template class TRoomInterface<IHeadphoneRoom, 1>;
template class TRoomInterface<ISpeakerRoom, 4>;

// The headphone processor lives in the effect chain. On a headphone output
// with a graph, the chain makes it when it has none (and publishes it
// whole) before the switch goes on; on another output, or before the first
// graph, the switch is stored and the next headphone chain makes the
// processor when it is configured. The render gate stays open: closing it
// costs the wire a render period, and the chain restarts the processor
// itself, between two blocks, whenever it switches to it.
STDMETHODIMP CDolbyHeadphoneInterface::Enable(BOOLEAN enable)
{
    CWdmDriverContext* context = m_Context;
    CEngineParameters* p = context->Parameters();
    if (!enable) {
        p->SetDolbyHeadphoneEnable(0);
        return S_OK;
    }
    if (p->m_OutputType == kOutputHeadphones && context->m_EffectChain &&
        FAILED(context->m_EffectChain->EnableDolbyHeadphone(TRUE)))
        return E_OUTOFMEMORY;
    WriteRelease(&p->m_DolbyHeadphoneSwitch, 1);
    return S_OK;
}

// --- IBassManagement ------------------------------------------------------------

STDMETHODIMP CBassManagementInterface::SetBassMode(LONG value, ULONG type)
{
    CEngineParameters* p = m_Context->Parameters();
    if (type > 2)
        return E_INVALIDARG;
    p->m_BassMode[0] = value;
    if (type == 2) {
        p->m_BassMode[1] = 0;
        p->m_BassMode[2] = 1;
    } else {
        p->m_BassMode[1] = type != 0 ? 1 : 0;
        p->m_BassMode[2] = 0;
    }
    p->MarkBassDirty(kBassModeBit);
    return S_OK;
}

STDMETHODIMP CBassManagementInterface::SetBassCornerFrequency(ULONG frequency)
{
    return m_Context->SetBassCornerFrequency(frequency);
}

STDMETHODIMP CBassManagementInterface::SetBassGain(float gainDb)
{
    if (!(gainDb >= kMinimumBassGainDb && gainDb <= kMaximumBassGainDb))
        return E_INVALIDARG;
    m_Context->Parameters()->m_BassGain = gainDb;
    m_Context->Parameters()->MarkBassDirty(kBassGainBit);
    return S_OK;
}

STDMETHODIMP CBassManagementInterface::SetSpeakerSize(ULONG speaker, LONG size)
{
    if (speaker >= kSpeakers)
        return E_INVALIDARG;
    m_Context->Parameters()->m_SpeakerSizes[speaker] = size;
    m_Context->Parameters()->MarkBassDirty(kSpeakerSizesBit);
    return S_OK;
}

STDMETHODIMP CBassManagementInterface::SetSpeakerCompensation(LONG enable)
{
    CEngineParameters* p = m_Context->Parameters();
    p->m_SpeakerCompensation = enable;
    p->MarkBassDirty(kSpeakerCompensationBit);
    return S_OK;
}

STDMETHODIMP CBassManagementInterface::SetBassOption(LONG option)
{
    m_Context->Parameters()->m_BassOption = option;
    m_Context->Parameters()->MarkBassDirty(kBassOptionBit);
    return S_OK;
}

STDMETHODIMP CBassManagementInterface::SetSpeakerDelays(LONG centre, LONG side, LONG back)
{
    CEngineParameters* p = m_Context->Parameters();
    p->m_CentreDelay = centre;
    p->m_SideDelay = side;
    p->m_BackDelay = back;
    p->MarkBassDirty(kSpeakerDelaysBit);
    return S_OK;
}

// --- IGxParams: the focus block of the record, handed to the 3D listener ---------

template <class T>
HRESULT CGxParamsInterface::Store(T* field, T value)
{
    const T previous = *field;
    *field = value;
    const HRESULT result = m_Context->ApplyFocusSettings();
    if (FAILED(result))
        *field = previous;
    return result;
}

STDMETHODIMP CGxParamsInterface::SetRolloffScale(float scale)
{
    return Store(&m_Context->Parameters()->m_FocusRolloffScale, scale);
}

STDMETHODIMP CGxParamsInterface::EnableFocus(LONG enable)
{
    return Store(&m_Context->Parameters()->m_FocusSwitch, enable);
}

STDMETHODIMP CGxParamsInterface::SetFocusMirror(LONG mirror)
{
    return Store(&m_Context->Parameters()->m_FocusMirror, mirror);
}

STDMETHODIMP CGxParamsInterface::SetFocusWidth(LONG degrees)
{
    return Store(&m_Context->Parameters()->m_FocusWidth, degrees);
}

STDMETHODIMP CGxParamsInterface::SetFocusLevel(LONG millibels)
{
    return Store(&m_Context->Parameters()->m_FocusLevel, millibels);
}

STDMETHODIMP CGxParamsInterface::SetFocusRotation(LONG degrees)
{
    return Store(&m_Context->Parameters()->m_FocusRotation, degrees);
}

// --- smaller groups ------------------------------------------------------------

STDMETHODIMP CSmartVolumeInterface::SetMode(LONG mode)
{
    // 0 the peak limiter, any other value the leveller; the chain takes the
    // mode from the record at its next block.
    m_Context->Parameters()->m_SmartVolumeMode = mode;
    m_Context->Parameters()->m_EnhancementDirty = kAllDirty;
    return S_OK;
}

STDMETHODIMP CSmartVolumeInterface::GetMode(LONG* mode)
{
    if (!mode)
        return E_INVALIDARG;
    *mode = m_Context->Parameters()->m_SmartVolumeMode;
    return S_OK;
}

#define KX_STORE_ENHANCEMENT(Class, Method, Field)            \
    STDMETHODIMP Class::Method(LONG value)                   \
    {                                                        \
        CEngineParameters* p = m_Context->Parameters();      \
        p->Field = value;                                    \
        p->m_EnhancementDirty = kAllDirty;                   \
        return S_OK;                                         \
    }
// Speech clarity and brilliance run in the output-side mixers, which make
// their nodes at set-up and count their warm-up themselves.
KX_STORE_ENHANCEMENT(CSoundEnhancementInterface, EnableVoiceClarity, m_VoiceClarityEnable)
KX_STORE_ENHANCEMENT(CSoundEnhancementInterface, EnableBrilliance, m_BrillianceEnable)
KX_STORE_ENHANCEMENT(CSoundEnhancementInterface, SetVoiceClarityLevel, m_VoiceClarityLevel)
KX_STORE_ENHANCEMENT(CSoundEnhancementInterface, SetNoiseSuppressionLevel, m_NoiseSuppressionLevel)
KX_STORE_ENHANCEMENT(CSoundEnhancementInterface, SetVirtualBassMode, m_VirtualBass[1])
KX_STORE_ENHANCEMENT(CSoundEnhancementInterface, SetVirtualBassLevel, m_VirtualBass[2])
KX_STORE_ENHANCEMENT(CSoundEnhancementInterface, SetVirtualBassCutoff, m_VirtualBass[3])
KX_STORE_ENHANCEMENT(CSoundEnhancementInterface, SetBrillianceLevel, m_BrillianceLevel)
KX_STORE_ENHANCEMENT(CSoundEnhancementInterface, SetAdaptiveVolumeLevel, m_AdaptiveVolume[1])
KX_STORE_ENHANCEMENT(CSoundEnhancementInterface, SetAdaptiveVolumeMode, m_AdaptiveVolume[2])
#undef KX_STORE_ENHANCEMENT

// The chain's virtual bass and adaptive volume stages: switching one on
// restarts its warm-up (dry blocks, one cross-fade, then wet).
#define KX_ENABLE_CHAIN_NODE(Method, Field, WarmUp)              \
    STDMETHODIMP CSoundEnhancementInterface::Method(LONG value) \
    {                                                           \
        CEngineParameters* p = m_Context->Parameters();         \
        if (value && !p->Field)                                 \
            p->WarmUp = 0;                                      \
        p->Field = value;                                       \
        p->m_EnhancementDirty = kAllDirty;                      \
        return S_OK;                                            \
    }
KX_ENABLE_CHAIN_NODE(EnableVirtualBass, m_VirtualBass[0], m_VirtualBassWarmUp)
KX_ENABLE_CHAIN_NODE(EnableAdaptiveVolume, m_AdaptiveVolume[0], m_AdaptiveVolumeWarmUp)
#undef KX_ENABLE_CHAIN_NODE

// --- surround --------------------------------------------------------------------

namespace {

template <class I>
constexpr bool IsSpeakerSurround()
{
    return sizeof(I) == sizeof(ISpeakerSurround) && __is_same(I, ISpeakerSurround);
}

}  // namespace

// The engine is made and initialised by the first switch-on and kept by
// the record until the context goes; a switch-off only clears the enable
// word (the chain restarts the engine, between two blocks, whenever it
// switches to it). The engine is published whole before its switch goes
// on, so no render period waits for a switch.
template <class I>
STDMETHODIMP TSurroundInterface<I>::Enable(BOOLEAN enable)
{
    CEngineParameters* p = this->m_Context->Parameters();
    const BOOLEAN speakers = IsSpeakerSurround<I>() ? TRUE : FALSE;
    LONG* word = speakers ? &p->m_SpkSurround[0] : &p->m_HpSurround[0];
    LONG* surroundSwitch = speakers ? &p->m_SpkSurroundSwitch : &p->m_HpSurroundSwitch;
    ISurroundEngine** slot = speakers ? &p->m_SpkSurroundEngine : &p->m_HpSurroundEngine;
    p->m_EnhancementDirty = kAllDirty;
    if (!enable) {
        *surroundSwitch = 0;
        *word = 0;
        return S_OK;
    }
    ISurroundEngine* engine = *slot;
    if (!engine) {
        const ENGINE_NEIGHBOUR_SERVICES* services = EngineNeighbourServices();
        if (!services || !services->CreateSurroundEngine) {
            *surroundSwitch = 0;
            return RefuseAbsentModule(word);
        }
        services->CreateSurroundEngine(speakers ? kOutputSpeakers : kOutputHeadphones, p, &engine);
        if (engine && !engine->Init()) {
            engine->Destroy();
            engine = nullptr;
        }
        if (!engine) {
            *surroundSwitch = 0;
            *word = 0;
            return E_OUTOFMEMORY;
        }
    }
    WritePointerRelease(reinterpret_cast<PVOID volatile*>(slot), engine);
    *word = 1;
    WriteRelease(surroundSwitch, 1);
    return S_OK;
}

template <class I>
STDMETHODIMP TSurroundInterface<I>::EnableCenterExtractor(LONG value)
{
    CEngineParameters* p = this->m_Context->Parameters();
    (IsSpeakerSurround<I>() ? p->m_SpkSurround : p->m_HpSurround)[1] = value;
    p->m_EnhancementDirty = kAllDirty;
    return S_OK;
}

template <class I>
STDMETHODIMP TSurroundInterface<I>::SetCenterLevel(float level)
{
    if (!std::isfinite(level))
        return E_INVALIDARG;
    CEngineParameters* p = this->m_Context->Parameters();
    (IsSpeakerSurround<I>() ? p->m_SpkSurroundLevels : p->m_HpSurroundLevels)[0] = level;
    p->m_EnhancementDirty = kAllDirty;
    return S_OK;
}

template <class I>
STDMETHODIMP TSurroundInterface<I>::EnableHarmonizer(LONG value)
{
    CEngineParameters* p = this->m_Context->Parameters();
    (IsSpeakerSurround<I>() ? p->m_SpkSurround : p->m_HpSurround)[2] = value;
    p->m_EnhancementDirty = kAllDirty;
    return S_OK;
}

template <class I>
STDMETHODIMP TSurroundInterface<I>::SetHarmonizerLevel(float level)
{
    if (!std::isfinite(level))
        return E_INVALIDARG;
    CEngineParameters* p = this->m_Context->Parameters();
    (IsSpeakerSurround<I>() ? p->m_SpkSurroundLevels : p->m_HpSurroundLevels)[1] = level;
    p->m_EnhancementDirty = kAllDirty;
    return S_OK;
}

template class TSurroundInterface<IHeadphoneSurround>;
template class TSurroundInterface<ISpeakerSurround>;

STDMETHODIMP CSpeakerSurroundInterface::SetSpread(float spread)
{
    if (!(spread >= 0.0f && spread <= 10.0f))
        return E_INVALIDARG;
    m_Context->Parameters()->m_SpkSurroundLevels[2] = spread;
    m_Context->Parameters()->m_EnhancementDirty = kAllDirty;
    return S_OK;
}

// --- IEngineOption, ISfxVirtualizer ---------------------------------------------------

STDMETHODIMP CEngineOptionInterface::SetOptionWord(ULONG option)
{
    m_Context->Parameters()->m_OptionWord = option;
    return S_OK;
}

STDMETHODIMP CEngineOptionInterface::GetOptionWord(ULONG* option)
{
    if (!option)
        return E_INVALIDARG;
    *option = m_Context->Parameters()->m_OptionWord;
    return S_OK;
}

namespace {

// What the virtualiser is set up for: eight 16-bit channels (FL, FR, C, LFE,
// BL, BR, SL, SR) at the effect processing rate.
WAVEFORMATEXTENSIBLE SfxProcessingFormat(ULONG rate)
{
    WAVEFORMATEXTENSIBLE format = {};
    format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    format.Format.nChannels = 8;
    format.Format.nSamplesPerSec = rate;
    format.Format.wBitsPerSample = 16;
    format.Format.nBlockAlign = 16;
    format.Format.nAvgBytesPerSec = 16 * rate;
    format.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    format.Samples.wValidBitsPerSample = 16;
    format.dwChannelMask = 0x63F;
    format.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    return format;
}

}  // namespace

HRESULT CSfxVirtualizerInterface::StoreLimited(ULONG slot, ULONG value, ULONG maximum)
{
    if (value > maximum)
        return E_INVALIDARG;
    CEngineParameters* p = m_Context->Parameters();
    p->m_Sfx[slot] = static_cast<LONG>(value);
    p->m_SfxDirty = kAllDirty;
    return S_OK;
}

STDMETHODIMP CSfxVirtualizerInterface::Enable(BOOLEAN enable)
{
    CEngineParameters* p = m_Context->Parameters();
    p->m_SfxDirty = kAllDirty;
    if (!enable) {
        p->m_SfxSwitch = 0;
        return S_OK;
    }
    // The virtualiser is made and set up for the effect processing rate with
    // the render gate closed, so no period runs it half configured; the
    // chain pushes the other settings at the start of its blocks.
    CWdmDriverContext* context = m_Context;
    context->CloseRenderGateAndWait();
    if (!p->m_SfxObject) {
        const ENGINE_NEIGHBOUR_SERVICES* services = EngineNeighbourServices();
        if (!services || !services->CreateSfxVirtualizer) {
            context->OpenRenderGate();
            return RefuseAbsentModule(&p->m_SfxSwitch);
        }
        services->CreateSfxVirtualizer(&p->m_SfxObject);
    }
    ISfxVirtualizerStage* stage = p->m_SfxObject;
    if (!stage) {
        p->m_SfxSwitch = 0;
        context->OpenRenderGate();
        return E_OUTOFMEMORY;
    }
    const LONG speakerBranch = p->m_Sfx[kSfxModeSlot] == 0 ? 1 : 0;
    stage->SetEnabled(1);
    stage->SetSpeakerMode(speakerBranch);
    const WAVEFORMATEXTENSIBLE format = SfxProcessingFormat(context->m_MixRate ? context->m_MixRate : 48000);
    stage->SetFormat(&format);
    if (speakerBranch)
        stage->SetSpeakerRoom(p->m_Sfx[kSfxSpeakerRoomSlot]);
    else
        stage->SetHeadphoneRoom(p->m_Sfx[kSfxHeadphoneRoomSlot]);
    p->m_SfxSwitch = 1;
    p->m_Sfx[kSfxWarmUpSlot] = 0;
    context->OpenRenderGate();
    return S_OK;
}

STDMETHODIMP CSfxVirtualizerInterface::SetSFXMode(ULONG mode)
{
    ENGINE_TRACE("CWdmDriverContext::SetSFXMode(%d)\n", static_cast<int>(mode));
    return StoreLimited(kSfxModeSlot, mode, 1);
}

STDMETHODIMP CSfxVirtualizerInterface::SetSFXSpkRoom(ULONG room)
{
    ENGINE_TRACE("CWdmDriverContext::SetSFXSpkRoom(%d)\n", static_cast<int>(room));
    if (room > 3)
        return E_INVALIDARG;
    return StoreLimited(kSfxSpeakerRoomSlot, room == 3 ? 2 : room, 2);
}

STDMETHODIMP CSfxVirtualizerInterface::SetSFXHpRoom(ULONG room)
{
    ENGINE_TRACE("CWdmDriverContext::SetSFXHpRoom(%d)\n", static_cast<int>(room));
    return StoreLimited(kSfxHeadphoneRoomSlot, room, 2);
}

STDMETHODIMP CSfxVirtualizerInterface::SetSpanIndex(ULONG index)
{
    return StoreLimited(kSfxSpanSlot, index, 4);
}

STDMETHODIMP CSfxVirtualizerInterface::SetSpeakerAngle(ULONG index)
{
    return StoreLimited(kSfxAngleSlot, index, 3);
}

STDMETHODIMP CSfxVirtualizerInterface::SetSpeakerVariant(ULONG variant)
{
    return StoreLimited(kSfxSpeakerVariantSlot, variant, 1);
}

STDMETHODIMP CSfxVirtualizerInterface::SetHeadphoneVariant(ULONG variant)
{
    return StoreLimited(kSfxHeadphoneVariantSlot, variant, 1);
}

STDMETHODIMP CSfxVirtualizerInterface::SetOutputGain(float gainDb)
{
    if (!(gainDb >= 0.0f && gainDb <= 6.02f))
        return E_INVALIDARG;
    m_Context->Parameters()->m_SfxOutputGain = gainDb;
    m_Context->Parameters()->m_SfxDirty = kAllDirty;
    return S_OK;
}
