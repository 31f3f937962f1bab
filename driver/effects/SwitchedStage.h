// Switching of the chain's optional stages (SFX virtualiser, virtual bass,
// adaptive volume): a stage switched on gives dry blocks while it warms up,
// one block cross-faded from dry to wet, then wet; a stage switched off
// leaves one block that fades from values extrapolated from its last two
// output samples. The warm-up counter lives in the settings record (it is
// reset there when the stage is switched on).
#pragma once

#include "ChainStages.h"

enum STAGE_BLOCK : ULONG {
    StageDry = 0,
    StageCrossFade = 1,
    StageWet = 2,
};

// What this block of a warming-up stage is; advances *counter through the
// warm-up (dryBlocks dry blocks, then the cross-fade) and leaves it after.
STAGE_BLOCK NextStageBlock(LONG* counter, LONG dryBlocks);

// wet[i] = (1 - t) dry[i] + t wet[i], t = i / n.
VOID CrossFade(const float* dry, float* wet, ULONG n);

// What a block of the warm-up leaves in `wet` (channels of n samples): the
// dry copy, the cross-fade from it, or the wet signal as it is.
VOID BlendStageBlock(STAGE_BLOCK block, float* const* dry, float* const* wet, ULONG channels, ULONG n);

// The held value of a channel: its last two samples extrapolated one step.
inline float HeldValue(const float* x, ULONG n)
{
    return n >= 2 ? 2.0f * x[n - 1] - x[n - 2] : n == 1 ? x[0] : 0.0f;
}

// x[i] = (1 - t) held + t x[i], t = i / n.
VOID FadeFromHeld(float held, float* x, ULONG n);

// The hold of a stage: taken after every wet block, spent by one fade block
// after the stage is switched off.
struct STAGE_HOLD {
    BOOLEAN Pending;
    float Held[kChainChannels];

    VOID Take(float* const* x, ULONG channels, ULONG n)
    {
        for (ULONG c = 0; c < channels && c < kChainChannels; ++c)
            Held[c] = HeldValue(x[c], n);
        Pending = TRUE;
    }
    // One fade block when pending; clears the flag.
    VOID FadeOut(float* const* x, ULONG channels, ULONG n)
    {
        if (!Pending)
            return;
        for (ULONG c = 0; c < channels && c < kChainChannels; ++c)
            FadeFromHeld(Held[c], x[c], n);
        Pending = FALSE;
    }
};
