// CSfxStage: the effect chain's SFX virtualiser step. The virtualiser
// itself (CSfxVirtualizer, effect-node library) belongs to the driver
// context's settings record; this step brings its branch and settings up
// to date, warms it up and hands the chain's block through it.
//
//   block (engine order, 16-bit scale)
//     -> dry fold while warming up: c = 0.70795 (C + LFE),
//        L = FL + SL + BL + c, R = FR + SR + BR + c
//     -> x 2^-15, virtualiser (node order FL FR C LFE BL BR SL SR) into FL, FR
//     -> front pair x 10^(gain / 20) x 32768
//     -> 12 dry blocks, one cross-faded block, then wet; the last two samples
//        extrapolated are held for the fade after a switch-off
//
// A change of branch also loads the new branch's filter set (so the branch
// is heard with its own room at once, not the other branch's last one).
#pragma once

#include "SwitchedStage.h"

class CEngineParameters;
class CSfxVirtualizer;

inline constexpr LONG kSfxWarmUpBlocks = 12;
inline constexpr ULONG kSfxStageMaxFrames = 128;

class CSfxStage {
public:
    // The record's virtualiser when it is switched on and exists, else null.
    static CSfxVirtualizer* Running(CEngineParameters* settings);
    // Keeps an existing virtualiser's format at the chain's mix rate (set-up
    // path: it reconfigures the engine when the rate differs).
    static VOID MatchRate(CEngineParameters* settings, ULONG mixRate);

    // One block of 8 work channels in engine order, at most kSfxStageMaxFrames.
    VOID Run(CEngineParameters* settings, CSfxVirtualizer* sfx, float* const* work, ULONG frames);
    // After a switch-off: one block of the front pair fading from the held
    // values (nothing when none is held).
    VOID FadeFromHold(float* const* work, ULONG frames) { m_Hold.FadeOut(work, 2, frames); }
    BOOLEAN HoldPending() const { return m_Hold.Pending; }

private:
    static VOID PushSettings(CEngineParameters* settings, CSfxVirtualizer* sfx);
    float OutputGain(float gainDb);

    STAGE_HOLD m_Hold = {};
    float m_Dry[2][kSfxStageMaxFrames] = {};
    float m_GainDb = -1.0f;  // the output gain last turned into m_Gain
    float m_Gain = 0.0f;
};
