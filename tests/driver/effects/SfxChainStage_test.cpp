// The effect chain's SFX step on a headphone layout: 12 dry blocks (the
// plain fold), one block cross-faded to the virtualiser's output, then the
// virtualiser's output scaled by the output gain; switched off, one block
// fading from the held samples into the plain fold. The reference runs a
// second virtualiser on the same samples.
#include "EffectChain.h"
#include "SfxVirtualizer.h"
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

constexpr ULONG kMap[kChainChannels] = {0, 1, 4, 5, 6, 7, 2, 3};
constexpr ULONG kFloatFormat = 5;
constexpr ULONG N = kChainBlockFrames;

WAVEFORMATEXTENSIBLE EightChannels(ULONG rate)
{
    // Only the channel count and the rate are filled in. Every other field stays zero, including
    // the sample size and the channel mask.
    WAVEFORMATEXTENSIBLE format = {};
    format.Format.nChannels = 8;
    format.Format.nSamplesPerSec = rate;
    return format;
}

// Sets the format first and then enables. The chain's virtualiser and the reference both go
// through here, so the two start from the same state.
VOID Configure(CSfxVirtualizer* sfx, ULONG rate)
{
    const WAVEFORMATEXTENSIBLE format = EightChannels(rate);
    sfx->SetFormat(&format);
    sfx->SetEnabled(1);
}

// TearDown demands that no pool block is left, so each test must release what it made before its
// body ends.
class SfxChainStageTest : public ::testing::Test {
protected:
    void SetUp() override { NtSimReset(); }
    void TearDown() override { EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u); }
};

TEST_F(SfxChainStageTest, WarmsUpDryCrossFadesOnceThenRunsWetAndFadesOutAfterSwitchOff)
{
    CSineMixer mixer;
    mixer.m_Rate = 44100;
    const ULONG loud[] = {ChFrontLeft, ChFrontRight, ChSideLeft, ChCentre, ChLfe, ChBackRight};
    for (ULONG k = 0; k < 6; ++k) {
        // Each loud channel gets its own level and pitch (k = 0 gives 1500 at 257 Hz, k = 5 gives
        // 3000 at 1357 Hz), so a channel folded to the wrong side shows up as an error.
        mixer.m_Amplitude[loud[k]] = 1500.0 + 300.0 * k;
        mixer.m_Frequency[loud[k]] = 220.0 * (k + 1) + 37.0;
    }
    CEngineParameters* params = QuietParameters(kFloatFormat);
    auto* sfx = new CSfxVirtualizer();
    ASSERT_NE(sfx->Engine(), nullptr);
    Configure(sfx, 44100);
    params->m_SfxObject = sfx;
    params->m_SfxSwitch = 1;
    params->m_Sfx[kSfxModeSlot] = 1;  // headphone branch
    params->m_Sfx[kSfxHeadphoneRoomSlot] = 2;
    params->m_Sfx[kSfxHeadphoneVariantSlot] = 1;
    params->m_Sfx[kSfxWarmUpSlot] = 0;
    params->m_SfxOutputGain = 4.5f;
    auto* chain = new CEffectChain();
    chain->AddRef();
    ASSERT_EQ(chain->ConfigureWith(params, nullptr, kMap, &mixer, 1, 44100, 44100, 8), S_OK);
    CRingStream ring(1 << 16);
    chain->SetDeviceStream(&ring);

    // The reference: the same settings, fed the mixer's samples at +-1.0.
    CSfxVirtualizer reference;
    Configure(&reference, 44100);
    // Mode slot 1 in the record corresponds to speaker mode 0 here; the two count in opposite
    // directions.
    reference.SetSpeakerMode(0);
    reference.SetHeadphoneVariant(1);
    reference.SetHeadphoneRoom(2);
    // 4.5 dB is a factor of about 1.679. The 32768 undoes the division made before the reference
    // is fed, so wet and dry share the mixer's scale.
    const float gain = std::pow(10.0f, 4.5f / 20.0f) * 32768.0f;
    const ULONG blocks = 22;
    std::vector<float> dry[2], wet[2];
    // The reference is fed from block 0, although its output is first compared at block 12, so
    // that its history by then matches a virtualiser that has run since the start.
    for (ULONG b = 0; b < blocks; ++b) {
        std::vector<std::vector<float>> x(kChainChannels, std::vector<float>(N));
        for (ULONG c = 0; c < kChainChannels; ++c)
            for (ULONG i = 0; i < N; ++i)
                x[c][i] = mixer.Sample(c, ULONG64(b) * N + i);
        for (ULONG i = 0; i < N; ++i) {
            const float centre = (x[ChCentre][i] + x[ChLfe][i]) * 0.70795f;
            dry[0].push_back(centre + x[ChFrontLeft][i] + x[ChSideLeft][i] + x[ChBackLeft][i]);
            dry[1].push_back(centre + x[ChFrontRight][i] + x[ChSideRight][i] + x[ChBackRight][i]);
        }
        // Process overwrites the buffers it is given, so it works on a scaled copy and x stays as
        // mixed.
        std::vector<std::vector<float>> unit(kChainChannels, std::vector<float>(N));
        for (ULONG c = 0; c < kChainChannels; ++c)
            for (ULONG i = 0; i < N; ++i)
                unit[c][i] = x[c][i] / 32768.0f;
        // The virtualiser takes its channels in this order, with the side pair last; its stereo
        // result comes back in the first two buffers.
        float* node[kChainChannels] = {unit[ChFrontLeft].data(), unit[ChFrontRight].data(), unit[ChCentre].data(),
                                       unit[ChLfe].data(),       unit[ChBackLeft].data(),   unit[ChBackRight].data(),
                                       unit[ChSideLeft].data(),  unit[ChSideRight].data()};
        reference.Process(node, N);
        for (ULONG i = 0; i < N; ++i) {
            wet[0].push_back(node[0][i] * gain);
            wet[1].push_back(node[1][i] * gain);
        }
    }
    for (ULONG b = 0; b < blocks; ++b) {
        // Cleared before the call for block 20, so blocks 0 to 19 run switched on, 20 is the
        // fade-out and 21 is plain again.
        if (b == 20)
            params->m_SfxSwitch = 0;  // switched off
        ASSERT_EQ(chain->Process(), S_OK);
    }
    double worst = 0;
    for (ULONG b = 0; b < blocks; ++b)
        for (ULONG c = 0; c < 2; ++c)
            for (ULONG i = 0; i < N; ++i) {
                const size_t t = size_t(b) * N + i;
                // The ramp starts at exactly 0 and ends at (N - 1) / N, so a fade's first frame is
                // wholly the old signal and its last still holds 1/N of it.
                const float u = static_cast<float>(i) / N;
                double want;
                if (b < 12 || b > 20)
                    want = dry[c][t];  // warm-up, and after the fade-out: the plain fold
                else if (b == 12)
                    want = (1 - u) * dry[c][t] + u * wet[c][t];
                else if (b < 20)
                    want = wet[c][t];
                else {
                    const size_t last = size_t(19) * N + N - 1;
                    // The held value continues the line through the last two wet samples by one
                    // frame: 90 then 100 gives 110. It stays constant for the whole block while
                    // its weight falls.
                    const double held = 2.0 * wet[c][last] - wet[c][last - 1];
                    want = (1 - u) * held + u * dry[c][t];
                }
                const double err = std::fabs(kx::test::StereoFloatSample(ring.m_Stream, t, c) - want);
                worst = std::max(worst, err);
                ASSERT_LT(err, 0.05) << "block " << b << " frame " << i << " channel " << c;
            }
    // Twelve dry blocks and the cross-fade make 13; the count does not go on to 22 with the blocks
    // processed.
    EXPECT_EQ(params->m_Sfx[kSfxWarmUpSlot], 13);
    // The test never set the room on this object, only in the record, so a 2 here shows that the
    // chain passed it on.
    EXPECT_EQ(sfx->GetHeadphoneRoom(), 2);
    EXPECT_EQ(sfx->Engine()->LengthClass(), 1);
    EXPECT_EQ(sfx->Engine()->FilterSetId(), 30);
    // The chain goes first because it was configured with params, which in turn points at sfx.
    chain->Release();
    sfx->Destroy();
    delete params;
}

// The branch follows the record; a branch change loads that branch's filter
// set, and the speaker branch takes the span's crosstalk filter.
TEST_F(SfxChainStageTest, BranchAndSettingsFollowTheRecord)
{
    CSineMixer mixer;
    mixer.m_Rate = 48000;
    CEngineParameters* params = QuietParameters(0);
    auto* sfx = new CSfxVirtualizer();
    Configure(sfx, 44100);  // the chain's Configure brings it to the mix rate
    params->m_SfxObject = sfx;
    params->m_SfxSwitch = 1;
    params->m_Sfx[kSfxModeSlot] = 0;  // speaker branch
    params->m_Sfx[kSfxSpeakerRoomSlot] = 0;
    params->m_Sfx[kSfxSpanSlot] = 1;
    params->m_Sfx[kSfxAngleSlot] = 3;
    params->m_Sfx[kSfxSpeakerVariantSlot] = 1;
    auto* chain = new CEffectChain();
    chain->AddRef();
    ASSERT_EQ(chain->ConfigureWith(params, nullptr, kMap, &mixer, 4, 48000, 48000, 8), S_OK);
    // Read before any Process call, so it is ConfigureWith alone that moved the virtualiser from
    // 44100 to 48000.
    EXPECT_EQ(sfx->Engine()->ExternalRate(), 48000u);
    ASSERT_EQ(chain->Process(), S_OK);
    EXPECT_EQ(sfx->GetSpeakerMode(), 1);
    // The slot holds a selector and not the span itself: slot value 1 reads back as 10.
    EXPECT_EQ(sfx->Engine()->CrosstalkSpan(), 10);
    EXPECT_EQ(sfx->Engine()->LengthClass(), 3);
    EXPECT_EQ(sfx->Engine()->FilterSetId(), 40);
    params->m_Sfx[kSfxModeSlot] = 1;  // to headphones: room 0 of the headphone branch, variant 0, 30 degrees
    // The new mode is written straight into the record with no second ConfigureWith; the next
    // block alone must pick it up.
    ASSERT_EQ(chain->Process(), S_OK);
    EXPECT_EQ(sfx->GetSpeakerMode(), 0);
    EXPECT_EQ(sfx->Engine()->CrosstalkTaps(), 1u);
    EXPECT_EQ(sfx->Engine()->FilterSetId(), 29);
    // The length class stays at 3 across the switch while the filter set goes from 40 to 29, so
    // the set has to be checked to see the reload.
    EXPECT_EQ(sfx->Engine()->LengthClass(), 3);
    chain->Release();
    sfx->Destroy();
    delete params;
}

}  // namespace
