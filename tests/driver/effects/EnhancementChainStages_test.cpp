// The effect chain's virtual bass and adaptive volume steps: made at
// Configure (the virtual bass with the mix rate, on whose blocks it runs;
// the adaptive volume with the output rate), each switched on with its
// warm-up (4 and 12 dry blocks, one cross-faded block, then wet) and off
// with one fade block; the adaptive volume's analysis sees the device
// channels in its own order (the LFE stays out of it).
#include "EffectChain.h"
#include "NodeFactory.h"
#include "VirtualBassNode.h"
#include "support/ChainTestDoubles.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using kx::test::CRingStream;
using kx::test::CSineMixer;
using kx::test::QuietParameters;

namespace {

constexpr ULONG kMap[kChainChannels] = {0, 1, 2, 3, 4, 5, 6, 7};
constexpr ULONG kFloatFormat = 5;
constexpr ULONG N = kChainBlockFrames;

class EnhancementChainTest : public ::testing::Test {
protected:
    void SetUp() override { NtSimReset(); }
    void TearDown() override { EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u); }
};

// A configured chain over a mixer, with its ring.
struct ChainRun {
    CSineMixer mixer;
    CEngineParameters* params = QuietParameters(kFloatFormat);
    CEffectChain* chain = new CEffectChain();
    CRingStream ring{1 << 18};
    ChainRun(ULONG config, ULONG mixRate, ULONG outputRate)
    {
        mixer.m_Rate = mixRate;
        chain->AddRef();
        EXPECT_EQ(chain->ConfigureWith(params, nullptr, kMap, &mixer, config, mixRate, outputRate, 8), S_OK);
        chain->SetDeviceStream(&ring);
    }
    ~ChainRun()
    {
        chain->Release();
        delete params;
    }
    // One block; the device channels of the output, engine order.
    std::vector<std::vector<float>> Block()
    {
        EXPECT_EQ(chain->Process(), S_OK);
        std::vector<std::vector<float>> out(chain->DeviceChannels());
        for (ULONG c = 0; c < out.size(); ++c)
            out[c].assign(chain->Output()[c], chain->Output()[c] + chain->OutputFrames());
        return out;
    }
};

TEST_F(EnhancementChainTest, TheNodesAreMadeAtConfigureWithTheirRates)
{
    ChainRun run(4, 48000, 96000);
    ASSERT_NE(run.chain->VirtualBass().Node(), nullptr);
    ASSERT_NE(run.chain->AdaptiveVolume().Node(), nullptr);
    auto* holder = static_cast<CVirtualBassNode*>(run.chain->VirtualBass().Node());
    // The virtual bass runs on the mix-rate block, before the rate conversion.
    EXPECT_EQ(holder->FilterBank()->ExternalRate(), 48000u);
    EXPECT_EQ(holder->Block()->ExternalRate(), 48000u);
    EXPECT_EQ(holder->FilterBank()->Inputs(), 2u);
}

// A 60 Hz tone on the front pair of a stereo speaker layout. The reference
// is a second holder with the same settings fed the chain's output while
// the stage is off (the same blocks as the chain's before its virtual bass).
TEST_F(EnhancementChainTest, VirtualBassWarmsUpCrossFadesRunsWetAndFadesOut)
{
    ChainRun off(4, 48000, 48000), on(4, 48000, 48000);
    for (ChainRun* r : {&off, &on}) {
        r->mixer.m_Amplitude[ChFrontLeft] = r->mixer.m_Amplitude[ChFrontRight] = 6000;
        r->mixer.m_Frequency[ChFrontLeft] = r->mixer.m_Frequency[ChFrontRight] = 60;
    }
    CEngineParameters* p = on.params;
    p->m_VirtualBass[0] = 1, p->m_VirtualBass[1] = 0, p->m_VirtualBass[2] = 8, p->m_VirtualBass[3] = 150;
    p->m_VirtualBassWarmUp = 0;
    IVirtualBass* reference = nullptr;
    CreateVirtualBassNode(48000, 2, &reference);
    ASSERT_NE(reference, nullptr);
    reference->SetMode(0);
    reference->SetLevel(8);
    reference->SetCutOffFrequency(150);
    std::vector<float> held(2);
    const ULONG blocks = 40, switchOff = 36;
    for (ULONG b = 0; b < blocks; ++b) {
        if (b == switchOff)
            p->m_VirtualBass[0] = 0;
        const auto dry = off.Block();
        std::vector<std::vector<float>> wet = dry;
        float* ch[2] = {wet[0].data(), wet[1].data()};
        reference->Process(ch, 2, ch, 2, N);
        const auto got = on.Block();
        for (ULONG c = 0; c < 2; ++c)
            for (ULONG i = 0; i < N; ++i) {
                const float t = static_cast<float>(i) / N;
                float want;
                if (b < kVirtualBassWarmUpBlocks)
                    want = dry[c][i];
                else if (b == kVirtualBassWarmUpBlocks)
                    want = (1 - t) * dry[c][i] + t * wet[c][i];
                else if (b < switchOff)
                    want = wet[c][i];
                else if (b == switchOff)
                    want = (1 - t) * held[c] + t * dry[c][i];
                else
                    want = dry[c][i];
                ASSERT_NEAR(got[c][i], want, 0.02f) << "block " << b << " frame " << i << " channel " << c;
            }
        if (b + 1 == switchOff)
            for (ULONG c = 0; c < 2; ++c)
                held[c] = 2 * wet[c][N - 1] - wet[c][N - 2];
    }
    EXPECT_EQ(p->m_VirtualBassWarmUp, kVirtualBassWarmUpBlocks + 1);
    const auto* holder = on.chain->VirtualBass().Node();
    EXPECT_EQ(const_cast<IVirtualBass*>(holder)->GetCutOffFrequency(), 150) << "the record's values reached it";
    reference->Destroy();
}

// The adaptive volume on a 5.1 device at 48 kHz: 12 blocks of the smart
// volume's output, one cross-faded block, then the node's; a loud steady
// tone on the centre is turned down, the same tone on the LFE (which the
// analysis leaves out) is not.
TEST_F(EnhancementChainTest, AdaptiveVolumeWarmsUpAndHearsTheCentreButNotTheLfe)
{
    const double amplitude = 0.4 * 32768;  // about -10 dB K-weighted through the centre's weight
    for (ULONG loud : {static_cast<ULONG>(ChCentre), static_cast<ULONG>(ChLfe)}) {
        ChainRun off(6, 48000, 48000), on(6, 48000, 48000);
        for (ChainRun* r : {&off, &on}) {
            r->mixer.m_Amplitude[loud] = amplitude;
            r->mixer.m_Frequency[loud] = 1000;
        }
        on.params->m_AdaptiveVolume[0] = 1, on.params->m_AdaptiveVolume[1] = 70, on.params->m_AdaptiveVolume[2] = 0;
        on.params->m_AdaptiveVolumeWarmUp = 0;
        ASSERT_EQ(on.chain->DeviceChannels(), 6u);
        const ULONG blocks = 3 * 48000 / N;
        double offPower = 0, onPower = 0;
        for (ULONG b = 0; b < blocks; ++b) {
            const auto dry = off.Block(), got = on.Block();
            if (b < kAdaptiveVolumeWarmUpBlocks) {
                for (ULONG c = 0; c < 6; ++c)
                    ASSERT_EQ(got[c], dry[c]) << "warm-up block " << b;
            }
            if (b >= blocks - 48000 / N)
                for (ULONG i = 0; i < N; ++i) {
                    offPower += double(dry[loud][i]) * dry[loud][i];
                    onPower += double(got[loud][i]) * got[loud][i];
                }
        }
        const double change = 10 * std::log10(onPower / offPower);
        if (loud == ChCentre) {
            EXPECT_LT(change, -3.0) << "the centre is heard and turned down";
        } else {
            EXPECT_NEAR(change, 0.0, 0.01) << "the LFE stays out of the analysis";
        }
        EXPECT_EQ(on.params->m_AdaptiveVolumeWarmUp, kAdaptiveVolumeWarmUpBlocks + 1);
    }
}

}  // namespace
