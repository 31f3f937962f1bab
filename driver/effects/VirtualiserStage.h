// CVirtualiserStage: the effect chain's headphone-processor and
// virtual-surround steps of the layout stage. For a block of a stereo
// output it picks, in this order, the headphone processor (the chain's
// CDolbyHeadphoneV2: headphones and its switch on), the headphone virtual
// surround (headphones and its switch on) or the speaker virtual surround
// (stereo speakers and its switch on); the two surround engines are the
// driver context's (VirtualSurround.h), the processor is the chain's.
//
//   switched on (or another of them before):  restart the engine and
//       ramp its first input block up from silence (so that its room's
//       echoes of the running signal also begin softly), dry blocks (the
//       plain stereo fold) while it fills its lag, one block cross-faded
//       from dry to wet, then wet
//   switched off (or the chain takes another path):  one block fading
//       from the last two output samples extrapolated (FadeFromHold)
//
// The dry blocks cover the engine's own lag (none for the processor, 512
// minus the block for the surround engines), so the wire never goes
// silent and never jumps on a switch.
#pragma once

#include "DolbyHeadphoneV2.h"
#include "SwitchedStage.h"

class CEngineParameters;
class CVirtualSurround;

enum VIRTUALISER_STEP : ULONG {
    VirtualiserNone = 0,
    VirtualiserProcessor = 1,
    VirtualiserHeadphoneSurround = 2,
    VirtualiserSpeakerSurround = 3,
};

inline constexpr ULONG kVirtualiserStageMaxFrames = 128;

class CVirtualiserStage {
public:
    CVirtualiserStage();
    ~CVirtualiserStage();
    CVirtualiserStage(const CVirtualiserStage&) = delete;
    CVirtualiserStage& operator=(const CVirtualiserStage&) = delete;

    // The chain's headphone processor switch-on (set-up path): makes the
    // processor when missing, set for the mix rate and engine channels, and
    // publishes it whole; one that exists is left to Select, which
    // restarts it when the chain switches to it. E_OUTOFMEMORY.
    HRESULT EnableProcessor(CEngineParameters* settings, ULONG mixRate, ULONG engineChannels);
    VOID FreeProcessor();
    CDolbyHeadphoneV2* Processor() const { return static_cast<CDolbyHeadphoneV2*>(ReadPointerAcquire(&m_Processor)); }

    // The step this block takes for the stored speaker configuration; TRUE
    // when one of the three runs (an engine it changed to is restarted).
    BOOLEAN Select(CEngineParameters* settings, ULONG speakerConfig, ULONG frames);
    VIRTUALISER_STEP Selected() const { return m_Selected; }
    // Another path took the block: the next Select that picks an engine
    // restarts it.
    VOID Yield() { m_Selected = VirtualiserNone; }
    // When this block needs the plain stereo fold (warm-up or cross-fade):
    // the work channels copied, for the caller to fold in place; else null.
    float* const* PrepareDry(float* const* work, ULONG frames);
    // The selected engine over the work channels into channels 0 and 1,
    // warmed up and cross-faded against the folded dry copy.
    VOID Run(float* const* work, ULONG frames);
    // After the stage stopped: one fade block of channels 0 and 1.
    VOID FadeFromHold(float* const* work, ULONG frames) { m_Hold.FadeOut(work, 2, frames); }
    BOOLEAN HoldPending() const { return m_Hold.Pending; }

private:
    CVirtualSurround* EngineOf(VIRTUALISER_STEP step) const;
    VOID Restart(VIRTUALISER_STEP step);

    PVOID volatile m_Processor;  // a CDolbyHeadphoneV2
    CEngineParameters* m_Settings;
    VIRTUALISER_STEP m_Selected;
    LONG m_WarmUp;
    LONG m_DryBlocks;
    BOOLEAN m_DryReady;
    BOOLEAN m_RampInput;  // the engine's first block after a restart
    STAGE_HOLD m_Hold;
    float m_Dry[kChainChannels][kVirtualiserStageMaxFrames];
    float* m_DryChannels[kChainChannels];
};
