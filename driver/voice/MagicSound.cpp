#include "MagicSound.h"

#include "DriverContext.h"
#include "EngineTrace.h"

namespace {

constexpr LONG kSilentEchoDb = -96 * 65536;
constexpr LONG kMaximumDecibelGain = 4095;
constexpr LONG kUnset = -1;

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
    : m_Context(context), m_EchoGain(kMicEchoUnity), m_PitchLevel(0), m_Mode(kUnset), m_Preset(kUnset)
{
    static_cast<IStreamManager*>(m_Context)->AddRef();
}

CMagicSound::~CMagicSound()
{
    m_Processors.Teardown();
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

const MAGIC_SOUND_PRESET& CMagicSound::CurrentPreset() const
{
    // Until a preset is chosen, mode 1 uses the first.
    return kMagicSoundPresetTable[m_Preset < 0 ? 0 : m_Preset];
}

STDMETHODIMP CMagicSound::Enable(LONG enable)
{
    PAGED_CODE();
    CKernelMutexLock lock(m_EnableLock);
    if (!enable) {
        m_Processors.Teardown();
        return S_OK;
    }
    if (m_Processors.IsOpen())
        return S_OK;
    const HRESULT built = m_Processors.Build(m_Context->Parameters());
    if (FAILED(built)) {
        m_Processors.Teardown();
        return built;
    }
    // The mode decides what the new processors start with.
    m_Processors.Want([&](MIC_SETTINGS& w) {
        if (m_Mode == kUnset) {
            w.EchoLevel = m_EchoGain;
            w.Pitch = m_PitchLevel;
        } else if (m_Mode == static_cast<LONG>(kMagicSoundEchoMode)) {
            w.EchoLevel = m_EchoGain;
        } else {
            w.EchoLevel = MicEchoLevel(CurrentPreset().EchoGainDb);
            w.Pitch = CurrentPreset().Pitch;
        }
    });
    m_Processors.Start();
    return S_OK;
}

STDMETHODIMP CMagicSound::EnableEcho(LONG enable)
{
    m_Processors.Want([&](MIC_SETTINGS& w) { w.EchoOn = enable ? TRUE : FALSE; });
    return S_OK;
}

STDMETHODIMP CMagicSound::EnablePitchShift(LONG enable)
{
    m_Processors.Want([&](MIC_SETTINGS& w) { w.PitchOn = enable ? TRUE : FALSE; });
    return S_OK;
}

STDMETHODIMP CMagicSound::SetEchoGain(LONG gainDb)
{
    const ULONG level = MicEchoLevel(gainDb);
    m_Processors.Want([&](MIC_SETTINGS& w) {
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
    m_Processors.Want([&](MIC_SETTINGS& w) { CMicProcessors::GiveRecord(w, *record); });
    return S_OK;
}

STDMETHODIMP CMagicSound::SetPitchLevel(LONG semitones)
{
    const LONG level = ClampPitchShiftLevel(semitones);
    m_Processors.Want([&](MIC_SETTINGS& w) {
        m_PitchLevel = level;
        w.Pitch = level;
    });
    return S_OK;
}

STDMETHODIMP CMagicSound::SetMode(ULONG mode)
{
    if (mode > kMagicSoundPresetMode)
        return E_INVALIDARG;
    m_Processors.Want([&](MIC_SETTINGS& w) {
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
    m_Processors.Want([&](MIC_SETTINGS& w) {
        m_Preset = static_cast<LONG>(preset);
        w.EchoLevel = MicEchoLevel(CurrentPreset().EchoGainDb);
        w.Pitch = CurrentPreset().Pitch;
    });
    return S_OK;
}

STDMETHODIMP CMagicSound::Process(SHORT* left, SHORT* right, ULONG count)
{
#ifndef NDEBUG
    ENGINE_TRACE("CMagicSound::Process()");
#endif
    if (count != kMagicSoundBlockFrames)
        return E_INVALIDARG;
    return m_Processors.ProcessBlock(left, right, TRUE);
}

STDMETHODIMP CMagicSound::ProcessInt16(SHORT* frames, ULONG count, LONG mixDry)
{
    return m_Processors.ProcessInt16(frames, count, mixDry ? TRUE : FALSE, FALSE);
}

STDMETHODIMP CMagicSound::ProcessInt32(LONG* frames, ULONG count, LONG mixDry)
{
    return m_Processors.ProcessInt32(frames, count, mixDry ? TRUE : FALSE, FALSE);
}
