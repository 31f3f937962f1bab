#include "StereoAdapterNode.h"

#include "StreamManager.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Interleaved stereo samples of one width, then silence.
class CTestStereoStream : public IVoiceDataSource, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    CTestStereoStream(ULONG width, std::vector<LONG> samples) : m_Width(width), m_Samples(std::move(samples)) {}
    STDMETHODIMP ReadFrames(PVOID buffer, ULONG frames, ULONG* copied) override
    {
        BYTE* out = static_cast<BYTE*>(buffer);
        ULONG n = 0;
        for (; n < frames && m_Next + 1 < m_Samples.size(); ++n)
            for (ULONG c = 0; c < 2; ++c) {
                const LONG v = m_Samples[m_Next++];
                memcpy(out, &v, m_Width / 8);  // little-endian: the low bytes
                out += m_Width / 8;
            }
        *copied = n;
        return n < frames ? S_FALSE : S_OK;
    }
    STDMETHODIMP_(ULONG) RemainingFrames() override { return static_cast<ULONG>((m_Samples.size() - m_Next) / 2); }
    ULONG m_Width;
    std::vector<LONG> m_Samples;
    size_t m_Next = 0;
};

NTSTATUS CTestStereoStream::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    return CEngineUnknown::NonDelegatingQueryInterface(iid, object);
}

WAVEFORMATEX Stereo(ULONG width, ULONG rate = 48000)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = static_cast<WORD>(width);
    f.nBlockAlign = static_cast<WORD>(2 * width / 8);
    return f;
}

class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override { NtSimReset(); }
    void TearDown() override
    {
        for (CStereoAdapterNode* a : m_Adapters)
            EXPECT_EQ(a->Release(), 0u);
        for (CTestStereoStream* s : m_Streams)
            EXPECT_EQ(s->Release(), 0u);
        EXPECT_EQ(m_Owner.m_PreEffectStream, nullptr);
        EXPECT_EQ(m_Owner.m_PostEffectStream, nullptr);
        EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
    }
    CStereoAdapterNode* Adapter(ULONG width, std::vector<LONG> samples, ULONG direction = kAdapterTap)
    {
        auto* stream = new CTestStereoStream(width, std::move(samples));
        stream->AddRef();
        m_Streams.push_back(stream);
        auto* adapter = new CStereoAdapterNode();
        adapter->AddRef();
        m_Adapters.push_back(adapter);
        const WAVEFORMATEX format = Stereo(width);
        EXPECT_EQ(adapter->Init(stream, &m_Owner, direction, &format), S_OK);
        return adapter;
    }
    CStreamManager m_Owner;
    std::vector<CStereoAdapterNode*> m_Adapters;
    std::vector<CTestStereoStream*> m_Streams;
};

struct TapCase {
    ULONG width;
    std::vector<LONG> in;   // interleaved, in the client's container
    ULONG leftGain, rightGain;
    LONG levelDb;           // 16.16 dB of both channels' level source, or 0 for none
    std::vector<LONG> out;  // interleaved, in the tap's width
};

class TapTable : public AdapterTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(TapTable, TapDeliversScaledSamplesWithinTheWidth)
{
    const TapCase& c = GetParam();
    CStereoAdapterNode* adapter = Adapter(c.width, c.in);
    ASSERT_EQ(adapter->SetChannelVolume(1, c.leftGain), S_OK);
    ASSERT_EQ(adapter->SetChannelVolume(2, c.rightGain), S_OK);
    const STEREO_LEVEL_SOURCE level{{c.levelDb, c.levelDb}};
    if (c.levelDb)
        adapter->SetLevelSource(&level);
    const ULONG frames = static_cast<ULONG>(c.in.size() / 2);
    std::vector<LONG> left(frames), right(frames);
    std::vector<SHORT> left16(frames), right16(frames);
    if (c.width == 16) {
        ASSERT_EQ(adapter->ReadTap(left16.data(), right16.data(), frames), frames);
        for (ULONG i = 0; i < frames; ++i)
            left[i] = left16[i], right[i] = right16[i];
    } else {
        ASSERT_EQ(adapter->ReadTap(left.data(), right.data(), frames), frames);
    }
    for (ULONG i = 0; i < frames; ++i) {
        EXPECT_EQ(left[i], c.out[2 * i]) << i;
        EXPECT_EQ(right[i], c.out[2 * i + 1]) << i;
    }
}

constexpr LONG kPlus23Db = 23 * 65536;  // about 14x

INSTANTIATE_TEST_SUITE_P(
    Widths, TapTable,
    ::testing::Values(
        // Unity, no level source: samples as they are (24-bit in the top of 32).
        TapCase{16, {1234, -32768, 32767, -1}, 65535, 65535, 0, {1234, -32768, 32767, -1}},
        TapCase{24, {0x7FFFFF, 0x800000}, 65535, 65535, 0, {0x7FFFFF00, static_cast<LONG>(0x80000000u)}},
        TapCase{32, {0x12345678, -5}, 65535, 65535, 0, {0x12345678, -5}},
        // Half on the left, truncated toward zero.
        TapCase{16, {1001, 1001, -1001, -1001}, 32768, 65535, 0, {500, 1001, -500, -1001}},
        // About 14x saturates instead of wrapping.
        TapCase{16, {10000, -10000, 2000, -2000}, 65535, 65535, kPlus23Db, {32767, -32768, 28250, -28250}},
        TapCase{32, {0x10000000, -0x10000000}, 65535, 65535, kPlus23Db, {0x7FFFFFFF, static_cast<LONG>(0x80000000u)}}));

TEST_F(AdapterTest, OnlyLeftAndRightVolumesAndOnePlacePerDirection)
{
    CStereoAdapterNode* adapter = Adapter(16, {0, 0});
    EXPECT_EQ(adapter->SetChannelVolume(0, 1), E_INVALIDARG);
    EXPECT_EQ(adapter->SetChannelVolume(3, 1), E_INVALIDARG);
    EXPECT_EQ(m_Owner.m_PostEffectStream, static_cast<IAudioNodeOutput*>(adapter));
    auto* second = new CStereoAdapterNode();
    second->AddRef();
    const WAVEFORMATEX format = Stereo(16);
    EXPECT_EQ(second->Init(m_Streams[0], &m_Owner, kAdapterTap, &format), E_INVALIDARG);
    EXPECT_EQ(second->Init(m_Streams[0], nullptr, kAdapterSideStream, &format), E_INVALIDARG);
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_EQ(CStereoAdapterNode::FrameLengthFor(44100), 128u);
    EXPECT_EQ(CStereoAdapterNode::FrameLengthFor(96000), 256u);
    EXPECT_EQ(CStereoAdapterNode::FrameLengthFor(192000), 512u);
}

TEST_F(AdapterTest, FourPairUpmixAddsFrontRearAndCentre)
{
    CStereoAdapterNode* adapter = Adapter(16, {1000, 3001, -2000, 501}, kAdapterSideStream);
    float ch[8][2] = {};
    LONG valid[4] = {1, 1, 0, 1};
    for (auto& c : ch)
        c[0] = c[1] = 10.0f;
    AUDIO_PAIR pairs[4];
    for (ULONG p = 0; p < 4; ++p)
        pairs[p] = AUDIO_PAIR{ch[2 * p], ch[2 * p + 1], &valid[p]};
    ASSERT_EQ(adapter->ReadFourPairs(pairs[0], pairs[1], pairs[2], pairs[3], 2, 0), 2);
    const float g = kUpmixRearGain;
    EXPECT_FLOAT_EQ(ch[0][0], 1010.0f);
    EXPECT_FLOAT_EQ(ch[1][1], 511.0f);
    EXPECT_FLOAT_EQ(ch[2][0], 10.0f + g * 1000);
    EXPECT_FLOAT_EQ(ch[7][1], 10.0f + g * 501);
    // Pair 3 was empty: its first channel is written, the integer average.
    EXPECT_FLOAT_EQ(ch[4][0], 2000.0f);
    EXPECT_FLOAT_EQ(ch[4][1], -750.0f);
    EXPECT_FLOAT_EQ(ch[5][0], 0.0f);
    EXPECT_EQ(valid[2], 1);
}

}  // namespace
