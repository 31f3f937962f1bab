// Measured responses of the output-rate converters and the dither's error.
#include "OutputRateConverters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Magnitude (linear) of an impulse response at f for rate fs.
double Magnitude(const std::vector<double>& h, double f, double fs)
{
    double re = 0, im = 0;
    for (size_t k = 0; k < h.size(); ++k) {
        re += h[k] * std::cos(2 * M_PI * f / fs * static_cast<double>(k));
        im -= h[k] * std::sin(2 * M_PI * f / fs * static_cast<double>(k));
    }
    return std::hypot(re, im);
}

// The interpolator's impulse response at the output rate, scaled so the
// pass band has unity gain (one input sample spreads over four outputs).
std::vector<double> InterpolatorImpulse()
{
    CInterpolator4x interpolator;
    std::vector<float> in(kInterpolatorBlock, 0.0f), out(4 * kInterpolatorBlock);
    in[0] = 1.0f;
    interpolator.Process(in.data(), out.data());
    std::vector<double> h(out.begin(), out.end());
    for (double& v : h)
        v /= 4.0;
    return h;
}

// out[4j] is window[j + 15]: 15 samples after the window's oldest, 16 before
// its newest (the current input j).
TEST(Interpolator4x, PhaseZeroIsTheWindowsSixteenthSample)
{
    CInterpolator4x interpolator;
    std::vector<float> in(kInterpolatorBlock), out(4 * kInterpolatorBlock);
    for (ULONG i = 0; i < kInterpolatorBlock; ++i)
        in[i] = static_cast<float>(i + 1);
    interpolator.Process(in.data(), out.data());
    interpolator.Process(in.data(), out.data());
    for (ULONG j = 0; j < kInterpolatorBlock; ++j) {
        const float expect = j >= 16 ? in[j - 16] : in[kInterpolatorBlock - 16 + j];
        ASSERT_EQ(out[4 * j], expect) << j;
    }
}

TEST(Interpolator4x, PassBandRippleAndImageRejection)
{
    const std::vector<double> h = InterpolatorImpulse();
    double ripple = 0;
    for (double f = 0; f <= 20000; f += 100)
        ripple = std::max(ripple, std::fabs(20 * std::log10(Magnitude(h, f, 192000))));
    double stop = -400;
    for (double f = 28000; f <= 96000; f += 100)
        stop = std::max(stop, 20 * std::log10(Magnitude(h, f, 192000)));
    EXPECT_LT(ripple, 0.01) << "pass band 0..20 kHz";
    EXPECT_LT(stop, -80.0) << "stop band from 28 kHz";
}

// Gain of the decimator for a sine at f (48 kHz in, 8 kHz out), measured
// on the output after the filter has filled.
double DecimatorGainDb(double f)
{
    CDecimator6x decimator;
    const ULONG blocks = 60;
    std::vector<float> in(kInterpolatorBlock);
    float out[32];
    double energy = 0;
    ULONG count = 0, n = 0;
    for (ULONG b = 0; b < blocks; ++b) {
        for (ULONG i = 0; i < kInterpolatorBlock; ++i, ++n)
            in[i] = static_cast<float>(1000.0 * std::sin(2 * M_PI * f * n / 48000.0));
        const ULONG produced = decimator.Process(in.data(), out, kInterpolatorBlock);
        if (b >= 4)
            for (ULONG i = 0; i < produced; ++i, ++count)
                energy += static_cast<double>(out[i]) * out[i];
    }
    const double rms = std::sqrt(energy / count);
    return 20 * std::log10(rms / (1000.0 / std::sqrt(2.0)));
}

TEST(Decimator6x, SixBlocksGiveOneBlockOfOutput)
{
    CDecimator6x decimator;
    std::vector<float> in(kInterpolatorBlock, 1.0f);
    float out[32];
    ULONG total = 0;
    for (int b = 0; b < 6; ++b) {
        const ULONG produced = decimator.Process(in.data(), out, kInterpolatorBlock);
        EXPECT_TRUE(produced == 21 || produced == 22);
        total += produced;
    }
    EXPECT_EQ(total, 128u);
}

TEST(Decimator6x, PassBandRippleAndAliasRejection)
{
    double ripple = 0;
    for (double f : {100.0, 500.0, 1000.0, 2000.0, 2500.0, 3000.0})
        ripple = std::max(ripple, std::fabs(DecimatorGainDb(f)));
    double alias = -400;
    for (double f : {5000.0, 6000.0, 9000.0, 13000.0, 17000.0, 23000.0})
        alias = std::max(alias, DecimatorGainDb(f));
    EXPECT_LT(ripple, 0.1) << "pass band 0..3 kHz";
    EXPECT_LT(alias, -45.0) << "what folds back from 5 kHz up";
}

// Silence: the first sample is 0 or -1; with the error fed back every
// sample is within one step of zero and the running sum of the output never
// leaves the fed-back error's range (-1.5, 0.5] steps.
TEST(DitherState, SilenceStaysWithinOneStepAndKeepsNoOffset)
{
    CDitherState dither;
    std::vector<float> in(kDitherBlock, 0.0f), out(kDitherBlock);
    double sum = 0;
    for (int b = 0; b < 64; ++b) {
        dither.Process(in.data(), out.data());
        if (b == 0) {
            ASSERT_TRUE(out[0] == 0.0f || out[0] == -1.0f) << out[0];
        }
        for (float v : out) {
            ASSERT_TRUE(v == 0.0f || v == -1.0f || v == 1.0f) << v;
            sum += v;
            ASSERT_TRUE(sum > -1.5 && sum <= 0.5) << sum;
        }
    }
}

// The requantisation error e (in 16-bit steps) that the error feedback
// carries: out - x = e[n] - e[n-1]. It is the triangular dither (+-1/2 step)
// plus the rounding down to a step; centred by the half step of the
// rounding it lies within +-1 step and its density is the triangle
// convolved with the one-step box.
TEST(DitherState, ErrorIsTriangularDitherWithinOneStep)
{
    CDitherState dither;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> level(-20000.0, 20000.0);
    std::vector<float> in(kDitherBlock), out(kDitherBlock);
    double e = 0, worst = 0, sumError = 0;
    ULONG central = 0, total = 0;
    for (int b = 0; b < 256; ++b) {
        for (float& x : in)
            x = static_cast<float>(level(random));
        dither.Process(in.data(), out.data());
        for (ULONG i = 0; i < kDitherBlock; ++i) {
            ASSERT_EQ(out[i], std::floor(out[i]));
            const double x = std::trunc(256.0 * in[i]) / 256.0;
            e += out[i] - x;
            sumError += out[i] - x;
            const double centred = e + 0.5;
            worst = std::max(worst, std::fabs(centred));
            central += std::fabs(centred) < 0.5 ? 1 : 0;
            ++total;
        }
    }
    // P(|tri + box| < 1/2) for a triangle of +-1/2 and a box of width 1.
    double expected = 0;
    const int steps = 2000;
    for (int i = 0; i < steps; ++i) {
        const double t = -0.5 + (i + 0.5) / steps;  // dither value
        const double tri = 2.0 - 4.0 * std::fabs(t);  // density on [-1/2, 1/2]
        // box on [-1/2, 1/2]: P(|t + u| < 1/2)
        const double lo = std::max(-0.5, -0.5 - t), hi = std::min(0.5, 0.5 - t);
        expected += tri * std::max(0.0, hi - lo) / steps;
    }
    EXPECT_LE(worst, 1.0 + 1e-9);
    EXPECT_NEAR(static_cast<double>(central) / total, expected, 0.01);
    EXPECT_LT(std::fabs(sumError / total), 0.001) << "no bias";
}

}  // namespace
