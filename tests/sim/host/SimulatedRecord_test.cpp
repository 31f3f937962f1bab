// kelvanex-sim record's path on the class 1.0 headset: a WAV as the
// microphone's source comes back through the capture pin sample for
// sample, from an offset within the stated latency; bad input fails in one
// line.
#include "TempPath.h"
#include "PlayWav.h"
#include "RecordWav.h"

#include "ksclient/audio_client.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The capture starts at most this far into the microphone's source: what
// the device produced before the first transfer came back.
constexpr double kLatencyMs = 30.0;

// The block size is worked out first because the byte rate is built from it: 96000 Hz with 2
// channels gives 4 bytes a frame and 384000 bytes a second. The zero initialisation leaves
// `cbSize` at 0, as plain PCM carries no extra format bytes.
WAVEFORMATEX Pcm16(ULONG rate, WORD channels)
{
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(2 * channels);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    return format;
}

// Two tones that never line up with themselves inside the file, so one
// offset alone matches it.
std::vector<SHORT> Signal(ULONG rate, double seconds)
{
    // The two amplitudes add up to at most 13000, so the sum fits a SHORT. At 48000 Hz, 0.75 s
    // gives 36000 samples.
    std::vector<SHORT> samples(static_cast<size_t>(rate * seconds));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<SHORT>(std::lround(9000 * std::sin(2 * M_PI * 440.0 * i / rate) +
                                                    4000 * std::sin(2 * M_PI * 1234.5 * i / rate)));
    return samples;
}

std::string WriteWav(const std::string& name, const WAVEFORMATEX& format, const std::vector<SHORT>& samples)
{
    const auto path = kx::test::ProcessTempPath(name).string();
    EXPECT_EQ(kx::ksclient::WriteWavFile(path, format, reinterpret_cast<const BYTE*>(samples.data()),
                                         samples.size() * 2),
              STATUS_SUCCESS);
    return path;
}

// The offset into the (repeating) source at which every recorded sample
// is the source's; -1 when there is none within the latency.
long AlignedOffset(const std::vector<SHORT>& source, const SHORT* recorded, size_t frames, ULONG rate)
{
    // The limit itself is excluded: 30 ms at 48000 Hz allows offsets 0 to 1439, and at 44100 Hz 0
    // to 1322.
    const size_t limit = static_cast<size_t>(rate * kLatencyMs / 1000);
    for (size_t offset = 0; offset < limit; ++offset) {
        size_t i = 0;
        // The modulo continues from the source's last sample to its first, so a recording longer
        // than the source can still match. One lost, doubled or altered sample breaks the match at
        // that offset. With zero frames offset 0 would match at once, which is why callers assert
        // the frame count first.
        while (i < frames && recorded[i] == source[(offset + i) % source.size()])
            ++i;
        if (i == frames)
            return static_cast<long>(offset);
    }
    return -1;
}

class SimulatedRecord : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, while TearDown still runs.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_pc.Boot("", &error)) << error;
        ASSERT_TRUE(m_pc.Attach("stereo_headset_uac1", &error)) << error;
        ASSERT_TRUE(m_pc.Start(&error)) << error;
        m_out = kx::test::ProcessTempPath("kx-record-out.wav").string();
    }
    // Shutdown is checked after each test of this fixture, so a test that leaves the PC unable to
    // stop fails here even if its own checks passed.
    void TearDown() override
    {
        std::string error;
        EXPECT_TRUE(m_pc.Shutdown(&error)) << error;
        std::filesystem::remove(m_out);
    }

    kx::sim::SimulatedPc m_pc;
    std::string m_out;
};

TEST_F(SimulatedRecord, TheMicrophonesSignalComesBackSampleExactAtEachRate)
{
    // Both rates are recorded on the fixture's single boot, so the second capture also shows that
    // the device can change its rate after an earlier recording.
    for (ULONG rate : {48000u, 44100u}) {
        SCOPED_TRACE(rate);
        const std::vector<SHORT> source = Signal(rate, 0.75);
        const std::string mic = WriteWav("kx-record-mic.wav", Pcm16(rate, 1), source);
        kx::sim::RecordResult result;
        std::string error;
        // Two seconds of a 0.75 s source: it repeats, and the progress
        // line runs beside the capture.
        ASSERT_TRUE(kx::sim::RecordWav(m_pc, "MicIn00Wave", mic, m_out, 2.0, &result, &error, true)) << error;
        kx::ksclient::WavData wav;
        ASSERT_EQ(kx::ksclient::ReadWavFile(m_out, &wav), STATUS_SUCCESS);
        ASSERT_EQ(wav.format.Format.nSamplesPerSec, rate);
        ASSERT_EQ(wav.format.Format.nChannels, 1u);
        ASSERT_EQ(wav.format.Format.wBitsPerSample, 16u);
        const size_t frames = wav.samples.size() / 2;
        // The format was asserted to be mono 16-bit, so two bytes make a frame. At 48000 Hz the
        // recording has 96000 frames against a source of 36000, so the comparison crosses the
        // point where the source repeats twice.
        ASSERT_EQ(frames, 2 * rate);
        EXPECT_EQ(result.frames, frames);
        const long offset = AlignedOffset(source, reinterpret_cast<const SHORT*>(wav.samples.data()), frames, rate);
        EXPECT_GE(offset, 0) << "the recording is not the source from any offset below " << kLatencyMs << " ms";
        std::filesystem::remove(mic);
    }
}

TEST_F(SimulatedRecord, BadInputFailsInOneLine)
{
    const std::string mic = WriteWav("kx-record-mic-ok.wav", Pcm16(48000, 1), Signal(48000, 0.1));
    // This file is a valid WAV whose rate lies below the 44100 to 48000 Hz the filter captures, so
    // it is refused for its rate and not for its contents.
    const std::string slow = WriteWav("kx-record-mic-22k.wav", Pcm16(22050, 1), Signal(22050, 0.1));
    const auto text = kx::test::ProcessTempPath("kx-record-not-a-wav.wav").string();
    {
        // The name ends in .wav but the content is plain text, so the refusal has to come from
        // reading the file.
        FILE* f = std::fopen(text.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("not a wave file", f);
        std::fclose(f);
    }
    struct Case {
        std::string filter, mic, expected;  // the error's beginning
        double seconds = 0.1;
        std::string out = "";               // empty: the fixture's
    };
    // Each row spoils one input and keeps the others usable, so the message belongs to that input.
    // In the 86400 s row, 96000 bytes a second come to 8,294,400,000 bytes, more than the 32-bit
    // sizes in a WAV header can hold.
    const Case cases[] = {
        {"MicIn00Wave", "/no/such/mic.wav", "no such file: /no/such/mic.wav"},
        {"MicIn00Wave", text, "cannot read " + text + " as a WAV file"},
        {"NoSuchWave", mic, "unknown filter 'NoSuchWave' (published: GlobalTopo, HPOut00Wave, MicIn00Wave)"},
        {"HPOut00Wave", mic, "filter HPOut00Wave has no capture pin"},
        {"MicIn00Wave", slow, "unsupported format: the microphone source is 22050 Hz, 1 channels, 16 bits; "
                              "MicIn00Wave captures 44100..48000 Hz"},
        {"MicIn00Wave", mic, "86400.0 s at 48000 Hz, 1 channels, 16 bits do not fit in a WAV file", 86400},
        {"MicIn00Wave", mic, "cannot write /no/such/folder/rec.wav", 0.1, "/no/such/folder/rec.wav"},
    };
    for (const Case& c : cases) {
        kx::sim::RecordResult result;
        std::string error;
        const std::string out = c.out.empty() ? m_out : c.out;
        EXPECT_FALSE(kx::sim::RecordWav(m_pc, c.filter, c.mic, out, c.seconds, &result, &error)) << c.expected;
        // Searching backwards from position 0 can only match at the start, so this tests for a
        // prefix.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // A refused recording must not leave an output file, not even an empty one. Most rows
        // share the fixture's path, so the successful recording has to wait until after the loop,
        // or its file would fail this check.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.expected;
    }
    // A good recording still works after every refusal.
    kx::sim::RecordResult result;
    std::string error;
    EXPECT_TRUE(kx::sim::RecordWav(m_pc, "MicIn00Wave", mic, m_out, 0.1, &result, &error)) << error;
    for (const std::string& path : {mic, slow, text})
        std::filesystem::remove(path);
}

TEST(SimulatedRecordClock, AMicrophoneClockOffNominalLosesNothing)
{
    // The device's clock runs fast or slow: its packets carry a frame more
    // or less now and then, and the host takes every one.
    const ULONG rate = 48000;
    // One source file serves both clock offsets; the PC is built anew for each.
    const std::vector<SHORT> source = Signal(rate, 0.75);
    const std::string mic = WriteWav("kx-record-clock-mic.wav", Pcm16(rate, 1), source);
    const std::string out = kx::test::ProcessTempPath("kx-record-clock-out.wav").string();
    for (double ppm : {-500.0, 500.0}) {
        SCOPED_TRACE(ppm);
        kx::sim::SimulatedPc pc;
        std::string error;
        ASSERT_TRUE(pc.Boot("", &error)) << error;
        ASSERT_TRUE(pc.Attach("stereo_headset_uac1", &error, &ppm)) << error;
        ASSERT_TRUE(pc.Start(&error)) << error;
        kx::sim::RecordResult result;
        // Five seconds give the offset time to add up: 500 ppm of 48000 Hz is 24 frames a second,
        // or about 120 frames by the end. A host that assumed the nominal packet size would drop
        // or invent frames over that stretch.
        ASSERT_TRUE(kx::sim::RecordWav(pc, "MicIn00Wave", mic, out, 5.0, &result, &error)) << error;
        EXPECT_TRUE(pc.Shutdown(&error)) << error;
        // The counters are added so that one comparison with zero covers lost frames, empty
        // packets and transfer errors together.
        EXPECT_EQ(result.sourceFramesLost + result.emptyPackets + result.transferErrors, 0u);
        kx::ksclient::WavData wav;
        ASSERT_EQ(kx::ksclient::ReadWavFile(out, &wav), STATUS_SUCCESS);
        const size_t frames = wav.samples.size() / 2;
        ASSERT_EQ(frames, 5u * rate);
        // A single offset must fit all 240000 frames. The clock changes how fast samples arrive
        // and not which samples they are, so the match holds at either offset.
        EXPECT_GE(AlignedOffset(source, reinterpret_cast<const SHORT*>(wav.samples.data()), frames, rate), 0);
    }
    std::filesystem::remove(mic);
    std::filesystem::remove(out);
}

TEST(SimulatedRecordArray, TheClassTwoMicrophoneArrayRecordsBothChannelsAtItsOwnWidth)
{
    // A 16-bit stereo source at 96 kHz into the 24-bit array: each recorded
    // sample is the source's, widened.
    const ULONG rate = 96000;
    const std::vector<SHORT> left = Signal(rate, 0.5);
    std::vector<SHORT> source(2 * left.size());
    for (size_t i = 0; i < left.size(); ++i) {
        source[2 * i] = left[i];
        // The right channel is the left one 100 frames ahead, negated and halved, so swapped or
        // duplicated channels cannot match. The index wraps, which keeps that relation intact
        // where the source repeats.
        source[2 * i + 1] = static_cast<SHORT>(-left[(i + 100) % left.size()] / 2);
    }
    const std::string mic = WriteWav("kx-record-array-mic.wav", Pcm16(rate, 2), source);
    const std::string out = kx::test::ProcessTempPath("kx-record-array-out.wav").string();
    kx::sim::SimulatedPc pc;
    std::string error;
    ASSERT_TRUE(pc.Boot("", &error)) << error;
    ASSERT_TRUE(pc.Attach("surround_headset_uac2", &error)) << error;
    ASSERT_TRUE(pc.Start(&error)) << error;
    kx::sim::RecordResult result;
    ASSERT_TRUE(kx::sim::RecordWav(pc, "MicIn00Wave", mic, out, 1.0, &result, &error)) << error;
    EXPECT_TRUE(pc.Shutdown(&error)) << error;
    kx::ksclient::WavData wav;
    ASSERT_EQ(kx::ksclient::ReadWavFile(out, &wav), STATUS_SUCCESS);
    const WAVEFORMATEX& w = wav.format.Format;
    ASSERT_EQ(w.nSamplesPerSec, rate);
    ASSERT_EQ(w.nChannels, 2u);
    ASSERT_EQ(w.wBitsPerSample, 24u);
    const size_t frames = wav.samples.size() / 6;
    ASSERT_EQ(frames, rate);
    // Each 24-bit little-endian sample is placed in the top three bytes of a 32-bit word, and the
    // signed shift back by 8 extends the sign. The bytes 00 FF FF become 0xFFFF0000 and then -256,
    // which is the source value -1 times 256.
    auto sample = [&](size_t frame, int channel) {
        const BYTE* p = &wav.samples[6 * frame + 3 * channel];
        return static_cast<LONG>(static_cast<ULONG>(p[0]) << 8 | static_cast<ULONG>(p[1]) << 16 |
                                 static_cast<ULONG>(p[2]) << 24) >> 8;
    };
    const size_t sourceFrames = left.size();
    long offset = -1;
    // This repeats the search of AlignedOffset for two channels of 24-bit samples, which that
    // function cannot read. At 96000 Hz it tries offsets 0 to 2879 and stops at the first that
    // fits.
    for (size_t o = 0; o < rate * kLatencyMs / 1000 && offset < 0; ++o) {
        size_t i = 0;
        // Widening 16 bits to 24 multiplies by 256, so the lowest byte must be zero; any scaling
        // or dither on the way would break the equality. Both channels have to match at the same
        // offset.
        while (i < frames && sample(i, 0) == source[2 * ((o + i) % sourceFrames)] * 256 &&
               sample(i, 1) == source[2 * ((o + i) % sourceFrames) + 1] * 256)
            ++i;
        if (i == frames)
            offset = static_cast<long>(o);
    }
    EXPECT_GE(offset, 0) << "the recording is not the source from any offset below " << kLatencyMs << " ms";
    std::filesystem::remove(mic);
    std::filesystem::remove(out);
}

TEST(SimulatedPlayProgress, AProgressLineLeavesThePlayedWireAsItIs)
{
    // The same play with and without the progress line: the two wires are
    // the same file, sample for sample, and hold the input.
    const ULONG rate = 44100;
    // The size counts samples, not frames: 44100 samples are 22050 stereo frames, or half a
    // second.
    std::vector<SHORT> stereo(2 * rate / 2);
    for (size_t i = 0; i < stereo.size() / 2; ++i)
        stereo[2 * i] = stereo[2 * i + 1] = static_cast<SHORT>(std::lround(8000 * std::sin(2 * M_PI * 1000.0 * i / rate)));
    const std::string in = WriteWav("kx-progress-in.wav", Pcm16(rate, 2), stereo);
    kx::ksclient::WavData wires[2];
    // Pass 0 plays without the progress line and pass 1 with it. Each pass boots a fresh PC, so
    // the two wires start from the same conditions.
    for (int progress = 0; progress < 2; ++progress) {
        const std::string wire = kx::test::ProcessTempPath("kx-progress-wire.wav").string();
        kx::sim::SimulatedPc pc;
        std::string error;
        ASSERT_TRUE(pc.Boot("", &error)) << error;
        ASSERT_TRUE(pc.Attach("stereo_headset_uac1", &error)) << error;
        ASSERT_TRUE(pc.RecordWire(wire, &error)) << error;
        ASSERT_TRUE(pc.Start(&error)) << error;
        kx::sim::RenderOptions options;
        options.progress = progress != 0;
        kx::sim::PlayResult result;
        ASSERT_TRUE(kx::sim::PlayWav(pc, "HPOut00Wave", in, options, &result, &error)) << error;
        EXPECT_TRUE(pc.Shutdown(&error)) << error;
        EXPECT_EQ(kx::sim::GlitchText(result.counters), "");
        // The wire is loaded into memory after Shutdown, because the file is deleted at the end of
        // the pass and the next pass uses the same path.
        ASSERT_EQ(kx::ksclient::ReadWavFile(wire, &wires[progress]), STATUS_SUCCESS);
        EXPECT_EQ(wires[progress].samples.size() / 4, result.framesSent);
        std::filesystem::remove(wire);
    }
    // The input takes 88200 bytes, two for each sample. The wire must be strictly longer, so the
    // equality below cannot be met by two empty or cut-off recordings.
    EXPECT_GT(wires[0].samples.size(), stereo.size() * 2);
    EXPECT_TRUE(wires[1].samples == wires[0].samples);
    std::filesystem::remove(in);
}

}  // namespace
