// The framework's filter and delay classes against double-precision
// references: the direct-form-I filter, the zero-phase block filter (for
// blocks up to the 2048 frames a ratio-4 node passes), the delay line and
// the resampler's pass band and alias rejection.
#include "BlockResampler.h"
#include "ButterworthTables.h"
#include "DelayLine.h"
#include "IirFilter.h"
#include "ZeroPhaseFilter.h"
#include "support/NodeSignals.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace nodetest;

namespace {

class FilterClassesTest : public ::testing::Test {
protected:
    void SetUp() override { NtSimReset(); }
    void TearDown() override { EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u); }
};

std::vector<double> IirReference(const float* b, size_t nb, const float* a, size_t na, const std::vector<double>& x)
{
    std::vector<double> y(x.size());
    for (size_t t = 0; t < x.size(); ++t) {
        double acc = 0.0;
        for (size_t j = 0; j < nb; ++j)
            acc += t >= j ? b[j] * x[t - j] : 0.0;
        for (size_t j = 1; j < na; ++j)
            acc -= t >= j ? a[j] * y[t - j] : 0.0;
        y[t] = acc;
    }
    return y;
}

double SnrDb(const std::vector<float>& got, const std::vector<double>& want, size_t from, size_t to)
{
    double s = 0, e = 0;
    for (size_t t = from; t < to; ++t) {
        s += want[t] * want[t];
        e += (got[t] - want[t]) * (got[t] - want[t]);
    }
    return 10 * std::log10(s / (e + 1e-300));
}

TEST_F(FilterClassesTest, DirectFormOneMatchesTheDifferenceEquationInEveryForm)
{
    const BUTTERWORTH_SECTION& row = g_LowPassTable[3];
    const float fir[] = {0.25f, -0.5f, 0.125f, 0.75f, 0.1f};
    struct Case {
        const char* name;
        const float* b;
        ULONG nb;
        const float* a;
        ULONG na;
    } cases[] = {
        {"butterworth", row.B, 4, row.A, 4},
        {"fir only (absent denominator)", fir, 5, row.A, 1},
        {"pole only (absent numerator)", row.B, 1, row.A, 4},
    };
    const std::vector<float> x = BandLimitedNoise(3000, 48000, 20000, 7);
    for (const Case& c : cases) {
        CIirFilter filter(c.b, c.nb, c.a, c.na);
        ASSERT_TRUE(filter.IsUsable());
        std::vector<float> y(x.size());
        // Uneven calls; the second half in place.
        size_t at = 0;
        for (ULONG n : {1u, 17u, 600u, 382u}) {
            filter.Filter(&y[at], &x[at], n);
            at += n;
        }
        std::copy(x.begin() + at, x.end(), y.begin() + at);
        filter.Filter(nullptr, &y[at], static_cast<ULONG>(x.size() - at));
        // An absent numerator passes the input (b = {1}); absent denominator: no feedback.
        const float one = 1.0f;
        const std::vector<double> xd(x.begin(), x.end());
        const std::vector<double> want = c.nb < 2 ? IirReference(&one, 1, c.a, c.na, xd)
                                                  : IirReference(c.b, c.nb, c.a, c.na < 2 ? 0 : c.na, xd);
        EXPECT_GT(SnrDb(y, want, 0, y.size()), 110.0) << c.name;
    }
}

TEST_F(FilterClassesTest, ReplacedCoefficientsKeepTheHistoryAndOtherLengthsChangeNothing)
{
    const BUTTERWORTH_SECTION& first = g_LowPassTable[1];
    const BUTTERWORTH_SECTION& second = g_HighPassTable[1];
    const std::vector<float> x = BandLimitedNoise(400, 48000, 20000, 3);
    CIirFilter filter(first.B, 4, first.A, 4);
    std::vector<float> y(400);
    filter.Filter(y.data(), x.data(), 200);
    filter.ReplaceCoefficients(second.B, 3, second.A, 3);  // other lengths: ignored
    filter.Filter(y.data() + 200, x.data() + 200, 100);
    filter.ReplaceCoefficients(second.B, 4, second.A, 4);
    filter.Filter(y.data() + 300, x.data() + 300, 100);
    // Reference: the same difference equation, coefficients switched at 300.
    std::vector<double> want(400);
    for (size_t t = 0; t < 400; ++t) {
        const BUTTERWORTH_SECTION& s = t < 300 ? first : second;
        double acc = 0;
        for (size_t j = 0; j < 4; ++j)
            acc += t >= j ? s.B[j] * x[t - j] : 0.0;
        for (size_t j = 1; j < 4; ++j)
            acc -= t >= j ? s.A[j] * want[t - j] : 0.0;
        want[t] = acc;
    }
    EXPECT_GT(SnrDb(y, want, 0, 400), 110.0);
}

// Forward-backward over the whole signal in double precision, then delayed
// by the look-ahead: the block filter's output for every block size, also
// the 2048-frame block of a ratio-4 node.
TEST_F(FilterClassesTest, ZeroPhaseBlocksEqualWholeSignalForwardBackwardDelayedByTheLookAhead)
{
    for (ULONG row = 0; row < kLowPassRows; ++row) {
        for (ULONG block : {64u, 512u, 1024u, 2048u}) {
            const size_t n = 6 * 2048;
            const std::vector<float> x = BandLimitedNoise(n, 192000, 90000, 11 + row);
            CZeroPhaseFilter filter(block);
            ASSERT_TRUE(filter.SetCoefficients(g_LowPassTable[row].B, 4, g_LowPassTable[row].A, 4));
            std::vector<float> y(n);
            for (size_t at = 0; at < n; at += block)
                filter.Filter(&y[at], &x[at], block);
            const BUTTERWORTH_SECTION& s = g_LowPassTable[row];
            std::vector<double> forward = IirReference(s.B, 4, s.A, 4, std::vector<double>(x.begin(), x.end()));
            std::reverse(forward.begin(), forward.end());
            std::vector<double> both = IirReference(s.B, 4, s.A, 4, forward);
            std::reverse(both.begin(), both.end());
            std::vector<double> want(n, 0.0);
            for (size_t t = kZeroPhaseLookAhead; t < n; ++t)
                want[t] = both[t - kZeroPhaseLookAhead];
            // The first look-ahead samples hold the response before the
            // signal began (not in the reference); the last block still
            // waits for its look-ahead.
            EXPECT_GT(SnrDb(y, want, kZeroPhaseLookAhead, n - block), 100.0) << "row " << row << " block " << block;
        }
    }
}

TEST_F(FilterClassesTest, DelayLineDelaysEveryPushSize)
{
    const ULONG delay = 37;
    CDelayLine line(delay, 256);
    ASSERT_TRUE(line.IsUsable());
    const std::vector<float> x = BandLimitedNoise(2000, 48000, 20000, 5);
    std::vector<float> y;
    size_t at = 0;
    for (ULONG n : {256u, 100u, 1u, 256u, 200u, 187u}) {
        line.Push(&x[at], n);
        y.insert(y.end(), line.Output(), line.Output() + n);
        at += n;
    }
    for (size_t t = 0; t < y.size(); ++t)
        ASSERT_EQ(y[t], t >= delay ? x[t - delay] : 0.0f) << t;
}

// Decimation and interpolation at every ratio: a tone well inside the pass
// band keeps its level, a tone that would alias is rejected by the row's
// forward-backward response.
TEST_F(FilterClassesTest, ResamplerKeepsThePassBandAndRejectsAliasesAtEveryRatio)
{
    for (ULONG ratio = 1; ratio <= 4; ++ratio) {
        const double high = 48000.0 * (ratio == 1 ? 1.0 : ratio);
        const ULONG highBlock = 512 * ratio;
        CBlockResampler down(static_cast<ULONG>(high), ratio == 1 ? 44100 : 48000, highBlock);
        CBlockResampler up(static_cast<ULONG>(high), ratio == 1 ? 44100 : 48000, highBlock);
        ASSERT_TRUE(down.IsUsable() && up.IsUsable()) << ratio;
        ASSERT_EQ(down.Ratio(), ratio);
        const double wn = 1.0 / (ratio + 1);  // cut-off of the row, of the higher Nyquist
        const double lowNyquist = high / (2.0 * ratio);
        const double passHz = 0.25 * wn * high / 2, stopHz = ratio == 1 ? 20000.0 : 1.4 * lowNyquist;
        for (double hz : {passHz, stopHz}) {
            const std::vector<float> x = Tone(highBlock * 12, high, hz);
            std::vector<float> low(x.size() / ratio), back(x.size());
            for (size_t b = 0; b < 12; ++b) {
                down.Decimate(&low[b * 512], &x[b * highBlock], highBlock);
                up.Interpolate(&back[b * highBlock], &low[b * 512], 512);
            }
            const double level = AmplitudeAt(back, high, hz, 4 * highBlock, 12 * highBlock) / 0.5;
            if (hz == passHz) {
                EXPECT_NEAR(20 * std::log10(level), 0.0, 0.05) << "ratio " << ratio;
            } else {
                // What folds back lies at the mirror frequency of the lower rate.
                const double alias =
                    ratio == 1 ? 0.0 : AmplitudeAt(back, high, 2 * lowNyquist - hz, 4 * highBlock, 12 * highBlock) / 0.5;
                EXPECT_LT(20 * std::log10(std::max(level, alias)), -12.0) << "ratio " << ratio;
            }
        }
    }
}

TEST_F(FilterClassesTest, RatiosBeyondTheTableAreNotUsable)
{
    CBlockResampler five(220500, 44100, 2560);
    EXPECT_EQ(five.Ratio(), 5u);
    EXPECT_FALSE(five.IsUsable());
    CBlockResampler equal(48000, 48000, 512);
    EXPECT_TRUE(equal.IsUsable());
}

}  // namespace
