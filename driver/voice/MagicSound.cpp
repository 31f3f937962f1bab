#include "MagicSound.h"

#include "DriverContext.h"
#include "EngineTrace.h"
#include "PitchShifter.h"

#include <cstring>

namespace {

constexpr LONG kSilentEchoDb = -96 * 65536;
constexpr ULONG kPitchBlock = 256;
constexpr LONG kMaximumDecibelGain = 4095;
constexpr LONG kUnset = -1;

LONG ClampPitch(LONG semitones)
{
    return semitones > kPitchShiftMaxLevel    ? kPitchShiftMaxLevel
           : semitones < -kPitchShiftMaxLevel ? -kPitchShiftMaxLevel
                                              : semitones;
}

}  // namespace

const MAGIC_SOUND_PRESET kMagicSoundPresetTable[kMagicSoundPresets] = {
    {kSilentEchoDb, 0}, {kSilentEchoDb, -6}, {kSilentEchoDb, 10}, {kSilentEchoDb, -3}, {kSilentEchoDb, 5},
};

ULONG MicEchoLevel(LONG gainDb)
{
    const LONG gain = DecibelToGain(gainDb);  // 1024 = unity
    return gain > kMaximumDecibelGain ? kMicEchoMaximum : static_cast<ULONG>(gain) * 16;
}

HRESULT CMagicSound::Create(CWdmDriverContext* context, IUnknown** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (!context)
        return E_INVALIDARG;
    auto* made = new CMagicSound(context);
    if (!made)
        return E_OUTOFMEMORY;
    made->AddRef();
    *object = static_cast<IMagicSound*>(made);
    return S_OK;
}

CMagicSound::CMagicSound(CWdmDriverContext* context)
    : m_Context(context), m_SettingsChanged(0), m_Wanted{}, m_Live{}, m_EchoGain(kMicEchoUnity), m_PitchLevel(0),
      m_Mode(kUnset), m_Preset(kUnset), m_PitchShifter(nullptr), m_Echo(nullptr)
{
    m_Wanted.EchoLevel = kMicEchoUnity;
    static_cast<IStreamManager*>(m_Context)->AddRef();
}

CMagicSound::~CMagicSound()
{
    Teardown();
    static_cast<IStreamManager*>(m_Context)->Release();
}

NTSTATUS CMagicSound::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return E_INVALIDARG;
    if (IsEqualGUID(iid, IID_IMagicSound)) {
        *object = static_cast<IMagicSound*>(this);
        AddRef();
        return S_OK;
    }
    return CEngineUnknown::NonDelegatingQueryInterface(iid, object);
}

template <typename Change>
VOID CMagicSound::Want(Change&& change)
{
    m_SettingsLock.Acquire();
    change(m_Wanted);
    InterlockedExchange(&m_SettingsChanged, 1);
    m_SettingsLock.Release();
}

const MAGIC_SOUND_PRESET& CMagicSound::CurrentPreset() const
{
    // Until a preset is chosen, mode 1 uses the first.
    return kMagicSoundPresetTable[m_Preset < 0 ? 0 : m_Preset];
}

// --- enable ----------------------------------------------------------------------

STDMETHODIMP CMagicSound::Enable(LONG enable)
{
    PAGED_CODE();
    CKernelMutexLock lock(m_EnableLock);
    if (!enable) {
        Teardown();
        return S_OK;
    }
    if (m_Rundown.IsOpen())
        return S_OK;
    const HRESULT built = Build();
    if (FAILED(built)) {
        Teardown();
        return built;
    }
    // The mode decides what the new processors start with.
    SETTINGS start;
    m_SettingsLock.Acquire();
    if (m_Mode == kUnset) {
        m_Wanted.EchoLevel = m_EchoGain;
        m_Wanted.Pitch = m_PitchLevel;
    } else if (m_Mode == static_cast<LONG>(kMagicSoundEchoMode)) {
        m_Wanted.EchoLevel = m_EchoGain;
    } else {
        m_Wanted.EchoLevel = MicEchoLevel(CurrentPreset().EchoGainDb);
        m_Wanted.Pitch = CurrentPreset().Pitch;
    }
    start = m_Wanted;
    InterlockedExchange(&m_SettingsChanged, 0);
    m_SettingsLock.Release();
    m_Live.RecordSerial = 0;
    m_Live.EchoLevel = ~start.EchoLevel;
    m_Live.Pitch = ~start.Pitch;
    Apply(start);
    m_Rundown.Open();
    return S_OK;
}

HRESULT CMagicSound::Build()
{
    m_PitchShifter = new CPitchShifter(nullptr);
    m_Echo = new CMicEffect();
    if (!m_PitchShifter || !m_Echo || !m_Blocks.Allocate())
        return E_OUTOFMEMORY;
    if (!m_PitchShifter->Init(2, kPitchBlock, kPitchSearchVoice))
        return E_OUTOFMEMORY;
    // A failed echo is a failure of the whole build (never a success code).
    const HRESULT echo = m_Echo->Init(m_Context->Parameters());
    return FAILED(echo) ? echo : S_OK;
}

VOID CMagicSound::Teardown()
{
    // No processing call is inside once the rundown is closed.
    m_Rundown.Close();
    if (m_PitchShifter) {
        m_PitchShifter->FreeBuffers();
        delete m_PitchShifter;
        m_PitchShifter = nullptr;
    }
    if (m_Echo) {
        m_Echo->FreeAll();
        delete m_Echo;
        m_Echo = nullptr;
    }
    m_Blocks.Free();
}

VOID CMagicSound::Apply(const SETTINGS& settings)
{
    if (settings.EchoLevel != m_Live.EchoLevel)
        m_Echo->SetEchoGain(settings.EchoLevel);
    if (settings.Pitch != m_Live.Pitch)
        m_PitchShifter->SetLevel(settings.Pitch);
    if (settings.RecordSerial != m_Live.RecordSerial)
        m_Echo->SetReverbParameters(&settings.Record);
    m_Live = settings;
}

VOID CMagicSound::TakeChanges()
{
    if (!__atomic_load_n(&m_SettingsChanged, __ATOMIC_ACQUIRE) || !m_SettingsLock.TryAcquire())
        return;
    const SETTINGS settings = m_Wanted;
    InterlockedExchange(&m_SettingsChanged, 0);
    m_SettingsLock.Release();
    Apply(settings);
}

// --- settings -------------------------------------------------------------------

STDMETHODIMP CMagicSound::EnableEcho(LONG enable)
{
    Want([&](SETTINGS& w) { w.EchoOn = enable ? TRUE : FALSE; });
    return S_OK;
}

STDMETHODIMP CMagicSound::EnablePitchShift(LONG enable)
{
    Want([&](SETTINGS& w) { w.PitchOn = enable ? TRUE : FALSE; });
    return S_OK;
}

STDMETHODIMP CMagicSound::SetEchoGain(LONG gainDb)
{
    const ULONG level = MicEchoLevel(gainDb);
    Want([&](SETTINGS& w) {
        m_EchoGain = level;
        w.EchoLevel = level;
    });
    ENGINE_TRACE("Echo gain is %d", static_cast<int>(level));
    return S_OK;
}

STDMETHODIMP CMagicSound::SetEchoParameters(const ECHO_REVERB_PARAMS* record)
{
    if (!record)
        return E_INVALIDARG;
    // Kept, so that an echo built later gets it too.
    Want([&](SETTINGS& w) {
        w.Record = *record;
        ++w.RecordSerial;
        if (w.RecordSerial == 0)
            w.RecordSerial = 1;
    });
    return S_OK;
}

STDMETHODIMP CMagicSound::SetPitchLevel(LONG semitones)
{
    const LONG level = ClampPitch(semitones);
    Want([&](SETTINGS& w) {
        m_PitchLevel = level;
        w.Pitch = level;
    });
    return S_OK;
}

STDMETHODIMP CMagicSound::SetMode(ULONG mode)
{
    if (mode > kMagicSoundPresetMode)
        return E_INVALIDARG;
    Want([&](SETTINGS& w) {
        m_Mode = static_cast<LONG>(mode);
        w.EchoOn = TRUE;
        if (mode == kMagicSoundEchoMode) {
            w.EchoLevel = m_EchoGain;
            w.PitchOn = FALSE;
        } else {
            w.EchoLevel = MicEchoLevel(CurrentPreset().EchoGainDb);
            w.PitchOn = TRUE;
            w.Pitch = CurrentPreset().Pitch;
        }
    });
    return S_OK;
}

STDMETHODIMP CMagicSound::SetPreset(ULONG preset)
{
    if (preset >= kMagicSoundPresets)
        return E_INVALIDARG;
    Want([&](SETTINGS& w) {
        m_Preset = static_cast<LONG>(preset);
        w.EchoLevel = MicEchoLevel(CurrentPreset().EchoGainDb);
        w.Pitch = CurrentPreset().Pitch;
    });
    return S_OK;
}

// --- processing ------------------------------------------------------------------

VOID CMagicSound::RunBlock(SHORT* left, SHORT* right, BOOLEAN mixDry)
{
    if (m_Live.PitchOn) {
        SHORT* channels[2] = {left, right};
        m_PitchShifter->ProcessInt16(channels, kMagicSoundBlockFrames);
    }
    if (m_Live.EchoOn)
        m_Echo->ProcessInt16(left, right, mixDry);
}

STDMETHODIMP CMagicSound::Process(SHORT* left, SHORT* right, ULONG count)
{
#ifndef NDEBUG
    ENGINE_TRACE("CMagicSound::Process()");
#endif
    if (!left || !right || count != kMagicSoundBlockFrames)
        return E_INVALIDARG;
    if (!m_Rundown.Enter())
        return S_OK;
    TakeChanges();
    RunBlock(left, right, TRUE);
    m_Rundown.Leave();
    return S_OK;
}

template <typename Sample>
HRESULT CMagicSound::Stream(Sample* frames, ULONG count, ULONG shift, LONG mixDry)
{
    if (!frames && count)
        return E_INVALIDARG;
    if (!count || !m_Rundown.Enter())
        return S_OK;
    m_Blocks.Interleaved(frames, count, shift, [&] {
        TakeChanges();
        RunBlock(m_Blocks.Input16(0), m_Blocks.Input16(1), mixDry ? TRUE : FALSE);
    });
    m_Rundown.Leave();
    return S_OK;
}

STDMETHODIMP CMagicSound::ProcessInt16(SHORT* frames, ULONG count, LONG mixDry)
{
    return Stream(frames, count, 0, mixDry);
}

STDMETHODIMP CMagicSound::ProcessInt32(LONG* frames, ULONG count, LONG mixDry)
{
    return Stream(frames, count, 16, mixDry);
}
