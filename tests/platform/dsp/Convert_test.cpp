#include "dsp/Convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "DspTestSupport.h"

namespace kx::dsp {
namespace {

const float kInf = std::numeric_limits<float>::infinity();
const float kNan = std::numeric_limits<float>::quiet_NaN();

struct ToIntCase {
    float in;
    float scale;
    Rounding rounding;
    int64_t want16, want24, want32;
};

// The saturation edges of each format, rounding on both sides of .5, NaN
// and infinities.
const ToIntCase kToInt[] = {
    {0.0f, 1.0f, Rounding::Nearest, 0, 0, 0},
    {0.5f, 1.0f, Rounding::Nearest, 0, 0, 0},  // ties to even
    {1.5f, 1.0f, Rounding::Nearest, 2, 2, 2},
    {-2.5f, 1.0f, Rounding::Nearest, -2, -2, -2},
    {2.7f, 1.0f, Rounding::TowardZero, 2, 2, 2},
    {-2.7f, 1.0f, Rounding::TowardZero, -2, -2, -2},
    {-2.7f, 1.0f, Rounding::Nearest, -3, -3, -3},
    {32767.0f, 1.0f, Rounding::Nearest, 32767, 32767, 32767},
    {32767.4f, 1.0f, Rounding::Nearest, 32767, 32767, 32767},
    {32767.6f, 1.0f, Rounding::Nearest, 32767, 32768, 32768},
    {-32768.0f, 1.0f, Rounding::Nearest, -32768, -32768, -32768},
    {-32768.6f, 1.0f, Rounding::Nearest, -32768, -32769, -32769},
    {1.0f, 32768.0f, Rounding::Nearest, 32767, 32768, 32768},      // full scale +1.0
    {-1.0f, 32768.0f, Rounding::Nearest, -32768, -32768, -32768},
    {8388607.0f, 1.0f, Rounding::Nearest, 32767, 8388607, 8388607},
    {8388608.0f, 1.0f, Rounding::Nearest, 32767, 8388607, 8388608},
    {-8388608.0f, 1.0f, Rounding::Nearest, -32768, -8388608, -8388608},
    {-8388610.0f, 1.0f, Rounding::TowardZero, -32768, -8388608, -8388610},
    {1.0f, 8388608.0f, Rounding::Nearest, 32767, 8388607, 8388608},
    {2147483520.0f, 1.0f, Rounding::Nearest, 32767, 8388607, 2147483520},  // largest float below 2^31
    {2147483648.0f, 1.0f, Rounding::Nearest, 32767, 8388607, 2147483647},
    {-2147483648.0f, 1.0f, Rounding::Nearest, -32768, -8388608, -2147483647 - 1},
    {-3e9f, 1.0f, Rounding::TowardZero, -32768, -8388608, -2147483647 - 1},
    {1.0f, 2147483648.0f, Rounding::Nearest, 32767, 8388607, 2147483647},
    {kInf, 1.0f, Rounding::Nearest, 32767, 8388607, 2147483647},
    {-kInf, 1.0f, Rounding::TowardZero, -32768, -8388608, -2147483647 - 1},
    {kNan, 1.0f, Rounding::Nearest, 0, 0, 0},
};

TEST(Convert, FloatToIntegerSaturatesAtEveryEdge) {
    for (const ToIntCase& c : kToInt) {
        int16_t d16 = 123;
        int32_t d24 = 123, d32 = 123;
        ASSERT_EQ(FloatToInt16(&c.in, &d16, 1, c.scale, c.rounding), Status::Ok);
        ASSERT_EQ(FloatToInt24(&c.in, &d24, 1, c.scale, c.rounding), Status::Ok);
        ASSERT_EQ(FloatToInt32(&c.in, &d32, 1, c.scale, c.rounding), Status::Ok);
        EXPECT_EQ(d16, c.want16) << c.in << " x " << c.scale;
        EXPECT_EQ(d24, c.want24) << c.in << " x " << c.scale;
        EXPECT_EQ(d32, c.want32) << c.in << " x " << c.scale;
    }
}

// The vector body and the tail give the same results as single elements.
TEST(Convert, LongRunsMatchElementByElement) {
    std::vector<float> x = test::RandomFloats(1001, 8, -40000.0f, 40000.0f);
    std::vector<int16_t> d16(x.size());
    ASSERT_EQ(FloatToInt16(x.data(), d16.data(), int(x.size()), 1.0f, Rounding::Nearest), Status::Ok);
    for (size_t i = 0; i < x.size(); ++i) {
        double v = std::nearbyint(std::clamp(double(x[i]), -32768.0, 32767.0));
        EXPECT_EQ(d16[i], int16_t(v)) << x[i];
    }
}

TEST(Convert, IntegerToFloatScalesAndSignExtends24Bits) {
    const int16_t s16[] = {-32768, -1, 0, 1, 32767};
    const int32_t s24[] = {0x00800000, 0x00FFFFFF, 0x007FFFFF, 0x12000001, int32_t(0xFF800000)};
    const float want24[] = {-8388608.0f, -1.0f, 8388607.0f, 1.0f, -8388608.0f};
    const int32_t s32[] = {INT32_MIN, -1, 0, 1, INT32_MAX};
    float d[5];
    ASSERT_EQ(Int16ToFloat(s16, d, 5, 1.0f / 32768.0f), Status::Ok);
    EXPECT_EQ(d[0], -1.0f);
    EXPECT_EQ(d[4], 32767.0f / 32768.0f);
    ASSERT_EQ(Int24ToFloat(s24, d, 5, 1.0f), Status::Ok);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d[i], want24[i]) << i;
    ASSERT_EQ(Int32ToFloat(s32, d, 5, 0.5f), Status::Ok);
    EXPECT_EQ(d[0], -1073741824.0f);
    EXPECT_EQ(d[1], -0.5f);
    EXPECT_EQ(d[4], 1073741824.0f);
}

TEST(Convert, InterleaveRoundTripsForEveryChannelCount) {
    for (int channels = 1; channels <= kMaxChannels; ++channels) {
        const int frames = 37;
        std::vector<std::vector<float>> planar(channels), back(channels, std::vector<float>(frames));
        std::vector<const float*> src;
        std::vector<float*> dst;
        for (int c = 0; c < channels; ++c) {
            planar[c] = test::RandomFloats(frames, 20 + c);
            src.push_back(planar[c].data());
            dst.push_back(back[c].data());
        }
        std::vector<float> inter(size_t(channels) * frames);
        ASSERT_EQ(Interleave(src.data(), channels, frames, inter.data()), Status::Ok);
        for (int f = 0; f < frames; ++f) {
            for (int c = 0; c < channels; ++c) ASSERT_EQ(inter[f * channels + c], planar[c][f]);
        }
        ASSERT_EQ(Deinterleave(inter.data(), channels, frames, dst.data()), Status::Ok);
        for (int c = 0; c < channels; ++c) EXPECT_EQ(back[c], planar[c]) << channels;
    }
}

TEST(Convert, Int16InterleavingScalesAndSaturates) {
    const int16_t frames[] = {-32768, 32767, 100, -100};  // two stereo frames
    std::vector<float> l(2), r(2);
    float* dst[] = {l.data(), r.data()};
    ASSERT_EQ(DeinterleaveInt16ToFloat(frames, 2, 2, 1.0f / 32768.0f, dst), Status::Ok);
    EXPECT_EQ(l[0], -1.0f);
    EXPECT_EQ(r[0], 32767.0f / 32768.0f);
    EXPECT_EQ(l[1], 100.0f / 32768.0f);
    const float left[] = {1.5f, -2.0f}, right[] = {0.25f, 1e-6f};
    const float* src[] = {left, right};
    int16_t out[4];
    ASSERT_EQ(InterleaveFloatToInt16(src, 2, 2, 32768.0f, Rounding::Nearest, out), Status::Ok);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], 8192);
    EXPECT_EQ(out[2], -32768);
    EXPECT_EQ(out[3], 0);
}

// The exact 16.16 interpolation in 64-bit integers, added to `base`.
std::vector<float> ReferenceLerp(const int16_t* x, int stride, uint32_t phase, uint32_t step, int n, double base) {
    std::vector<float> want(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const uint64_t p = phase + uint64_t(step) * uint64_t(i);
        const int64_t f = int64_t(p & 0xFFFF), k = int64_t(p >> 16);
        const int64_t x0 = x[k * stride], x1 = x[(k + 1) * stride];
        want[size_t(i)] = float(base + double((f * x1 + (65536 - f) * x0) / 65536));
    }
    return want;
}

// The exact 16.16 interpolation against a 64-bit integer reference: odd
// lengths (vector blocks and their tails), whole and fractional start
// positions, steps from slow to the ten-frame cap, every stride, and full
// scale samples of both signs next to each other, where the products are
// largest. The source ends exactly at the last frame read.
TEST(Convert, InterpolateInt16MatchesTheIntegerReference) {
    const uint32_t steps[] = {0x0001, 0x8000, 0xEB33, 0x10000, 0x1166F, 0x1FFFF, 0x48000, 0xA0000};
    const uint32_t phases[] = {0, 1, 0x7FFF, 0xFFFF, 0x3A001};
    const int lengths[] = {1, 7, 8, 9, 31, 128, 131};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    int checked = 0;
    for (int stride = 1; stride <= kMaxChannels; ++stride)
        for (uint32_t step : steps)
            for (uint32_t phase : phases)
                for (int n : lengths)
                    for (bool accumulate : {false, true}) {
                        const uint64_t last = (uint64_t(phase) + uint64_t(step) * uint64_t(n - 1)) >> 16;
                        const int channel = stride - 1;
                        std::vector<int16_t> x(size_t((last + 1) * stride + channel + 1));
                        for (size_t i = 0; i < x.size(); ++i)
                            x[i] = i % 5 == 0 ? int16_t(-32768) : i % 5 == 1 ? int16_t(32767) : int16_t(sample(random));
                        std::vector<float> out(size_t(n), 0.5f);
                        const std::vector<float> want =
                            ReferenceLerp(x.data() + channel, stride, phase, step, n, accumulate ? 0.5 : 0.0);
                        ASSERT_EQ(InterpolateInt16ToFloat(x.data() + channel, stride, phase, step, out.data(), n,
                                                          accumulate),
                                  Status::Ok);
                        for (int i = 0; i < n; ++i)
                            ASSERT_EQ(out[size_t(i)], want[size_t(i)])
                                << "stride " << stride << " step " << step << " phase " << phase << " n " << n
                                << " frame " << i;
                        ++checked;
                    }
    EXPECT_EQ(checked, 8 * 8 * 5 * 7 * 2);
    int16_t s[2] = {};
    float f[2] = {};
    EXPECT_EQ(InterpolateInt16ToFloat(s, 1, 0, 0x10000, f, -1, false), Status::BadLength);
    EXPECT_EQ(InterpolateInt16ToFloat(nullptr, 1, 0, 0x10000, f, 1, false), Status::NullPointer);
    EXPECT_EQ(InterpolateInt16ToFloat(s, 0, 0, 0x10000, f, 1, false), Status::BadArgument);
    EXPECT_EQ(InterpolateInt16ToFloat(s, 9, 0, 0x10000, f, 1, false), Status::BadArgument);
    EXPECT_EQ(InterpolateInt16ToFloat(s, 1, 0, kMaxInterpolationStep + 1, f, 1, false), Status::BadArgument);
}

// Long reads at steps below and at the two-frame edge, ending at the last
// input: the longest runs past the point where 32-bit 16.16 positions,
// counted from the call's first frame, wrap (inside a block of eight).
TEST(Convert, InterpolateInt16HoldsOverLongReads) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    for (uint32_t step : {0x116A2u, 0x1FFFFu})
        for (int n : {16384, 16397, 40009}) {
            const uint32_t phase = 0x1234;
            const uint64_t last = (uint64_t(phase) + uint64_t(step) * uint64_t(n - 1)) >> 16;
            std::vector<int16_t> x(size_t(last + 2));
            for (int16_t& v : x)
                v = int16_t(sample(random));
            std::vector<float> out(static_cast<size_t>(n));
            ASSERT_EQ(InterpolateInt16ToFloat(x.data(), 1, phase, step, out.data(), n, false), Status::Ok);
            const std::vector<float> want = ReferenceLerp(x.data(), 1, phase, step, n, 0.0);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(out[size_t(i)], want[size_t(i)]) << "step " << step << " n " << n << " frame " << i;
        }
}

TEST(Convert, RefusesBadArguments) {
    float f[2] = {};
    int16_t s[2] = {};
    const float* src[9] = {f, f, f, f, f, f, f, f, f};
    float* dst[2] = {f, nullptr};
    EXPECT_EQ(FloatToInt16(f, s, 2, 1.0f, Rounding(5)), Status::BadArgument);
    EXPECT_EQ(FloatToInt16(f, nullptr, 2, 1.0f, Rounding::Nearest), Status::NullPointer);
    EXPECT_EQ(Int16ToFloat(s, f, -1, 1.0f), Status::BadLength);
    EXPECT_EQ(Interleave(src, 9, 1, f), Status::BadArgument);
    EXPECT_EQ(Interleave(src, 0, 1, f), Status::BadArgument);
    EXPECT_EQ(Deinterleave(f, 2, 1, dst), Status::NullPointer);
}

}  // namespace
}  // namespace kx::dsp
