// Element-wise kernels. Plain loops over independent elements, which the
// compiler vectorises at -O2 -ftree-vectorize and above; reductions keep eight
// partial sums so they vectorise without reassociation flags.
#include "Clones.h"
#include "dsp/Vector.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kx::dsp {
namespace {

// A negative length, or a null array with elements to touch, is refused.
template <typename... Arrays>
inline Status Check(int n, const Arrays*... arrays) {
    if (n < 0) {
        return Status::BadLength;
    }
    if (n > 0 && ((arrays == nullptr) || ...)) {
        return Status::NullPointer;
    }
    return Status::Ok;
}

#define KX_CHECK(...)                              \
    do {                                           \
        Status kxStatus = Check(__VA_ARGS__);      \
        if (kxStatus != Status::Ok) return kxStatus; \
    } while (0)

constexpr int kLanes = 8;

inline float ExpOne(float x) {
    // e^x = 2^k e^r, |r| <= ln2 / 2, with a degree-6 polynomial for e^r.
    const float kLog2e = 1.44269504088896341f;
    const float kLn2Hi = 0.693359375f;
    const float kLn2Lo = -2.12194440e-4f;
    float cx = x > 88.7228394f ? 88.7228394f : x;
    cx = cx < -103.972084f ? -103.972084f : cx;
    // Round to nearest through the float format (exact for |v| < 2^22).
    const float kRound = 12582912.0f;
    float k = (cx * kLog2e + kRound) - kRound;
    float r = cx - k * kLn2Hi - k * kLn2Lo;
    float p = 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    p = p * r * r + r + 1.0f;
    // 2^k in two factors so that results down to the subnormal range survive.
    int32_t ki = int32_t(k);
    int32_t k1 = ki / 2;
    int32_t k2 = ki - k1;
    float s1 = std::bit_cast<float>((k1 + 127) << 23);
    float s2 = std::bit_cast<float>((k2 + 127) << 23);
    float y = p * s1 * s2;
    y = x > 88.7228394f ? std::numeric_limits<float>::infinity() : y;
    y = x < -103.972084f ? 0.0f : y;
    return x != x ? x : y;
}

inline float LnOne(float x) {
    // x = m 2^e with m in [sqrt(1/2), sqrt(2)); ln x = ln m + e ln 2, ln m by
    // a polynomial in f = m - 1.
    const bool tiny = x < std::numeric_limits<float>::min();
    float xs = tiny ? x * 33554432.0f : x;  // 2^25 lifts subnormals
    int32_t bits = std::bit_cast<int32_t>(xs);
    float e = float(((bits >> 23) & 0xff) - 126) - (tiny ? 25.0f : 0.0f);
    float m = std::bit_cast<float>((bits & 0x007fffff) | 0x3f000000);  // [0.5, 1)
    const bool low = m < 0.707106781186547524f;
    e = low ? e - 1.0f : e;
    float f = low ? m + m - 1.0f : m - 1.0f;
    float z = f * f;
    float y = 7.0376836292e-2f;
    y = y * f - 1.1514610310e-1f;
    y = y * f + 1.1676998740e-1f;
    y = y * f - 1.2420140846e-1f;
    y = y * f + 1.4249322787e-1f;
    y = y * f - 1.6668057665e-1f;
    y = y * f + 2.0000714765e-1f;
    y = y * f - 2.4999993993e-1f;
    y = y * f + 3.3333331174e-1f;
    y = y * f * z;
    y += -2.12194440e-4f * e;
    y += -0.5f * z;
    float r = f + y + 0.693359375f * e;
    r = x == std::numeric_limits<float>::infinity() ? x : r;
    r = x == 0.0f ? -std::numeric_limits<float>::infinity() : r;
    r = (x < 0.0f || x != x) ? std::numeric_limits<float>::quiet_NaN() : r;
    return r;
}

}  // namespace

KX_VECTOR_CLONES Status Copy(const float* src, float* dst, int n) {
    KX_CHECK(n, src, dst);
    for (int i = 0; i < n; ++i) dst[i] = src[i];
    return Status::Ok;
}

KX_VECTOR_CLONES Status Set(float value, float* dst, int n) {
    KX_CHECK(n, dst);
    for (int i = 0; i < n; ++i) dst[i] = value;
    return Status::Ok;
}

KX_VECTOR_CLONES Status Zero(float* dst, int n) { return Set(0.0f, dst, n); }

KX_VECTOR_CLONES Status Add(const float* a, const float* b, float* dst, int n) {
    KX_CHECK(n, a, b, dst);
    for (int i = 0; i < n; ++i) dst[i] = a[i] + b[i];
    return Status::Ok;
}

KX_VECTOR_CLONES Status Subtract(const float* a, const float* b, float* dst, int n) {
    KX_CHECK(n, a, b, dst);
    for (int i = 0; i < n; ++i) dst[i] = a[i] - b[i];
    return Status::Ok;
}

KX_VECTOR_CLONES Status Multiply(const float* a, const float* b, float* dst, int n) {
    KX_CHECK(n, a, b, dst);
    for (int i = 0; i < n; ++i) dst[i] = a[i] * b[i];
    return Status::Ok;
}

KX_VECTOR_CLONES Status Divide(const float* a, const float* b, float* dst, int n) {
    KX_CHECK(n, a, b, dst);
    for (int i = 0; i < n; ++i) dst[i] = a[i] / b[i];
    return Status::Ok;
}

KX_VECTOR_CLONES Status AddConst(const float* src, float value, float* dst, int n) {
    KX_CHECK(n, src, dst);
    for (int i = 0; i < n; ++i) dst[i] = src[i] + value;
    return Status::Ok;
}

KX_VECTOR_CLONES Status MultiplyConst(const float* src, float value, float* dst, int n) {
    KX_CHECK(n, src, dst);
    for (int i = 0; i < n; ++i) dst[i] = src[i] * value;
    return Status::Ok;
}

KX_VECTOR_CLONES Status AddProduct(const float* a, const float* b, float* acc, int n) {
    KX_CHECK(n, a, b, acc);
    for (int i = 0; i < n; ++i) acc[i] += a[i] * b[i];
    return Status::Ok;
}

KX_VECTOR_CLONES Status AddProductConst(const float* src, float value, float* acc, int n) {
    KX_CHECK(n, src, acc);
    for (int i = 0; i < n; ++i) acc[i] += src[i] * value;
    return Status::Ok;
}

KX_VECTOR_CLONES Status Ramp(const float* src, float start, float step, float* dst, int n) {
    KX_CHECK(n, src, dst);
    for (int i = 0; i < n; ++i) dst[i] = (start + step * static_cast<float>(i)) * src[i];
    return Status::Ok;
}

KX_VECTOR_CLONES Status AddRamp(const float* src, float start, float step, float* acc, int n) {
    KX_CHECK(n, src, acc);
    for (int i = 0; i < n; ++i) acc[i] += (start + step * static_cast<float>(i)) * src[i];
    return Status::Ok;
}

namespace {

template <bool Add>
__attribute__((always_inline)) inline void Ramps(const float* __restrict src, float start0, float step0,
                                                float* __restrict dst0, float start1, float step1,
                                                float* __restrict dst1, int n) {
    for (int i = 0; i < n; ++i) {
        const float x = src[i], t = static_cast<float>(i);
        const float y0 = (start0 + step0 * t) * x, y1 = (start1 + step1 * t) * x;
        dst0[i] = Add ? dst0[i] + y0 : y0;
        dst1[i] = Add ? dst1[i] + y1 : y1;
    }
}

}  // namespace

KX_VECTOR_CLONES Status RampPair(const float* src, float start0, float step0, float* dst0, float start1, float step1,
                                 float* dst1, int n) {
    KX_CHECK(n, src, dst0, dst1);
    Ramps<false>(src, start0, step0, dst0, start1, step1, dst1, n);
    return Status::Ok;
}

KX_VECTOR_CLONES Status AddRampPair(const float* src, float start0, float step0, float* acc0, float start1,
                                    float step1, float* acc1, int n) {
    KX_CHECK(n, src, acc0, acc1);
    Ramps<true>(src, start0, step0, acc0, start1, step1, acc1, n);
    return Status::Ok;
}

KX_VECTOR_CLONES Status CrossFade(const float* a, const float* wa, float ga, const float* b, const float* wb,
                                  float gb, float* dst, int n) {
    KX_CHECK(n, a, wa, b, wb, dst);
    for (int i = 0; i < n; ++i) dst[i] = ga * wa[i] * a[i] + gb * wb[i] * b[i];
    return Status::Ok;
}

KX_VECTOR_CLONES Status AddCrossFade(const float* a, const float* wa, float ga, const float* b, const float* wb,
                                     float gb, float* acc, int n) {
    KX_CHECK(n, a, wa, b, wb, acc);
    for (int i = 0; i < n; ++i) acc[i] += ga * wa[i] * a[i] + gb * wb[i] * b[i];
    return Status::Ok;
}

namespace {

// The pair-fed kernels' pointer checks: count 2 or 4, every array present.
Status CheckPairFed(int count, int n, const float* const* pair, const float* const* acc) {
    if (count != 2 && count != 4) return Status::BadArgument;
    if (n < 0) return Status::BadLength;
    if (n == 0) return Status::Ok;
    if (pair == nullptr || acc == nullptr || pair[0] == nullptr || pair[1] == nullptr) return Status::NullPointer;
    for (int k = 0; k < count; ++k)
        if (acc[k] == nullptr) return Status::NullPointer;
    return Status::Ok;
}

// Restrict-qualified parameters (not locals) let the loops vectorise
// without run-time overlap checks.
__attribute__((always_inline)) inline void ProductConsts2(const float* __restrict s0, const float* __restrict s1,
                                                         float g0, float g1, float* __restrict o0,
                                                         float* __restrict o1, int n) {
    for (int i = 0; i < n; ++i) {
        o0[i] += s0[i] * g0;
        o1[i] += s1[i] * g1;
    }
}

__attribute__((always_inline)) inline void ProductConsts4(const float* __restrict s0, const float* __restrict s1,
                                                         const float* g, float* __restrict o0,
                                                         float* __restrict o1, float* __restrict o2,
                                                         float* __restrict o3, int n) {
    const float g0 = g[0], g1 = g[1], g2 = g[2], g3 = g[3];
    for (int i = 0; i < n; ++i) {
        const float x0 = s0[i], x1 = s1[i];
        o0[i] += x0 * g0;
        o1[i] += x1 * g1;
        o2[i] += x0 * g2;
        o3[i] += x1 * g3;
    }
}

__attribute__((always_inline)) inline void CrossFades2(const float* __restrict a0, const float* __restrict a1,
                                                      const float* __restrict wa, const float* ga,
                                                      const float* __restrict b0, const float* __restrict b1,
                                                      const float* __restrict wb, const float* gb,
                                                      float* __restrict o0, float* __restrict o1, int n) {
    const float ga0 = ga[0], ga1 = ga[1], gb0 = gb[0], gb1 = gb[1];
    for (int i = 0; i < n; ++i) {
        const float u = wa[i], v = wb[i];
        o0[i] += ga0 * u * a0[i] + gb0 * v * b0[i];
        o1[i] += ga1 * u * a1[i] + gb1 * v * b1[i];
    }
}

__attribute__((always_inline)) inline void CrossFades4(const float* __restrict a0, const float* __restrict a1,
                                                      const float* __restrict wa, const float* ga,
                                                      const float* __restrict b0, const float* __restrict b1,
                                                      const float* __restrict wb, const float* gb,
                                                      float* __restrict o0, float* __restrict o1,
                                                      float* __restrict o2, float* __restrict o3, int n) {
    const float ga0 = ga[0], ga1 = ga[1], ga2 = ga[2], ga3 = ga[3];
    const float gb0 = gb[0], gb1 = gb[1], gb2 = gb[2], gb3 = gb[3];
    for (int i = 0; i < n; ++i) {
        const float x0 = a0[i], x1 = a1[i], y0 = b0[i], y1 = b1[i], u = wa[i], v = wb[i];
        o0[i] += ga0 * u * x0 + gb0 * v * y0;
        o1[i] += ga1 * u * x1 + gb1 * v * y1;
        o2[i] += ga2 * u * x0 + gb2 * v * y0;
        o3[i] += ga3 * u * x1 + gb3 * v * y1;
    }
}

}  // namespace

KX_VECTOR_CLONES Status AddProductConsts(const float* const* src, const float* g, float* const* acc, int count,
                                         int n) {
    const Status checked = CheckPairFed(count, n, src, acc);
    if (checked != Status::Ok || n == 0) return checked;
    if (g == nullptr) return Status::NullPointer;
    if (count == 4)
        ProductConsts4(src[0], src[1], g, acc[0], acc[1], acc[2], acc[3], n);
    else
        ProductConsts2(src[0], src[1], g[0], g[1], acc[0], acc[1], n);
    return Status::Ok;
}

KX_VECTOR_CLONES Status AddCrossFades(const float* const* a, const float* wa, const float* ga, const float* const* b,
                                      const float* wb, const float* gb, float* const* acc, int count, int n) {
    Status checked = CheckPairFed(count, n, a, acc);
    if (checked == Status::Ok && n > 0) checked = CheckPairFed(count, n, b, acc);
    if (checked != Status::Ok || n == 0) return checked;
    if (wa == nullptr || wb == nullptr || ga == nullptr || gb == nullptr) return Status::NullPointer;
    if (count == 4)
        CrossFades4(a[0], a[1], wa, ga, b[0], b[1], wb, gb, acc[0], acc[1], acc[2], acc[3], n);
    else
        CrossFades2(a[0], a[1], wa, ga, b[0], b[1], wb, gb, acc[0], acc[1], n);
    return Status::Ok;
}

KX_VECTOR_CLONES Status DotProduct(const float* a, const float* b, int n, float* result) {
    if (result == nullptr) return Status::NullPointer;
    KX_CHECK(n, a, b);
    float lane[kLanes] = {};
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        for (int l = 0; l < kLanes; ++l) lane[l] += a[i + l] * b[i + l];
    }
    float sum = ((lane[0] + lane[4]) + (lane[1] + lane[5])) + ((lane[2] + lane[6]) + (lane[3] + lane[7]));
    for (; i < n; ++i) sum += a[i] * b[i];
    *result = sum;
    return Status::Ok;
}

KX_VECTOR_CLONES Status Sum(const float* src, int n, float* result) {
    if (result == nullptr) return Status::NullPointer;
    KX_CHECK(n, src);
    float lane[kLanes] = {};
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        for (int l = 0; l < kLanes; ++l) lane[l] += src[i + l];
    }
    float sum = ((lane[0] + lane[4]) + (lane[1] + lane[5])) + ((lane[2] + lane[6]) + (lane[3] + lane[7]));
    for (; i < n; ++i) sum += src[i];
    *result = sum;
    return Status::Ok;
}

KX_VECTOR_CLONES Status MaxAbs(const float* src, int n, float* result) {
    if (result == nullptr) return Status::NullPointer;
    KX_CHECK(n, src);
    float lane[kLanes] = {};
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        for (int l = 0; l < kLanes; ++l) {
            float v = std::fabs(src[i + l]);
            lane[l] = v > lane[l] ? v : lane[l];
        }
    }
    float m = 0.0f;
    for (int l = 0; l < kLanes; ++l) m = lane[l] > m ? lane[l] : m;
    for (; i < n; ++i) {
        float v = std::fabs(src[i]);
        m = v > m ? v : m;
    }
    *result = m;
    return Status::Ok;
}

KX_VECTOR_CLONES Status Abs(const float* src, float* dst, int n) {
    KX_CHECK(n, src, dst);
    for (int i = 0; i < n; ++i) dst[i] = std::fabs(src[i]);
    return Status::Ok;
}

KX_VECTOR_CLONES Status PowerSpectrum(const float* re, const float* im, float* dst, int n) {
    KX_CHECK(n, re, im, dst);
    for (int i = 0; i < n; ++i) dst[i] = re[i] * re[i] + im[i] * im[i];
    return Status::Ok;
}

KX_VECTOR_CLONES Status Sqrt(const float* src, float* dst, int n) {
    KX_CHECK(n, src, dst);
    for (int i = 0; i < n; ++i) dst[i] = __builtin_sqrtf(src[i]);
    return Status::Ok;
}

KX_VECTOR_CLONES Status Ln(const float* src, float* dst, int n) {
    KX_CHECK(n, src, dst);
    for (int i = 0; i < n; ++i) dst[i] = LnOne(src[i]);
    return Status::Ok;
}

KX_VECTOR_CLONES Status Exp(const float* src, float* dst, int n) {
    KX_CHECK(n, src, dst);
    for (int i = 0; i < n; ++i) dst[i] = ExpOne(src[i]);
    return Status::Ok;
}

KX_VECTOR_CLONES Status MaxWithFloor(const float* src, float floor, float* dst, int n) {
    KX_CHECK(n, src, dst);
    for (int i = 0; i < n; ++i) dst[i] = src[i] < floor ? floor : src[i];
    return Status::Ok;
}

KX_VECTOR_CLONES Status MinWithCeiling(const float* src, float ceiling, float* dst, int n) {
    KX_CHECK(n, src, dst);
    for (int i = 0; i < n; ++i) dst[i] = src[i] > ceiling ? ceiling : src[i];
    return Status::Ok;
}

KX_VECTOR_CLONES Status Maximum(const float* a, const float* b, float* dst, int n) {
    KX_CHECK(n, a, b, dst);
    for (int i = 0; i < n; ++i) dst[i] = a[i] < b[i] ? b[i] : a[i];
    return Status::Ok;
}

KX_VECTOR_CLONES Status Minimum(const float* a, const float* b, float* dst, int n) {
    KX_CHECK(n, a, b, dst);
    for (int i = 0; i < n; ++i) dst[i] = b[i] < a[i] ? b[i] : a[i];
    return Status::Ok;
}

}  // namespace kx::dsp
