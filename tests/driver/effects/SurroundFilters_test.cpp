// The building blocks of the virtual surround engines: the block IIR
// filter against its difference equation, the look-ahead limiter on a table
// of signals, the centre extractor's choice of what is centred, and the
// bass harmonizer's gain and harmonics, all measured against double
// precision.
#include "BassHarmonizer.h"
#include "BlockIirFilter.h"
#include "CenterExtractor.h"
#include "SurroundPeakLimiter.h"
#include "ToneLevel.h"
#include "support/SurroundSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using kx::test::Noise;
using kx::test::Sine;
using kx::test::ToneLevel;

namespace {

constexpr double kRate = 48000.0;
constexpr ULONG N = surround::kSurroundBlock;

struct FilterCase {
    const char* name;
    const float* coefficients;
    ULONG order;
};
const FilterCase kFilters[] = {
    {"output high-pass", g_SurroundOutputHighPass, 2},   {"centre detector low-pass", g_CenterDetectorLowPass, 2},
    {"centre detector high-pass", g_CenterDetectorHighPass, 2},
    {"harmonizer low-pass, first section", g_HarmonizerLowPassSections[0], 2},
    {"harmonizer low-pass, second section", g_HarmonizerLowPassSections[1], 2},
    {"harmonizer band low-pass", g_HarmonizerBandLowPass, 2}, {"harmonizer band high-pass", g_HarmonizerBandHighPass, 2},
    {"diffusion loop low-pass", g_DiffusionLoopLowPass, 2},
};

// Every table, run in blocks of several lengths (in place and not), follows
// its difference equation across the block edges.
TEST(BlockIirFilter, EveryTableMatchesItsDifferenceEquationAcrossBlocks)
{
    const std::vector<float> x = Noise(7, 6000, 12000.0);
    const std::vector<double> xd(x.begin(), x.end());
    for (const FilterCase& f : kFilters) {
        const std::vector<double> reference = kx::test::DifferenceEquation(f.coefficients, f.order, xd);
        for (ULONG block : {512u, 128u, 37u, 1u}) {
            SCOPED_TRACE(std::string(f.name) + ", blocks of " + std::to_string(block));
            std::vector<float> y = x;
            double state[2 * kBlockIirMaxOrder] = {};
            for (size_t at = 0; at < y.size(); at += block) {
                const ULONG n = static_cast<ULONG>(std::min<size_t>(block, y.size() - at));
                const BLOCK_IIR_FILTER d = {y.data() + at, f.coefficients, state, y.data() + at, f.order, n};
                BlockIirFilter(d);
            }
            double error = 0, power = 0;
            for (size_t i = 0; i < y.size(); ++i) {
                error += (y[i] - reference[i]) * (y[i] - reference[i]);
                power += reference[i] * reference[i];
            }
            EXPECT_GT(10 * std::log10(power / std::max(error, 1e-300)), 100.0);
        }
    }
    // A fourth order runs too, and a descriptor out of range filters nothing.
    const float fourth[10] = {0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 1.0f, -0.5f, 0.2f, -0.1f, 0.05f};
    const std::vector<double> reference = kx::test::DifferenceEquation(fourth, 4, xd);
    std::vector<float> y(x.size());
    double state4[8] = {};
    for (size_t at = 0; at < y.size(); at += 100) {
        const BLOCK_IIR_FILTER d = {x.data() + at, fourth, state4, y.data() + at, 4,
                                    static_cast<ULONG>(std::min<size_t>(100, y.size() - at))};
        BlockIirFilter(d);
    }
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR(y[i], reference[i], 1e-5 * 12000) << i;
    float v[4] = {1, 2, 3, 4};
    double state[10] = {};
    const BLOCK_IIR_FILTER bad = {v, fourth, state, v, 5, 4};
    BlockIirFilter(bad);
    EXPECT_EQ(v[3], 4.0f);
}

// The harmonizer's fourth-order low-pass: the direct form with the system's
// 7-digit coefficients has a pole outside the unit circle, so its impulse
// response grows without end; the two sections that replace it decay, pass
// the deep bass at unity and are 3 dB down at 190.7 Hz.
TEST(BlockIirFilter, TheHarmonizerLowPassIsStableAsTwoSections)
{
    const float quoted[10] = {2.34867e-08f, 9.39469e-08f, 1.409204e-07f, 9.39469e-08f, 2.34867e-08f,
                              1.0f,         -3.9521f,     5.85811f,     -3.859886f,   0.9538757f};
    const size_t n = 48000;
    std::vector<float> impulse(n, 0.0f), quotedOut(n), sectionsOut(n);
    impulse[0] = 1.0f;
    double q[8] = {}, s0[4] = {}, s1[4] = {};
    for (size_t at = 0; at < n; at += N) {
        const ULONG m = static_cast<ULONG>(std::min<size_t>(N, n - at));
        BlockIirFilter({impulse.data() + at, quoted, q, quotedOut.data() + at, 4, m});
        BlockIirFilter({impulse.data() + at, g_HarmonizerLowPassSections[0], s0, sectionsOut.data() + at, 2, m});
        BlockIirFilter({sectionsOut.data() + at, g_HarmonizerLowPassSections[1], s1, sectionsOut.data() + at, 2, m});
    }
    EXPECT_GT(std::fabs(quotedOut[n - 1]), 1.0f);
    EXPECT_LT(std::fabs(sectionsOut[n - 1]), 1e-12f);
    auto gainDb = [](double f) {
        return 20 * std::log10(std::abs(kx::test::Response(g_HarmonizerLowPassSections[0], 2, f, kRate) *
                                        kx::test::Response(g_HarmonizerLowPassSections[1], 2, f, kRate)));
    };
    EXPECT_NEAR(gainDb(30.0), 0.0, 0.01);
    EXPECT_NEAR(gainDb(190.7), -3.01, 0.05);
    EXPECT_LT(gainDb(1000.0), -55.0);
}

struct LimiterCase {
    const char* name;
    std::vector<float> p, q;
};

std::vector<float> Square(size_t n, double amplitude, size_t half)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>((i / half) % 2 ? -amplitude : amplitude);
    return x;
}

// Once its envelope has settled the limiter holds every signal at 0.85 of
// full scale, whatever the level or the frequency.
TEST(SurroundPeakLimiter, HoldsEightyFivePercentOfFullScaleOnATableOfSignals)
{
    const size_t n = 24 * N;
    std::vector<float> burst(n, 0.0f);
    for (size_t i = n / 2; i < n; ++i)
        burst[i] = static_cast<float>(3 * 32768.0 * std::sin(2 * M_PI * 440.0 * i / kRate));
    const LimiterCase cases[] = {
        {"100 Hz at twice full scale", Sine(n, 2 * 32768.0, 100, kRate), Sine(n, 32768.0, 150, kRate)},
        {"1 kHz at four times", Sine(n, 4 * 32768.0, 1000, kRate), std::vector<float>(n, 0.0f)},
        {"7 kHz on the second channel", std::vector<float>(n, 0.0f), Sine(n, 1.5 * 32768.0, 7000, kRate)},
        {"noise at three times", Noise(3, n, 3 * 32768.0), Noise(4, n, 3 * 32768.0)},
        {"200 Hz square at twice", Square(n, 2 * 32768.0, 120), Square(n, 2 * 32768.0, 120)},
        {"silence, then a loud burst", burst, burst},
    };
    const double limit = 0.85 * 32768.0 * 1.002;
    for (const LimiterCase& c : cases) {
        SCOPED_TRACE(c.name);
        surround::CPeakLimiter limiter;
        limiter.Reset(FALSE);
        std::vector<float> p(n), q(n);
        for (size_t at = 0; at < n; at += N)
            limiter.Run(c.p.data() + at, c.q.data() + at, p.data() + at, q.data() + at, N);
        // Settled: 20 ms after the start and after the burst's onset.
        double peak = 0;
        for (size_t i = 960; i < n; ++i)
            if (i < n / 2 || i >= n / 2 + 960)
                peak = std::fmax(peak, std::fmax(std::fabs(p[i]), std::fabs(q[i])));
        EXPECT_LE(peak, limit);
        EXPECT_GT(peak, 0.8 * 32768.0);
    }
}

// Below the threshold the limiter is a delay of its 32-sample look-ahead,
// and in wide scale a 16-bit-scale signal is never touched.
TEST(SurroundPeakLimiter, PassesQuietSignalsDelayedByItsLookAhead)
{
    for (BOOLEAN wide : {FALSE, TRUE}) {
        const std::vector<float> x = Noise(11, 4 * N, wide ? 3 * 32768.0 : 0.8 * 27852.8);
        surround::CPeakLimiter limiter;
        limiter.Reset(wide);
        std::vector<float> y(x.size());
        for (size_t at = 0; at < x.size(); at += N)
            limiter.Run(x.data() + at, nullptr, y.data() + at, nullptr, N);
        for (size_t i = 0; i < surround::kLimiterLookAhead; ++i)
            EXPECT_EQ(y[i], 0.0f);
        for (size_t i = surround::kLimiterLookAhead; i < x.size(); ++i)
            ASSERT_EQ(y[i], x[i - surround::kLimiterLookAhead]) << i;
    }
}

// The centre extractor keeps what both channels share and nothing that
// only one side, or the difference of the two, carries: a table of
// stereo images, measured at 1 kHz after it has settled.
TEST(CenterExtractor, ReturnsTheSharedPartOfThePairOnly)
{
    struct Case {
        const char* name;
        double left, right;  // gains of a 1 kHz tone on each side
        double level;
        double expected;  // extracted amplitude over the tone's, before the detector band
    };
    const Case cases[] = {
        {"mono", 1.0, 1.0, 1.0, 2 * 0.707}, {"mono at level 2", 1.0, 1.0, 2.0, 4 * 0.707},
        {"left only", 1.0, 0.0, 1.0, 0.0},  {"right only", 0.0, 1.0, 1.0, 0.0},
        {"anti-phase", 1.0, -1.0, 1.0, 0.0},
    };
    const double band = std::abs(kx::test::Response(g_CenterDetectorHighPass, 2, 1000, kRate) *
                                 kx::test::Response(g_CenterDetectorLowPass, 2, 1000, kRate));
    const std::vector<float> tone = Sine(60 * N, 8000.0, 1000.0, kRate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        surround::CCenterExtractor extractor;
        extractor.Init();
        extractor.SetLevel(static_cast<float>(c.level));
        std::vector<float> out(tone.size());
        float l[N], r[N];
        for (size_t at = 0; at < tone.size(); at += N) {
            for (ULONG i = 0; i < N; ++i) {
                l[i] = static_cast<float>(c.left * tone[at + i]);
                r[i] = static_cast<float>(c.right * tone[at + i]);
            }
            extractor.Process(l, r, out.data() + at);
        }
        const size_t tail = 8 * N;
        const double measured = ToneLevel(out.data() + out.size() - tail, 1, tail, kRate, 1000.0) / 8000.0;
        if (c.expected > 0)
            EXPECT_NEAR(measured, c.expected * band, 0.02 * c.expected * band);
        else
            EXPECT_LT(measured, 1e-3);
    }
    // The grid's corners.
    float g1, g2;
    surround::CCenterExtractor::GridGains(1.0f, 0.0f, &g1, &g2);
    EXPECT_EQ(g1, 0.0f);
    EXPECT_EQ(g2, 0.5f);
    surround::CCenterExtractor::GridGains(0.0f, 1.0f, &g1, &g2);
    EXPECT_FLOAT_EQ(g1, 0.707f);
    EXPECT_FLOAT_EQ(g2, 0.707f);
    surround::CCenterExtractor::GridGains(-0.5f, 0.5f, &g1, &g2);
    EXPECT_FLOAT_EQ(g1, 0.5f * (0.5f * 0.707f + 0.5f * 0.354f) + 0.5f * (0.5f * 0.5f + 0.5f * 0.5f));
}

// The harmonizer lifts the upper bass by half its band filter's response
// (a level of 0 passes the ears unchanged); in the 16-bit scale its
// nonlinearity adds the second harmonic of a deep tone, which the wide
// scale, the one Init selects, leaves 60 dB down.
TEST(BassHarmonizer, LiftsTheUpperBassAndAddsHarmonicsOfTheDeepBass)
{
    const size_t n = 40 * N;
    const size_t tail = 16 * N;
    const size_t delay = surround::kLimiterLookAhead;
    const double bin = kRate / tail;
    // Whole cycles in the measured tail (bins of 48000 / 8192 Hz).
    for (double f : {10 * bin, 26 * bin, 51 * bin, 171 * bin, 853 * bin}) {
        SCOPED_TRACE(f);
        const std::vector<float> x = Sine(n, 6000.0, f, kRate);
        surround::CBassHarmonizer harmonizer;
        harmonizer.Init();
        harmonizer.SetLevel(1.0f);
        std::vector<float> left = x, right = x;
        for (size_t at = 0; at < n; at += N)
            harmonizer.Process(left.data() + at, right.data() + at);
        const std::complex<double> expected =
            kx::test::Response(g_SurroundOutputHighPass, 2, f, kRate) *
            (1.0 + 0.5 * kx::test::Response(g_HarmonizerBandHighPass, 2, f, kRate) *
                       kx::test::Response(g_HarmonizerBandLowPass, 2, f, kRate));
        const double gain = ToneLevel(left.data() + n - tail, 1, tail, kRate, f) /
                            ToneLevel(x.data() + n - tail - delay, 1, tail, kRate, f);
        EXPECT_NEAR(gain, std::abs(expected), 0.005 * std::abs(expected));
    }
    {
        surround::CBassHarmonizer harmonizer;
        harmonizer.Init();
        std::vector<float> x = Noise(5, N, 9000.0), y = x;
        harmonizer.Process(y.data(), y.data());
        EXPECT_EQ(x, y);
    }
    for (BOOLEAN wide : {TRUE, FALSE}) {
        SCOPED_TRACE(wide ? "wide scale" : "16-bit scale");
        const std::vector<float> x = Sine(n, 0.25 * 32768.0, 8 * bin, kRate);
        surround::CBassHarmonizer harmonizer;
        harmonizer.Init();
        harmonizer.SetWideScale(wide);
        harmonizer.SetOutputFilterAndLimit(FALSE);
        harmonizer.SetLevel(1.0f);
        std::vector<float> left = x, right = x;
        for (size_t at = 0; at < n; at += N)
            harmonizer.Process(left.data() + at, right.data() + at);
        const double second = ToneLevel(left.data() + n - tail, 1, tail, kRate, 16 * bin) /
                              ToneLevel(left.data() + n - tail, 1, tail, kRate, 8 * bin);
        if (wide)
            EXPECT_LT(20 * std::log10(second), -60.0);
        else
            EXPECT_GT(20 * std::log10(second), -40.0);
    }
}

}  // namespace
