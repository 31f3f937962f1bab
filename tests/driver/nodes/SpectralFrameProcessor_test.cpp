// The spectral frame processor and its FFT: the transform against a direct
// DFT in double precision, the inverse against the forward, the sine
// window pair's power complementarity, the overlap-add path returning its
// input O samples late with unity gains, and the suppression floor.
#include "SpectralFft.h"
#include "SpectralFrameProcessor.h"
#include "SpectralVectors.h"
#include "support/NodeRun.h"
#include "support/NodeSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <vector>

using namespace nodetest;

namespace {

class SpectralTest : public NodeTest {};

// The scale is applied in double before the one rounding to float. Callers derive the seed from
// the length, which gives each transform size its own sequence.
std::vector<float> Noise(size_t n, uint32_t seed, double scale = 1.0)
{
    CNoise noise(seed);
    std::vector<float> x(n);
    for (float& v : x)
        v = static_cast<float>(scale * noise.Next());
    return x;
}

// SNR in dB of a computed complex vector against a reference.
double SnrDb(const std::vector<std::complex<double>>& ref, const std::vector<float>& re, const std::vector<float>& im)
{
    // Both powers are summed over all bins before the division, so an error counts against the
    // energy of the whole spectrum and not of its own bin. An error of exactly zero gives
    // infinity, which still passes a greater-than check. re and im must hold at least ref.size()
    // values.
    double signal = 0, error = 0;
    for (size_t k = 0; k < ref.size(); ++k) {
        signal += std::norm(ref[k]);
        error += std::norm(ref[k] - std::complex<double>(re[k], im[k]));
    }
    return 10 * std::log10(signal / error);
}

TEST_F(SpectralTest, ForwardTransformMatchesADirectDftAtEveryLength)
{
    // A start far above any real SNR, so the first length replaces it.
    double worst = 1e300;
    for (ULONG n = 2; n <= 1024; n *= 2) {
        const std::vector<float> x = Noise(n, 7 + n);
        std::vector<std::complex<double>> dft(n);
        // The angle is built from left to right in double, so k * t is never formed as an integer.
        // With n = 8, k = 3 and t = 5 it is -2 pi * 15 / 8.
        for (ULONG k = 0; k < n; ++k)
            for (ULONG t = 0; t < n; ++t)
                dft[k] += static_cast<double>(x[t]) * std::polar(1.0, -2.0 * M_PI * k * t / n);
        // The fill of 5.0 would show up as error if the transform read im as an input.
        std::vector<float> re = x, im(n, 5.0f);  // im is overwritten
        ForwardRealFft(re.data(), im.data(), n);
        // All n bins are compared, so the transform must also fill the mirrored bins above n / 2.
        worst = std::min(worst, SnrDb(dft, re, im));
        EXPECT_GT(SnrDb(dft, re, im), 110.0) << "n " << n;
        // The core transform has the positive exponent.
        std::vector<float> cre = x, cim = Noise(n, 99 + n);
        // This reference has to be complete before FftCore runs, because the core works in place
        // and destroys cre and cim.
        std::vector<std::complex<double>> positive(n);
        for (ULONG k = 0; k < n; ++k)
            for (ULONG t = 0; t < n; ++t)
                positive[k] += std::complex<double>(cre[t], cim[t]) * std::polar(1.0, 2.0 * M_PI * k * t / n);
        FftCore(cre.data(), cim.data(), n);
        EXPECT_GT(SnrDb(positive, cre, cim), 110.0) << "n " << n;
    }
    std::printf("[ FFT      ] against the direct DFT: at least %.1f dB SNR, 2 to 1024 points\n", worst);
}

TEST_F(SpectralTest, InverseOfTheForwardTransformIsTheFrame)
{
    for (ULONG n = 4; n <= 1024; n *= 2) {
        const std::vector<float> x = Noise(n, 31 + n, 30000.0);
        std::vector<float> re = x, im(n);
        ForwardRealFft(re.data(), im.data(), n);
        // The result is compared with x without any factor, so the pair has to contain the 1 / n
        // scaling. Without it, 1024 points would come back 1024 times too large, at about -60 dB.
        InverseFft(re.data(), im.data(), n);
        double signal = 0, error = 0, imaginary = 0;
        for (ULONG t = 0; t < n; ++t) {
            signal += double(x[t]) * x[t];
            error += (double(re[t]) - x[t]) * (double(re[t]) - x[t]);
            imaginary += double(im[t]) * im[t];
        }
        EXPECT_GT(10 * std::log10(signal / error), 110.0) << "n " << n;
        // A real frame must come back real. The tiny addend keeps the divisor above zero when the
        // imaginary part vanishes completely.
        EXPECT_GT(10 * std::log10(signal / (imaginary + 1e-300)), 110.0) << "n " << n;
    }
}

TEST_F(SpectralTest, SineWindowPairIsPowerComplementary)
{
    for (ULONG hop : {64u, 128u, 256u}) {
        std::vector<float> w(2 * hop);
        MakeSineWindow(w.data(), hop, 2 * hop);
        // The slope ends are compared exactly: for hop 64, w[63] is 1 and w[127] is 0, with no
        // rounding residue allowed.
        EXPECT_EQ(w[hop - 1], 1.0f);
        EXPECT_EQ(w[2 * hop - 1], 0.0f);
        double worst = 0;
        // Sample i of one frame overlaps sample i + hop of the frame before it. With the window
        // applied both before and after the transform, the two squares must add up to 1 for the
        // signal to keep its level.
        for (ULONG i = 0; i < hop; ++i)
            worst = std::max(worst, std::fabs(double(w[i]) * w[i] + double(w[i + hop]) * w[i + hop] - 1.0));
        EXPECT_LT(worst, 1e-6) << "hop " << hop;
    }
    // A frame longer than two overlaps is flat between its slopes.
    std::vector<float> w(12);
    // An overlap of 4 in a length of 12 rises over 0..3, stays at 1 over 4..7 and falls over
    // 8..11, so w[0] pairs with w[8] and not with w[4].
    MakeSineWindow(w.data(), 4, 12);
    for (ULONG i = 4; i < 8; ++i)
        EXPECT_EQ(w[i], 1.0f);
    EXPECT_NEAR(w[0] * w[0] + w[8] * w[8], 1.0, 1e-6);
}

// Hands out a gain of 1 in every bin.
class CUnityEstimator : public CNoiseEstimator {
public:
    CUnityEstimator(ULONG N, ULONG rate, ULONG hop) : CNoiseEstimator(N, rate, hop, 32768.0f) {}

protected:
    // With all m_Bins gains at 1 the spectrum passes unscaled, which leaves only windowing,
    // transform and overlap-add to be judged.
    VOID FinishGains() override
    {
        for (ULONG k = 0; k < m_Bins; ++k)
            m_GainOut[k] = 1.0f;
    }
};

TEST_F(SpectralTest, UnityGainsReturnTheInputDelayedByTheOverlap)
{
    struct Case {
        ULONG rate, N, W, H;
    };
    // The expected delays W - H are 64, 128 and 256 samples. The last case also has a transform
    // twice as long as its window.
    const Case cases[] = {{8000, 128, 128, 64}, {16000, 256, 256, 128}, {48000, 1024, 512, 256}};
    for (const Case& c : cases) {
        CSpectralFrameProcessor p(SpectralSuppression, new CUnityEstimator(c.N, c.rate, c.H), c.N, c.W, c.H);
        ASSERT_TRUE(p.IsValid());
        EXPECT_EQ(p.Latency(), c.W - c.H);
        // The length is a whole number of hops, so the loop below never reads or writes past the
        // end.
        const std::vector<float> x = BandLimitedNoise(40 * c.H, c.rate, 0.45 * c.rate, 3);
        std::vector<float> y(x.size());
        for (size_t at = 0; at < x.size(); at += c.H)
            p.ProcessHop(&y[at], &x[at], nullptr);
        double snr = 0;
        // Lags from 0 to 2 H are searched, and the comparison starts at 2 H to leave out the
        // start-up, where the output has no full overlap yet.
        EXPECT_EQ(BestLag(y, x, 0, 2 * c.H, 2 * c.H, y.size(), &snr), long(c.W - c.H)) << "rate " << c.rate;
        EXPECT_GT(snr, 100.0) << "rate " << c.rate;
        std::printf("[ STFT     ] unity gains, hop %u: the input %u samples late at %.1f dB SNR\n", c.H, c.W - c.H, snr);
    }
}

TEST_F(SpectralTest, SuppressionLevelsBelowSixDecibelsActAsSix)
{
    CSpectralFrameProcessor p(SpectralSuppression, 48000, 1024, 512, 256, 32768.0f);
    ASSERT_TRUE(p.IsValid());
    EXPECT_NEAR(p.FloorGain(), std::pow(10.0, -1.5), 1e-7) << "30 dB until a level is set";
    const struct {
        LONG level;
        double floor;
    } table[] = {{0, 0.501187}, {3, 0.501187}, {6, 0.501187}, {12, 0.251189}, {20, 0.1}, {40, 0.01}, {60, 0.01}};
    for (const auto& row : table) {
        p.SetSuppressionLevel(row.level);
        // The processor's own floor follows the level without a lower bound: at 60 it is 0.001
        // while the estimator stays at 0.01. At 3 both use 6 dB, 0.501.
        EXPECT_NEAR(p.FloorGain(), std::pow(10.0, -std::max<LONG>(row.level, 6) / 20.0), 1e-6) << row.level;
        // The estimator keeps at least 0.01.
        EXPECT_NEAR(p.Estimator()->FloorGain(), row.floor, 1e-5) << row.level;
    }
    std::unique_ptr<CSpectralFrameProcessor> clarity(CSpectralFrameProcessor::CreateClarity(48000, 1024, 512, 256, 32768.0f));
    ASSERT_TRUE(clarity && clarity->IsValid());
    EXPECT_NEAR(clarity->FloorGain(), 0.1, 1e-6) << "the clarity processor's floor is 20 dB";
}

TEST_F(SpectralTest, ShapesTheOverlapAddCannotServeAreInvalid)
{
    // In order: a length that is no power of two, one of 2048 points, a window longer than its
    // transform, a zero hop, and a window that is no whole number of hops.
    const struct {
        ULONG N, W, H;
    } table[] = {{1000, 512, 256}, {2048, 512, 256}, {512, 1024, 256}, {1024, 512, 0}, {1024, 600, 256}};
    for (const auto& row : table) {
        CSpectralFrameProcessor p(SpectralSuppression, 48000, row.N, row.W, row.H, 32768.0f);
        EXPECT_FALSE(p.IsValid()) << row.N << " " << row.W << " " << row.H;
        // A zero hop has no samples to pass on, so only its validity is checked.
        if (row.H) {
            const std::vector<float> x = Noise(row.H, 5);
            std::vector<float> y(row.H, 0.0f);
            p.ProcessHop(y.data(), x.data(), nullptr);
            // The comparison is exact and undelayed: an invalid processor copies the hop straight
            // through, without the W - H samples of a valid one.
            EXPECT_EQ(y, x) << "passes its input on";
        }
    }
}

}  // namespace
