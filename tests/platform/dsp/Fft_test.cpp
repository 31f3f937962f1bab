#include "dsp/Fft.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DspTestSupport.h"
#include "dsp/Memory.h"

namespace kx::dsp {
namespace {

using test::Cd;
using test::DirectDft;
using test::ErrorNorm;

constexpr double kTolerance = 1e-5;

// Bins checked against the direct DFT: all of them up to 4096 points, else a
// spread of 96 (the direct DFT is O(N) per bin).
std::vector<int> BinsToCheck(int n) {
    std::vector<int> bins;
    if (n <= 4096) {
        for (int k = 0; k < n; ++k) bins.push_back(k);
        return bins;
    }
    for (int k = 0; k < 32; ++k) bins.push_back(k);
    for (int k = n - 32; k < n; ++k) bins.push_back(k);
    for (int k = 0; k < 32; ++k) bins.push_back(int((uint64_t(k) * 2654435761u) % uint64_t(n)));
    return bins;
}

struct FftHolder {
    FftSetup* setup = nullptr;
    void* work = nullptr;
    FftHolder(int order, FftScale scale) {
        EXPECT_EQ(CreateFft(order, scale, &setup), Status::Ok);
        work = Malloc(FftWorkBytes(setup));
    }
    ~FftHolder() {
        Free(work);
        DestroyFft(setup);
    }
};

enum class Layout { Interleaved, Split };
enum class Direction { Forward, Inverse };

struct ComplexCase {
    int order;
    Layout layout;
    Direction direction;
    bool inPlace;
};

std::string Name(const testing::TestParamInfo<ComplexCase>& info) {
    const ComplexCase& c = info.param;
    return "Order" + std::to_string(c.order) +
           (c.layout == Layout::Interleaved ? "Interleaved" : "Split") +
           (c.direction == Direction::Forward ? "Forward" : "Inverse") + (c.inPlace ? "InPlace" : "");
}

// Runs the transform of `c` on x (unscaled setup) and returns the result.
std::vector<Cd> RunComplex(const ComplexCase& c, const std::vector<Cd>& x, FftScale scale) {
    const int n = 1 << c.order;
    FftHolder fft(c.order, scale);
    std::vector<Cd> out(n);
    if (c.layout == Layout::Interleaved) {
        std::vector<Complex> src(n), dst(n);
        for (int i = 0; i < n; ++i) src[i] = {float(x[i].real()), float(x[i].imag())};
        Complex* target = c.inPlace ? src.data() : dst.data();
        Status st = c.direction == Direction::Forward ? FftForward(fft.setup, src.data(), target, fft.work)
                                                      : FftInverse(fft.setup, src.data(), target, fft.work);
        EXPECT_EQ(st, Status::Ok);
        for (int i = 0; i < n; ++i) out[i] = Cd(target[i].re, target[i].im);
    } else {
        std::vector<float> re(n), im(n), ore(n), oim(n);
        for (int i = 0; i < n; ++i) {
            re[i] = float(x[i].real());
            im[i] = float(x[i].imag());
        }
        float* tre = c.inPlace ? re.data() : ore.data();
        float* tim = c.inPlace ? im.data() : oim.data();
        Status st = c.direction == Direction::Forward
                        ? FftForwardSplit(fft.setup, re.data(), im.data(), tre, tim, fft.work)
                        : FftInverseSplit(fft.setup, re.data(), im.data(), tre, tim, fft.work);
        EXPECT_EQ(st, Status::Ok);
        for (int i = 0; i < n; ++i) out[i] = Cd(tre[i], tim[i]);
    }
    return out;
}

std::vector<Cd> RandomComplex(int n, uint32_t seed) {
    std::vector<float> v = test::RandomFloats(2 * size_t(n), seed);
    std::vector<Cd> x(n);
    for (int i = 0; i < n; ++i) x[i] = Cd(v[2 * i], v[2 * i + 1]);
    return x;
}

class ComplexFftTest : public testing::TestWithParam<ComplexCase> {};

// Both kernel sets: the one the processor picks and the baseline.
TEST_P(ComplexFftTest, MatchesDirectDft) {
    const ComplexCase& c = GetParam();
    const int n = 1 << c.order;
    std::vector<Cd> x = RandomComplex(n, 1000 + c.order);
    DirectDft dft(n);
    for (FftKernels kernels : {FftKernels::Auto, FftKernels::Baseline}) {
        SetFftKernels(kernels);
        std::vector<Cd> got = RunComplex(c, x, FftScale::None);
        SetFftKernels(FftKernels::Auto);
        ErrorNorm e;
        for (int k : BinsToCheck(n)) e.Add(got[k], dft.Bin(x, k, c.direction == Direction::Forward ? -1 : 1));
        EXPECT_LT(e.Relative(), kTolerance) << (kernels == FftKernels::Auto ? "auto" : "baseline");
    }
}

std::vector<ComplexCase> AllComplexCases() {
    std::vector<ComplexCase> cases;
    for (int order = kFftMinOrder; order <= kFftMaxOrder; ++order) {
        for (Layout l : {Layout::Interleaved, Layout::Split}) {
            for (Direction d : {Direction::Forward, Direction::Inverse}) {
                cases.push_back({order, l, d, false});
            }
        }
        cases.push_back({order, Layout::Interleaved, Direction::Forward, true});
        cases.push_back({order, Layout::Split, Direction::Inverse, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllOrders, ComplexFftTest, testing::ValuesIn(AllComplexCases()), Name);

// Forward then inverse with each scaling: InverseByN and ForwardByN give x
// back, None gives N x; ForwardByN's forward result is the DFT / N.
TEST(ComplexFftScaling, RoundTripsFollowTheScale) {
    struct Case {
        FftScale scale;
        double roundTripGain;
        double forwardGain;
    };
    const Case cases[] = {{FftScale::None, 1.0, 1.0}, {FftScale::InverseByN, 1.0 / 1.0, 1.0},
                          {FftScale::ForwardByN, 1.0, 0.0}};
    for (int order : {3, 4, 7, 9, 10, 11, 12, 15}) {
        const int n = 1 << order;
        std::vector<Cd> x = RandomComplex(n, 77 + order);
        for (const Case& c : cases) {
            FftHolder fft(order, c.scale);
            std::vector<Complex> a(n), b(n), back(n);
            for (int i = 0; i < n; ++i) a[i] = {float(x[i].real()), float(x[i].imag())};
            ASSERT_EQ(FftForward(fft.setup, a.data(), b.data(), fft.work), Status::Ok);
            ASSERT_EQ(FftInverse(fft.setup, b.data(), back.data(), fft.work), Status::Ok);
            const double gain = c.scale == FftScale::None ? double(n) : 1.0;
            ErrorNorm e;
            for (int i = 0; i < n; ++i) e.Add(Cd(back[i].re, back[i].im), gain * x[i]);
            EXPECT_LT(e.Relative(), kTolerance) << "order " << order << " scale " << int(c.scale);
            // Bin 1 of the forward result against the direct DFT with the scale.
            DirectDft dft(n);
            Cd want = dft.Bin(x, 1, -1) * (c.scale == FftScale::ForwardByN ? 1.0 / n : 1.0);
            EXPECT_NEAR(std::abs(Cd(b[1].re, b[1].im) - want) / std::abs(want), 0.0, kTolerance);
        }
    }
}

// No alignment is assumed: buffers one float off a vector boundary give the
// same result as aligned ones.
TEST(ComplexFftAlignment, MisalignedBuffersGiveTheSameResult) {
    for (int order : {5, 9, 10, 12}) {
        const int n = 1 << order;
        FftHolder fft(order, FftScale::InverseByN);
        std::vector<float> x = test::RandomFloats(2 * n, 31);
        std::vector<float> src(2 * n + 1), dst(2 * n + 1), work(FftWorkBytes(fft.setup) / sizeof(float) + 1);
        std::copy(x.begin(), x.end(), src.begin() + 1);
        std::vector<Complex> a(n), b(n);
        std::memcpy(a.data(), x.data(), x.size() * sizeof(float));
        ASSERT_EQ(FftForward(fft.setup, a.data(), b.data(), fft.work), Status::Ok);
        ASSERT_EQ(FftForward(fft.setup, reinterpret_cast<Complex*>(src.data() + 1),
                             reinterpret_cast<Complex*>(dst.data() + 1), work.data() + 1),
                  Status::Ok);
        EXPECT_EQ(std::memcmp(b.data(), dst.data() + 1, 2 * n * sizeof(float)), 0) << order;
        ASSERT_EQ(FftForwardSplit(fft.setup, src.data() + 1, src.data() + 1 + n, dst.data() + 1,
                                  dst.data() + 1 + n, work.data() + 1),
                  Status::Ok);
        std::vector<float> re(x.begin(), x.begin() + n), im(x.begin() + n, x.end()), ore(n), oim(n);
        ASSERT_EQ(FftForwardSplit(fft.setup, re.data(), im.data(), ore.data(), oim.data(), fft.work), Status::Ok);
        EXPECT_EQ(std::memcmp(ore.data(), dst.data() + 1, n * sizeof(float)), 0) << order;
    }
}

// A product of two spectra accumulated twice is twice the circular
// convolution of the signals.
TEST(ComplexFftLayout, ComplexMultiplyAccumulateIsCircularConvolution) {
    const int n = 64;
    FftHolder fft(6, FftScale::InverseByN);
    std::vector<Complex> a(n), b(n), fa(n), fb(n), acc(n), y(n);
    for (int i = 0; i < n; ++i) {
        a[i] = {std::sin(0.3f * i), std::cos(0.7f * i)};
        b[i] = {i < 9 ? 1.0f / (1 + i) : 0.0f, i < 5 ? -0.25f * i : 0.0f};
    }
    ASSERT_EQ(FftForward(fft.setup, a.data(), fa.data(), fft.work), Status::Ok);
    ASSERT_EQ(FftForward(fft.setup, b.data(), fb.data(), fft.work), Status::Ok);
    ASSERT_EQ(ComplexMultiplyAccumulate(fa.data(), fb.data(), acc.data(), n), Status::Ok);
    ASSERT_EQ(ComplexMultiplyAccumulate(fa.data(), fb.data(), acc.data(), n), Status::Ok);
    ASSERT_EQ(FftInverse(fft.setup, acc.data(), y.data(), fft.work), Status::Ok);
    ErrorNorm e;
    for (int i = 0; i < n; ++i) {
        double re = 0, im = 0;
        for (int j = 0; j < n; ++j) {
            const Complex& p = a[j];
            const Complex& q = b[(i - j + n) % n];
            re += double(p.re) * q.re - double(p.im) * q.im;
            im += double(p.re) * q.im + double(p.im) * q.re;
        }
        e.Add(y[i].re, 2 * re);
        e.Add(y[i].im, 2 * im);
    }
    EXPECT_LT(e.Relative(), kTolerance);
    EXPECT_EQ(ComplexMultiplyAccumulate(fa.data(), fb.data(), acc.data(), 0), Status::Ok);
    EXPECT_EQ(ComplexMultiplyAccumulate(fa.data(), nullptr, acc.data(), 1), Status::NullPointer);
    EXPECT_EQ(ComplexMultiplyAccumulate(fa.data(), fb.data(), acc.data(), -1), Status::BadLength);
}

TEST(ComplexFftArguments, RefusedWithStatus) {
    FftSetup* setup = reinterpret_cast<FftSetup*>(1);
    EXPECT_EQ(CreateFft(2, FftScale::None, &setup), Status::BadOrder);
    EXPECT_EQ(setup, nullptr);
    EXPECT_EQ(CreateFft(16, FftScale::None, &setup), Status::BadOrder);
    EXPECT_EQ(CreateFft(10, FftScale(7), &setup), Status::BadArgument);
    EXPECT_EQ(CreateFft(10, FftScale::None, nullptr), Status::NullPointer);

    FftHolder fft(5, FftScale::None);
    std::vector<Complex> a(32), b(32);
    std::vector<float> re(32), im(32);
    EXPECT_EQ(FftForward(fft.setup, a.data(), b.data(), nullptr), Status::NullPointer);
    EXPECT_EQ(FftForward(nullptr, a.data(), b.data(), fft.work), Status::NullPointer);
    EXPECT_EQ(FftInverse(fft.setup, nullptr, b.data(), fft.work), Status::NullPointer);
    EXPECT_EQ(FftForwardSplit(fft.setup, re.data(), nullptr, re.data(), im.data(), fft.work),
              Status::NullPointer);
    EXPECT_EQ(FftLength(fft.setup), 32);
    EXPECT_GE(FftWorkBytes(fft.setup), 4 * 32 * sizeof(float));
    DestroyFft(nullptr);
}

// ---- real transform ----------------------------------------------------

struct RealFftHolder {
    RealFftSetup* setup = nullptr;
    void* work = nullptr;
    RealFftHolder(int order, FftScale scale) {
        EXPECT_EQ(CreateRealFft(order, scale, &setup), Status::Ok);
        work = Malloc(RealFftWorkBytes(setup));
    }
    ~RealFftHolder() {
        Free(work);
        DestroyRealFft(setup);
    }
};

// Reads bin k (0..N/2) out of the packed layout.
Cd PackedBin(const std::vector<float>& p, int k, int n) {
    if (k == 0) return Cd(p[0], 0);
    if (k == n / 2) return Cd(p[1], 0);
    return Cd(p[2 * k], p[2 * k + 1]);
}

class RealFftTest : public testing::TestWithParam<int> {};

TEST_P(RealFftTest, ForwardMatchesDirectDftInPackedOrder) {
    const int order = GetParam(), n = 1 << order;
    std::vector<float> x = test::RandomFloats(n, 500 + order);
    RealFftHolder fft(order, FftScale::InverseByN);
    std::vector<float> packed(n);
    ASSERT_EQ(RealFftForward(fft.setup, x.data(), packed.data(), fft.work), Status::Ok);
    std::vector<Cd> xc(x.begin(), x.end());
    DirectDft dft(n);
    ErrorNorm e;
    for (int k : BinsToCheck(n / 2 + 1)) e.Add(PackedBin(packed, k, n), dft.Bin(xc, k, -1));
    e.Add(PackedBin(packed, n / 2, n), dft.Bin(xc, n / 2, -1));
    EXPECT_LT(e.Relative(), kTolerance);
}

TEST_P(RealFftTest, InverseByNRoundTripIsIdentityInPlace) {
    const int order = GetParam(), n = 1 << order;
    std::vector<float> x = test::RandomFloats(n, 900 + order);
    RealFftHolder fft(order, FftScale::InverseByN);
    std::vector<float> buf = x;
    ASSERT_EQ(RealFftForward(fft.setup, buf.data(), buf.data(), fft.work), Status::Ok);
    ASSERT_EQ(RealFftInverse(fft.setup, buf.data(), buf.data(), fft.work), Status::Ok);
    ErrorNorm e;
    for (int i = 0; i < n; ++i) e.Add(buf[i], x[i]);
    EXPECT_LT(e.Relative(), kTolerance);
}

INSTANTIATE_TEST_SUITE_P(AllOrders, RealFftTest, testing::Range(kRealFftMinOrder, kRealFftMaxOrder + 1));

// Each scaling of the real transform: the forward result against the
// unscaled one, and the round trip against x (None gives N x).
TEST(RealFftScaling, ForwardAndRoundTripFollowTheScale) {
    const int order = 9, n = 1 << order;
    std::vector<float> x = test::RandomFloats(n, 64);
    RealFftHolder plain(order, FftScale::None);
    std::vector<float> unscaled(n);
    ASSERT_EQ(RealFftForward(plain.setup, x.data(), unscaled.data(), plain.work), Status::Ok);
    struct Case {
        FftScale scale;
        double forwardGain, roundTripGain;
    };
    const Case cases[] = {{FftScale::None, 1.0, double(n)}, {FftScale::InverseByN, 1.0, 1.0},
                          {FftScale::ForwardByN, 1.0 / n, 1.0}};
    for (const Case& c : cases) {
        RealFftHolder fft(order, c.scale);
        std::vector<float> p(n), back(n);
        ASSERT_EQ(RealFftForward(fft.setup, x.data(), p.data(), fft.work), Status::Ok);
        ASSERT_EQ(RealFftInverse(fft.setup, p.data(), back.data(), fft.work), Status::Ok);
        ErrorNorm forward, trip;
        for (int i = 0; i < n; ++i) {
            forward.Add(p[i], c.forwardGain * unscaled[i]);
            trip.Add(back[i], c.roundTripGain * x[i]);
        }
        EXPECT_LT(forward.Relative(), kTolerance) << int(c.scale);
        EXPECT_LT(trip.Relative(), kTolerance) << int(c.scale);
    }
}

// Known signals land on known slots: DC in [0], Nyquist in [1], a cosine of
// bin 3 in [6] (real), a sine of bin 5 in [11] (imaginary, -N/2).
TEST(RealFftLayout, ElementOrderOfThePackedSpectrum) {
    const int order = 10, n = 1 << order;
    RealFftHolder fft(order, FftScale::None);
    std::vector<float> x(n), p(n);
    for (int t = 0; t < n; ++t) {
        x[t] = 0.25f + ((t & 1) ? -0.5f : 0.5f) + float(std::cos(2 * M_PI * 3 * t / n)) +
               float(std::sin(2 * M_PI * 5 * t / n));
    }
    ASSERT_EQ(RealFftForward(fft.setup, x.data(), p.data(), fft.work), Status::Ok);
    std::vector<float> want(n, 0.0f);
    want[0] = 0.25f * n;
    want[1] = 0.5f * n;
    want[6] = 0.5f * n;
    want[11] = -0.5f * n;
    for (int i = 0; i < n; ++i) EXPECT_NEAR(p[i], want[i], 2e-3) << "slot " << i;
}

// Multiplying packed spectra and transforming back is circular convolution.
TEST(RealFftLayout, PackedMultiplyIsCircularConvolution) {
    const int order = 10, n = 1 << order;
    RealFftHolder fft(order, FftScale::InverseByN);
    std::vector<float> a = test::RandomFloats(n, 11), b = test::RandomFloats(n, 12);
    std::vector<float> fa(n), fb(n), prod(n), acc(n), y(n), y2(n);
    ASSERT_EQ(RealFftForward(fft.setup, a.data(), fa.data(), fft.work), Status::Ok);
    ASSERT_EQ(RealFftForward(fft.setup, b.data(), fb.data(), fft.work), Status::Ok);
    ASSERT_EQ(PackedMultiply(fa.data(), fb.data(), prod.data(), n), Status::Ok);
    ASSERT_EQ(RealFftInverse(fft.setup, prod.data(), y.data(), fft.work), Status::Ok);
    // acc starts as fa x fb, then gains fa x fb once more: twice the convolution.
    acc = prod;
    ASSERT_EQ(PackedMultiplyAccumulate(fa.data(), fb.data(), acc.data(), n), Status::Ok);
    ASSERT_EQ(RealFftInverse(fft.setup, acc.data(), y2.data(), fft.work), Status::Ok);
    ErrorNorm e, e2;
    for (int i = 0; i < n; ++i) {
        double want = 0;
        for (int j = 0; j < n; ++j) want += double(a[j]) * b[(i - j + n) % n];
        e.Add(y[i], want);
        e2.Add(y2[i], 2 * want);
    }
    EXPECT_LT(e.Relative(), kTolerance);
    EXPECT_LT(e2.Relative(), kTolerance);
}

TEST(RealFftArguments, RefusedWithStatus) {
    RealFftSetup* setup = nullptr;
    EXPECT_EQ(CreateRealFft(3, FftScale::None, &setup), Status::BadOrder);
    EXPECT_EQ(CreateRealFft(16, FftScale::None, &setup), Status::BadOrder);
    float a[4] = {}, b[4] = {}, d[4] = {};
    EXPECT_EQ(PackedMultiply(a, b, d, 3), Status::BadLength);
    EXPECT_EQ(PackedMultiply(a, b, d, 0), Status::BadLength);
    EXPECT_EQ(PackedMultiplyAccumulate(a, nullptr, d, 4), Status::NullPointer);
    RealFftHolder fft(4, FftScale::None);
    EXPECT_EQ(RealFftForward(fft.setup, a, d, nullptr), Status::NullPointer);
    EXPECT_EQ(RealFftLength(fft.setup), 16);
}

}  // namespace
}  // namespace kx::dsp
