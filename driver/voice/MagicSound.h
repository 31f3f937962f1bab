// CMagicSound: the microphone voice changer, a pitch shifter followed by
// the microphone echo, on stereo capture data in blocks of 128 frames (one
// block of latency). Mode 0 is the echo at the stored echo gain; mode 1 a
// voice preset: the preset's pitch with the echo at the preset's (silent)
// level.
//
// The processors and how processing is kept apart from reconfiguration
// and teardown: CMicProcessors (MicProcessors.h). Enable builds them and
// opens them to processing; switching off closes them (waiting for the
// block inside) before they are freed.
#pragma once

#include "EngineUnknown.h"
#include "KernelMutex.h"
#include "MagicSoundInterface.h"
#include "MicProcessors.h"

class CWdmDriverContext;

// A voice preset: the echo's gain (16.16 dB) and the pitch (semitones).
struct MAGIC_SOUND_PRESET {
    LONG EchoGainDb;
    LONG Pitch;
};
extern const MAGIC_SOUND_PRESET kMagicSoundPresetTable[kMagicSoundPresets];

// The echo's linear level of a 16.16 dB gain: DecibelToGain x 16 (0 dB is
// 0x4000), or 0xFFFF when the gain passes 4095.
ULONG MicEchoLevel(LONG gainDb);

class CMagicSound : public IMagicSound, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    // The stream manager's creation routine: a disabled voice changer bound
    // to the context (one reference on it), one reference for the caller.
    static HRESULT Create(CWdmDriverContext* context, IUnknown** object);

    explicit CMagicSound(CWdmDriverContext* context);
    ~CMagicSound() override;

    STDMETHODIMP Enable(LONG enable) override;
    STDMETHODIMP EnableEcho(LONG enable) override;
    STDMETHODIMP SetEchoGain(LONG gainDb) override;
    STDMETHODIMP SetEchoParameters(const ECHO_REVERB_PARAMS* record) override;
    STDMETHODIMP EnablePitchShift(LONG enable) override;
    STDMETHODIMP SetPitchLevel(LONG semitones) override;
    STDMETHODIMP Process(SHORT* left, SHORT* right, ULONG count) override;
    STDMETHODIMP ProcessInt32(LONG* frames, ULONG count, LONG mixDry) override;
    STDMETHODIMP ProcessInt16(SHORT* frames, ULONG count, LONG mixDry) override;
    STDMETHODIMP SetMode(ULONG mode) override;
    STDMETHODIMP SetPreset(ULONG preset) override;

    // Views for tests.
    BOOLEAN IsEnabled() const { return m_Processors.IsOpen(); }
    LONG Mode() const { return m_Mode; }
    LONG Preset() const { return m_Preset; }
    LONG PitchLevel() const { return m_PitchLevel; }
    ULONG EchoGain() const { return m_EchoGain; }
    // What the processors are given (or will be, between two blocks).
    const MIC_SETTINGS& Wanted() const { return m_Processors.Wanted(); }
    const CPitchShifter* PitchShifter() const { return m_Processors.PitchShifter(); }
    const CMicEffect* Echo() const { return m_Processors.Echo(); }

private:
    // The effective preset: 0 while none was chosen.
    const MAGIC_SOUND_PRESET& CurrentPreset() const;

    CWdmDriverContext* m_Context;  // referenced; its settings record
    CKernelMutex m_EnableLock;     // Enable against Enable
    // The stored values, changed with the wanted settings (under their lock).
    ULONG m_EchoGain;   // linear
    LONG m_PitchLevel;
    LONG m_Mode;        // -1 until set
    LONG m_Preset;      // -1 until set
    CMicProcessors m_Processors;
};
