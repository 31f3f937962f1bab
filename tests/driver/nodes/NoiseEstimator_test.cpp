// The spectral gain estimators: the minimum-statistics noise estimate
// against the known power of stationary white noise (with and without
// speech on top), never above the smoothed power; the clarity estimator's
// gains for centre speech and for uncorrelated content; the band smoother.
#include "BandSmoother.h"
#include "ClarityEstimator.h"
#include "SpectralFrameProcessor.h"
#include "support/NodeRun.h"
#include "support/NodeSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

using namespace nodetest;

namespace {

class NoiseEstimatorTest : public NodeTest {};

struct Shape {
    ULONG rate, N, W, H;
};
const Shape kShapes[] = {{48000, 1024, 512, 256}, {44100, 1024, 512, 256}, {16000, 256, 256, 128},
                         {8000, 128, 128, 64}};

constexpr double kNoiseRms = 1000.0;  // -30 dBFS in the 16-bit scale

struct NoiseTrack {
    double meanErrorDb = 0;   // noise estimate over the true periodogram mean, averaged over bins
    double lowestDb = 0;      // the bins' time-averaged errors lie between these
    double highestDb = -1e9;
    double aboveSmoothed = 0;  // largest N / P - 1 seen
};

// Runs x through a suppressor and compares its noise estimate over the
// last `measureFrom` samples with the expected periodogram of white noise
// of kNoiseRms: sigma^2 x sum(w^2), sum(w^2) = H for the W = 2H sine window.
NoiseTrack Track(const Shape& s, const std::vector<float>& x, size_t measureFrom)
{
    CSpectralFrameProcessor p(SpectralSuppression, s.rate, s.N, s.W, s.H, 32768.0f);
    EXPECT_TRUE(p.IsValid());
    const CNoiseEstimator* e = p.Estimator();
    const double expected = kNoiseRms * kNoiseRms * s.H;
    std::vector<float> y(s.H);
    std::vector<double> sumDb(e->EndBin(), 0.0);
    size_t hops = 0;
    NoiseTrack t;
    for (size_t at = 0; at + s.H <= x.size(); at += s.H) {
        p.ProcessHop(y.data(), &x[at], nullptr);
        for (ULONG i = e->FirstBin(); i < e->EndBin(); ++i)
            t.aboveSmoothed = std::max(t.aboveSmoothed, double(e->Noise()[i]) / e->SmoothedPower()[i] - 1.0);
        if (at < measureFrom)
            continue;
        ++hops;
        for (ULONG i = e->FirstBin(); i < e->EndBin(); ++i)
            sumDb[i] += 10 * std::log10(e->Noise()[i] / expected);
    }
    for (ULONG i = e->FirstBin(); i < e->EndBin(); ++i) {
        const double db = sumDb[i] / hops;
        t.meanErrorDb += db / (e->EndBin() - e->FirstBin());
        t.lowestDb = std::min(t.lowestDb, db);
        t.highestDb = std::max(t.highestDb, db);
    }
    return t;
}

TEST_F(NoiseEstimatorTest, TracksAStationaryNoiseFloorAndStaysBelowTheSmoothedPower)
{
    for (const Shape& s : kShapes) {
        const size_t n = 6 * s.rate;
        const NoiseTrack t = Track(s, WhiteNoise(n, kNoiseRms, 11), 2 * s.rate);
        std::printf("[ NOISE    ] %u Hz: stationary noise estimate %+.2f dB on average, bins %+.2f .. %+.2f dB\n",
                    s.rate, t.meanErrorDb, t.lowestDb, t.highestDb);
        // Minimum statistics without bias compensation: on average within
        // 1 dB, a bin low by up to 6.5 dB (the unsmoothed bins below 1 kHz
        // fluctuate most), never high by more than 1 dB.
        EXPECT_LT(std::fabs(t.meanErrorDb), 1.0) << s.rate;
        EXPECT_GT(t.lowestDb, -6.5) << s.rate;
        EXPECT_LT(t.highestDb, 1.0) << s.rate;
        EXPECT_LE(t.aboveSmoothed, 1e-6) << s.rate << ": never above P";
    }
}

TEST_F(NoiseEstimatorTest, SpeechOnTopOfTheNoiseLeavesTheEstimateNearTheFloor)
{
    for (const Shape& s : kShapes) {
        const size_t n = 8 * s.rate;
        std::vector<float> x = WhiteNoise(n, kNoiseRms, 12);
        // Speech from the third second on, its peaks 26 dB above the noise RMS.
        const std::vector<float> speech = SpeechLike(n - 2 * s.rate, s.rate, 20.0 * kNoiseRms, 5);
        for (size_t t = 0; t < speech.size(); ++t)
            x[2 * s.rate + t] += speech[t];
        const NoiseTrack t = Track(s, x, 4 * s.rate);
        std::printf("[ NOISE    ] %u Hz: under speech the noise estimate is %+.2f dB on average, bins %+.2f .. %+.2f dB\n",
                    s.rate, t.meanErrorDb, t.lowestDb, t.highestDb);
        // The speech stands up to 26 dB above the noise; the estimate
        // follows it by at most 6 dB in any bin.
        EXPECT_LT(std::fabs(t.meanErrorDb), 1.5) << s.rate;
        EXPECT_LT(t.highestDb, 6.0) << s.rate;
        EXPECT_LE(t.aboveSmoothed, 1e-6) << s.rate;
    }
}

TEST_F(NoiseEstimatorTest, FirstHopTakesItsSpectrumAsTheNoise)
{
    CNoiseEstimator e(1024, 48000, 256, 32768.0f);
    ASSERT_TRUE(e.IsValid());
    std::vector<float> S(513);
    for (size_t k = 0; k < S.size(); ++k)
        S[k] = 1e6f * (1.0f + 0.01f * static_cast<float>(k % 5));
    e.Process(S.data(), nullptr);
    // Bins below 1000 Hz are not smoothed across frequency.
    for (ULONG i = e.FirstBin(); i < 21; ++i)
        EXPECT_EQ(e.Noise()[i], S[i]) << i;
}

TEST_F(NoiseEstimatorTest, ClarityGainsFollowCentreContentAndStayAtTheFloorWithout)
{
    // 48 kHz, N = 1024: 3400 Hz is bin 73, 500 Hz bin 11.
    CClarityEstimator e(1024, 48000, 256, 32768.0f);
    ASSERT_TRUE(e.IsValid());
    e.SetFloorGain(0.1f);
    EXPECT_EQ(e.EndBin(), 73u);
    std::vector<float> mid(513, 1e9f), side(513, 1e9f), silent(513, 0.0f);
    for (int hop = 0; hop < 50; ++hop)
        e.Process(mid.data(), side.data());
    for (ULONG k = 0; k < 513; ++k)
        EXPECT_NEAR(e.Gains()[k], 0.1f, 1e-6) << "no centre content: floor at bin " << k;
    e.Clear();
    for (int hop = 0; hop < 200; ++hop)
        e.Process(mid.data(), silent.data());
    for (ULONG k = 0; k < 513; ++k) {
        if (k >= 2 && k < 73)
            EXPECT_GT(e.Gains()[k], 0.9f) << "centre speech passes at bin " << k;
        else
            EXPECT_NEAR(e.Gains()[k], 0.1f, 1e-6) << "floor outside the speech band at bin " << k;
    }
    // Floors below 0.01 act as 0.01.
    e.SetFloorGain(0.001f);
    EXPECT_EQ(e.FloorGain(), 0.01f);
    EXPECT_EQ(e.Gains()[0], 0.01f);
}

TEST_F(NoiseEstimatorTest, BandSmootherFormsOctaveBandsAndExpandsThemOverEveryBin)
{
    const struct {
        ULONG N, bands;
    } table[] = {{128, 33}, {256, 41}};
    for (const auto& row : table) {
        CBandSmoother b(row.N);
        ASSERT_TRUE(b.IsValid());
        EXPECT_EQ(b.Bands(), row.bands);
        const ULONG K = row.N / 2 + 1;
        // A flat spectrum stays flat (every kernel sums to 1), a ramp keeps
        // its value at each band's centre bin where the kernel meets no end.
        std::vector<float> flat(K, 3.0f), ramp(K), bands(row.bands), gains(K, -1.0f);
        for (ULONG k = 0; k < K; ++k)
            ramp[k] = static_cast<float>(k);
        // (The kernels' taps sum to 1 within 1.2 %.)
        std::vector<float> flatBands(row.bands);
        b.Smooth(flat.data(), flatBands.data());
        for (ULONG band = 0; band < row.bands; ++band)
            EXPECT_NEAR(flatBands[band], 3.0f, 0.036f) << band;
        b.Smooth(ramp.data(), bands.data());
        for (ULONG band = 0; b.BandBin(band) + 16 < K; ++band)
            EXPECT_NEAR(3.0f * bands[band] / flatBands[band], static_cast<float>(b.BandBin(band)), 1e-3) << band;
        for (ULONG band = 0; band < row.bands; ++band)
            bands[band] = static_cast<float>(band);
        b.Expand(bands.data(), gains.data());
        for (ULONG k = 0; k < K; ++k)
            EXPECT_GE(gains[k], 0.0f) << "bin " << k << " covered";
        EXPECT_EQ(gains[K - 1], static_cast<float>(row.bands - 1));
        EXPECT_EQ(gains[17], 16.0f);  // bins 16, 17: the first band of level 1
    }
    EXPECT_FALSE(CBandSmoother(512).IsValid());
}

}  // namespace
