#include "ChannelSplitNode.h"

#include "EngineParameters.h"
#include "EngineResults.h"
#include "support/EngineTestDoubles.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class SplitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        m_Params = new CEngineParameters(nullptr);
        ASSERT_NE(m_Params, nullptr);
        m_Tone = new CTestToneSource(1000.0, 48000.0, 10000.0f);
        m_Tone->AddRef();
    }
    void TearDown() override
    {
        m_Tone->Detach();  // releases the splitter
        EXPECT_EQ(m_Tone->Release(), 0u);
        delete m_Params;
        EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
    }
    // A splitter over the tone, owned by the tone as its sink.
    CChannelSplitNode* Splitter(ULONG bits, ULONG outputType, ULONG channels = 6)
    {
        auto* splitter = new CChannelSplitNode(m_Params);
        splitter->AddRef();
        const ULONG ok = splitter->Init(m_Tone, 48000, channels, bits, outputType);
        splitter->Release();
        return ok ? splitter : nullptr;
    }
    // One frame: front then the rest; channels in engine order.
    void Frame(CChannelSplitNode* splitter, std::vector<std::vector<float>>* out)
    {
        out->assign(8, std::vector<float>(128));
        LONG valid[4] = {};
        AUDIO_PAIR pairs[4];
        static constexpr ULONG kFirst[4] = {0, 4, 2, 6};
        for (ULONG p = 0; p < 4; ++p)
            pairs[p] = AUDIO_PAIR{(*out)[kFirst[p]].data(), (*out)[kFirst[p] + 1].data(), &valid[p]};
        ASSERT_EQ(splitter->ReadFront(pairs[0], 128), 128);
        const AUDIO_PAIR* rest[4] = {&pairs[0], &pairs[1], &pairs[2], &pairs[3]};
        ASSERT_EQ(splitter->ReadRest(rest, 4, 128), 128);
    }
    CEngineParameters* m_Params = nullptr;
    CTestToneSource* m_Tone = nullptr;
};

TEST_F(SplitTest, ThreeByteSamplesAreRefused)
{
    EXPECT_EQ(Splitter(24, 4), nullptr);
    EXPECT_EQ(m_Tone->m_Sink, nullptr);
}

TEST_F(SplitTest, ThirdSinkIsRefusedWithoutAReference)
{
    CChannelSplitNode* splitter = Splitter(32, 4);
    ASSERT_NE(splitter, nullptr);
    CTestDeviceStream* sinks[3] = {new CTestDeviceStream(), new CTestDeviceStream(), new CTestDeviceStream()};
    for (CTestDeviceStream* s : sinks)
        s->AddRef();
    EXPECT_EQ(splitter->Attach(sinks[0]), S_OK);
    EXPECT_EQ(splitter->Attach(sinks[1]), S_OK);
    EXPECT_EQ(splitter->Attach(sinks[2]), DSERR_ALLOCATED);
    EXPECT_EQ(sinks[2]->Release(), 0u);
    m_Tone->Detach();
    EXPECT_EQ(sinks[0]->Release(), 0u);
    EXPECT_EQ(sinks[1]->Release(), 0u);
}

struct GainCase {
    const char* name;
    ULONG bits;
    ULONG outputType;
    LONG modeWord;
    LONG levelCompensation;
    LONG decoderSelection;  // the virtualiser test's mode word
    double front, rear23, rear45;
    bool delayed;
};

class SplitGains : public SplitTest, public ::testing::WithParamInterface<GainCase> {};

// Each channel's gain measured as output over the tone, after the first
// frames (the delayed path starts from silent history).
TEST_P(SplitGains, ChannelsCarryTheTableGains)
{
    const GainCase& c = GetParam();
    m_Params->m_OutputType = static_cast<LONG>(c.outputType);
    m_Params->m_ModeWord = c.modeWord;
    m_Params->m_LevelCompensation = c.levelCompensation;
    m_Params->m_DecoderSelection[1] = c.decoderSelection;
    CChannelSplitNode* splitter = Splitter(c.bits, c.outputType);
    ASSERT_NE(splitter, nullptr);
    const ULONG delay = c.delayed ? splitter->HistoryLength() : 0;
    std::vector<float> in, ch[6];
    std::vector<std::vector<float>> out;
    for (int f = 0; f < 6; ++f) {
        const double phase = m_Tone->m_Phase;
        Frame(splitter, &out);
        for (ULONG i = 0; i < 128; ++i)
            in.push_back(static_cast<float>(10000.0 * std::sin(2 * 3.14159265358979323846 * (phase + i / 48.0))));
        for (ULONG k = 0; k < 6; ++k)
            ch[k].insert(ch[k].end(), out[k].begin(), out[k].end());
    }
    const double expected[6] = {c.front, -c.front, c.rear23, -c.rear23, c.rear45, -c.rear45};
    const double tolerance = c.bits == 16 ? 1.5 : 0.05;
    for (ULONG k = 0; k < 6; ++k) {
        const ULONG lag = k >= 2 ? delay : 0;
        for (size_t i = 256; i < in.size(); ++i) {
            // 16-bit containers scale the rounded sample in integers.
            ASSERT_NEAR(ch[k][i], expected[k] * in[i - lag], tolerance) << c.name << " channel " << k << " at " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, SplitGains,
    ::testing::Values(GainCase{"plain", 32, 4, 0, 0, 0, 1.0, 1.0, 1.0, false},
                      GainCase{"downmix", 32, 6, 1, 0, 0, 1.0, 0.424, 1.0, false},
                      GainCase{"downmix16", 16, 6, 1, 0, 0, 1.0, 13894 / 32768.0, 1.0, false},
                      GainCase{"front", 32, 4, 1, 1, 0, 0.376, 1.0, 1.0, false},
                      GainCase{"front16", 16, 1, 1, 1, 0, 12321 / 32768.0, 1.0, 1.0, false},
                      GainCase{"virtual", 32, 6, 0, 0, 7, 1.0, 0.70794576, 0.70794576, true},
                      GainCase{"virtualMode", 32, 6, 1, 0, 7, 1.0, 0.30016902, 0.70794576, true},
                      GainCase{"virtualLayout7", 32, 7, 0, 0, 7, 1.0, 1.0, 1.0, false}),
    [](const ::testing::TestParamInfo<GainCase>& info) { return std::string(info.param.name); });

TEST(SplitConstants, IntegerGainsAreTheFloatGainsIn15Bits)
{
    const std::pair<float, LONG> gains[] = {{kRearGain, kRearGainK},
                                            {kRearGainMode, kRearGainModeK},
                                            {kFrontAttenuation, kFrontAttenuationK},
                                            {kDownmixAttenuation, kDownmixAttenuationK}};
    for (const auto& [g, k] : gains)
        EXPECT_NEAR(k / 32768.0, g, 1.0 / 32768) << g;
    EXPECT_EQ(CChannelSplitNode::ScaleSample16(32767, kFrontAttenuationK), 12321);
    EXPECT_EQ(CChannelSplitNode::ScaleSample16(-32768, kDownmixAttenuationK), -13894);
}

}  // namespace
