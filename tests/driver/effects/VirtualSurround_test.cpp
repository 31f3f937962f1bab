// The two virtual surround engines as the chain runs them: 512-sample
// framing (a 128-frame block lags by 384 frames, the first three calls are
// silent; any other block length never runs past the frame and lags by
// 512), the back pair heard only through the side pair, levels of 0 that
// leave the centre extractor and harmonizer out, and the chain's restart.
#include "EngineParameters.h"
#include "VirtualSurround.h"
#include "support/SurroundSignals.h"

#include "nt/sim.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using kx::test::Noise;

namespace {

constexpr ULONG kFrames = 16 * kVirtualSurroundBlock;
enum { FL = 0, FR = 1, SL = 2, SR = 3, C = 4, LFE = 5, BL = 6, BR = 7 };

struct Engine {
    const char* name;
    ULONG outputType;
};
const Engine kEngines[] = {{"headphones", 1}, {"speakers", 4}};

class VirtualSurroundTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        NtSimReset();
        m_Settings = new CEngineParameters(nullptr);
    }
    void TearDown() override
    {
        delete m_Settings;
        ReleaseSurroundFftSpec();
        EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
    }
    ISurroundEngine* Make()
    {
        ISurroundEngine* engine = nullptr;
        CreateSurroundEngine(GetParam().outputType, m_Settings, &engine);
        EXPECT_NE(engine, nullptr);
        EXPECT_EQ(engine->Init(), 1u);
        return engine;
    }
    // Left and right of a fresh engine fed `in` in calls of `count` frames.
    std::vector<float> Run(const std::vector<float> (&in)[8], ULONG count)
    {
        ISurroundEngine* engine = Make();
        auto* surround = static_cast<CVirtualSurround*>(engine);
        std::vector<float> out(2 * kFrames, 0.0f);
        for (ULONG at = 0; at + count <= kFrames; at += count) {
            std::vector<float> block[8];
            float* pointers[8];
            for (ULONG c = 0; c < 8; ++c) {
                block[c].assign(in[c].begin() + at, in[c].begin() + at + count);
                pointers[c] = block[c].data();
            }
            surround->Process(pointers, pointers, count);
            EXPECT_LT(surround->Fill(), kVirtualSurroundBlock);
            for (ULONG i = 0; i < count; ++i) {
                out[2 * (at + i)] = block[0][i];
                out[2 * (at + i) + 1] = block[1][i];
            }
        }
        engine->Destroy();
        return out;
    }
    static VOID Mix(std::vector<float> (&in)[8], std::initializer_list<int> loud)
    {
        for (ULONG c = 0; c < 8; ++c)
            in[c].assign(kFrames, 0.0f);
        for (int c : loud)
            in[c] = Noise(90 + c, kFrames, 5000.0);
    }
    CEngineParameters* m_Settings = nullptr;
};

TEST_P(VirtualSurroundTest, FramesTheChainsBlocksIntoBlocksOf512)
{
    std::vector<float> in[8];
    Mix(in, {FL, FR, SL, SR, C, LFE, BL, BR});
    const std::vector<float> whole = Run(in, kVirtualSurroundBlock);  // no lag
    struct Case {
        ULONG count;
        ULONG lag;
    };
    for (const Case& c : {Case{128, 384}, Case{64, 448}, Case{100, 512}, Case{384, 512}}) {
        SCOPED_TRACE(c.count);
        const std::vector<float> out = Run(in, c.count);
        const ULONG calls = kFrames / c.count;
        for (ULONG i = 0; i < 2 * c.lag && i < 2 * calls * c.count; ++i)
            ASSERT_EQ(out[i], 0.0f) << i;
        for (ULONG i = 2 * c.lag; i < 2 * calls * c.count; ++i)
            ASSERT_EQ(out[i], whole[i - 2 * c.lag]) << i;
    }
}

// The back pair joins the side pair after the side pair's gain stage, so a
// back channel sounds like its side channel at that gain.
TEST_P(VirtualSurroundTest, TheBackPairIsHeardThroughTheSidePair)
{
    std::vector<float> side[8], back[8];
    Mix(side, {SL, SR});
    Mix(back, {});
    const float gain = std::pow(10.0f, (GetParam().outputType == 1 ? -0.3f : -0.5f) / 2.0f);
    for (ULONG i = 0; i < kFrames; ++i) {
        back[BL][i] = side[SL][i] * gain;
        back[BR][i] = side[SR][i] * gain;
    }
    EXPECT_EQ(Run(side, 128), Run(back, 128));
}

// A centre extractor or harmonizer switched on with a level of 0 changes
// nothing; with a level it does.
TEST_P(VirtualSurroundTest, LevelsOfZeroLeaveTheCentreExtractorAndHarmonizerOut)
{
    std::vector<float> in[8];
    Mix(in, {FL, FR, C, SL});
    LONG* words = GetParam().outputType == 1 ? m_Settings->m_HpSurround : m_Settings->m_SpkSurround;
    float* levels = GetParam().outputType == 1 ? m_Settings->m_HpSurroundLevels : m_Settings->m_SpkSurroundLevels;
    const std::vector<float> plain = Run(in, 128);
    words[1] = words[2] = 1;
    levels[0] = levels[1] = 0.0f;
    EXPECT_EQ(Run(in, 128), plain);
    levels[0] = 1.0f;
    EXPECT_NE(Run(in, 128), plain);
    levels[0] = 0.0f;
    levels[1] = 1.0f;
    EXPECT_NE(Run(in, 128), plain);
}

// The chain restarts an engine it switches to: what it heard before is gone.
TEST_P(VirtualSurroundTest, ARestartLeavesNothingOfWhatCameBefore)
{
    ISurroundEngine* engine = Make();
    auto* surround = static_cast<CVirtualSurround*>(engine);
    std::vector<float> block[8];
    float* pointers[8];
    for (ULONG round = 0; round < 2; ++round)
        for (ULONG call = 0; call < 20; ++call) {
            for (ULONG c = 0; c < 8; ++c) {
                block[c] = round == 0 ? Noise(call * 8 + c, 128, 9000.0) : std::vector<float>(128, 0.0f);
                pointers[c] = block[c].data();
            }
            if (round == 1 && call == 0)
                surround->Restart();
            surround->Process(pointers, pointers, 128);
            if (round == 1) {
                EXPECT_LT(kx::test::PeakOf(block[0].data(), 128), 1e-6) << call;
                EXPECT_LT(kx::test::PeakOf(block[1].data(), 128), 1e-6) << call;
            }
        }
    engine->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Engines, VirtualSurroundTest, ::testing::ValuesIn(kEngines),
                         [](const ::testing::TestParamInfo<Engine>& info) { return std::string(info.param.name); });

}  // namespace
