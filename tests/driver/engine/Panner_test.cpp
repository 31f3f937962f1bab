#include "SpeakerPanner.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class PannerTest : public ::testing::Test {
protected:
    void SetUp() override { NtSimReset(); }
    void TearDown() override
    {
        m_Panner.FreeBuffers();
        EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
    }
    // Engine-order buffers for 8 slots.
    void Buffers(ULONG frames)
    {
        m_Data.assign(8, std::vector<float>(frames, 0.0f));
        for (ULONG i = 0; i < 8; ++i)
            m_Ptr[i] = m_Data[i].data();
    }
    CSpeakerPanner m_Panner;
    std::vector<std::vector<float>> m_Data;
    float* m_Ptr[8] = {};
};

// Constant power: for an input anywhere on the circle the squared speaker
// gains add up to the squared input gain, both in the targets and in the
// rendered signal once the cross-fade is over.
TEST_F(PannerTest, PowerIsConstantAroundTheCircle)
{
    m_Panner.Init(6, 6);  // five speakers: -45, 45, -135, 135, 0
    ASSERT_EQ(m_Panner.AllocateBuffers(), 1);
    double worst = 0;
    for (float angle = -180; angle <= 180; angle += 7.5f) {
        for (float gain : {1.0f, 0.5f}) {
            m_Panner.SetSpeakerAngle(0, angle, gain);
            Buffers(128);
            std::fill(m_Data[0].begin(), m_Data[0].end(), 1.0f);
            ASSERT_EQ(m_Panner.Process(m_Ptr, 128), 1);  // the cross-fade block
            Buffers(128);
            std::fill(m_Data[0].begin(), m_Data[0].end(), 1.0f);
            ASSERT_EQ(m_Panner.Process(m_Ptr, 128), 1);
            double power = 0;
            for (ULONG slot : {0u, 1u, 2u, 3u, 4u})
                power += double(m_Data[slot][64]) * m_Data[slot][64];
            const double err = std::fabs(10 * std::log10(power / (gain * gain)));
            worst = std::max(worst, err);
            EXPECT_LT(err, 0.001) << angle;
        }
    }
    std::printf("[ PANNER   ] worst power deviation %.6f dB over 49 angles x 2 gains\n", worst);
}

TEST_F(PannerTest, AnglesBetweenAndOnSpeakers)
{
    m_Panner.Init(6, 6);
    ASSERT_EQ(m_Panner.AllocateBuffers(), 1);
    // At 180 between 135 and -135: sqrt(0.5) each.
    m_Panner.SetSpeakerAngle(1, 180, 2.0f);
    const PANNER_TARGET& t = m_Panner.NewTarget(1);
    EXPECT_NEAR(t.LowerGain, std::sqrt(0.5) * 2, 1e-5);
    EXPECT_NEAR(t.UpperGain, std::sqrt(0.5) * 2, 1e-5);
    // Exactly on a speaker: that speaker alone.
    m_Panner.SetSpeakerAngle(2, 45, 0.5f);
    const PANNER_TARGET& on = m_Panner.NewTarget(2);
    EXPECT_EQ(on.Lower, 1u);
    EXPECT_EQ(on.Upper, 1u);
    EXPECT_FLOAT_EQ(on.LowerGain, 0.5f);
    EXPECT_FLOAT_EQ(on.UpperGain, 0.5e-12f);
    // Angles are reduced into -180..180.
    m_Panner.SetSpeakerAngle(3, 540, 1);
    EXPECT_EQ(m_Panner.InputAngle(3), 180.0f);
    m_Panner.SetSpeakerAngle(3, -540, 1);
    EXPECT_EQ(m_Panner.InputAngle(3), -180.0f);
}

TEST_F(PannerTest, FoldedLayoutAndLongBlocks)
{
    m_Panner.Init(6, 3);
    EXPECT_EQ(m_Panner.Outputs(), 4u);
    EXPECT_EQ(m_Panner.Fold(), 1);
    ASSERT_EQ(m_Panner.AllocateBuffers(), 1);
    m_Panner.SetSpeakerAngle(7, 0, 1.0f);
    EXPECT_NEAR(m_Panner.NewLowGain(), 0.70795f, 1e-6);
    Buffers(128);
    m_Panner.Process(m_Ptr, 128);  // the fade to the new low-frequency gain
    Buffers(128);
    std::fill(m_Data[5].begin(), m_Data[5].end(), 1.0f);
    ASSERT_EQ(m_Panner.Process(m_Ptr, 128), 1);
    EXPECT_NEAR(m_Data[0][10], 0.70795f, 1e-6);
    EXPECT_NEAR(m_Data[1][10], 0.70795f, 1e-6);
    EXPECT_EQ(m_Data[5][10], 0.0f);
    Buffers(129);
    m_Data[0][0] = 0.25f;
    EXPECT_EQ(m_Panner.Process(m_Ptr, 129), 0);
    EXPECT_EQ(m_Data[0][0], 0.25f);
}

TEST_F(PannerTest, ChangesCrossFadeLinearlyOverOneBlock)
{
    m_Panner.Init(3, 20);  // two outputs at 0 and 180
    ASSERT_EQ(m_Panner.AllocateBuffers(), 1);
    m_Panner.SetSpeakerPosition(0, -90);
    m_Panner.SetSpeakerPosition(1, 90);
    m_Panner.SetSpeakerAngle(0, -90, 1);
    Buffers(128);
    m_Panner.Process(m_Ptr, 128);
    m_Panner.SetSpeakerAngle(0, 90, 1);
    Buffers(128);
    std::fill(m_Data[0].begin(), m_Data[0].end(), 1.0f);
    m_Panner.Process(m_Ptr, 128);
    // Output 0 fades from 1 to 0, output 1 from 0 to 1.
    EXPECT_NEAR(m_Data[0][64], 0.5f, 1e-5);
    EXPECT_NEAR(m_Data[1][64], 0.5f, 1e-5);
    EXPECT_NEAR(m_Data[0][96], 0.25f, 1e-5);
}

}  // namespace
