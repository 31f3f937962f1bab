// The IIR filter and its fixed kinds, the analysis windows and the two
// delay lines, measured with sines and impulses against double precision.
#include "AnalysisWindow.h"
#include "FractionalDelay.h"
#include "VoiceIirFilter.h"
#include "SampleDelay.h"
#include "VoicePoolTags.h"
#include "support/VoiceTestSupport.h"

namespace {

using kx::test::Db;
using kx::test::Noise;
using kx::test::ToneAmplitude;
using kx::test::VoicePoolTest;

// Feeds sines, impulses, noise and a counting ramp through the filters, windows and delay lines
// and compares the results with values worked out in the tests: the difference equation run in
// double, a closed formula, or a sine with its phase shifted. GainDb turns a filter into one level
// at one frequency, which the fixed-kind test holds against its limits. The filters and delays
// keep history between calls, so several tests split a signal into unequal blocks and expect the
// joined output to show no seams.
class FiltersTest : public VoicePoolTest {};

// Gain (dB) of a filter at f, from a sine run long enough to settle.
double GainDb(CVoiceIirFilter& filter, double f, double rate)
{
    // The filter may still hold history from an earlier run, which would leak into this
    // measurement.
    filter.ResetState();
    const size_t n = size_t(rate);  // one second
    auto x = kx::test::ToFloat(kx::test::Sine(f, rate, 1000.0, n));
    std::vector<float> y(n);
    filter.Filter(x.data(), LONG(n), y.data());
    // Only the second half second is measured, after the start-up transient has died away.
    // Dividing by the amplitude of x measured in the same way leaves just the filter's gain.
    const size_t half = n / 2;
    return Db(ToneAmplitude(y, f, rate, half, half) / ToneAmplitude(x, f, rate, half, half));
}

TEST_F(FiltersTest, IirFilterFollowsItsDifferenceEquation)
{
    const float b[] = {0.5f, 0.25f, -0.125f};
    const float a[] = {1.0f, -0.5f, 0.2f};
    CVoiceIirFilter filter(b, 3, a, 3);
    ASSERT_TRUE(filter.IsValid());
    Noise noise(3);
    std::vector<float> x(300);
    for (float& v : x)
        v = float(noise.Next());
    std::vector<double> want(x.size());
    // Works out y[n] = 0.5x[n] + 0.25x[n-1] - 0.125x[n-2] + 0.5y[n-1] - 0.2y[n-2]. The test j <= n
    // treats everything before the first sample as zero, which matches a fresh filter.
    for (size_t n = 0; n < x.size(); ++n) {
        double y = 0.0;
        for (size_t j = 0; j < 3 && j <= n; ++j)
            y += b[j] * double(x[n - j]);
        for (size_t j = 1; j < 3 && j <= n; ++j)
            y -= a[j] * want[n - j];
        want[n] = y;
    }
    // In pieces, in place (no output array): the state carries across calls.
    std::vector<float> y = x;
    size_t at = 0;
    // The pieces add up to exactly the 300 samples of x. The first, a single sample, is shorter
    // than the two samples of history the filter needs, so the second piece must draw on state
    // from before and after it.
    for (size_t piece : {1u, 2u, 7u, 90u, 200u}) {
        filter.Filter(y.data() + at, LONG(piece), nullptr);
        at += piece;
    }
    for (size_t n = 0; n < x.size(); ++n)
        ASSERT_NEAR(y[n], want[n], 1e-5) << n;
}

TEST_F(FiltersTest, ShortDenominatorMakesAPlainFir)
{
    const float b[] = {1.0f, 2.0f, 3.0f};
    // With one coefficient there is no feedback term, and a[0] = 0.5 must not scale the output
    // either: dividing by it would give 2, 4, 6 instead of 1, 2, 3. The second impulse, at sample
    // 4, has room for only its first two taps.
    for (LONG denominatorLength : {0, 1}) {
        const float a[] = {0.5f};
        CVoiceIirFilter filter(b, 3, denominatorLength ? a : nullptr, denominatorLength);
        ASSERT_TRUE(filter.IsValid());
        float x[6] = {1, 0, 0, 0, 1, 0}, y[6];
        filter.Filter(x, 6, y);
        const float want[6] = {1, 2, 3, 0, 1, 2};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(y[i], want[i]) << i;
    }
}

TEST_F(FiltersTest, FixedKindsPassAndStopWhereTheyShould)
{
    struct Case { IIR_FILTER_KIND kind; ULONG rate; double f; double low, high; };
    // The pre-filter is a high-pass for hum and handling noise; the
    // half-rate low-pass keeps the 8 kHz band of a 16 kHz signal.
    const Case cases[] = {
        {IirPreFilter, 16000, 1000, -0.5, 0.5},   {IirPreFilter, 16000, 3000, -0.5, 0.5},
        {IirPreFilter, 16000, 50, -60, -15},      {IirPreFilter, 8000, 1000, -0.5, 0.5},
        {IirPreFilter, 8000, 50, -60, -12},       {IirHalfRateLowPass, 16000, 500, -0.5, 0.5},
        {IirHalfRateLowPass, 16000, 3000, -1.0, 1.0}, {IirHalfRateLowPass, 16000, 5000, -200, -30},
        {IirHalfRateLowPass, 16000, 7000, -200, -40},
    };
    // The factory hands over a filter that the caller must delete. Pass bands are bounded closely
    // on both sides, while in the stop bands the upper limit is the one that matters: -30 dB
    // leaves about 3 % of the amplitude.
    for (const Case& c : cases) {
        CVoiceIirFilter* filter = CreateIirFilterOfKind(c.kind, c.rate);
        ASSERT_NE(filter, nullptr);
        const double g = GainDb(*filter, c.f, c.rate);
        EXPECT_GE(g, c.low) << "kind " << c.kind << " at " << c.rate << " Hz, " << c.f << " Hz";
        EXPECT_LE(g, c.high) << "kind " << c.kind << " at " << c.rate << " Hz, " << c.f << " Hz";
        delete filter;
    }
}

TEST_F(FiltersTest, FailedAllocationLeavesTheFilterInvalidAndInert)
{
    const float b[] = {1.0f, 2.0f};
    const float a[] = {1.0f, 0.5f};
    // Fails the first and then the second allocation of the constructor. A count beyond what the
    // constructor makes would let it succeed and break the expectation below.
    for (ULONG n = 1; n <= 2; ++n) {
        NtVerifierFailNthAllocation(n);
        CVoiceIirFilter filter(b, 2, a, 2);
        NtVerifierClearFaultInjection();
        EXPECT_FALSE(filter.IsValid()) << n;
        float x[2] = {1, 1};
        filter.Filter(x, 2, nullptr);
        EXPECT_EQ(x[0], 1.0f);
    }
}

TEST_F(FiltersTest, WindowsFollowTheirFormulasAndTheSquareRootHannReconstructs)
{
    // The zeros of this window lie just outside the array: the ends are about 0.146 and the
    // middle, i = 3, is 1.
    float hann[7];
    MakeHannWindow(hann, 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(hann[i], 0.5 - 0.5 * std::cos(2 * M_PI * (i + 1) / 8.0), 1e-7) << i;

    // Squared, the window overlap-adds to exactly 1 at a hop of V.
    for (LONG n : {512, 256, 64}) {
        // The rise peaks at v - 1 and the fall reaches zero at n - 1, so that last pair sums to 1
        // + 0. For the others, w[i] and w[i + v] act as sine and cosine of the same angle.
        const LONG v = n / 2;
        std::vector<float> w(n);
        MakeSqrtHannWindow(w.data(), v, n);
        EXPECT_EQ(w[v - 1], 1.0f);
        EXPECT_EQ(w[n - 1], 0.0f);
        double worst = 0.0;
        for (LONG i = 0; i < v; ++i)
            worst = std::max(worst, std::fabs(double(w[i]) * w[i] + double(w[i + v]) * w[i + v] - 1.0));
        EXPECT_LT(worst, 1e-6) << n;
    }
    // A rise shorter than half the window leaves a flat top.
    float w[10];
    // The rise squared is 0.25, 0.75, 1 and the fall squared 0.75, 0.25, 0, so at a hop of 7 the
    // overlapping ends again sum to 1.
    MakeSqrtHannWindow(w, 3, 10);
    const float want[10] = {float(std::sqrt(0.25)), float(std::sqrt(0.75)), 1, 1, 1, 1, 1,
                            float(std::sqrt(0.75)), float(std::sqrt(0.25)), 0};
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(w[i], want[i], 1e-6) << i;
}

TEST_F(FiltersTest, SampleDelayDelaysByWholeSamplesAcrossBlocks)
{
    auto* delay = new (NonPagedPool, kSampleDelayTag) CSampleDelay(5, 16);
    ASSERT_TRUE(delay->IsValid());
    std::vector<float> out;
    float next = 1.0f;
    // Blocks of 3 and 1 are shorter than the delay of 5, so their output comes wholly from earlier
    // pushes. The ramp starts at 1, which tells real samples from the initial zeros: out[5] must
    // be 1.
    for (ULONG block : {16u, 3u, 16u, 1u, 9u}) {
        float in[16];
        for (ULONG i = 0; i < block; ++i)
            in[i] = next++;
        delay->Push(in, block);
        out.insert(out.end(), delay->Delayed(), delay->Delayed() + block);
    }
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], i < 5 ? 0.0f : float(i - 4)) << i;
    delete delay;
}

// The fractional delay's two outputs: the copy at h1 + c, the interpolation
// at h1 - f, measured by the phase of a sine (double reference).
TEST_F(FiltersTest, FractionalDelayRealisesTheAskedDelayBetweenItsOutputs)
{
    const double rate = 16000.0;
    // The asked delay x splits into whole samples c and a fraction, and only the difference
    // between the outputs equals x. For 3.9 the copy lags by 11 + 3 = 14 samples and the
    // interpolation by 11 - 0.9 = 10.1, which are 3.9 apart.
    for (double x : {0.0, 0.17, 0.5, 1.17, 3.9, 12.25}) {
        auto* delay = new (NonPagedPool, kSampleDelayTag) CFractionalDelay(float(x), 256, 21, 1);
        ASSERT_TRUE(delay->IsValid()) << x;
        EXPECT_EQ(delay->GetDelay(), 11u);
        for (double f : {300.0, 1000.0, 3000.0}) {
            const size_t n = 64 * 256;
            auto in = kx::test::ToFloat(kx::test::Sine(f, rate, 1000.0, n));
            std::vector<float> interpolated, copied;
            for (size_t at = 0; at < n; at += 256) {
                delay->Process(in.data() + at, 256);
                interpolated.insert(interpolated.end(), delay->Interpolated(), delay->Interpolated() + 256);
                copied.insert(copied.end(), delay->Copied(), delay->Copied() + 256);
            }
            const double c = std::floor(x);
            // A lag of d samples turns the phase back by 2 * pi * f * d / rate, where f is the
            // tone's frequency, not the fraction.
            const auto wantInterpolated = kx::test::Sine(f, rate, 1000.0, n + 64, -2 * M_PI * f * (11.0 - (x - c)) / rate);
            const auto wantCopied = kx::test::Sine(f, rate, 1000.0, n, -2 * M_PI * f * (11.0 + c) / rate);
            // The interpolation only approximates the sine between samples, hence a lower limit
            // than for the copy, which moves whole samples.
            EXPECT_GT(kx::test::SnrDb(interpolated, wantInterpolated, 0, 1000, 14000), 80.0) << x << " at " << f;
            EXPECT_GT(kx::test::SnrDb(copied, wantCopied, 0, 1000, 14000), 100.0) << x << " at " << f;
        }
        delete delay;
    }
}

}  // namespace
