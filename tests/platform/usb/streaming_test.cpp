// Isochronous playback driven straight at the bus: packets sized from the
// headset's feedback endpoint arrive whole and in time for a minute; a
// fixed packet size lets the device clock drift into underruns or overruns.
#include "support/usb_fixture.h"

#include "headset/WavFile.h"

#include <cstdio>
#include <deque>
#include <filesystem>
#include <unistd.h>

namespace kxusb::test {
namespace {

using headset::Fixture;

constexpr UCHAR kPlayback = 1;
constexpr UCHAR kDataOut = 0x01;
constexpr UCHAR kFeedbackIn = 0x81;

// Streams `seconds` of a ramp (each sample its own index) through URBs of
// `packets` packets, keeping `depth` in flight. Packet sizes come from the
// feedback endpoint (read every tenth URB) unless fixedFrames is given.
class Player {
public:
    Player(BusTest& test, ULONG blockAlign, ULONG fractionBits, ULONG packets, ULONG fixedFrames)
        : m_test(test), m_block(blockAlign), m_bits(fractionBits), m_packets(packets), m_fixed(fixedFrames)
    {
    }

    ULONGLONG Run(ULONG urbs, ULONG depth)
    {
        std::deque<std::unique_ptr<AsyncUrb>> inFlight;
        ReadFeedback();
        for (ULONG sent = 0; sent < urbs || !inFlight.empty();) {
            if (sent < urbs && inFlight.size() < depth) {
                inFlight.push_back(Next());
                EXPECT_EQ(inFlight.back()->Send(), STATUS_PENDING);
                ++sent;
                if (sent % 10 == 0 && m_fixed == 0)
                    ReadFeedback();
                continue;
            }
            AsyncUrb& oldest = *inFlight.front();
            EXPECT_EQ(oldest.Wait(), STATUS_SUCCESS);
            EXPECT_EQ(oldest.Urb()->UrbHeader.Status, USBD_STATUS_SUCCESS);
            inFlight.pop_front();
        }
        return m_frames;
    }

    ULONG FeedbackValue() const { return m_feedback; }

private:
    void ReadFeedback()
    {
        // One packet: the feedback endpoints poll once a frame.
        AsyncUrb u(m_test.Pdo(), GET_ISO_URB_SIZE(1), 4);
        BuildIsochronous(u, m_test.Pipe(kFeedbackIn), true, {4}, true);
        ASSERT_EQ(u.Send(), STATUS_PENDING);
        ASSERT_EQ(u.Wait(), STATUS_SUCCESS);
        const UCHAR* b = u.Data();
        ULONG bytes = u.Urb()->UrbIsochronousTransfer.IsoPacket[0].Length;
        ASSERT_GE(bytes, 3u);
        m_feedback = b[0] | b[1] << 8 | b[2] << 16 | (bytes == 4 ? ULONG(b[3]) << 24 : 0);
    }

    std::unique_ptr<AsyncUrb> Next()
    {
        std::vector<ULONG> sizes;
        for (ULONG p = 0; p < m_packets; ++p) {
            ULONG frames = m_fixed;
            if (frames == 0) {
                m_fraction += m_feedback;
                frames = m_fraction >> m_bits;
                m_fraction &= (1u << m_bits) - 1;
            }
            sizes.push_back(frames * m_block);
        }
        ULONG bytes = 0;
        for (ULONG s : sizes)
            bytes += s;
        auto u = std::make_unique<AsyncUrb>(m_test.Pdo(), GET_ISO_URB_SIZE(m_packets), bytes);
        BuildIsochronous(*u, m_test.Pipe(kDataOut), false, sizes, true);
        for (ULONG at = 0; at + 2 <= bytes; at += 2) {
            USHORT v = USHORT(m_sample++);
            u->Data()[at] = UCHAR(v);
            u->Data()[at + 1] = UCHAR(v >> 8);
        }
        m_frames += bytes / m_block;
        return u;
    }

    BusTest& m_test;
    ULONG m_block;
    ULONG m_bits;
    ULONG m_packets;
    ULONG m_fixed;
    ULONG m_feedback = 0;
    ULONG m_fraction = 0;
    ULONGLONG m_frames = 0;
    ULONGLONG m_sample = 0;
};

class UsbStreaming : public BusTest {
protected:
    // One file per test and process: ctest runs the cases side by side.
    std::string m_wav = (std::filesystem::temp_directory_path() /
                         ("kx_usb_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                          "_" + std::to_string(::getpid()) + ".wav"))
                            .string();
    void TearDown() override
    {
        BusTest::TearDown();
        std::remove(m_wav.c_str());
    }
};

TEST_F(UsbStreaming, FeedbackSizedPacketsPlayAMinuteWithoutAGap)
{
    Attach(headset::StereoHeadset());
    Device().SetRecordPath(kPlayback, m_wav);
    ASSERT_EQ(SelectConfiguration(), STATUS_SUCCESS);
    ASSERT_EQ(SelectAlternate(kPlayback, 1), STATUS_SUCCESS);
    Player player(*this, 4, 14, 10, 0);
    ULONGLONG frames = player.Run(6000, 3);  // 60 s of 10 ms transfers

    EXPECT_EQ(player.FeedbackValue(), 786629u);  // 48 kHz + 250 ppm in 10.14
    headset::SinkCounters sink = Device().Sink(kPlayback);
    EXPECT_EQ(sink.underruns, 0u);
    EXPECT_EQ(sink.overruns, 0u);
    EXPECT_EQ(sink.discontinuities, 0u);
    EXPECT_EQ(sink.frames, frames);
    EXPECT_NEAR(double(frames), 2880720.0, 2.0);  // a minute of the device clock, to the feedback's precision
    EXPECT_EQ(Port()->Counters().latePackets, 0u);

    Device().FlushRecordings();
    headset::WavData wav;
    std::string error;
    ASSERT_TRUE(headset::ReadWav(m_wav, &wav, &error)) << error;
    ASSERT_EQ(wav.Frames(), frames);
    ULONGLONG wrong = 0;
    for (ULONGLONG f = 0; f < frames; ++f)
        for (USHORT c = 0; c < 2; ++c)
            wrong += wav.Sample(f, c) != int16_t(USHORT(f * 2 + c));
    EXPECT_EQ(wrong, 0u);
}

TEST_F(UsbStreaming, AFixedPacketSizeShowsTheClockDrift)
{
    struct Case {
        ULONG frames;
        bool underruns;
    };
    for (Case c : {Case{48, true}, Case{49, false}}) {
        SCOPED_TRACE(c.frames);
        Attach(headset::StereoHeadset());
        size_t i = m_ports.size() - 1;
        ASSERT_EQ(SelectConfiguration(i), STATUS_SUCCESS);
        ASSERT_EQ(SelectAlternate(kPlayback, 1, i), STATUS_SUCCESS);
        std::swap(m_ports[0], m_ports[i]);
        std::swap(m_headsets[0], m_headsets[i]);
        Player player(*this, 4, 14, 10, c.frames);
        player.Run(6000, 3);
        headset::SinkCounters sink = Device().Sink(kPlayback);
        EXPECT_EQ(sink.underruns > 0, c.underruns);
        EXPECT_EQ(sink.overruns > 0, !c.underruns);
        EXPECT_EQ(sink.discontinuities, 0u);
    }
}

TEST_F(UsbStreaming, HighSpeedSurroundAt96kHzFollowsItsFeedback)
{
    Fixture f = headset::SurroundHeadset();
    Attach(f);
    Device().SetRecordPath(kPlayback, m_wav);
    ASSERT_EQ(SelectConfiguration(), STATUS_SUCCESS);
    std::vector<UCHAR> rate = {0x00, 0x77, 0x01, 0x00};  // 96 kHz on clock 41
    ASSERT_EQ(Request(URB_FUNCTION_CLASS_INTERFACE, false, 0x01, 0x0100, 41 << 8, &rate), STATUS_SUCCESS);
    ASSERT_EQ(SelectAlternate(kPlayback, 3), STATUS_SUCCESS);  // 32-bit
    Player player(*this, 8 * 4, 16, 8, 0);
    ULONGLONG frames = player.Run(1000, 3);  // one second of 1 ms transfers
    EXPECT_EQ(player.FeedbackValue(), 786629u);  // 12.003 samples per microframe in 16.16
    headset::SinkCounters sink = Device().Sink(kPlayback);
    EXPECT_EQ(sink.underruns, 0u);
    EXPECT_EQ(sink.overruns, 0u);
    EXPECT_EQ(sink.discontinuities, 0u);
    EXPECT_EQ(sink.frames, frames);
    Device().FlushRecordings();
    headset::WavData wav;
    std::string error;
    ASSERT_TRUE(headset::ReadWav(m_wav, &wav, &error)) << error;
    EXPECT_EQ(wav.format, (headset::PcmFormat{96000, 8, 4, 32}));
    EXPECT_EQ(wav.Frames(), frames);
}

TEST_F(UsbStreaming, CaptureArrivesInPacketsSizedByTheDeviceClock)
{
    constexpr UCHAR kCapture = 2, kDataIn = 0x82;
    Attach(headset::StereoHeadset());
    Device().SetCaptureTone(kCapture, 1000.0);
    ASSERT_EQ(SelectConfiguration(), STATUS_SUCCESS);
    ASSERT_EQ(SelectAlternate(kCapture, 1), STATUS_SUCCESS);
    constexpr ULONG kPackets = 10, kRoom = 100;
    std::deque<std::unique_ptr<AsyncUrb>> inFlight;
    std::vector<int16_t> samples;
    std::vector<ULONG> sizes;
    for (ULONG sent = 0; sent < 100 || !inFlight.empty();) {
        if (sent < 100 && inFlight.size() < 3) {
            auto u = std::make_unique<AsyncUrb>(Pdo(), GET_ISO_URB_SIZE(kPackets), kPackets * kRoom);
            BuildIsochronous(*u, Pipe(kDataIn), true, std::vector<ULONG>(kPackets, kRoom), true);
            ASSERT_EQ(u->Send(), STATUS_PENDING);
            inFlight.push_back(std::move(u));
            ++sent;
            continue;
        }
        AsyncUrb& u = *inFlight.front();
        ASSERT_EQ(u.Wait(), STATUS_SUCCESS);
        auto& x = u.Urb()->UrbIsochronousTransfer;
        for (ULONG p = 0; p < kPackets; ++p) {
            sizes.push_back(x.IsoPacket[p].Length);
            const UCHAR* d = u.Data() + x.IsoPacket[p].Offset;
            for (ULONG b = 0; b + 1 < x.IsoPacket[p].Length; b += 2)
                samples.push_back(int16_t(d[b] | d[b + 1] << 8));
        }
        inFlight.pop_front();
    }
    // 48 frames a packet, and a 49th every few milliseconds as the +250 ppm clock runs ahead.
    for (ULONG size : sizes)
        EXPECT_TRUE(size == 96 || size == 98) << size;
    EXPECT_NEAR(double(samples.size()), 48012.0, 2.0);
    ULONG crossings = 0;
    for (size_t i = 1; i < 48000 && i < samples.size(); ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    EXPECT_NEAR(double(crossings), 2000.0, 1.0);  // a 1 kHz tone at the device's 48 kHz
    EXPECT_EQ(Device().Source(kCapture).frames, samples.size());
}

}  // namespace
}  // namespace kxusb::test
