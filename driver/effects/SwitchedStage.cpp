#include "SwitchedStage.h"

#include <cstring>

STAGE_BLOCK NextStageBlock(LONG* counter, LONG dryBlocks)
{
    if (*counter < dryBlocks) {
        ++*counter;
        return StageDry;
    }
    if (*counter == dryBlocks) {
        ++*counter;
        return StageCrossFade;
    }
    return StageWet;
}

VOID CrossFade(const float* dry, float* wet, ULONG n)
{
    const float step = n ? 1.0f / static_cast<float>(n) : 0.0f;
    for (ULONG i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) * step;
        wet[i] = (1.0f - t) * dry[i] + t * wet[i];
    }
}

VOID FadeFromHeld(float held, float* x, ULONG n)
{
    const float step = n ? 1.0f / static_cast<float>(n) : 0.0f;
    for (ULONG i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) * step;
        x[i] = (1.0f - t) * held + t * x[i];
    }
}

VOID BlendStageBlock(STAGE_BLOCK block, float* const* dry, float* const* wet, ULONG channels, ULONG n)
{
    for (ULONG c = 0; c < channels; ++c) {
        if (block == StageDry)
            memcpy(wet[c], dry[c], n * sizeof(float));
        else if (block == StageCrossFade)
            CrossFade(dry[c], wet[c], n);
    }
}
