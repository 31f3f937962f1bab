// The multi-tap headphone processor: its set by rate, the refusal of a
// layout it does not know, silence from a stereo layout, whole 16-bit
// outputs, where a front or centre source is heard, and a room that dies
// away.
#include "DolbyHeadphoneV2.h"
#include "support/SurroundSignals.h"

#include "nt/sim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using kx::test::Noise;

namespace {

constexpr ULONG kBlock = 128;

class DolbyHeadphoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        m_Processor = new CDolbyHeadphoneV2();
        m_Processor->Init();
        for (ULONG c = 0; c < 8; ++c)
            m_Pointers[c] = m_Block[c];
    }
    void TearDown() override
    {
        delete m_Processor;
        EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
    }
    // `blocks` blocks of the given channels (each `frames` long or silent)
    // through the processor; the left and right outputs.
    VOID Run(const std::vector<float> (&in)[8], ULONG blocks, std::vector<float>* left, std::vector<float>* right)
    {
        left->clear();
        right->clear();
        for (ULONG b = 0; b < blocks; ++b) {
            for (ULONG c = 0; c < 8; ++c)
                for (ULONG i = 0; i < kBlock; ++i)
                    m_Block[c][i] = b * kBlock + i < in[c].size() ? in[c][b * kBlock + i] : 0.0f;
            m_Processor->UpdateParams(m_Pointers, m_Pointers, kBlock);
            left->insert(left->end(), m_Block[0], m_Block[0] + kBlock);
            right->insert(right->end(), m_Block[1], m_Block[1] + kBlock);
        }
    }
    CDolbyHeadphoneV2* m_Processor = nullptr;
    float m_Block[8][kBlock] = {};
    float* m_Pointers[8];
};

TEST_F(DolbyHeadphoneTest, EachRateTakesItsSetAndOthersTheOneOf44100)
{
    const struct {
        ULONG rate, set, length;
    } cases[] = {{48000, 0, 3588}, {44100, 1, 3307}, {32000, 2, 2408}, {96000, 16, 7155}, {88200, 17, 6595},
                 {22050, 1, 3307}, {192000, 1, 3307}, {8000, 1, 3307}};
    std::vector<float> silent[8], left, right;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        m_Processor->Set(c.rate, 7);
        Run(silent, 1, &left, &right);
        EXPECT_EQ(m_Processor->ActiveSet(), c.set);
        EXPECT_EQ(m_Processor->LineLength(), c.length);
        EXPECT_EQ(m_Processor->ActiveCode(), 7u);
    }
    // Every set reads into a layout that stays inside its line, and the
    // system's quoted first entries stand.
    for (const DOLBY_HEADPHONE_SET& set : g_DolbyHeadphoneSets) {
        DOLBY_HEADPHONE_LAYOUT layout;
        EXPECT_TRUE(ReadDolbyHeadphoneSet(set, &layout)) << set.Set;
        EXPECT_LE(set.LineLength, kDolbyHeadphoneLine);
        // Each line of the network is fed inside its section's part of the
        // line, past the head that its direct segment reads.
        for (ULONG k = 0; k < kDolbyHeadphoneSources; ++k) {
            EXPECT_GE(layout.WritePosition[k], layout.SegmentStart[2 * k] + 2 * layout.SegmentLength[2 * k]);
            EXPECT_LT(layout.WritePosition[k], layout.ReflectionDelay[k]) << set.Set << " " << k;
        }
    }
    const float set0[] = {599.0f, 0.38037f, 0.38037f, 871.0f, 0.33606f, 0.33606f};
    const float set16[] = {1199.0f, 0.22711f, 0.20441f, 0.22711f, 0.10217f};
    for (ULONG i = 0; i < 6; ++i)
        EXPECT_EQ(DolbyHeadphoneSet(0)->Record[i], set0[i]);
    for (ULONG i = 0; i < 5; ++i)
        EXPECT_EQ(DolbyHeadphoneSet(16)->Record[i], set16[i]);
    // A record cut short is refused.
    DOLBY_HEADPHONE_SET shorter = *DolbyHeadphoneSet(0);
    shorter.RecordFloats -= 1;
    DOLBY_HEADPHONE_LAYOUT layout;
    EXPECT_FALSE(ReadDolbyHeadphoneSet(shorter, &layout));
}

TEST_F(DolbyHeadphoneTest, ALayoutItDoesNotKnowIsRefusedAndAStereoOneIsSilent)
{
    std::vector<float> in[8], left, right;
    for (ULONG c = 0; c < 8; ++c)
        in[c] = Noise(c, 8 * kBlock, 12000.0);
    m_Processor->Set(48000, 5);
    Run(in, 8, &left, &right);
    EXPECT_GT(kx::test::PeakOf(left.data(), left.size()), 100.0);
    m_Processor->Set(44100, 9);  // refused: 48 kHz and 5.1 stay
    Run(in, 1, &left, &right);
    EXPECT_EQ(m_Processor->ActiveSet(), 0u);
    EXPECT_EQ(m_Processor->ActiveCode(), 5u);
    m_Processor->Set(48000, 1);
    Run(in, 40, &left, &right);
    EXPECT_EQ(m_Processor->ActiveCode(), 1u);
    EXPECT_EQ(kx::test::PeakOf(left.data(), left.size()) + kx::test::PeakOf(right.data(), right.size()), 0.0);
}

TEST_F(DolbyHeadphoneTest, OutputsAreWholeSixteenBitNumbers)
{
    std::vector<float> in[8], left, right;
    for (ULONG c = 0; c < 8; ++c)
        in[c] = Noise(20 + c, 40 * kBlock, 3 * 32768.0);
    m_Processor->Set(48000, 7);
    Run(in, 40, &left, &right);
    for (const std::vector<float>* ear : {&left, &right})
        for (float v : *ear) {
            ASSERT_EQ(v, std::trunc(v));
            ASSERT_GE(v, -32768.0f);
            ASSERT_LE(v, 32767.0f);
        }
}

// A front-left source reaches the left ear first and louder; the centre
// sits in the middle; the room after it dies away (80 dB within 1.5 s).
TEST_F(DolbyHeadphoneTest, PlacesTheFrontAndTheCentreAndItsRoomDiesAway)
{
    const ULONG blocks = 600;  // 1.6 s
    struct Case {
        const char* name;
        int channel;
        double minimumIld;  // left over right, dB, in the first 3 ms
        double maximumIld;
    };
    for (const Case& c : {Case{"front left", 0, 4.0, 30.0}, Case{"front right", 1, -30.0, -4.0},
                          Case{"centre", 4, -0.5, 0.5}}) {
        SCOPED_TRACE(c.name);
        m_Processor->Init();
        m_Processor->Set(48000, 7);
        std::vector<float> in[8], left, right;
        in[c.channel].assign(1, 30000.0f);
        // Scale: quantised to whole numbers, so the impulse is large.
        Run(in, blocks, &left, &right);
        const size_t direct = 144;
        const double ild = 10 * std::log10(kx::test::Energy(left.data(), direct) / kx::test::Energy(right.data(), direct));
        EXPECT_GT(ild, c.minimumIld);
        EXPECT_LT(ild, c.maximumIld);
        const double whole = kx::test::Energy(left.data(), left.size()) + kx::test::Energy(right.data(), right.size());
        const size_t late = static_cast<size_t>(1.5 * 48000);
        const double after = kx::test::Energy(left.data() + late, left.size() - late) +
                             kx::test::Energy(right.data() + late, right.size() - late);
        EXPECT_LT(after, whole * 1e-8);
    }
}

}  // namespace
