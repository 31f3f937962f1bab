// The spectral gain estimators on synthetic power spectra: periodogram
// bins of white noise (exponentially distributed around their mean) with
// talk-spurt-like bursts in a band.
#include "McraNoiseEstimator.h"
#include "SpectralGain.h"
#include "TwoChannelPostFilter.h"
#include "VoicePoolTags.h"
#include "support/VoiceTestSupport.h"

namespace {

using kx::test::Noise;
using kx::test::VoicePoolTest;

class SpectralGainTest : public VoicePoolTest {};

constexpr ULONG kRate = 16000;
constexpr float kWindowMs = 32.0f;
constexpr float kHopMs = 16.0f;
constexpr ULONG kBins = 257;
constexpr ULONG kFramesPerSecond = 62;  // 16 ms hops

// One periodogram frame of noise with mean power `mean` per bin.
struct Periodogram {
    explicit Periodogram(uint32_t seed) : noise(seed) {}
    std::vector<float> Frame(double mean)
    {
        std::vector<float> p(kBins);
        for (float& v : p)
            v = float(-mean * std::log(0.5 * (noise.Next() + 1.0) + 1e-12));
        return p;
    }
    Noise noise;
};

// E1(v) by its series, for the reference gain.
double ExponentialIntegral(double v)
{
    double sum = -0.5772156649015329 - std::log(v), term = 1.0;
    for (int k = 1; k < 200; ++k) {
        term *= -v / k;
        sum -= term / k;
        if (std::fabs(term) < 1e-17)
            break;
    }
    return sum;
}

TEST_F(SpectralGainTest, LogSpectralAmplitudeGainFollowsTheSnr)
{
    // A steady tone of each SNR over a known noise: after settling, the
    // gain is the Ephraim-Malah log-spectral amplitude gain of the
    // estimator's own a-priori SNR (E1 approximated within a few per cent),
    // floored at 0.1.
    struct Case { double snrDb; double low, high; };
    const Case cases[] = {{30, 0.99, 1.01}, {10, 0.85, 0.95}, {0, 0.2, 0.35}, {-10, 0.1, 0.1}, {-30, 0.1, 0.1}};
    for (const Case& c : cases) {
        auto* gain = new (NonPagedPool, kSpectralGainTag) CSpectralGain(kWindowMs, kRate);
        ASSERT_TRUE(gain->IsValid());
        ASSERT_EQ(gain->Bins(), kBins);
        std::vector<float> noise(kBins, 1000.0f), power(kBins, float(1000.0 * (1.0 + std::pow(10.0, c.snrDb / 10))));
        gain->Step(noise.data(), nullptr);
        for (int f = 0; f < 200; ++f)
            gain->Step(power.data(), nullptr);
        std::vector<float> out(kBins);
        gain->GetGain(out.data());
        EXPECT_GE(out[50], c.low - 1e-6) << c.snrDb;
        EXPECT_LE(out[50], c.high + 1e-6) << c.snrDb;
        const double xi = gain->PrioriSnr()[50], v = xi / (1 + xi) * gain->PosterioriSnr()[50];
        const double exact = xi / (1 + xi) * std::exp(0.5 * ExponentialIntegral(std::max(v, 1e-5)));
        EXPECT_NEAR(gain->RawGain()[50], exact, 0.06 * exact + 1e-4) << c.snrDb;
        delete gain;
    }
}

struct Tracking {
    double noiseErrorDb;    // mean |10 log10(noise estimate / true noise)| over all bins, last second
    double burstNoiseDb;    // noise estimate in the burst band during bursts, dB re the true noise
    double noiseGain;       // mean gain outside the band
    double burstGain;       // mean gain in the band during bursts
};

// Three seconds of noise at 0 dB, then four at +10 dB; 300 ms bursts 20 dB
// above the noise in bins 40..60 once a second.
Tracking Track(CMcraNoiseEstimator& estimator)
{
    Periodogram noise(11);
    Tracking t{};
    std::vector<float> gains(kBins);
    double errorSum = 0.0, burstNoise = 0.0, noiseGain = 0.0, burstGain = 0.0;
    ULONG errorCount = 0, burstCount = 0, noiseCount = 0;
    const ULONG frames = 7 * kFramesPerSecond;
    for (ULONG f = 0; f < frames; ++f) {
        const double level = f < 3 * kFramesPerSecond ? 1e4 : 1e5;
        auto p = noise.Frame(level);
        const BOOLEAN burst = f % kFramesPerSecond < 19;
        if (burst)
            for (ULONG k = 40; k <= 60; ++k)
                p[k] += float(100.0 * level);
        estimator.Step(p.data(), nullptr);
        estimator.GetGain(gains.data());
        if (f < 6 * kFramesPerSecond)
            continue;
        for (ULONG k = 3; k < kBins - 3; ++k) {
            const BOOLEAN inBand = k >= 40 && k <= 60;
            if (burst && inBand) {
                burstNoise += estimator.Noise()[k] / level;
                burstGain += gains[k];
                ++burstCount;
            } else if (!inBand) {
                errorSum += std::fabs(10.0 * std::log10(estimator.Noise()[k] / level));
                noiseGain += gains[k];
                ++errorCount;
                ++noiseCount;
            }
        }
    }
    t.noiseErrorDb = errorSum / errorCount;
    t.burstNoiseDb = 10.0 * std::log10(burstNoise / burstCount);
    t.noiseGain = noiseGain / noiseCount;
    t.burstGain = burstGain / burstCount;
    return t;
}

TEST_F(SpectralGainTest, McraTracksTheNoiseAndSparesTalkSpurts)
{
    struct Case { const char* tuning; ULONG halfWidth; float timeMs, presence; };
    const Case cases[] = {{"construction (1, 64 ms, 0.3)", 1, 64.0f, 0.3f}, {"noise reducer (3, 128 ms, 0.3)", 3, 128.0f, 0.3f}};
    for (const Case& c : cases) {
        auto* estimator = new (NonPagedPool, kNoiseEstimatorTag) CMcraNoiseEstimator(0, kWindowMs, kHopMs, kRate);
        ASSERT_TRUE(estimator->IsValid());
        estimator->SetSmoothing(c.halfWidth, c.timeMs, c.presence);
        const Tracking t = Track(*estimator);
        EXPECT_LT(t.noiseErrorDb, 2.0) << c.tuning << ": the noise estimate followed the 10 dB step";
        EXPECT_LT(t.burstNoiseDb, 10.0) << c.tuning << ": a burst 20 dB up raises the estimate by less than half";
        EXPECT_LT(t.noiseGain, 0.25) << c.tuning;
        EXPECT_GT(t.burstGain, 0.8) << c.tuning;
        delete estimator;
    }
}

TEST_F(SpectralGainTest, EstimatorOnlySwitchKeepsTheNoiseTrackingButNoGains)
{
    // Switch 0 is the full estimator; a non-zero switch tracks the same
    // noise but leaves the SNRs and gains at their reset values.
    CMcraNoiseEstimator full(0, kWindowMs, kHopMs, kRate), only(1, kWindowMs, kHopMs, kRate);
    Periodogram a(5), b(5);
    for (ULONG f = 0; f < 3 * kFramesPerSecond; ++f) {
        full.Step(a.Frame(1e4).data(), nullptr);
        only.Step(b.Frame(1e4).data(), nullptr);
    }
    for (ULONG k = 0; k < kBins; ++k) {
        ASSERT_EQ(only.Noise()[k], full.Noise()[k]) << k;
        ASSERT_EQ(only.RawGain()[k], 1.0f) << k;
        ASSERT_EQ(only.PrioriSnr()[k], 0.0f) << k;
    }
    EXPECT_LT(full.RawGain()[100], 0.5f);
}

TEST_F(SpectralGainTest, LeakyVariantAddsATenthOfAPercentOfTheEchoEachFrame)
{
    CMcraNoiseEstimator plain(0, kWindowMs, kHopMs, kRate);
    CLeakyMcraNoiseEstimator leaky(kWindowMs, kHopMs, kRate);
    ASSERT_TRUE(leaky.IsValid());
    Periodogram a(8), b(8);
    std::vector<float> echo(kBins, 5e5f);
    std::vector<double> want(kBins, 0.0);  // leaky minus plain, in double
    for (ULONG f = 0; f < 2 * kFramesPerSecond; ++f) {
        plain.Step(a.Frame(1e4).data(), echo.data());
        leaky.Step(b.Frame(1e4).data(), echo.data());
        if (f == 0)
            continue;  // the first frame only initialises
        for (ULONG k = 0; k < kBins; ++k) {
            const double keep = 0.85 + 0.15 * leaky.Presence()[k];
            want[k] = keep * want[k] + 0.001 * echo[k];
        }
    }
    for (ULONG k = 0; k < kBins; k += 16)
        EXPECT_NEAR(leaky.Noise()[k] - plain.Noise()[k], want[k], 1e-3 * want[k] + 1.0) << k;
    EXPECT_GT(want[100], 3000.0);
}

struct PostFilterRun {
    double noiseGain;   // mean gain, noise-only frames
    double burstGain;   // mean gain in the burst band during bursts
};

// Diffuse noise of mean 1e4 per bin on both channels; bursts in bins
// 40..60 of the given powers on the beam and on the reference.
PostFilterRun RunPostFilter(float beamBurst, float referenceBurst)
{
    auto* post = new (NonPagedPool, kSpectralGainTag) CTwoChannelPostFilter(kWindowMs, kHopMs, kRate);
    EXPECT_TRUE(post->IsValid());
    Periodogram beam(21), reference(22);
    std::vector<float> gains(kBins);
    double noiseGain = 0.0, burstGain = 0.0;
    ULONG noiseCount = 0, burstCount = 0;
    for (ULONG f = 0; f < 6 * kFramesPerSecond; ++f) {
        auto y = beam.Frame(1e4), u = reference.Frame(1e4);
        const BOOLEAN burst = f >= 2 * kFramesPerSecond && f % kFramesPerSecond < 19;
        if (burst)
            for (ULONG k = 40; k <= 60; ++k) {
                y[k] += beamBurst;
                u[k] += referenceBurst;
            }
        post->Step(y.data(), u.data());
        post->GetGain(gains.data());
        if (f < 3 * kFramesPerSecond)
            continue;
        for (ULONG k = 16; k < 96; ++k) {
            if (burst && k >= 40 && k <= 60) {
                burstGain += gains[k];
                ++burstCount;
            } else if (!burst) {
                noiseGain += gains[k];
                ++noiseCount;
            }
        }
    }
    delete post;
    return PostFilterRun{noiseGain / noiseCount, burstGain / burstCount};
}

TEST_F(SpectralGainTest, PostFilterWeighsBeamTransientsAgainstTheReference)
{
    // A transient far above the beam's noise floor is kept whatever the
    // reference does; noise-only frames sit near the 0.1 floor.
    for (float leakage : {0.0f, 1e5f}) {
        const PostFilterRun talker = RunPostFilter(1e6f, leakage);
        EXPECT_GT(talker.burstGain, 0.9) << leakage;
        EXPECT_LT(talker.noiseGain, 0.15) << leakage;
    }
    // A weak one (about 2 dB over the noise) is held back further when the
    // reference carries a strong transient in the same bins: an interferer
    // the blocking channel caught rather than the talker.
    const PostFilterRun weakTalker = RunPostFilter(1.5e4f, 0.0f);
    const PostFilterRun interferer = RunPostFilter(1.5e4f, 1e6f);
    EXPECT_GT(weakTalker.burstGain, 1.4 * weakTalker.noiseGain);
    EXPECT_LT(interferer.burstGain, 0.75 * weakTalker.burstGain);
}

TEST_F(SpectralGainTest, FailedAllocationsLeaveTheEstimatorsInvalid)
{
    for (ULONG tag : {kSpectralGainTag, kNoiseEstimatorTag, kPostFilterEstimatorTag}) {
        NtVerifierFailAllocationsWithTag(tag, TRUE);
        CMcraNoiseEstimator mcra(0, kWindowMs, kHopMs, kRate);
        CTwoChannelPostFilter post(kWindowMs, kHopMs, kRate);
        NtVerifierFailAllocationsWithTag(tag, FALSE);
        EXPECT_EQ(mcra.IsValid(), tag == kPostFilterEstimatorTag) << tag;
        EXPECT_FALSE(post.IsValid()) << tag;
        std::vector<float> p(kBins, 1.0f);
        mcra.Step(p.data(), nullptr);  // inert, no crash
    }
}

}  // namespace
