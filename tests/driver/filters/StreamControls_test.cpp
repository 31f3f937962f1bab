// The stream controls on their own (gain, channel-pair swaps, output
// level) over planar blocks, their persisted values, and how a render
// stream's controls thread into the booted driver's graph.
#include "support/UnitGraphFixture.h"

#include "GainControlStream.h"
#include "OutputLevelStream.h"
#include "Settings.h"
#include "SwapControlStream.h"
#include "ks/wave_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kx::test {
namespace {

// Eight blocks of four frames; block c holds the value c + 1.
struct Blocks {
    std::vector<std::vector<FLOAT>> data = std::vector<std::vector<FLOAT>>(8, std::vector<FLOAT>(4));
    FLOAT* pointers[8] = {};
    Blocks()
    {
        for (ULONG c = 0; c < 8; ++c) {
            data[c].assign(4, FLOAT(c + 1));
            pointers[c] = data[c].data();
        }
    }
    std::vector<int> Order(ULONG channels) const
    {
        std::vector<int> order;
        for (ULONG c = 0; c < channels; ++c)
            order.push_back(int(data[c][0]) - 1);
        return order;
    }
};

WAVEFORMATEXTENSIBLE Format(WORD channels, DWORD mask, bool plain = false, bool isFloat = false)
{
    WAVEFORMATEXTENSIBLE f = ks::MakeWaveFormat(48000, channels, isFloat ? 32 : 16, isFloat ? 32 : 16,
                                                isFloat ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : KSDATAFORMAT_SUBTYPE_PCM)
                                 .WaveFormatExt;
    if (mask)
        f.dwChannelMask = mask;
    if (plain) {
        f.Format.wFormatTag = isFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
        f.Format.cbSize = 0;
    }
    return f;
}

class StreamControlTest : public UnitGraphTest {};

TEST_F(StreamControlTest, SwapsExchangeTheSpeakersTheirFormatNames)
{
    const struct {
        const char* name;
        const SPEAKER_SWAP* swap;
        WAVEFORMATEXTENSIBLE format;
        std::vector<int> order;
    } cases[] = {
        {"7.1: centre and LFE", &kSwapCentreLfe, Format(8, KSAUDIO_SPEAKER_7POINT1_SURROUND), {0, 1, 3, 2, 4, 5, 6, 7}},
        {"7.1: back and side", &kSwapSideBack, Format(8, KSAUDIO_SPEAKER_7POINT1_SURROUND), {0, 1, 2, 3, 6, 7, 4, 5}},
        {"plain 7.1 (the default mask)", &kSwapSideBack, Format(8, 0, true), {0, 1, 2, 3, 6, 7, 4, 5}},
        {"5.1: centre and LFE", &kSwapCentreLfe, Format(6, KSAUDIO_SPEAKER_5POINT1), {0, 1, 3, 2, 4, 5}},
        {"5.1 has no side pair", &kSwapSideBack, Format(6, KSAUDIO_SPEAKER_5POINT1), {0, 1, 2, 3, 4, 5}},
        {"stereo has no centre", &kSwapCentreLfe, Format(2, KSAUDIO_SPEAKER_STEREO), {0, 1}},
        // Front pair, LFE, back pair: the LFE alone stays.
        {"no centre in the mask", &kSwapCentreLfe, Format(5, 0x3B), {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto swap = Make<CUACSwapControlStream>(ULONG(20), *c.swap);
        ASSERT_EQ(swap->InitStreamNode(1, 8, nullptr), STATUS_SUCCESS);
        Blocks blocks;
        const ULONG channels = c.format.Format.nChannels;
        // Off: nothing moves and the node is idle.
        EXPECT_FALSE(swap->IsActive());
        ASSERT_EQ(swap->Process(&c.format, blocks.pointers, channels, 4), STATUS_SUCCESS);
        EXPECT_EQ(blocks.Order(channels), Blocks().Order(channels));
        ASSERT_EQ(swap->SetValue(0, TRUE), STATUS_SUCCESS);
        EXPECT_TRUE(swap->IsActive());
        ASSERT_EQ(swap->Process(&c.format, blocks.pointers, channels, 4), STATUS_SUCCESS);
        EXPECT_EQ(blocks.Order(channels), c.order);
    }
    auto swap = Make<CUACSwapControlStream>(ULONG(20), kSwapCentreLfe);
    ASSERT_EQ(swap->InitStreamNode(1, 8, nullptr), STATUS_SUCCESS);
    ULONG count = 0;
    ASSERT_EQ(swap->GetChannelCount(&count), STATUS_SUCCESS);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(swap->SetValue(1, TRUE), STATUS_INVALID_PARAMETER);
}

TEST_F(StreamControlTest, TheOutputLevelActsOnPcmOnly)
{
    const struct {
        ULONG mode;
        WAVEFORMATEXTENSIBLE format;
        FLOAT factor;
    } cases[] = {
        {0, Format(2, 0), 1.0f},
        {1, Format(2, 0), 0.25f},
        {2, Format(2, 0), 0.0f},
        {1, Format(2, 0, true), 0.25f},        // a plain PCM format
        {1, Format(2, 0, false, true), 1.0f},  // float passes
        {2, Format(2, 0, true, true), 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " tag " << c.format.Format.wFormatTag);
        auto level = Make<CUACOutputLevelStream>(ULONG(21));
        ASSERT_EQ(level->InitStreamNode(1, 2, nullptr), STATUS_SUCCESS);
        ASSERT_EQ(level->SetValue(c.mode), STATUS_SUCCESS);
        EXPECT_EQ(level->IsActive(), c.mode != 0);
        Blocks blocks;
        ASSERT_EQ(level->Process(&c.format, blocks.pointers, 2, 4), STATUS_SUCCESS);
        EXPECT_EQ(blocks.data[0][3], 1.0f * c.factor);
        EXPECT_EQ(blocks.data[1][3], 2.0f * c.factor);
    }
    auto level = Make<CUACOutputLevelStream>(ULONG(21));
    EXPECT_EQ(level->SetValue(3), STATUS_INVALID_PARAMETER);
    ULONG low = 9, high = 9, value = 9;
    ASSERT_EQ(level->GetRange(&low, &high), STATUS_SUCCESS);
    EXPECT_EQ(low, 0u);
    EXPECT_EQ(high, 2u);
    ASSERT_EQ(level->GetValue(&value), STATUS_SUCCESS);
    EXPECT_EQ(value, 0u);
}

TEST_F(StreamControlTest, TheGainScalesEachChannelWithinItsRangeAndPersists)
{
    auto gain = Make<CUACGainControlStream>(ULONG(22));
    ASSERT_EQ(gain->InitStreamNode(1, 2, FunctionalDevice()), STATUS_SUCCESS);
    ASSERT_EQ(gain->BindStream(0), STATUS_SUCCESS);
    EXPECT_FALSE(gain->IsActive());
    const struct {
        ULONG channel;
        LONG level;
        NTSTATUS result;
    } steps[] = {
        {1, -6 * 65536, STATUS_SUCCESS},
        {1, kStreamGainMaximum + 1, STATUS_INVALID_PARAMETER},
        {1, kStreamGainMinimum - 1, STATUS_INVALID_PARAMETER},
        {2, 0, STATUS_INVALID_PARAMETER},
    };
    for (const auto& s : steps)
        EXPECT_EQ(gain->SetLevel(s.channel, s.level), s.result) << s.level;
    EXPECT_TRUE(gain->IsActive());
    Blocks blocks;
    const WAVEFORMATEXTENSIBLE stereo = Format(2, 0);
    ASSERT_EQ(gain->Process(&stereo, blocks.pointers, 2, 4), STATUS_SUCCESS);
    EXPECT_EQ(blocks.data[0][0], 1.0f);
    EXPECT_NEAR(blocks.data[1][0], 2.0 * std::pow(10.0, -6.0 / 20.0), 1e-6);
    // A node of the same id on the same stream starts where this one ended.
    auto again = Make<CUACGainControlStream>(ULONG(22));
    ASSERT_EQ(again->InitStreamNode(1, 2, FunctionalDevice()), STATUS_SUCCESS);
    LONG level = 0;
    ASSERT_EQ(again->GetLevel(1, &level), STATUS_SUCCESS);
    EXPECT_EQ(level, -6 * 65536);
    // A stored level outside the range is not taken.
    LONG wild = 40 * 65536;
    ASSERT_EQ(AccessIndexedSetting(FunctionalDevice(), SettingWrite, &wild, 4, u"Unit22_ 0_", 0), STATUS_SUCCESS);
    ASSERT_EQ(again->BindStream(0), STATUS_SUCCESS);
    ASSERT_EQ(again->GetLevel(0, &level), STATUS_SUCCESS);
    EXPECT_EQ(level, 0);
}

}  // namespace
}  // namespace kx::test
