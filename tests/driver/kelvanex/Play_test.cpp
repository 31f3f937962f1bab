// Playing through the driver as the audio stack does: a render pin on the
// headphone wave filter, the engine voice, the effect chain and the
// physical render endpoint, out to the headset's wire.
#include "support/BootedPc.h"
#include "support/WireAnalysis.h"

#include "ksclient/audio_client.h"
#include "nt/sim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using kx::test::kPlaybackInterface;
using kx::test::Sleep;

class PlayTest : public ::testing::Test, protected kx::test::BootedPc {
protected:
    void SetUp() override { Boot(headset::StereoHeadset(), "kx-play-wire.wav"); }
    void TearDown() override { Shutdown(); }
};

TEST_F(PlayTest, ASinePlayedOnTheHeadphonesReachesTheWire)
{
    kx::ksclient::KsFilter filter;
    ASSERT_EQ(filter.Open(u"HPOut00Wave"), STATUS_SUCCESS);
    KSDATARANGE_AUDIO wanted = kx::ksclient::RangeFor(44100, 2, 16);
    std::vector<BYTE> format;
    ASSERT_EQ(filter.Intersect(0, &wanted.DataRange, &format), STATUS_SUCCESS);
    auto* data = reinterpret_cast<KSDATAFORMAT_WAVEFORMATEX*>(format.data());
    data->WaveFormatExt.Format.wBitsPerSample = 16;
    data->WaveFormatExt.Format.nBlockAlign = 4;
    data->WaveFormatExt.Format.nAvgBytesPerSec = 44100 * 4;
    data->WaveFormatExt.Format.nSamplesPerSec = 44100;
    kx::ksclient::KsPin pin;
    ASSERT_EQ(filter.CreatePin(0, &data->DataFormat, &pin), STATUS_SUCCESS);
    const ULONG frames = 44100;
    std::vector<SHORT> samples(2 * frames);
    for (ULONG i = 0; i < frames; ++i)
        samples[2 * i] = samples[2 * i + 1] = static_cast<SHORT>(8000 * std::sin(2 * M_PI * 1000.0 * i / 44100));
    ASSERT_EQ(pin.Render(reinterpret_cast<const BYTE*>(samples.data()), samples.size() * 2), STATUS_SUCCESS);
    Sleep(200);  // the engine's latency reaches the wire
    pin.Close();
    kx::ksclient::WavData wav;
    ASSERT_NO_FATAL_FAILURE(ReadWire(&wav));
    const headset::SinkCounters sink = m_headset->Sink(kPlaybackInterface);
    EXPECT_EQ(sink.malformedPackets, 0u);
    EXPECT_EQ(sink.discontinuities, 0u);
    ASSERT_EQ(wav.format.Format.nSamplesPerSec, 44100u);
    const auto* wire = reinterpret_cast<const SHORT*>(wav.samples.data());
    const size_t wireFrames = wav.samples.size() / 4;
    size_t start = 0;
    while (start < wireFrames && wire[2 * start] == 0)
        ++start;
    ASSERT_GE(wireFrames, start + frames) << "the wire holds " << wireFrames << " frames from " << start;
    // The first sample of the sine is 0: the first non-zero one is frame 1.
    start -= 1;
    // The wire against the input: the gain the path applies, and what is
    // left once that gain is taken out.
    double cross = 0, power = 0;
    for (ULONG i = 0; i < 2 * frames; ++i) {
        cross += double(samples[i]) * wire[2 * start + i];
        power += double(samples[i]) * samples[i];
    }
    const double gain = cross / power;
    double noise = 0;
    for (ULONG i = 0; i < 2 * frames; ++i) {
        const double error = wire[2 * start + i] - gain * samples[i];
        noise += error * error;
    }
    const double snr = 10 * std::log10(gain * gain * power / noise);
    const double gainDb = 20 * std::log10(gain);
    std::printf("44.1 kHz sine through the engine: gain %.3f dB, SNR %.1f dB after the gain\n", gainDb, snr);
    EXPECT_NEAR(gainDb, 0.0, 0.5);
    EXPECT_GT(snr, 85.0);
}

// A client streaming on a thread of its own: a pin in `rate`/16-bit stereo
// (a plain 18-byte format) on the headphone filter, playing a sine.
struct Client : kx::test::ClientThread {
    ULONG rate = 44100;

    void Start(double frequency, double amplitude, ULONG frames)
    {
        format = kx::test::PlainStereoFormat(rate);
        samples.resize(2 * frames);
        for (ULONG i = 0; i < frames; ++i)
            samples[2 * i] = samples[2 * i + 1] =
                static_cast<SHORT>(std::lround(amplitude * std::sin(2 * M_PI * frequency * i / rate)));
        ClientThread::Start();
    }
};

using kx::test::LeftToneLevel;

TEST_F(PlayTest, TwoClientsPlayingAtOnceAreMixed)
{
    Client a, b;
    a.Start(1000.0, 6000, 44100);
    b.Start(2500.0, 6000, 44100);
    a.Wait();
    b.Wait();
    EXPECT_EQ(a.open, STATUS_SUCCESS);
    EXPECT_EQ(b.open, STATUS_SUCCESS);
    EXPECT_EQ(a.rendered, STATUS_SUCCESS);
    EXPECT_EQ(b.rendered, STATUS_SUCCESS);
    kx::ksclient::WavData wav;
    ASSERT_NO_FATAL_FAILURE(ReadWire(&wav));
    const double first = LeftToneLevel(wav, 1000.0), second = LeftToneLevel(wav, 2500.0);
    // Both tones, of about equal strength, in the one device stream.
    EXPECT_GT(first, 1000.0);
    EXPECT_GT(second, 1000.0);
    EXPECT_NEAR(first / second, 1.0, 0.2);
}

}  // namespace
