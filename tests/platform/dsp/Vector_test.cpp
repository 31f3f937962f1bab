#include "dsp/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "DspTestSupport.h"

namespace kx::dsp {
namespace {

// Lengths around the vector widths, so that the vector body and the scalar
// tail both run.
constexpr int kLengths[] = {0, 1, 7, 8, 9, 31, 1000, 1027};

struct BinaryCase {
    const char* name;
    std::function<Status(const float*, const float*, float*, int)> op;
    std::function<double(double, double, double)> want;  // (a, b, dst before)
};

TEST(Vector, ElementWiseOperationsMatchDoubleReference) {
    const BinaryCase cases[] = {
        {"Add", Add, [](double a, double b, double) { return a + b; }},
        {"Subtract", Subtract, [](double a, double b, double) { return a - b; }},
        {"Multiply", Multiply, [](double a, double b, double) { return a * b; }},
        {"Divide", Divide, [](double a, double b, double) { return a / b; }},
        {"AddProduct", AddProduct, [](double a, double b, double d) { return d + a * b; }},
        {"Maximum", Maximum, [](double a, double b, double) { return std::max(a, b); }},
        {"Minimum", Minimum, [](double a, double b, double) { return std::min(a, b); }},
        {"AddConst", [](const float* a, const float*, float* d, int n) { return AddConst(a, 0.25f, d, n); },
         [](double a, double, double) { return a + 0.25; }},
        {"MultiplyConst", [](const float* a, const float*, float* d, int n) { return MultiplyConst(a, -3.0f, d, n); },
         [](double a, double, double) { return -3.0 * a; }},
        {"AddProductConst",
         [](const float* a, const float*, float* d, int n) { return AddProductConst(a, 0.5f, d, n); },
         [](double a, double, double d) { return d + 0.5 * a; }},
        {"MaxWithFloor", [](const float* a, const float*, float* d, int n) { return MaxWithFloor(a, 0.1f, d, n); },
         [](double a, double, double) { return std::max(a, double(0.1f)); }},
        {"MinWithCeiling",
         [](const float* a, const float*, float* d, int n) { return MinWithCeiling(a, -0.2f, d, n); },
         [](double a, double, double) { return std::min(a, double(-0.2f)); }},
        {"Copy", [](const float* a, const float*, float* d, int n) { return Copy(a, d, n); },
         [](double a, double, double) { return a; }},
        {"Set", [](const float*, const float*, float* d, int n) { return Set(4.5f, d, n); },
         [](double, double, double) { return 4.5; }},
        {"Zero", [](const float*, const float*, float* d, int n) { return Zero(d, n); },
         [](double, double, double) { return 0.0; }},
        {"Sqrt", [](const float*, const float* b, float* d, int n) { return Sqrt(b, d, n); },
         [](double, double b, double) { return std::sqrt(b); }},
        {"Abs", [](const float* a, const float*, float* d, int n) { return Abs(a, d, n); },
         [](double a, double, double) { return std::fabs(a); }},
        {"PowerSpectrum", PowerSpectrum, [](double a, double b, double) { return a * a + b * b; }},
    };
    for (const BinaryCase& c : cases) {
        for (int n : kLengths) {
            std::vector<float> a = test::RandomFloats(n, 1), b = test::RandomFloats(n, 2, 0.5f, 4.0f);
            std::vector<float> d = test::RandomFloats(n, 3), before = d;
            ASSERT_EQ(c.op(a.data(), b.data(), d.data(), n), Status::Ok) << c.name;
            for (int i = 0; i < n; ++i) {
                double w = c.want(a[i], b[i], before[i]);
                EXPECT_NEAR(d[i], w, 1e-6 * std::max(1.0, std::fabs(w))) << c.name << " n " << n << " i " << i;
            }
            // In place: the destination is the first source.
            std::vector<float> inplace = a;
            if (n > 0 && std::string(c.name) != "AddProduct" && std::string(c.name) != "AddProductConst") {
                ASSERT_EQ(c.op(inplace.data(), b.data(), inplace.data(), n), Status::Ok);
                for (int i = 0; i < n; ++i) EXPECT_NEAR(inplace[i], c.want(a[i], b[i], a[i]), 1e-6 * 4) << c.name;
            }
        }
    }
}

// Ramps and cross-fades against the double reference, written and added,
// over falling and rising weight curves and both gains' signs.
TEST(Vector, RampsAndCrossFadesMatchDoubleReference) {
    for (int n : kLengths) {
        std::vector<float> a = test::RandomFloats(n, 6), b = test::RandomFloats(n, 7);
        std::vector<float> down(n), up(n);
        for (int i = 0; i < n; ++i) {
            down[i] = float(n - i) / float(n);
            up[i] = float(i) / float(n);
        }
        const std::vector<float> before = test::RandomFloats(n, 8);
        for (bool add : {false, true}) {
            std::vector<float> ramp = before, fade = before;
            const float start = 0.75f, step = -1.5f / float(n > 0 ? n : 1);
            ASSERT_EQ(add ? AddRamp(a.data(), start, step, ramp.data(), n) : Ramp(a.data(), start, step, ramp.data(), n),
                      Status::Ok);
            ASSERT_EQ(add ? AddCrossFade(a.data(), down.data(), 0.5f, b.data(), up.data(), -2.0f, fade.data(), n)
                          : CrossFade(a.data(), down.data(), 0.5f, b.data(), up.data(), -2.0f, fade.data(), n),
                      Status::Ok);
            for (int i = 0; i < n; ++i) {
                const double base = add ? before[i] : 0.0;
                const double r = base + (double(start) + double(step) * i) * a[i];
                const double f = base + 0.5 * down[i] * a[i] - 2.0 * up[i] * b[i];
                EXPECT_NEAR(ramp[i], r, 1e-6 * std::max(1.0, std::fabs(r))) << "ramp n " << n << " i " << i;
                EXPECT_NEAR(fade[i], f, 1e-6 * std::max(1.0, std::fabs(f))) << "fade n " << n << " i " << i;
            }
        }
    }
    float x = 1;
    EXPECT_EQ(Ramp(&x, 0, 0, nullptr, 1), Status::NullPointer);
    EXPECT_EQ(AddCrossFade(&x, nullptr, 1, &x, &x, 1, &x, 1), Status::NullPointer);
    EXPECT_EQ(CrossFade(&x, &x, 1, &x, &x, 1, &x, -1), Status::BadLength);
}

// The pair-fed kernels give, accumulator by accumulator, exactly what the
// one-signal kernels give, for two and four accumulators.
TEST(Vector, PairFedKernelsEqualTheOneSignalKernels) {
    for (int count : {2, 4}) {
        for (int n : kLengths) {
            const std::vector<float> a0 = test::RandomFloats(n, 11), a1 = test::RandomFloats(n, 12);
            const std::vector<float> b0 = test::RandomFloats(n, 13), b1 = test::RandomFloats(n, 14);
            const std::vector<float> wa = test::RandomFloats(n, 15, 0.0f, 1.0f), wb = test::RandomFloats(n, 16, 0.0f, 1.0f);
            const float ga[4] = {0.5f, -1.25f, 3.0f, 1e-10f}, gb[4] = {-0.75f, 2.0f, 1e-10f, 0.125f};
            std::vector<std::vector<float>> fades(count), products(count);
            float* fadeOut[4] = {};
            float* productOut[4] = {};
            for (int k = 0; k < count; ++k) {
                fades[k] = products[k] = test::RandomFloats(n, 20 + k);
                fadeOut[k] = fades[k].data();
                productOut[k] = products[k].data();
            }
            const float* a[2] = {a0.data(), a1.data()};
            const float* b[2] = {b0.data(), b1.data()};
            ASSERT_EQ(AddCrossFades(a, wa.data(), ga, b, wb.data(), gb, fadeOut, count, n), Status::Ok);
            ASSERT_EQ(AddProductConsts(a, ga, productOut, count, n), Status::Ok);
            for (int k = 0; k < count; ++k) {
                std::vector<float> fade = test::RandomFloats(n, 20 + k), product = fade;
                ASSERT_EQ(AddCrossFade(a[k % 2], wa.data(), ga[k], b[k % 2], wb.data(), gb[k], fade.data(), n),
                          Status::Ok);
                ASSERT_EQ(AddProductConst(a[k % 2], ga[k], product.data(), n), Status::Ok);
                EXPECT_EQ(fades[k], fade) << "fade count " << count << " n " << n << " k " << k;
                EXPECT_EQ(products[k], product) << "product count " << count << " n " << n << " k " << k;
            }
        }
    }
    for (int n : kLengths) {
        const std::vector<float> s = test::RandomFloats(n, 30);
        for (bool add : {false, true}) {
            std::vector<float> pair0 = test::RandomFloats(n, 31), pair1 = test::RandomFloats(n, 32);
            std::vector<float> one0 = pair0, one1 = pair1;
            const float step0 = 0.5f / float(n > 0 ? n : 1), step1 = -1.75f / float(n > 0 ? n : 1);
            ASSERT_EQ(add ? AddRampPair(s.data(), 0.25f, step0, pair0.data(), 1.5f, step1, pair1.data(), n)
                          : RampPair(s.data(), 0.25f, step0, pair0.data(), 1.5f, step1, pair1.data(), n),
                      Status::Ok);
            ASSERT_EQ(add ? AddRamp(s.data(), 0.25f, step0, one0.data(), n) : Ramp(s.data(), 0.25f, step0, one0.data(), n),
                      Status::Ok);
            ASSERT_EQ(add ? AddRamp(s.data(), 1.5f, step1, one1.data(), n) : Ramp(s.data(), 1.5f, step1, one1.data(), n),
                      Status::Ok);
            EXPECT_EQ(pair0, one0) << "ramp pair n " << n << " add " << add;
            EXPECT_EQ(pair1, one1) << "ramp pair n " << n << " add " << add;
        }
    }
    float x = 1, y = 2, z = 3;
    EXPECT_EQ(RampPair(&x, 0, 0, &z, 0, 0, nullptr, 1), Status::NullPointer);
    EXPECT_EQ(AddRampPair(&x, 0, 0, &z, 0, 0, &y, -1), Status::BadLength);
    const float* pair[2] = {&x, &y};
    const float* half[2] = {&x, nullptr};
    float* acc[4] = {&z, &z, nullptr, nullptr};
    const float g[4] = {1, 1, 1, 1};
    EXPECT_EQ(AddProductConsts(pair, g, acc, 3, 1), Status::BadArgument);
    EXPECT_EQ(AddProductConsts(pair, g, acc, 2, -1), Status::BadLength);
    EXPECT_EQ(AddProductConsts(pair, g, acc, 4, 1), Status::NullPointer);
    EXPECT_EQ(AddProductConsts(half, g, acc, 2, 1), Status::NullPointer);
    EXPECT_EQ(AddProductConsts(pair, nullptr, acc, 2, 1), Status::NullPointer);
    EXPECT_EQ(AddCrossFades(pair, &x, g, half, &x, g, acc, 2, 1), Status::NullPointer);
    EXPECT_EQ(AddCrossFades(pair, nullptr, g, pair, &x, g, acc, 2, 1), Status::NullPointer);
    EXPECT_EQ(AddCrossFades(pair, &x, g, pair, &x, g, acc, 2, 0), Status::Ok);
}

TEST(Vector, ReductionsMatchDoubleReference) {
    for (int n : kLengths) {
        std::vector<float> a = test::RandomFloats(n, 4), b = test::RandomFloats(n, 5);
        double dot = 0, sum = 0, maxAbs = 0;
        for (int i = 0; i < n; ++i) {
            dot += double(a[i]) * b[i];
            sum += a[i];
            maxAbs = std::max(maxAbs, std::fabs(double(a[i])));
        }
        float got = -1;
        ASSERT_EQ(DotProduct(a.data(), b.data(), n, &got), Status::Ok);
        EXPECT_NEAR(got, dot, 1e-5 * std::sqrt(double(n) + 1)) << n;
        ASSERT_EQ(Sum(a.data(), n, &got), Status::Ok);
        EXPECT_NEAR(got, sum, 1e-5 * std::sqrt(double(n) + 1)) << n;
        ASSERT_EQ(MaxAbs(a.data(), n, &got), Status::Ok);
        EXPECT_EQ(got, float(maxAbs)) << n;
    }
}

double RelativeError(float got, double want) {
    return want == 0 ? std::fabs(got) : std::fabs((double(got) - want) / want);
}

// Ln and Exp against the double library over their whole range.
TEST(Vector, LnAndExpAreAccurate) {
    std::vector<float> x;
    for (float v = 1e-37f; v < 3e38f; v *= 1.0137f) x.push_back(v);
    for (float v = 0.5f; v < 2.0f; v += 0.000731f) x.push_back(v);
    x.push_back(std::numeric_limits<float>::denorm_min());
    x.push_back(1e-40f);
    std::vector<float> y(x.size());
    ASSERT_EQ(Ln(x.data(), y.data(), int(x.size())), Status::Ok);
    double worst = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        double want = std::log(double(x[i]));
        double err = std::fabs(want) < 1e-3 ? std::fabs(double(y[i]) - want) : RelativeError(y[i], want);
        worst = std::max(worst, err);
    }
    EXPECT_LT(worst, 2e-7);

    std::vector<float> e;
    for (float v = -103.0f; v < 88.7f; v += 0.0137f) e.push_back(v);
    std::vector<float> z(e.size());
    ASSERT_EQ(Exp(e.data(), z.data(), int(e.size())), Status::Ok);
    worst = 0;
    for (size_t i = 0; i < e.size(); ++i) {
        double want = std::exp(double(e[i]));
        if (want < 1.2e-38) continue;  // subnormal results carry fewer bits
        worst = std::max(worst, RelativeError(z[i], want));
    }
    EXPECT_LT(worst, 3e-7);
}

TEST(Vector, SpecialValuesOfLnExpAndSqrt) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { const char* op; float in; float want; };  // NaN wanted: want is NaN
    const Case cases[] = {
        {"ln", 0.0f, -inf}, {"ln", -1.0f, nan}, {"ln", inf, inf}, {"ln", nan, nan}, {"ln", 1.0f, 0.0f},
        {"exp", 0.0f, 1.0f}, {"exp", 89.0f, inf}, {"exp", -104.0f, 0.0f}, {"exp", -inf, 0.0f},
        {"exp", inf, inf}, {"exp", nan, nan}, {"sqrt", -1.0f, nan}, {"sqrt", 0.0f, 0.0f}, {"sqrt", inf, inf},
    };
    for (const Case& c : cases) {
        float out = 123.0f;
        std::string op = c.op;
        Status st = op == "ln" ? Ln(&c.in, &out, 1) : op == "exp" ? Exp(&c.in, &out, 1) : Sqrt(&c.in, &out, 1);
        ASSERT_EQ(st, Status::Ok);
        if (std::isnan(c.want)) {
            EXPECT_TRUE(std::isnan(out)) << c.op << "(" << c.in << ") = " << out;
        } else {
            EXPECT_EQ(out, c.want) << c.op << "(" << c.in << ")";
        }
    }
}

TEST(Vector, RefusesNegativeLengthsAndNullArrays) {
    float a[2] = {}, d[2] = {}, r = 0;
    EXPECT_EQ(Add(a, a, d, -1), Status::BadLength);
    EXPECT_EQ(Add(nullptr, a, d, 2), Status::NullPointer);
    EXPECT_EQ(Add(nullptr, nullptr, nullptr, 0), Status::Ok);
    EXPECT_EQ(DotProduct(a, a, 2, nullptr), Status::NullPointer);
    EXPECT_EQ(Sum(a, -3, &r), Status::BadLength);
    EXPECT_EQ(Ln(a, nullptr, 1), Status::NullPointer);
}

}  // namespace
}  // namespace kx::dsp
