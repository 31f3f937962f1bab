#include "OutputStageNode.h"

#include "EngineParameters.h"
#include "support/EngineTestDoubles.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

struct StageCase {
    const char* name;
    BOOLEAN eightChannel;
    ULONG layout;
    BOOLEAN upmix;
    ULONG balance, width;
    LONG modeWord, levelCompensation;
    double gain[8];  // each channel over the tone (left channels; right ones carry its negative)
};

class StageGains : public ::testing::TestWithParam<StageCase> {
protected:
    void SetUp() override { NtSimReset(); }
};

// The source is a tone in every pair (left v, right -v); one buffer later
// each channel is a fixed multiple of it.
TEST_P(StageGains, ChannelsFollowTheModeTables)
{
    const StageCase& c = GetParam();
    auto* params = new CEngineParameters(nullptr);
    params->m_OutputType = static_cast<LONG>(c.layout);
    params->m_ModeWord = c.modeWord;
    params->m_LevelCompensation = c.levelCompensation;
    // The decoder selection: upmix enable, balance (also the virtualiser
    // selection), width.
    const LONG selection[3] = {c.upmix, static_cast<LONG>(c.balance), static_cast<LONG>(c.width)};
    params->SetDecoderSelection(selection);
    auto* tone = new CTestToneSource(1000.0, 48000.0, 1000.0f);
    tone->AddRef();
    auto* stage = new COutputStageNode();
    stage->AddRef();
    ASSERT_EQ(stage->Init(params, tone, c.layout, 48000, 8, c.eightChannel), S_OK);
    const double phase = tone->m_Phase;
    ASSERT_EQ(stage->Process(), S_OK);
    ASSERT_TRUE(stage->DataValid());
    for (ULONG ch = 0; ch < 8; ++ch)
        for (ULONG i = 1; i < stage->Frames(); ++i) {
            const double v = 1000.0 * std::sin(2 * 3.14159265358979323846 * (phase + i / 48.0));
            const double expected = (ch % 2 ? -1 : 1) * c.gain[ch] * v;
            ASSERT_NEAR(stage->Channel(ch)[i], expected, 2e-3) << c.name << " channel " << ch << " at " << i;
        }
    tone->Detach();
    EXPECT_EQ(tone->Release(), 0u);
    EXPECT_EQ(stage->Release(), 0u);
    delete params;
    EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
}

constexpr double kF = 2.6595745, kR = 2.3584907, kV = 0.70794576, kU = 0.7079;
const double kHalf = std::sqrt(0.5);

INSTANTIATE_TEST_SUITE_P(
    Modes, StageGains,
    ::testing::Values(
        // Two-channel: the front pair alone, restored when the splitter attenuated it.
        StageCase{"stereo", FALSE, 4, FALSE, 14, 7, 0, 0, {1, 1, 0, 0, 0, 0, 0, 0}},
        StageCase{"stereoRestored", FALSE, 4, FALSE, 14, 7, 1, 1, {kF, kF, 0, 0, 0, 0, 0, 0}},
        StageCase{"stereoNotRestoredOn6", FALSE, 6, FALSE, 14, 7, 1, 1, {1, 1, 0, 0, 0, 0, 0, 0}},
        // Upmix with B = 7, W = 7: front and rear sqrt(0.5), no centre; the
        // right pair is -v, so the centre cancels and the rear follows.
        StageCase{"upmix", FALSE, 6, TRUE, 7, 7, 0, 0, {kHalf, kHalf, kHalf * kU, kHalf * kU, 0, 0, kHalf * kU, kHalf * kU}},
        // Eight-channel: rear added into the sides (balance 0: no virtualiser
        // selected), or the rear restored.
        StageCase{"eightUpmix", TRUE, 7, TRUE, 0, 7, 0, 0, {1, 1, kU, kU, 1, 1, 1 + kU, 1 + kU}},
        StageCase{"eightRestored", TRUE, 6, FALSE, 14, 7, 1, 1, {1, 1, kR, kR, 1, 1, 1, 1}},
        StageCase{"eightVirtual7", TRUE, 7, FALSE, 14, 7, 0, 0, {kV, kV, kV, kV, 1, 1, kV, kV}}),
    [](const ::testing::TestParamInfo<StageCase>& info) { return std::string(info.param.name); });

TEST(OutputStage, ThreePairReadCopiesTheCentreUnlessEveryPairHoldsSamples)
{
    NtSimReset();
    auto* params = new CEngineParameters(nullptr);
    params->m_DecoderSelection[1] = 0;
    auto* tone = new CTestToneSource(1000.0, 48000.0, 1000.0f);
    tone->AddRef();
    auto* stage = new COutputStageNode();
    stage->AddRef();
    ASSERT_EQ(stage->Init(params, tone, 6, 48000, 8, TRUE), S_OK);
    ASSERT_EQ(stage->Process(), S_OK);
    for (int allValid = 0; allValid < 2; ++allValid) {
        float ch[6][128];
        for (auto& c : ch)
            for (float& x : c)
                x = 5.0f;
        LONG valid[3] = {allValid, 1, 1};
        const AUDIO_PAIR p1{ch[0], ch[1], &valid[0]}, p2{ch[2], ch[3], &valid[1]}, p3{ch[4], ch[5], &valid[2]};
        ASSERT_EQ(stage->ReadThreePairs(p1, p2, p3, 128, 0), 128);
        const float centre = stage->Channel(4)[10];
        EXPECT_FLOAT_EQ(ch[2][10], allValid ? 5.0f + centre : centre) << allValid;
        EXPECT_FLOAT_EQ(ch[4][10], 5.0f + stage->Channel(2)[10]) << allValid;
        EXPECT_EQ(valid[0], 1);
    }
    tone->Detach();
    EXPECT_EQ(tone->Release(), 0u);
    EXPECT_EQ(stage->Release(), 0u);
    delete params;
    EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
}

// The stream's channel-copy switch is the decoder selection's enable: on an
// eight-channel context the two-channel node then spreads a stereo input
// over the back and side pairs, and takes it back off the next buffer it is
// cleared.
TEST(OutputStage, TheCopySwitchSpreadsStereoOverTheSurroundChannelsAndBack)
{
    NtSimReset();
    auto* params = new CEngineParameters(nullptr);
    params->m_OutputType = 7;
    auto* tone = new CTestToneSource(1000.0, 48000.0, 1000.0f);
    tone->AddRef();
    auto* stage = new COutputStageNode();
    stage->AddRef();
    ASSERT_EQ(stage->Init(params, tone, 7, 48000, 8, FALSE), S_OK);
    // Balance and width at the record's defaults (7, 3).
    const double f = 7.0 / 14.0, h = 4.0 / 7.0;
    const double front = std::sqrt(1.0 - h / 2.0) * std::sqrt(f), rear = std::sqrt(1.0 - f) * 0.7079;
    const double on[8] = {front, front, rear, rear, 0, 0, rear, rear};
    const double off[8] = {1, 1, 0, 0, 0, 0, 0, 0};
    for (const LONG copy : {1, 0, 1}) {
        LONG selection[3];
        CEngineParameters::GetDecoderSelection(params, selection, 0);
        ASSERT_EQ(selection[1], 7);
        ASSERT_EQ(selection[2], 3);
        selection[0] = copy;
        params->SetDecoderSelection(selection);
        const double phase = tone->m_Phase;
        ASSERT_EQ(stage->Process(), S_OK);
        ASSERT_TRUE(stage->DataValid());
        for (ULONG ch = 0; ch < 8; ++ch) {
            double error = 0, level = 0;
            for (ULONG i = 1; i < stage->Frames(); ++i) {
                const double v = 1000.0 * std::sin(2 * 3.14159265358979323846 * (phase + i / 48.0));
                const double expected = (ch % 2 ? -1 : 1) * (copy ? on : off)[ch] * v;
                error = std::max(error, std::fabs(stage->Channel(ch)[i] - expected));
                level = std::max(level, std::fabs(static_cast<double>(stage->Channel(ch)[i])));
            }
            EXPECT_LT(error, 2e-3) << "copy " << copy << " channel " << ch << " peak " << level;
        }
    }
    tone->Detach();
    EXPECT_EQ(tone->Release(), 0u);
    EXPECT_EQ(stage->Release(), 0u);
    delete params;
    EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
}

}  // namespace
