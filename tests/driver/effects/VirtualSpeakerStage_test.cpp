// The effect chain's 3D virtual-speaker step: with the speaker layout word
// on, the panner re-pans each input by the record's angle and distance
// gain (taken between blocks after every change); off, the plain fold.
#include "EffectChain.h"
#include "support/ChainTestDoubles.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using kx::test::CRingStream;
using kx::test::CSineMixer;
using kx::test::QuietParameters;

namespace {

// Device channels of a 5.1 layout: FL, FR, C, LFE, SL, SR.
constexpr ULONG kMap[kChainChannels] = {0, 1, 4, 5, 2, 3, 6, 7};
constexpr ULONG kDeviceChannels = 6;
constexpr ULONG N = kChainBlockFrames;

// Level of device channel `channel` over block `block` of a float ring.
double BlockLevel(const std::vector<UCHAR>& stream, ULONG block, ULONG channel)
{
    double sum = 0;
    for (ULONG i = 0; i < N; ++i) {
        float f;
        memcpy(&f, &stream[((size_t(block) * N + i) * kDeviceChannels + channel) * 4], 4);
        sum += double(f) * f * 32768.0 * 32768.0;
    }
    return std::sqrt(2.0 * sum / N);
}

TEST(VirtualSpeakerStage, PannerMovesAnInputToItsAngleWithItsDistanceGain)
{
    NtSimReset();
    CSineMixer mixer;
    mixer.m_Rate = 48000;
    mixer.m_Amplitude[ChFrontLeft] = 8000;
    mixer.m_Frequency[ChFrontLeft] = 375;  // whole cycles per block
    CEngineParameters* params = QuietParameters(5);
    auto* chain = new CEffectChain();
    chain->AddRef();
    ASSERT_EQ(chain->ConfigureWith(params, nullptr, kMap, &mixer, 6, 48000, 48000, 8), S_OK);
    CRingStream ring(1 << 18);
    chain->SetDeviceStream(&ring);
    ASSERT_EQ(chain->Process(), S_OK);  // layout word off: the front left stays
    // 3D speakers on, the front-left input at 0 degrees at half gain.
    params->m_SpeakerAzimuth[0] = 0.0f;
    params->m_SpeakerGain[0] = 0.5f;
    ASSERT_EQ(chain->SetSpeakerGain(0, 0.5f), S_OK);
    params->SetSpeakerLayout(1);
    for (int b = 0; b < 3; ++b)
        ASSERT_EQ(chain->Process(), S_OK);  // block 1 cross-fades, blocks 2 and 3 panned
    params->SetSpeakerLayout(0);
    ASSERT_EQ(chain->Process(), S_OK);
    const struct {
        ULONG block;
        double frontLeft, centre;
    } expected[] = {{0, 8000, 0}, {2, 0, 4000}, {3, 0, 4000}, {4, 8000, 0}};
    for (const auto& e : expected) {
        EXPECT_NEAR(BlockLevel(ring.m_Stream, e.block, 0), e.frontLeft, 40) << e.block;
        EXPECT_NEAR(BlockLevel(ring.m_Stream, e.block, 2), e.centre, 40) << e.block;
    }
    chain->Release();
    delete params;
    EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
}

}  // namespace
