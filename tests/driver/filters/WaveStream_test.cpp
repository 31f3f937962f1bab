// The render wave stream's own DMA channel and the engine's read of it:
// wrap, exact fit, reads longer than the buffer, buffer swaps, silence,
// position arithmetic, and the bounds of the level interface.
#include "MiniportWaveStreamRender.h"

#include "nt/sim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

KSDATAFORMAT_WAVEFORMATEX PcmFormat(WORD channels, DWORD rate, WORD bits)
{
    KSDATAFORMAT_WAVEFORMATEX f = {};
    f.DataFormat.FormatSize = sizeof(f);
    f.DataFormat.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    f.DataFormat.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    f.DataFormat.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    WAVEFORMATEXTENSIBLE& w = f.WaveFormatExt;
    w.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    w.Format.nChannels = channels;
    w.Format.nSamplesPerSec = rate;
    w.Format.wBitsPerSample = bits;
    w.Format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    w.Format.nAvgBytesPerSec = rate * w.Format.nBlockAlign;
    w.Format.cbSize = kWaveFormatExtensibleExtra;
    w.Samples.wValidBitsPerSample = bits;
    w.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    return f;
}

class WaveStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        PUNKNOWN unknown = nullptr;
        ASSERT_EQ(CreateWaveCyclicMiniport(&unknown, GUID_NULL, nullptr, NonPagedPool, 0), STATUS_SUCCESS);
        ASSERT_EQ(unknown->QueryInterface(IID_IMiniportWaveCyclic, reinterpret_cast<void**>(&m_port)), STATUS_SUCCESS);
        unknown->Release();
        m_miniport = static_cast<CKernelLibWaveCyclic*>(m_port);
        m_stream = new (NonPagedPool, KX_POOL_TAG("Test")) CMiniportWaveStreamRender(nullptr, m_miniport, 0);
        ASSERT_NE(m_stream, nullptr);
        m_stream->AddRef();
    }
    void TearDown() override
    {
        m_stream->Release();
        m_port->Release();
    }
    // A stereo 16-bit stream over a buffer of `bytes` holding 0, 1, 2, ...
    void Prepare(ULONG bytes)
    {
        auto format = PcmFormat(2, 48000, 16);
        ASSERT_EQ(m_stream->SetFormat(&format.DataFormat), STATUS_SUCCESS);
        ASSERT_EQ(m_stream->AllocateBuffer(bytes, nullptr), STATUS_SUCCESS);
        auto* buffer = static_cast<UCHAR*>(m_stream->SystemAddress());
        for (ULONG i = 0; i < bytes; ++i)
            buffer[i] = static_cast<UCHAR>(i);
    }
    std::vector<UCHAR> Read(ULONG frames)
    {
        std::vector<UCHAR> out(frames * 4 + 8, 0xEE);
        KIRQL irql;
        KeRaiseIrql(DISPATCH_LEVEL, &irql);
        EXPECT_EQ(m_stream->ReadData(out.data(), frames), STATUS_SUCCESS);
        KeLowerIrql(irql);
        return out;
    }
    ULONG Position()
    {
        ULONG position = 0;
        EXPECT_EQ(m_stream->GetPosition(&position), STATUS_SUCCESS);
        return position;
    }

    IMiniportWaveCyclic* m_port = nullptr;
    CKernelLibWaveCyclic* m_miniport = nullptr;
    CMiniportWaveStreamRender* m_stream = nullptr;
};

TEST_F(WaveStreamTest, AReadEndingAtTheBufferEndLeavesThePositionAtZero)
{
    Prepare(64);
    auto out = Read(16);  // 64 bytes
    for (ULONG i = 0; i < 64; ++i)
        ASSERT_EQ(out[i], i);
    EXPECT_EQ(out[64], 0xEE);
    EXPECT_EQ(Position(), 0u);
}

TEST_F(WaveStreamTest, AReadOneFramePastTheEndWrapsToTheStart)
{
    Prepare(64);
    Read(12);  // position 48
    auto out = Read(5);  // 16 bytes to the end, 4 from the start
    const std::vector<UCHAR> expected = {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 0, 1, 2, 3};
    EXPECT_EQ(std::vector<UCHAR>(out.begin(), out.begin() + 20), expected);
    EXPECT_EQ(Position(), 4u);
}

TEST_F(WaveStreamTest, AReadLongerThanTheBufferCopiesItOnceAndSilencesTheRest)
{
    Prepare(64);
    Read(2);  // position 8
    auto out = Read(20);  // 80 bytes wanted, 64 in the buffer
    for (ULONG i = 0; i < 64; ++i)
        ASSERT_EQ(out[i], static_cast<UCHAR>((8 + i) % 64)) << i;
    for (ULONG i = 64; i < 80; ++i)
        ASSERT_EQ(out[i], 0) << i;
    EXPECT_EQ(out[80], 0xEE);  // nothing written past the request
    EXPECT_EQ(Position(), 8u);
}

TEST_F(WaveStreamTest, ANewBufferRestartsThePlayPosition)
{
    Prepare(64);
    Read(15);  // position 60
    ASSERT_EQ(m_stream->AllocateBuffer(16, nullptr), STATUS_SUCCESS);
    EXPECT_EQ(Position(), 0u);
    EXPECT_EQ(m_stream->AllocatedBufferSize(), 16u);
    Read(3);
    EXPECT_EQ(Position(), 12u);
    EXPECT_EQ(m_stream->AllocateBuffer(kMaximumDmaBufferBytes + 1, nullptr), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(m_stream->AllocatedBufferSize(), 16u);  // the old buffer stays
}

TEST_F(WaveStreamTest, BufferSizeFollowsOnlySmallerSizes)
{
    Prepare(64);
    EXPECT_EQ(m_stream->BufferSize(), 64u);
    m_stream->SetBufferSize(64);
    EXPECT_EQ(m_stream->BufferSize(), 64u);
    m_stream->SetBufferSize(32);
    EXPECT_EQ(m_stream->BufferSize(), 32u);
    m_stream->SetBufferSize(100);
    EXPECT_EQ(m_stream->BufferSize(), 32u);
}

TEST_F(WaveStreamTest, SilenceStaysInsideTheBufferAndUses0x80For8Bits)
{
    auto format = PcmFormat(1, 8000, 8);
    ASSERT_EQ(m_stream->SetFormat(&format.DataFormat), STATUS_SUCCESS);
    ASSERT_EQ(m_stream->AllocateBuffer(32, nullptr), STATUS_SUCCESS);
    auto* buffer = static_cast<UCHAR*>(m_stream->SystemAddress());
    m_stream->Silence(buffer + 8, 8);
    EXPECT_EQ(buffer[8], 0x80);
    EXPECT_EQ(buffer[15], 0x80);
    buffer[20] = 7;
    m_stream->Silence(buffer + 20, 13);  // one byte past the end: nothing
    EXPECT_EQ(buffer[20], 7);
}

TEST_F(WaveStreamTest, FormatsWithoutWholeByteFramesAreRefused)
{
    struct Case {
        WORD channels;
        DWORD rate;
        WORD bits;
        NTSTATUS expected;
    };
    const Case cases[] = {
        {8, 192000, 24, STATUS_SUCCESS}, {9, 48000, 16, STATUS_INVALID_PARAMETER},
        {2, 99, 16, STATUS_INVALID_PARAMETER}, {2, 48000, 12, STATUS_INVALID_PARAMETER},
        {2, 48000, 4, STATUS_INVALID_PARAMETER}, {0, 48000, 16, STATUS_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        auto format = PcmFormat(c.channels, c.rate, c.bits);
        EXPECT_EQ(m_stream->SetFormat(&format.DataFormat), c.expected) << c.channels << " " << c.rate << " " << c.bits;
    }
    auto format = PcmFormat(2, 48000, 16);
    format.DataFormat.FormatSize = 100;  // neither 82, 90 nor 104
    EXPECT_EQ(m_stream->SetFormat(&format.DataFormat), STATUS_INVALID_PARAMETER);
}

TEST_F(WaveStreamTest, PhysicalPositionIsIn100NanosecondUnits)
{
    Prepare(64);
    LONGLONG position = 48000 * 4;  // one second of stereo 16-bit
    ASSERT_EQ(m_stream->NormalizePhysicalPosition(&position), STATUS_SUCCESS);
    EXPECT_EQ(position, 10000000);
    // Far into a long play the time still follows the bytes (the product
    // of position and ticks per byte no longer fits 64 bits).
    position = 48000LL * 4 * 3600 * 24 * 400;  // 400 days
    ASSERT_EQ(m_stream->NormalizePhysicalPosition(&position), STATUS_SUCCESS);
    EXPECT_EQ(position, 10000000LL * 3600 * 24 * 400);
}

TEST_F(WaveStreamTest, LevelChannelsOutsideTheStreamAreRefusedBothWays)
{
    Prepare(64);
    LONG value = -6 * 0x10000;
    struct Case {
        ULONG verb;
        LONG channel;
        NTSTATUS expected;
    };
    const Case cases[] = {
        {kLevelVerbSet, -2, STATUS_INVALID_PARAMETER}, {kLevelVerbSet, 2, STATUS_INVALID_PARAMETER},
        {kLevelVerbGet, 2, STATUS_INVALID_PARAMETER},  {kLevelVerbGet, -2, STATUS_INVALID_PARAMETER},
        {kLevelVerbGet, 1000, STATUS_INVALID_PARAMETER}, {3, 0, STATUS_INVALID_PARAMETER},
        {kLevelVerbSet, 1, STATUS_SUCCESS},            {kLevelVerbGet, 1, STATUS_SUCCESS},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_stream->FirstLevel(c.verb, c.channel, &value), c.expected) << c.verb << " " << c.channel;
    EXPECT_EQ(m_stream->FirstLevel(kLevelVerbGet, 0, nullptr), STATUS_INVALID_PARAMETER);
}

TEST_F(WaveStreamTest, LevelsAboveUnityAreClampedAndSilenceIsZero)
{
    Prepare(64);
    LONG loud = 12 * 0x10000;
    ASSERT_EQ(m_stream->FirstLevel(kLevelVerbSet, 0, &loud), STATUS_SUCCESS);
    LONG stored = 1;
    ASSERT_EQ(m_stream->FirstLevel(kLevelVerbGet, 0, &stored), STATUS_SUCCESS);
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(m_stream->ChannelGain(0), 0xFFFFu);
    LONG quiet = -100 * 0x10000;
    ASSERT_EQ(m_stream->SecondLevel(kLevelVerbSet, -1, &quiet), STATUS_SUCCESS);
    EXPECT_EQ(m_stream->ChannelGain(0), 0u);
    EXPECT_EQ(m_stream->ChannelGain(1), 0u);
}

TEST(WaveLevelGain, FollowsTheDecibelCurve)
{
    for (int db = 0; db <= 99; db += 3) {
        for (int sixteenth = 0; sixteenth < 16; sixteenth += 5) {
            const double level = -(db + sixteenth / 16.0);
            const double expected = 65535.0 * std::pow(10.0, level / 20.0);
            const ULONG gain = LinearGainOfLevel(static_cast<LONG>(level * 65536));
            EXPECT_NEAR(gain, expected, expected * 0.002 + 1.0) << level;
        }
    }
    EXPECT_EQ(LinearGainOfLevel(-100 * 0x10000), 0u);
    EXPECT_EQ(LinearGainOfLevel(5 * 0x10000), 0xFFFFu);
}

}  // namespace
