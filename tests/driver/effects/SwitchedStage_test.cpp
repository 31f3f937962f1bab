// Warm-up, cross-fade and hold-fade of the chain's switched stages.
#include "SwitchedStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(SwitchedStage, WarmUpGivesDryBlocksOneCrossFadeThenWet)
{
    for (LONG dryBlocks : {12, 4}) {
        LONG counter = 0;  // reset by the switch-on
        std::vector<STAGE_BLOCK> blocks;
        for (int b = 0; b < dryBlocks + 4; ++b)
            blocks.push_back(NextStageBlock(&counter, dryBlocks));
        for (LONG b = 0; b < dryBlocks; ++b)
            EXPECT_EQ(blocks[b], StageDry) << dryBlocks << " " << b;
        EXPECT_EQ(blocks[dryBlocks], StageCrossFade);
        for (size_t b = dryBlocks + 1; b < blocks.size(); ++b)
            EXPECT_EQ(blocks[b], StageWet);
    }
}

TEST(SwitchedStage, CrossFadeRunsFromDryToWet)
{
    const ULONG n = 128;
    std::vector<float> dry(n, 1.0f), wet(n, -1.0f);
    CrossFade(dry.data(), wet.data(), n);
    EXPECT_FLOAT_EQ(wet[0], 1.0f);
    EXPECT_FLOAT_EQ(wet[64], 0.0f);
    EXPECT_NEAR(wet[n - 1], -1.0f + 2.0f / n, 1e-6);
}

// Switching a stage off mid-sine: the fade block starts where the last wet
// block would have continued, so the step at the switch is tiny compared
// with cutting to the dry signal.
TEST(SwitchedStage, HoldFadeContinuesTheLastWetSamples)
{
    const ULONG n = 128;
    std::vector<float> wet(n), dry(n);
    for (ULONG i = 0; i < n; ++i)
        wet[i] = static_cast<float>(10000.0 * std::sin(0.05 * i));
    float* channels[1] = {wet.data()};
    STAGE_HOLD hold = {};
    hold.Take(channels, 1, n);
    const double next = 10000.0 * std::sin(0.05 * n);
    EXPECT_NEAR(hold.Held[0], next, 15.0);
    for (ULONG i = 0; i < n; ++i)
        dry[i] = 0.0f;  // the stage's input after the switch: silence
    float* out[1] = {dry.data()};
    hold.FadeOut(out, 1, n);
    EXPECT_FALSE(hold.Pending);
    EXPECT_NEAR(dry[0], next, 15.0);
    EXPECT_NEAR(dry[n - 1], hold.Held[0] / n, 1e-2);
    const float before = dry[5];
    hold.FadeOut(out, 1, n);  // nothing pending: unchanged
    EXPECT_EQ(dry[5], before);
}

}  // namespace
