#include "dsp/Convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
