// CMicProcessors: the pitch shifter, echo and blocks of a microphone object
// (the voice changer, the microphone effect node), and how their
// processing is kept apart from their reconfiguration and teardown.
//
// - Build makes them (the object's set-up), Start opens them to processing
//   and Teardown closes them: it refuses new processing calls, waits for
//   the one inside (the object's rundown) and only then frees them. A
//   processing call enters the rundown before it looks at anything, so it
//   runs on complete processors or leaves the data untouched.
// - Settings never reach the processors from the set-up side: the owner
//   changes the wanted settings under a short lock (Want) and the
//   processing call takes them over between two blocks (it tries the lock
//   once and keeps the old ones for a block while a setter holds it).
// Processing never waits; set-up waits at most for one block. One capture
// thread processes at a time.
#pragma once

#include "MicBlockQueue.h"
#include "MicEffect.h"
#include "PitchShifter.h"
#include "ProcessRundown.h"
#include "RenderTryLock.h"

// What the processors run with.
struct MIC_SETTINGS {
    BOOLEAN EchoOn;
    BOOLEAN PitchOn;
    ULONG EchoLevel;
    LONG Pitch;
    ULONG RecordSerial;  // counts the reverb records given (0: none)
    ECHO_REVERB_PARAMS Record;
};

class CMicProcessors {
public:
    CMicProcessors();
    ~CMicProcessors() { Teardown(); }
    CMicProcessors(const CMicProcessors&) = delete;
    CMicProcessors& operator=(const CMicProcessors&) = delete;

    // The pitch shifter (2 channels, block 256, voice search), the echo and
    // the blocks. E_OUTOFMEMORY, or the echo's failure; the caller then
    // tears down.
    HRESULT Build(CEngineParameters* params);
    // Gives the processors the wanted settings and opens them.
    VOID Start();
    VOID Teardown();
    BOOLEAN IsOpen() const { return m_Rundown.IsOpen(); }

    // Runs `change` on the wanted settings under the lock and marks them
    // for the next block.
    template <typename Change>
    VOID Want(Change&& change)
    {
        m_SettingsLock.Acquire();
        change(m_Wanted);
        InterlockedExchange(&m_SettingsChanged, 1);
        m_SettingsLock.Release();
    }
    // A new reverb record for the echo (kept for an echo built later).
    static VOID GiveRecord(MIC_SETTINGS& settings, const ECHO_REVERB_PARAMS& record);
    const MIC_SETTINGS& Wanted() const { return m_Wanted; }

    // Processing calls. With `idleBypass`, a call while neither effect is
    // on leaves the data untouched (no block latency).
    HRESULT ProcessInt16(SHORT* frames, ULONG count, BOOLEAN mixDry, BOOLEAN idleBypass);
    HRESULT ProcessInt32(LONG* frames, ULONG count, BOOLEAN mixDry, BOOLEAN idleBypass);
    HRESULT ProcessFloat(float* left, float* right, ULONG count, BOOLEAN mixDry, BOOLEAN idleBypass);
    // One planar 16-bit block of 128 frames, in place, no latency.
    HRESULT ProcessBlock(SHORT* left, SHORT* right, BOOLEAN mixDry);

    const CPitchShifter* PitchShifter() const { return m_PitchShifter; }
    const CMicEffect* Echo() const { return m_Echo; }

private:
    // Gives the processors what differs from m_Live.
    VOID Apply(const MIC_SETTINGS& settings);
    VOID TakeChanges();
    BOOLEAN Idle() const { return !m_Live.EchoOn && !m_Live.PitchOn; }
    VOID RunBlock16(SHORT* left, SHORT* right, BOOLEAN mixDry);
    template <typename Sample>
    HRESULT Stream(Sample* frames, ULONG count, ULONG shift, BOOLEAN mixDry, BOOLEAN idleBypass);

    CProcessRundown m_Rundown;
    CRenderTryLock m_SettingsLock;
    LONG volatile m_SettingsChanged;
    MIC_SETTINGS m_Wanted;  // under m_SettingsLock
    MIC_SETTINGS m_Live;    // the processing side's
    CPitchShifter* m_PitchShifter;
    CMicEffect* m_Echo;
    CMicBlockQueue m_Blocks;
};
