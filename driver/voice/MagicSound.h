// CMagicSound: the microphone voice changer, a pitch shifter followed by
// the microphone echo, on stereo capture data in blocks of 128 frames (one
// block of latency). Mode 0 is the echo at the stored echo gain; mode 1 a
// voice preset: the preset's pitch with the echo at the preset's (silent)
// level.
//
// Processing against reconfiguration:
// - Enable builds the pitch shifter, echo and blocks, then opens the
//   object's rundown; switching off (or a failed build) closes it, which
//   waits for every processing call inside, and only then frees them. A
//   processing call enters the rundown before it looks at anything, so it
//   either runs on complete processors or leaves the data untouched.
// - The setters never touch the processors: they write the wanted
//   settings under a short lock and mark them changed; the processing call
//   takes them over between two blocks (it tries the lock once and keeps
//   the old ones for a block when a setter holds it).
// So processing never waits, and the set-up side waits only for a block.
// One capture thread processes at a time.
#pragma once

#include "EngineUnknown.h"
#include "KernelMutex.h"
#include "MagicSoundInterface.h"
#include "MicBlockQueue.h"
#include "ProcessRundown.h"
#include "RenderTryLock.h"

class CPitchShifter;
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
    BOOLEAN IsEnabled() const { return m_Rundown.IsOpen(); }
    LONG Mode() const { return m_Mode; }
    LONG Preset() const { return m_Preset; }
    LONG PitchLevel() const { return m_PitchLevel; }
    ULONG EchoGain() const { return m_EchoGain; }
    // What the processors are given (or will be, between two blocks).
    ULONG WantedEchoLevel() const { return m_Wanted.EchoLevel; }
    LONG WantedPitch() const { return m_Wanted.Pitch; }
    BOOLEAN WantsEcho() const { return m_Wanted.EchoOn; }
    BOOLEAN WantsPitch() const { return m_Wanted.PitchOn; }
    const CPitchShifter* PitchShifter() const { return m_PitchShifter; }
    const CMicEffect* Echo() const { return m_Echo; }

private:
    // What the processors run with.
    struct SETTINGS {
        BOOLEAN EchoOn;
        BOOLEAN PitchOn;
        ULONG EchoLevel;
        LONG Pitch;
        ULONG RecordSerial;  // counts the reverb records given
        ECHO_REVERB_PARAMS Record;
    };
    // A change of the wanted settings under the lock, marked for processing.
    template <typename Change>
    VOID Want(Change&& change);
    // The effective preset: 0 while none was chosen.
    const MAGIC_SOUND_PRESET& CurrentPreset() const;
    HRESULT Build();
    VOID Teardown();
    // Gives the processors `settings` (what differs from m_Live).
    VOID Apply(const SETTINGS& settings);
    // Between two blocks: takes changed settings over.
    VOID TakeChanges();
    VOID RunBlock(SHORT* left, SHORT* right, BOOLEAN mixDry);
    template <typename Sample>
    HRESULT Stream(Sample* frames, ULONG count, ULONG shift, LONG mixDry);

    CWdmDriverContext* m_Context;  // referenced; its settings record
    CProcessRundown m_Rundown;
    CKernelMutex m_EnableLock;  // Enable against Enable
    CRenderTryLock m_SettingsLock;
    LONG volatile m_SettingsChanged;
    SETTINGS m_Wanted;  // under m_SettingsLock
    SETTINGS m_Live;    // the processing side's
    ULONG m_EchoGain;   // the stored echo gain (linear)
    LONG m_PitchLevel;  // the stored pitch level
    LONG m_Mode;        // -1 until set
    LONG m_Preset;      // -1 until set
    CPitchShifter* m_PitchShifter;
    CMicEffect* m_Echo;
    CMicBlockQueue m_Blocks;
};
