// The planar mix helpers: which channels each form writes and the stereo
// downmix's weights.
#include "PlanarMix.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Planar {
    explicit Planar(ULONG channels, ULONG frames = 4)
    {
        data.assign(channels, std::vector<float>(frames, 0.0f));
        for (ULONG c = 0; c < channels; ++c)
            ptr[c] = data[c].data();
    }
    std::vector<std::vector<float>> data;
    float* ptr[8] = {};
};

TEST(PlanarMix, DownmixWeightsPerInputChannel)
{
    // A unit on one node-order input at a time, gain 2: (L, R) expected.
    const struct {
        ULONG inputs, channel;
        float left, right;
    } cases[] = {
        {8, 0, 0.5f, 0.0f},   {8, 1, 0.0f, 0.5f},       {8, 2, 0.3535f, 0.3535f}, {8, 3, 0.5f, 0.5f},
        {8, 4, 0.5f, 0.0f},   {8, 5, 0.0f, 0.5f},       {8, 6, 0.5f, 0.0f},       {8, 7, 0.0f, 0.5f},
        {6, 0, 0.5f, 0.0f},   {6, 2, 0.3535f, 0.3535f}, {6, 4, 0.5f, 0.0f},       {6, 5, 0.0f, 0.5f},
    };
    for (const auto& c : cases) {
        Planar in(8), out(2);
        in.data[c.channel][1] = 1.0f;
        PlanarDownmixToStereo(out.ptr, in.ptr, c.inputs, 4, 2.0f);
        EXPECT_FLOAT_EQ(out.data[0][1], c.left) << c.inputs << "/" << c.channel;
        EXPECT_FLOAT_EQ(out.data[1][1], c.right) << c.inputs << "/" << c.channel;
    }
}

TEST(PlanarMix, SixInputsIgnoreTheSidesAndTheMixWorksInPlace)
{
    Planar io(8);
    for (ULONG c = 0; c < 8; ++c)
        io.data[c][2] = static_cast<float>(c + 1);
    PlanarDownmixToStereo(io.ptr, io.ptr, 6, 4, 2.0f);  // in place over FL, FR
    EXPECT_FLOAT_EQ(io.data[0][2], (1 + 0.707f * 3 + 4 + 5) / 2);
    EXPECT_FLOAT_EQ(io.data[1][2], (2 + 0.707f * 3 + 4 + 6) / 2);
    EXPECT_FLOAT_EQ(io.data[6][2], 7.0f);  // the sides are left alone
}

TEST(PlanarMix, EachFormWritesOnlyItsChannels)
{
    Planar in(8), out(8);
    for (ULONG c = 0; c < 8; ++c) {
        in.data[c][0] = static_cast<float>(c + 1);
        out.data[c][0] = -1.0f;
    }
    PlanarMix(out.ptr, 8, in.ptr, 1, 4, 2.0f);  // one input: out[0] only
    EXPECT_EQ(out.data[0][0], 1.0f);
    EXPECT_EQ(out.data[1][0], -1.0f);
    PlanarMix(out.ptr, 8, in.ptr, 2, 4, 2.0f);  // two inputs: out[0], out[1]
    EXPECT_EQ(out.data[1][0], 2.0f);
    EXPECT_EQ(out.data[2][0], -1.0f);
    PlanarMix(out.ptr, 4, in.ptr, 3, 4, 2.0f);  // more outputs than inputs: copy, then zero
    EXPECT_EQ(out.data[2][0], 3.0f);
    EXPECT_EQ(out.data[3][0], 0.0f);
    EXPECT_EQ(out.data[4][0], -1.0f);
    Planar sum(2);
    const float a[3] = {1, 2, 3}, b[3] = {0.5f, -2, 4};
    VectorAdd(a, b, sum.ptr[0], 3);
    EXPECT_EQ(sum.data[0][2], 7.0f);
}

}  // namespace
