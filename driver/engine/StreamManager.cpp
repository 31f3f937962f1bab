#include "StreamManager.h"

#include "EngineTrace.h"
#include "ReverbListener.h"
#include "Voice.h"

#include <cmath>
#include <cstring>

namespace {

const ULONG kOutputRates[] = {8000, 44100, 48000, 88200, 96000, 176400, 192000};
constexpr ULONG kBaseFrames = 128;  // frame count of a pull, in 44.1/48 kHz row units
constexpr ULONG kDefaultEngineWord = 28;

// A committed listener change reaches every 3D voice.
VOID ListenerChanged(PVOID context, ULONG)
{
    auto* manager = static_cast<CStreamManager*>(context);
    const ULONG dirty = manager->m_Listener3D.Dirty();
    for (CVoice* voice = manager->m_VoiceList; voice; voice = voice->m_NextVoice)
        voice->MarkListenerChanged(dirty);
}

}  // namespace

CStreamManager::CStreamManager()
    : m_Context(nullptr),
      m_RenderGate(0),
      m_Events(nullptr),
      m_Params(nullptr),
      m_Owner(nullptr),
      m_FilterData(nullptr),
      m_VoiceLimit(0),
      m_Voice3DLimit(0),
      m_EngineFlags(0),
      m_SignedWord(0),
      m_WordReplacement(nullptr),
      m_MaximumDeviceRate(0),
      m_OutputRate(0),
      m_MixRate(0),
      m_ReverbRate(44100),
      m_RequestedConfig(0),
      m_OverrideConfig(0),
      m_ActiveConfig(0),
      m_ChannelCount(kDefaultChannelCount),
      m_Open(FALSE),
      m_GraphBuilt(FALSE),
      m_Deferred(FALSE),
      m_NotifyOwner(FALSE),
      m_RateChanged(FALSE),
      m_VoiceManagerMode(0),
      m_Voices(nullptr),
      m_Voices3D(nullptr),
      m_VoiceCount(0),
      m_Voice3DCount(0),
      m_ChannelMap{0, 1, 2, 3, 4, 5, 6, 7},
      m_OptionWord(1),
      m_EngineWord(kDefaultEngineWord),
      m_ModeWords{1, 0, 1},
      m_SevenWords{1, 4, 5, 2, 3, 6, 7},
      m_EngineName{},
      m_PreEffectStream(nullptr),
      m_PostEffectStream(nullptr),
      m_MainMixer(nullptr),
      m_Submix(nullptr),
      m_OutputRateMixer(nullptr),
      m_OutputDecoder(nullptr),
      m_EightMixerA(nullptr),
      m_EightDecoder(nullptr),
      m_EightMixerB(nullptr),
      m_HighRateMixer(nullptr),
      m_ReverbMixer(nullptr),
      m_ReverbOutput(nullptr),
      m_ReverbProcessor(nullptr),
      m_ReverbListener(nullptr),
      m_ReverbListenerType(0),
      m_EffectChain(nullptr),
      m_DeviceStream(nullptr),
      m_GlobalReverbActive(FALSE),
      m_GlobalReverbLocked(FALSE),
      m_EnvironmentOverride(FALSE),
      m_PendingReverb(FALSE),
      m_DefaultEnvironment(TRUE),
      m_GlobalEnvironment(kI3DL2DefaultEnvironment),
      m_Clients(nullptr),
      m_ClientCursor(nullptr),
      m_ClientCount(0),
      m_CurrentClient(0)
{
    m_Listener3D.Init(this, 0, FOCUS_SETTINGS{1.0f, 0, 0, 0, 0, 0}, &ListenerChanged);
}

CStreamManager::~CStreamManager()
{
    delete m_Events;
    EngineFree(m_FilterData);
    delete m_Params;
    if (m_Owner)
        m_Owner->Release();
    EmptyClientList();
}

HRESULT CStreamManager::RequestOwner(ULONG, IUnknown*, const WAVE_HOST_FORMAT*, PVOID*)
{
    return E_NOTIMPL;
}

BOOLEAN CStreamManager::IsValidOutputRate(ULONG rate)
{
    for (ULONG r : kOutputRates)
        if (r == rate)
            return TRUE;
    return FALSE;
}

BOOLEAN CStreamManager::IsValidSpeakerConfig(ULONG word)
{
    const ULONG code = word & 0xFF;
    return ((code >= 1 && code <= 7) || code == 19 || code == 20) ? TRUE : FALSE;
}

ULONG CStreamManager::MixRateFor(ULONG outputRate, ULONG maximumRate)
{
    if (maximumRate)
        return maximumRate;
    switch (outputRate) {
    case 8000:
    case 96000:
    case 192000:
        return 48000;
    case 88200:
    case 176400:
        return 44100;
    default:
        return outputRate;
    }
}

ULONG CStreamManager::FrameSizeForRate(ULONG outputRate)
{
    switch (outputRate) {
    case 176400:
    case 192000:
        return 512;
    case 88200:
    case 96000:
        return 256;
    case 8000:
        return 22;
    default:
        return 128;
    }
}

ULONG CStreamManager::MainChannelsFor(ULONG speakerConfig)
{
    switch (speakerConfig & 0xFF) {
    case 3:
    case 5:
        return 4;
    case 6:
    case 19:
    case 20:
        return 6;
    case 7:
        return 8;
    default:
        return 2;
    }
}

VOID CStreamManager::SetRates(ULONG outputRate, ULONG maximumRate)
{
    m_OutputRate = outputRate;
    m_MixRate = MixRateFor(outputRate, maximumRate);
}

HRESULT CStreamManager::ApplyFocusSettings()
{
    const CEngineParameters& p = *m_Params;
    m_PropertyLock.Acquire();
    const HRESULT result = m_Listener3D.SetFocus(FOCUS_SETTINGS{p.m_FocusRolloffScale, p.m_FocusSwitch,
                                                                p.m_FocusMirror, p.m_FocusWidth, p.m_FocusLevel,
                                                                p.m_FocusRotation});
    m_PropertyLock.Release();
    return result;
}

HRESULT CStreamManager::Open(ULONG outputRate, ULONG speakerConfig, ULONG maximumRate)
{
    if (!IsValidSpeakerConfig(speakerConfig) || !IsValidOutputRate(outputRate) ||
        (maximumRate != 0 && maximumRate != 96000 && maximumRate != 192000))
        return E_INVALIDARG;
    if (m_Open)
        Close();
    SetRates(outputRate, maximumRate);
    m_ReverbRate = 44100;
    m_NotifyOwner = TRUE;
    m_Open = TRUE;
    m_Deferred = (m_EngineFlags & 0x20) ? TRUE : FALSE;
    if (m_WordReplacement)
        m_EngineWord = *m_WordReplacement;
    m_RequestedConfig = speakerConfig;
    m_ActiveConfig = speakerConfig;
    m_Params->m_OutputType = static_cast<LONG>(speakerConfig & 0xFF);
    m_OverrideConfig = 0;
    m_VoiceManagerMode = 1;
    // The listener's focus follows the engine's settings (a value out of
    // range keeps the previous one).
    ApplyFocusSettings();
    m_PropertyLock.Acquire();
    m_Listener3D.Update();
    m_PropertyLock.Release();
    // Nothing renders until the graph is built.
    ResetRenderGate();
    CloseRenderGate();
    const ULONG limit = m_VoiceLimit;
    const ULONG limit3D = m_Voice3DLimit < m_VoiceLimit ? m_Voice3DLimit : m_VoiceLimit;
    m_VoiceCount = 0;
    m_Voice3DCount = 0;
    m_Voices3D = EngineAllocArray<IUnknown*>(static_cast<SIZE_T>(limit3D) + 1);
    m_Voices = EngineAllocArray<IUnknown*>(static_cast<SIZE_T>(limit) + 1);
    if (!m_Voices3D || !m_Voices) {
        Close();
        return E_OUTOFMEMORY;
    }
    memset(m_Voices3D, 0, (static_cast<SIZE_T>(limit3D) + 1) * sizeof(IUnknown*));
    memset(m_Voices, 0, (static_cast<SIZE_T>(limit) + 1) * sizeof(IUnknown*));
    if (!m_Deferred) {
        HRESULT result = BuildGraph();
        if (FAILED(result)) {
            Close();
            return result;
        }
        if (m_GlobalReverbActive)
            ApplyGlobalReverb();
    }
    m_PendingReverb = FALSE;
    return S_OK;
}

HRESULT CStreamManager::Close()
{
    if (!m_Deferred || m_MainMixer)
        TearDownGraph();
    EngineFree(m_Voices);
    EngineFree(m_Voices3D);
    m_Voices = nullptr;
    m_Voices3D = nullptr;
    m_Open = FALSE;
    return S_OK;
}

HRESULT CStreamManager::RebuildWith(ULONG word)
{
    if (!IsValidSpeakerConfig(word))
        return E_INVALIDARG;
    TearDownGraph();
    m_ActiveConfig = word;
    m_Params->m_OutputType = static_cast<LONG>(word & 0xFF);
    if (m_NotifyOwner && m_Owner) {
        HRESULT notice = m_Owner->SpeakerConfigChanged(word);
        if (FAILED(notice))
            return notice;
    }
    return BuildGraph();
}

HRESULT CStreamManager::SetSpeakerConfig(ULONG word)
{
    const ULONG previous = m_RequestedConfig;
    if (!m_Open) {
        if (!IsValidSpeakerConfig(word))
            return E_INVALIDARG;
        m_RequestedConfig = word;
        m_ActiveConfig = m_OverrideConfig ? m_OverrideConfig : word;
        m_Params->m_OutputType = static_cast<LONG>(m_ActiveConfig & 0xFF);
        return S_OK;
    }
    m_RequestedConfig = word;
    const ULONG inForce = m_OverrideConfig ? m_OverrideConfig : word;
    HRESULT result = RebuildWith(inForce);
    if (SUCCEEDED(result))
        return S_OK;
    if ((word & 0xFF) == 6) {
        // A layout the device refuses at 5.1 falls back to quad with the same flags.
        const ULONG fallback = (((word >> 16) & 0xFF) << 16) + 3;
        result = RebuildWith(fallback);
        if (SUCCEEDED(result))
            return S_OK;
    }
    m_RequestedConfig = previous;
    return RebuildWith(previous);
}

VOID CStreamManager::CloseRenderGateAndWait()
{
    CloseRenderGate();
    if (!m_Events)
        return;
    // The wait is alertable: an alert is not the end of the period.
    NTSTATUS status;
    do {
        status = m_Events->Wait(kRenderEvent);
    } while (status == STATUS_ALERTED || status == STATUS_USER_APC);
}

VOID CStreamManager::RenderPeriod()
{
    m_Events->Clear(kRenderEvent);
    if (IsRenderGateOpen() && m_MainMixer) {
        const ULONG frames = FrameSizeForRate(m_OutputRate);
        while (m_MainMixer->RenderStep(frames))
            FrameUpdate();
    }
    m_Events->Set(kRenderEvent);
}

VOID CStreamManager::FrameUpdate()
{
    const ULONG a = m_MainMixer->SubmixFrames44(kBaseFrames);
    const ULONG b = m_MainMixer->SubmixFrames48(kBaseFrames);
    const ULONG mixFrames = m_MixRate == 44100 ? a : b;
    Update3DParameters();
    if (m_Submix)
        m_Submix->RenderFrame(kPassReset | kPassSubmix, a);
    for (CMixerNode* mixer : {m_OutputRateMixer, m_EightMixerA, m_EightMixerB})
        if (mixer)
            mixer->RenderFrame(kPassReset | kFrameCommit, mixFrames);
    if (m_HighRateMixer)
        m_HighRateMixer->RenderFrame(kPassReset | kFrameCommit, kBaseFrames);
    m_MainMixer->RenderFrame(kPassReset | kPassFirst, kBaseFrames);
    if (m_ReverbMixer) {
        // The global environment and the pending flag are written by the
        // settings paths under m_FrameLock; a frame that finds it held leaves
        // the listener for the next frame.
        if (m_FrameLock.TryAcquire()) {
            if (m_PendingReverb && m_GlobalReverbActive && m_ReverbListenerType != 4) {
                m_ReverbListenerType = 4;
                m_PendingReverb = FALSE;
            }
            m_FrameLock.Release();
        }
        m_ReverbMixer->RenderFrame(kPassReset | kFrameCommit, a);
    }
    m_MainMixer->RenderFrame(kFrameCommit, kBaseFrames);
}

VOID CStreamManager::Update3DParameters()
{
    if (!m_PropertyLock.TryAcquire())
        return;
    m_Listener3D.Update();
    if (m_ReverbParametersChanged && m_ReverbListener) {
        auto* listener = static_cast<CReverbListener*>(m_ReverbListener);
        if (listener->Mode() == kReverbModeEax2)
            listener->ApplyDeferred();
        else
            listener->Update();
    }
    m_ReverbParametersChanged = FALSE;
    for (CVoice* voice = m_VoiceList; voice; voice = voice->m_NextVoice)
        voice->Update3DFrame(&m_Listener3D);
    m_PropertyLock.Release();
}

VOID CStreamManager::GetEngineInfo(ENGINE_INFO_RECORD* info) const
{
    memset(info, 0, sizeof(*info));
    memcpy(info->Version, m_Params->m_Version.Version, sizeof(info->Version));
    info->OutputRate = m_OutputRate;
    info->MixRate = m_MixRate;
    info->ReverbRate = m_ReverbRate;
    info->SpeakerConfig = m_ActiveConfig;
    info->ChannelCount = m_ChannelCount;
    info->VoiceLimit = m_VoiceLimit;
    info->Voice3DLimit = m_Voice3DLimit;
    info->Open = m_Open;
    info->GraphBuilt = m_GraphBuilt;
    info->LatencyMs = static_cast<ULONG>(m_Params->m_LatencyMs);
    ULONG mixers = 0;
    for (const CMixerNode* mixer : {m_MainMixer, m_Submix, m_OutputRateMixer, m_EightMixerA, m_EightMixerB,
                                    m_HighRateMixer, m_ReverbMixer})
        if (mixer)
            ++mixers;
    info->Mixers = mixers;
    memcpy(info->Name, m_EngineName, sizeof(info->Name) - 1);
}

float CStreamManager::SourceGainFactor() const
{
    return m_Params ? static_cast<float>(std::pow(10.0, m_Params->m_SourceGain / 20.0)) : 1.0f;
}
