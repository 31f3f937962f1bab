// The chain's headphone processor and virtual surround steps on a stereo
// output: each switch-on restarts the engine on an input that rises from
// silence over the first block and gives the plain fold while the engine
// fills its lag (none for the processor, three blocks for the surround
// engines), one block cross-faded to the engine's output, then the
// engine's output; each switch-off one block fading from the held samples
// into the fold. The references run a second engine on the mixer's
// samples.
#include "EffectChain.h"
#include "VirtualSurround.h"
#include "support/ChainTestDoubles.h"

#include "nt/sim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using kx::test::CRingStream;
using kx::test::CSineMixer;
using kx::test::QuietParameters;
using kx::test::StereoFloatSample;

namespace {

constexpr ULONG kMap[kChainChannels] = {0, 1, 4, 5, 6, 7, 2, 3};
constexpr ULONG kFloatFormat = 5;
constexpr ULONG N = kChainBlockFrames;
constexpr ULONG kOn = 3, kOff = 14, kBlocks = 18;

struct Step {
    const char* name;
    VIRTUALISER_STEP step;
    ULONG config;
    LONG dryBlocks;
};
const Step kSteps[] = {
    {"headphone_processor", VirtualiserProcessor, 1, 0},
    {"headphone_surround", VirtualiserHeadphoneSurround, 1, 3},
    {"speaker_surround", VirtualiserSpeakerSurround, 4, 3},
};

class VirtualiserStageTest : public ::testing::TestWithParam<Step> {
protected:
    void SetUp() override { NtSimReset(); }
    void TearDown() override
    {
        ReleaseSurroundFftSpec();
        EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
    }
};

LONG* SwitchOf(CEngineParameters* p, VIRTUALISER_STEP step)
{
    return step == VirtualiserProcessor          ? &p->m_DolbyHeadphoneSwitch
           : step == VirtualiserHeadphoneSurround ? &p->m_HpSurroundSwitch
                                                  : &p->m_SpkSurroundSwitch;
}

TEST_P(VirtualiserStageTest, WarmsUpCrossFadesOnceRunsAndFadesOutAfterSwitchOff)
{
    const Step& s = GetParam();
    CSineMixer mixer;
    mixer.m_Rate = 48000;
    for (ULONG c = 0; c < kChainChannels; ++c) {
        mixer.m_Amplitude[c] = 1200.0 + 250.0 * c;
        mixer.m_Frequency[c] = 190.0 * (c + 1) + 23.0;
    }
    CEngineParameters* params = QuietParameters(kFloatFormat);
    ISurroundEngine* engine = nullptr;
    ISurroundEngine* reference = nullptr;
    if (s.step != VirtualiserProcessor) {
        CreateSurroundEngine(s.config, params, &engine);
        CreateSurroundEngine(s.config, params, &reference);
        ASSERT_TRUE(engine && reference && engine->Init() && reference->Init());
        (s.step == VirtualiserHeadphoneSurround ? params->m_HpSurroundEngine : params->m_SpkSurroundEngine) = engine;
    }
    auto* chain = new CEffectChain();
    chain->AddRef();
    ASSERT_EQ(chain->ConfigureWith(params, nullptr, kMap, &mixer, s.config, 48000, 48000, 8), S_OK);
    CRingStream ring(1 << 16);
    chain->SetDeviceStream(&ring);
    CDolbyHeadphoneV2 processor;
    if (s.step == VirtualiserProcessor) {
        ASSERT_EQ(chain->EnableDolbyHeadphone(TRUE), S_OK);
        processor.Init();
        processor.Set(48000, 7);
    }

    // References: the plain fold and the engine's output from the switch-on.
    std::vector<float> dry[2], wet[2];
    for (ULONG b = 0; b < kBlocks; ++b) {
        std::vector<std::vector<float>> x(kChainChannels, std::vector<float>(N));
        float* pointers[kChainChannels];
        for (ULONG c = 0; c < kChainChannels; ++c) {
            for (ULONG i = 0; i < N; ++i)
                x[c][i] = mixer.Sample(c, ULONG64(b) * N + i);
            pointers[c] = x[c].data();
        }
        for (ULONG i = 0; i < N; ++i) {
            const float centre = (x[ChCentre][i] + x[ChLfe][i]) * 0.70795f;
            dry[0].push_back(x[ChFrontLeft][i] + x[ChSideLeft][i] + centre + x[ChBackLeft][i]);
            dry[1].push_back(x[ChFrontRight][i] + x[ChSideRight][i] + centre + x[ChBackRight][i]);
        }
        if (b == kOn)  // the engine's first block after the restart rises from silence
            for (ULONG c = 0; c < kChainChannels; ++c)
                for (ULONG i = 0; i < N; ++i)
                    x[c][i] *= static_cast<float>(i) / N;
        if (b >= kOn) {
            if (s.step == VirtualiserProcessor)
                processor.UpdateParams(pointers, pointers, N);
            else
                static_cast<CVirtualSurround*>(reference)->Process(pointers, pointers, N);
        }
        for (ULONG c = 0; c < 2; ++c)
            wet[c].insert(wet[c].end(), x[c].begin(), x[c].end());
    }
    for (ULONG b = 0; b < kBlocks; ++b) {
        if (b == kOn)
            *SwitchOf(params, s.step) = 1;
        if (b == kOff)
            *SwitchOf(params, s.step) = 0;
        ASSERT_EQ(chain->Process(), S_OK);
    }
    const ULONG crossFade = kOn + s.dryBlocks;
    for (ULONG b = 0; b < kBlocks; ++b)
        for (ULONG c = 0; c < 2; ++c)
            for (ULONG i = 0; i < N; ++i) {
                const size_t t = size_t(b) * N + i;
                const float u = static_cast<float>(i) / N;
                double want;
                if (b < crossFade || b > kOff)
                    want = dry[c][t];
                else if (b == crossFade)
                    want = (1 - u) * dry[c][t] + u * wet[c][t];
                else if (b < kOff)
                    want = wet[c][t];
                else {
                    const size_t last = size_t(kOff) * N - 1;
                    const double held = 2.0 * wet[c][last] - wet[c][last - 1];
                    want = (1 - u) * held + u * dry[c][t];
                }
                ASSERT_NEAR(StereoFloatSample(ring.m_Stream, t, c), want, 0.05)
                    << "block " << b << " frame " << i << " channel " << c;
            }
    chain->Release();
    if (engine) {
        engine->Destroy();
        reference->Destroy();
    }
    delete params;
}

// The processor is set for the mix rate, not the output rate: at 96 kHz out
// of a 48 kHz mix it runs the 48 kHz set.
TEST(VirtualiserStage, TheProcessorRunsAtTheMixRate)
{
    NtSimReset();
    CSineMixer mixer;
    mixer.m_Rate = 48000;
    mixer.m_Amplitude[0] = 3000.0;
    mixer.m_Frequency[0] = 500.0;
    CEngineParameters* params = QuietParameters(0);
    params->m_DolbyHeadphoneSwitch = 1;  // made by Configure
    auto* chain = new CEffectChain();
    chain->AddRef();
    ASSERT_EQ(chain->ConfigureWith(params, nullptr, kMap, &mixer, 1, 48000, 96000, 6), S_OK);
    ASSERT_NE(chain->Virtualiser().Processor(), nullptr);
    ASSERT_EQ(chain->Process(), S_OK);
    EXPECT_EQ(chain->Virtualiser().Selected(), VirtualiserProcessor);
    EXPECT_EQ(chain->Virtualiser().Processor()->ActiveSet(), 0u);
    EXPECT_EQ(chain->Virtualiser().Processor()->ActiveCode(), 5u);
    chain->Release();
    delete params;
    EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
}

INSTANTIATE_TEST_SUITE_P(Steps, VirtualiserStageTest, ::testing::ValuesIn(kSteps),
                         [](const ::testing::TestParamInfo<Step>& info) { return std::string(info.param.name); });

}  // namespace
