#include "dsp/Fir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DspTestSupport.h"

namespace kx::dsp {
namespace {

// Cuts n samples into blocks: the pattern repeats, 0 included, so block
// boundaries fall everywhere relative to the filter's internal blocks.
std::vector<int> Blocks(int n, std::vector<int> pattern) {
    std::vector<int> out;
    size_t i = 0;
    for (int left = n; left > 0; ++i) {
        int b = std::min(pattern[i % pattern.size()], left);
        out.push_back(b);
        left -= b;
    }
    return out;
}

double MaxAbsError(const std::vector<float>& got, const std::vector<double>& want) {
    double e = 0;
    for (size_t i = 0; i < want.size(); ++i) e = std::max(e, std::fabs(double(got[i]) - want[i]));
    return e;
}

// ---- single rate -----------------------------------------------------------

struct FirCase {
    int taps;
    std::vector<int> pattern;
};

class FirTest : public testing::TestWithParam<FirCase> {};

TEST_P(FirTest, MatchesDirectConvolutionAcrossBlocks) {
    const FirCase& c = GetParam();
    const int n = 3000;
    std::vector<float> h = test::RandomFloats(c.taps, 7 + c.taps), x = test::RandomFloats(n, 99);
    std::vector<double> want(n, 0.0);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < c.taps && k <= i; ++k) want[i] += double(h[k]) * x[i - k];
    }
    std::vector<float> line(c.taps, 0.0f), y(n, 0.0f);
    FirFilter* f = nullptr;
    ASSERT_EQ(CreateFir(h.data(), c.taps, line.data(), &f), Status::Ok);
    int at = 0;
    for (int b : Blocks(n, c.pattern)) {
        ASSERT_EQ(FirProcess(f, x.data() + at, y.data() + at, b), Status::Ok);
        at += b;
    }
    DestroyFir(f);
    EXPECT_LT(MaxAbsError(y, want), 1e-5 * std::sqrt(double(c.taps)));
    // The delay line ends holding the newest inputs, oldest first.
    for (int k = 0; k < c.taps; ++k) EXPECT_EQ(line[k], x[n - c.taps + k]) << k;
}

INSTANTIATE_TEST_SUITE_P(Taps, FirTest,
                         testing::Values(FirCase{1, {1, 7}}, FirCase{3, {0, 1, 2, 500}},
                                         FirCase{32, {31, 33, 256}}, FirCase{33, {257, 1, 1000}},
                                         FirCase{101, {128}}, FirCase{101, {21, 22, 300}},
                                         FirCase{300, {3000}}, FirCase{300, {7, 299, 301}}));

// A second filter given the first one's delay line continues its signal: the
// line is the whole state.
TEST(Fir, DelayLineCarriesTheStateBetweenFilters) {
    const int taps = 40, n = 600;
    std::vector<float> h = test::RandomFloats(taps, 1), x = test::RandomFloats(n, 2);
    std::vector<float> lineA(taps, 0.0f), lineB(taps, 0.0f), whole(n), split(n);
    FirFilter* a = nullptr;
    FirFilter* b = nullptr;
    ASSERT_EQ(CreateFir(h.data(), taps, lineA.data(), &a), Status::Ok);
    ASSERT_EQ(FirProcess(a, x.data(), whole.data(), n), Status::Ok);
    std::fill(lineA.begin(), lineA.end(), 0.0f);
    ASSERT_EQ(FirProcess(a, x.data(), split.data(), 250), Status::Ok);
    lineB = lineA;
    ASSERT_EQ(CreateFir(h.data(), taps, lineB.data(), &b), Status::Ok);
    ASSERT_EQ(FirProcess(b, x.data() + 250, split.data() + 250, n - 250), Status::Ok);
    EXPECT_EQ(split, whole);
    DestroyFir(a);
    DestroyFir(b);
}

TEST(Fir, InPlaceEqualsOutOfPlace) {
    const int taps = 17, n = 700;
    std::vector<float> h = test::RandomFloats(taps, 5), x = test::RandomFloats(n, 6);
    std::vector<float> l1(taps, 0.0f), l2(taps, 0.0f), y(n), inplace = x;
    FirFilter* f1 = nullptr;
    FirFilter* f2 = nullptr;
    ASSERT_EQ(CreateFir(h.data(), taps, l1.data(), &f1), Status::Ok);
    ASSERT_EQ(CreateFir(h.data(), taps, l2.data(), &f2), Status::Ok);
    ASSERT_EQ(FirProcess(f1, x.data(), y.data(), n), Status::Ok);
    ASSERT_EQ(FirProcess(f2, inplace.data(), inplace.data(), n), Status::Ok);
    EXPECT_EQ(inplace, y);
    DestroyFir(f1);
    DestroyFir(f2);
}

TEST(Fir, RefusesBadArguments) {
    float h[4] = {1, 0, 0, 0}, line[4] = {}, x[4] = {}, y[4] = {};
    FirFilter* f = reinterpret_cast<FirFilter*>(1);
    EXPECT_EQ(CreateFir(h, 0, line, &f), Status::BadLength);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(CreateFir(h, kFirMaxTaps + 1, line, &f), Status::BadLength);
    EXPECT_EQ(CreateFir(nullptr, 4, line, &f), Status::NullPointer);
    EXPECT_EQ(CreateFir(h, 4, nullptr, &f), Status::NullPointer);
    ASSERT_EQ(CreateFir(h, 4, line, &f), Status::Ok);
    EXPECT_EQ(FirProcess(f, x, y, -1), Status::BadLength);
    EXPECT_EQ(FirProcess(f, nullptr, y, 4), Status::NullPointer);
    EXPECT_EQ(FirProcess(f, nullptr, nullptr, 0), Status::Ok);
    EXPECT_EQ(FirSetDelayLine(f, nullptr), Status::NullPointer);
    DestroyFir(f);
    DestroyFir(nullptr);
}

// ---- multi-rate ------------------------------------------------------------

struct MultiRateCase {
    int up, upPhase, down, downPhase, taps;
    std::vector<int> pattern;
};

std::string Name(const testing::TestParamInfo<MultiRateCase>& info) {
    const MultiRateCase& c = info.param;
    return "Up" + std::to_string(c.up) + "p" + std::to_string(c.upPhase) + "Down" + std::to_string(c.down) +
           "p" + std::to_string(c.downPhase) + "Taps" + std::to_string(c.taps);
}

// y[i] = sum_k h[k] u[i D + pd - k], u[j] = x[(j - pu) / U] where U divides j - pu.
std::vector<double> DirectMultiRate(const MultiRateCase& c, const std::vector<float>& h,
                                    const std::vector<float>& x, int64_t outputs) {
    std::vector<double> y(outputs, 0.0);
    for (int64_t i = 0; i < outputs; ++i) {
        int64_t j = i * c.down + c.downPhase;
        for (int k = 0; k < c.taps; ++k) {
            int64_t m = j - k - c.upPhase;
            if (m < 0 || m % c.up != 0) continue;
            int64_t idx = m / c.up;
            if (idx < int64_t(x.size())) y[i] += double(h[k]) * x[idx];
        }
    }
    return y;
}

class MultiRateTest : public testing::TestWithParam<MultiRateCase> {};

TEST_P(MultiRateTest, MatchesTheDefinitionAcrossBlocks) {
    const MultiRateCase& c = GetParam();
    const int n = 2000;
    std::vector<float> h = test::RandomFloats(c.taps, 3 + c.taps), x = test::RandomFloats(n, 42);
    MultiRateFir* f = nullptr;
    ASSERT_EQ(CreateMultiRateFir(h.data(), c.taps, c.up, c.upPhase, c.down, c.downPhase, &f), Status::Ok);
    std::vector<float> y;
    int at = 0;
    int64_t expectedTotal = 0;
    for (int b : Blocks(n, c.pattern)) {
        int64_t count = MultiRateFirOutputCount(f, b);
        std::vector<float> out(size_t(count) + 1, -1.0f);
        int produced = -1;
        ASSERT_EQ(MultiRateFirProcess(f, x.data() + at, b, out.data(), int(out.size()), &produced), Status::Ok);
        ASSERT_EQ(produced, count);
        y.insert(y.end(), out.begin(), out.begin() + produced);
        at += b;
        expectedTotal += count;
    }
    // An output exists for every i with i D + pd - pu < n U.
    int64_t ready = (int64_t(n) * c.up - c.downPhase + c.upPhase + c.down - 1) / c.down;
    EXPECT_EQ(int64_t(y.size()), ready);
    EXPECT_EQ(expectedTotal, ready);  // the counts announced per block add up to it too
    std::vector<double> want = DirectMultiRate(c, h, x, int64_t(y.size()));
    EXPECT_LT(MaxAbsError(y, want), 1e-5 * std::sqrt(double(c.taps)));
    DestroyMultiRateFir(f);
}

INSTANTIATE_TEST_SUITE_P(
    Factors, MultiRateTest,
    testing::Values(MultiRateCase{1, 0, 3, 2, 71, {1, 2, 1023, 1024}},  // decimate by 3
                    MultiRateCase{3, 0, 1, 0, 69, {1, 5, 343}},          // interpolate by 3
                    MultiRateCase{1, 0, 6, 0, 72, {128}},                // decimate by 6
                    MultiRateCase{4, 0, 1, 0, 128, {128, 7}},            // interpolate by 4
                    MultiRateCase{160, 0, 147, 0, 3200, {441, 1, 2000}},  // 44.1 to 48 kHz
                    MultiRateCase{147, 5, 160, 9, 3528, {480, 3}},        // 48 to 44.1 kHz
                    MultiRateCase{2, 1, 3, 2, 37, {0, 1, 2, 3}},
                    MultiRateCase{5, 4, 5, 0, 11, {1500, 500}},
                    MultiRateCase{1, 0, 1, 0, 5, {17}}),
    Name);

// The continuous stream is independent of how it is cut, so a reset stream
// repeats itself exactly.
TEST(MultiRate, ResetRestartsTheStream) {
    std::vector<float> h = test::RandomFloats(48, 9), x = test::RandomFloats(500, 10);
    MultiRateFir* f = nullptr;
    ASSERT_EQ(CreateMultiRateFir(h.data(), 48, 3, 1, 2, 1, &f), Status::Ok);
    std::vector<float> a(1000), b(1000);
    int na = 0, nb = 0;
    ASSERT_EQ(MultiRateFirProcess(f, x.data(), 500, a.data(), 1000, &na), Status::Ok);
    MultiRateFirReset(f);
    ASSERT_EQ(MultiRateFirProcess(f, x.data(), 500, b.data(), 1000, &nb), Status::Ok);
    EXPECT_EQ(na, nb);
    EXPECT_EQ(a, b);
    DestroyMultiRateFir(f);
}

TEST(MultiRate, RefusesBadArgumentsAndShortOutput) {
    float h[8] = {1, 1, 1, 1, 1, 1, 1, 1}, x[30] = {}, y[30] = {};
    MultiRateFir* f = nullptr;
    struct Bad { int up, upPhase, down, downPhase; };
    const Bad bad[] = {{0, 0, 1, 0}, {1, 1, 1, 0}, {2, -1, 1, 0}, {1, 0, 0, 0}, {1, 0, 3, 3},
                       {kFirMaxFactor + 1, 0, 1, 0}};
    for (const Bad& b : bad) {
        EXPECT_EQ(CreateMultiRateFir(h, 8, b.up, b.upPhase, b.down, b.downPhase, &f), Status::BadArgument);
        EXPECT_EQ(f, nullptr);
    }
    EXPECT_EQ(CreateMultiRateFir(h, 0, 1, 0, 1, 0, &f), Status::BadLength);
    ASSERT_EQ(CreateMultiRateFir(h, 8, 3, 0, 1, 0, &f), Status::Ok);
    ASSERT_EQ(MultiRateFirOutputCount(f, 10), 30);
    int produced = -1;
    EXPECT_EQ(MultiRateFirProcess(f, x, 10, y, 29, &produced), Status::BadLength);
    EXPECT_EQ(produced, 0);
    EXPECT_EQ(MultiRateFirOutputCount(f, 10), 30);  // nothing was consumed
    EXPECT_EQ(MultiRateFirProcess(f, nullptr, 10, y, 30, &produced), Status::NullPointer);
    EXPECT_EQ(MultiRateFirProcess(f, x, 10, y, 30, &produced), Status::Ok);
    EXPECT_EQ(produced, 30);
    DestroyMultiRateFir(f);
}

}  // namespace
}  // namespace kx::dsp
