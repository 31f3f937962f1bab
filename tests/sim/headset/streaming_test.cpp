// The headset's clock, feedback value, sink FIFO and capture source, and the
// WAV files they read and write.
#include "headset/Streaming.h"
#include "headset/WavFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace headset {
namespace {

std::string TempPath(const char* name)
{
    // Unique per process: ctest runs the cases side by side.
    return (std::filesystem::temp_directory_path() /
            (std::string("kx_headset_") + std::to_string(::getpid()) + "_" + name))
        .string();
}

TEST(HeadsetDeviceClock, CountsTheOffsetRateExactly)
{
    struct Case {
        ULONG rate;
        double ppm;
        ULONG ticksPerSecond;
        ULONG ticks;
        ULONGLONG samples;
    };
    const Case cases[] = {
        {48000, 0, 1000, 1000, 48000},
        {48000, 250, 1000, 60000, 2880720},  // 60 s at +250 ppm: 720 samples more
        {44100, 0, 1000, 10, 441},
        {192000, -100, 8000, 80000, 1919808},
    };
    for (const Case& c : cases) {
        DeviceClock clock;
        clock.Configure(c.rate, c.ppm, c.ticksPerSecond);
        ULONGLONG total = 0;
        for (ULONG i = 0; i < c.ticks; ++i)
            total += clock.Tick();
        EXPECT_EQ(total, c.samples) << c.rate << " Hz " << c.ppm << " ppm";
    }
}

TEST(HeadsetFeedback, ReportsTheDeviceClockInTheSpeedsFormat)
{
    struct Case {
        bool highSpeed;
        ULONG rate;
        double ppm;
        ULONG value;
        ULONG bytes;
    };
    const Case cases[] = {
        {false, 48000, 250, 786629, 3},  // 48.012 samples per frame in 10.14
        {false, 44100, 0, 44100 * 16384 / 1000, 3},
        {true, 48000, 250, 393314, 4},   // 6.0015 samples per microframe in 16.16
        {true, 192000, 0, 24u << 16, 4},
    };
    for (const Case& c : cases) {
        IsochronousSink sink;
        sink.Start({c.rate, 2, 2, 16}, c.ppm, 8, c.highSpeed ? 8000 : 1000, 1, 1024);
        UCHAR data[4] = {};
        ASSERT_EQ(sink.Feedback(data, sizeof data, c.highSpeed), c.bytes);
        ULONG value = data[0] | data[1] << 8 | data[2] << 16 | ULONG(data[3]) << 24;
        EXPECT_EQ(value, c.value);
    }
}

TEST(HeadsetSink, PacketsAtTheDeviceRateNeverUnderrun)
{
    // The host sends what the feedback asks for; the FIFO stays put.
    IsochronousSink sink;
    sink.Start({48000, 2, 2, 16}, 250, 8, 1000, 1, 196);
    DeviceClock host;
    host.Configure(48000, 250, 1000);
    std::vector<UCHAR> packet(196);
    for (ULONGLONG frame = 1; frame <= 10000; ++frame) {
        sink.Tick();
        sink.Packet(packet.data(), host.Tick() * 4, frame);
    }
    EXPECT_EQ(sink.Counters().underruns, 0u);
    EXPECT_EQ(sink.Counters().overruns, 0u);
    EXPECT_EQ(sink.Counters().discontinuities, 0u);
    EXPECT_EQ(sink.Counters().frames, 480120u);
}

TEST(HeadsetSink, AFixedPacketSizeDriftsIntoUnderrunsOrOverruns)
{
    struct Case {
        ULONG framesPerPacket;
        bool underruns;
    };
    for (Case c : {Case{48, true}, Case{49, false}}) {
        IsochronousSink sink;
        sink.Start({48000, 2, 2, 16}, 250, 8, 1000, 1, 200);
        std::vector<UCHAR> packet(c.framesPerPacket * 4);
        for (ULONGLONG frame = 1; frame <= 60000; ++frame) {
            sink.Tick();
            sink.Packet(packet.data(), ULONG(packet.size()), frame);
        }
        EXPECT_EQ(sink.Counters().underruns > 0, c.underruns) << c.framesPerPacket;
        EXPECT_EQ(sink.Counters().overruns > 0, !c.underruns) << c.framesPerPacket;
    }
}

TEST(HeadsetSink, AMissingFrameIsADiscontinuityAndAnOversizedPacketIsMalformed)
{
    IsochronousSink sink;
    sink.Start({48000, 2, 2, 16}, 0, 8, 1000, 1, 196);
    std::vector<UCHAR> packet(200);
    sink.Packet(packet.data(), 192, 1);
    sink.Packet(packet.data(), 192, 3);
    sink.Packet(packet.data(), 200, 4);
    sink.Packet(packet.data(), 191, 5);
    EXPECT_EQ(sink.Counters().discontinuities, 1u);
    EXPECT_EQ(sink.Counters().malformedPackets, 2u);
}

TEST(HeadsetSink, RecordsTheWireBytesToWav)
{
    std::string path = TempPath("sink.wav");
    IsochronousSink sink;
    sink.SetRecordPath(path);
    PcmFormat format{96000, 8, 3, 24};
    sink.Start(format, 0, 8, 8000, 1, 1024);
    std::vector<UCHAR> sent;
    for (int p = 0; p < 20; ++p) {
        std::vector<UCHAR> packet(12 * format.BlockAlign());
        for (size_t i = 0; i < packet.size(); ++i)
            packet[i] = UCHAR(p * 31 + i * 7);
        sink.Packet(packet.data(), ULONG(packet.size()), ULONGLONG(p + 1));
        sent.insert(sent.end(), packet.begin(), packet.end());
    }
    sink.Stop();
    WavData wav;
    std::string error;
    ASSERT_TRUE(ReadWav(path, &wav, &error)) << error;
    EXPECT_EQ(wav.format, format);
    EXPECT_EQ(wav.bytes, sent);
    std::remove(path.c_str());
}

TEST(HeadsetSource, SizesPacketsFromTheDeviceClock)
{
    IsochronousSource source;
    source.Start({44100, 1, 2, 16}, 0, 1000, 100);
    std::vector<ULONG> frames;
    UCHAR packet[100];
    for (int i = 0; i < 10; ++i) {
        source.Tick();
        frames.push_back(source.Packet(packet, sizeof packet) / 2);
    }
    EXPECT_EQ(frames, (std::vector<ULONG>{44, 44, 44, 44, 44, 44, 44, 44, 44, 45}));
    // Frames the host never asks for are lost, not queued without bound.
    for (int i = 0; i < 10; ++i)
        source.Tick();
    EXPECT_EQ(source.Packet(packet, sizeof packet), 100u);
    EXPECT_GT(source.Counters().framesLost, 300u);
}

TEST(HeadsetSource, PlaysAWavFileConvertedToTheStreamWidth)
{
    std::string path = TempPath("source.wav");
    {
        WavWriter w;
        ASSERT_TRUE(w.Open(path, {48000, 2, 2, 16}));
        const int16_t frames[3][2] = {{1000, -1000}, {2000, -2000}, {3000, -3000}};
        ASSERT_TRUE(w.Write(reinterpret_cast<const UCHAR*>(frames), sizeof frames));
    }
    IsochronousSource source;
    std::string error;
    ASSERT_TRUE(source.SetWavFile(path, &error)) << error;
    source.Start({48000, 2, 3, 24}, 0, 1000, 294);
    source.Tick();
    UCHAR packet[294];
    ASSERT_EQ(source.Packet(packet, sizeof packet), 48u * 6);
    EXPECT_EQ(DecodeSample(packet + 0, 3), 1000 << 8);
    EXPECT_EQ(DecodeSample(packet + 3, 3), -1000 << 8);
    EXPECT_EQ(DecodeSample(packet + 6 * 3 + 3, 3), -1000 << 8);  // frame 3 repeats frame 0
    std::remove(path.c_str());
}

TEST(HeadsetWav, MalformedFilesAreRefused)
{
    std::string path = TempPath("bad.wav");
    const std::vector<std::vector<UCHAR>> cases = {
        {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'},                             // no chunks
        {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 0xFF, 0xFF, 0xFF, 0x7F},  // chunk too long
        {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 0, 0, 0, 0},  // data first
    };
    for (const auto& bytes : cases) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        WavData wav;
        std::string error;
        EXPECT_FALSE(ReadWav(path, &wav, &error));
        EXPECT_FALSE(error.empty());
    }
    std::remove(path.c_str());
}

}  // namespace
}  // namespace headset
