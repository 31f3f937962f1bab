// Fold stages, routing and the device-format write of the effect chain.
#include "ChainStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

struct Block {
    float data[kChainChannels][4] = {};
    float* ptr[kChainChannels];
    Block()
    {
        for (ULONG c = 0; c < kChainChannels; ++c)
            ptr[c] = data[c];
    }
    // One unit sample on `channel`, frame 0.
    static Block Unit(ULONG channel)
    {
        Block b;
        b.data[channel][0] = 1.0f;
        return b;
    }
};

TEST(ChainStages, MinusThreeDecibelsIsTheFoldConstant)
{
    EXPECT_FLOAT_EQ(kMinus3dB, 0.70795f);
    EXPECT_NEAR(20.0 * std::log10(static_cast<double>(kMinus3dB)), -3.0, 0.001);
}

// Gain from each engine channel into front left / front right after a fold.
struct FoldCase {
    const char* name;
    VOID (*stage)(const CHAIN_LAYOUT&, float* const*, ULONG);
    ULONG config;
    ULONG engine;
    float toLeft[kChainChannels];
    float toRight[kChainChannels];
};

constexpr float k = 0.70795f, a = 0.87096f, b = 0.48978f;

const FoldCase kFolds[] = {
    {"AdaptStereo8", AdaptLayout, 4, 8, {1, 0, 1, 0, k, k, 1, 0}, {0, 1, 0, 1, k, k, 0, 1}},
    {"AdaptHeadphones6", AdaptLayout, 1, 6, {1, 0, 1, 0, k, k, 0, 0}, {0, 1, 0, 1, k, k, 0, 0}},
    {"AdaptWide20", AdaptLayout, 20, 8, {1, 0, 1, 0, k, 0, 1, 0}, {0, 1, 0, 1, k, 0, 0, 1}},
    {"Adapt19", AdaptLayout, 19, 8, {1, 0, 0, 0, k, 0, 0, 0}, {0, 1, 0, 0, k, 0, 0, 0}},
    {"MixCenterStereo8", AdaptLayoutMixCenter, 4, 8, {1, 0, a, b, k, k, a, b}, {0, 1, b, a, k, k, b, a}},
    {"MatrixStereo",
     MatrixDownmix,
     4,
     8,
     {0.376f, 0, -0.1388583f, -0.07811776f, 0.265832f, 0, -0.15922329f, -0.13608114f},
     {0, 0.376f, 0.07811776f, 0.1388583f, 0.265832f, 0, 0.13608114f, 0.15922329f}},
    {"DownmixToStereo8",
     DownmixToStereo,
     1,
     8,
     {0.5f, 0, 0.5f, 0, 0.3535535f, 0.5f, 0.4355f, 0.245f},
     {0, 0.5f, 0, 0.5f, 0.3535535f, 0.5f, 0.245f, 0.4355f}},
};

TEST(ChainStages, FoldsFollowTheirCoefficients)
{
    for (const FoldCase& fold : kFolds) {
        const CHAIN_LAYOUT layout = {fold.config, fold.engine, FALSE};
        for (ULONG ch = 0; ch < kChainChannels; ++ch) {
            if (fold.engine == 6 && ch >= 6)
                continue;
            Block block = Block::Unit(ch);
            fold.stage(layout, block.ptr, 1);
            EXPECT_NEAR(block.data[ChFrontLeft][0], fold.toLeft[ch], 1e-6) << fold.name << " channel " << ch;
            EXPECT_NEAR(block.data[ChFrontRight][0], fold.toRight[ch], 1e-6) << fold.name << " channel " << ch;
        }
    }
}

TEST(ChainStages, SevenPointOneWithEightEngineChannelsPassesUnchanged)
{
    Block block;
    for (ULONG c = 0; c < kChainChannels; ++c)
        block.data[c][0] = static_cast<float>(c + 1);
    AdaptLayout(CHAIN_LAYOUT{7, 8, FALSE}, block.ptr, 1);
    for (ULONG c = 0; c < kChainChannels; ++c)
        EXPECT_EQ(block.data[c][0], static_cast<float>(c + 1));
}

TEST(ChainStages, WideStereoLeavesOnlyFrontPairAndLfe)
{
    Block block;
    for (ULONG c = 0; c < kChainChannels; ++c)
        block.data[c][0] = 1.0f;
    AdaptLayout(CHAIN_LAYOUT{20, 8, FALSE}, block.ptr, 1);
    for (ULONG c : {ChSideLeft, ChSideRight, ChCentre})
        EXPECT_EQ(block.data[c][0], 0.0f) << c;
    EXPECT_NE(block.data[ChFrontLeft][0], 0.0f);
    EXPECT_EQ(block.data[ChLfe][0], 1.0f);
}

struct RoutingCase {
    const char* name;
    ULONG device;
    ULONG engine;
    ULONG map[kChainChannels];
    ULONG expect[kChainChannels];
    ULONG checked;
};

const RoutingCase kRoutings[] = {
    {"EightIsTheMap", 8, 8, {0, 1, 4, 5, 6, 7, 2, 3}, {0, 1, 4, 5, 6, 7, 2, 3}, 8},
    {"SixSkipsBack", 6, 8, {0, 1, 4, 5, 6, 7, 2, 3}, {0, 1, 4, 5, 2, 3}, 6},
    {"TwoSkipsLfeFirst", 2, 8, {5, 4, 1, 0, 2, 3, 6, 7}, {1, 0}, 2},
    {"FourKeepsOrder", 4, 6, {0, 1, 4, 5, 2, 3, 6, 7}, {0, 1, 2, 3}, 4},
};

TEST(ChainStages, RoutingTakesTheNextMapEntriesOfTheLayout)
{
    for (const RoutingCase& c : kRoutings) {
        ULONG routing[kChainChannels];
        BuildOutputRouting(c.map, c.device, c.engine, routing);
        for (ULONG d = 0; d < c.checked; ++d)
            EXPECT_EQ(routing[d], c.expect[d]) << c.name << " device channel " << d;
    }
}

struct ConvertCase {
    ULONG format;
    float x;
    LONG64 expect;  // the written bytes as a little-endian integer
};

const ConvertCase kConversions[] = {
    {0, 32767.5f, 32767},       {0, -0.5f, 0xFFFF},         {0, 0.5f, 1},
    {0, 100000.0f, 32767},      {0, -32768.0f, 0x8000},     {0, 1.49f, 1},
    {1, 1.0f, 256},             {1, -1.0f, 0xFFFF00},       {1, 40000.0f, 0x7FFFFF},
    {1, -40000.0f, 0x800000},   {1, 0.0039f, 0},            {2, 1.0f, 256 << 8},
    {2, -1.0f, 0xFFFF0000},     {3, -1.0f, 0xFFFFFF00},     {3, 32767.0f, 0x007FFF00},
    {4, 1234.0f, 0},            {5, 16384.0f, 0x3F000000},  {5, -40000.0f, 0xBF800000},
    {5, 32768.0f, 0x3F800000},
};

TEST(ChainStages, SampleConversionsRoundAndSaturate)
{
    for (const ConvertCase& c : kConversions) {
        UCHAR bytes[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        ConvertSample(c.format, c.x, bytes);
        LONG64 value = 0;
        for (ULONG i = 0; i < SampleBytes(c.format); ++i)
            value |= static_cast<LONG64>(bytes[i]) << (8 * i);
        EXPECT_EQ(value, c.expect) << "format " << c.format << " x " << c.x;
    }
}

TEST(ChainStages, ReservedFormatWritesSilenceOverStaleData)
{
    float left[4] = {1000, -1000, 5, 7}, right[4] = {3, 4, 5, 6};
    float* out[kChainChannels] = {left, right, left, left, left, left, left, left};
    const ULONG routing[kChainChannels] = {0, 1, 2, 3, 4, 5, 6, 7};
    UCHAR ring[4 * 2 * 4];
    memset(ring, 0xAA, sizeof(ring));
    WriteOutput(SampleFormatReserved, routing, 2, out, 0, 4, ring);
    for (UCHAR byte : ring)
        EXPECT_EQ(byte, 0);
}

}  // namespace
