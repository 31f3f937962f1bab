// kelvanex-sim play's path on the class 1.0 headsets: a WAV into a render
// pin, the wire back, no glitch at clock offsets of -500, 0 and +500 ppm,
// the wire bit-exact where nothing converts, and a client rate the device
// lacks converted with the tone intact.
#include "TempPath.h"
#include "PlayWav.h"
#include "WireCheck.h"
#include "support/WireAnalysis.h"

#include "ksclient/audio_client.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace {

// Left and right get different tones and levels (1 kHz at 10000, 1.5 kHz at 7000), so exchanged
// channels would not pass for the input. Both peaks stay well inside the 16-bit range, so no
// sample overflows in the cast.
std::string WriteSine(const std::string& name, ULONG rate, double seconds)
{
    const auto path = kx::test::ProcessTempPath(name).string();
    const ULONG frames = static_cast<ULONG>(rate * seconds);
    std::vector<SHORT> samples(2 * frames);
    for (ULONG i = 0; i < frames; ++i) {
        samples[2 * i] = static_cast<SHORT>(std::lround(10000 * std::sin(2 * M_PI * 1000.0 * i / rate)));
        samples[2 * i + 1] = static_cast<SHORT>(std::lround(7000 * std::sin(2 * M_PI * 1500.0 * i / rate)));
    }
    // EXPECT is needed here because the ASSERT macros return without a value and cannot be used in
    // a function that returns a string.
    EXPECT_TRUE(kx::test::WriteStereoWav(path, samples, rate));
    return path;
}

// Power of the wire's left channel at `frequency` against all its power,
// over the stretch between the silence before and after the signal.
double ToneShare(const kx::ksclient::WavData& wav, double frequency)
{
    // The samples are taken as 16-bit stereo without a check, four bytes to a frame; a WAV of
    // another layout would be misread.
    const auto* s = reinterpret_cast<const SHORT*>(wav.samples.data());
    size_t first = 0, end = wav.samples.size() / 4;
    // Trimming looks at the left channel alone. The silence has to go because the tone's share is
    // normalised by the number of frames left.
    while (first < end && s[2 * first] == 0)
        ++first;
    while (end > first && s[2 * (end - 1)] == 0)
        --end;
    const size_t frames = end - first;
    s += 2 * first;
    const double rate = wav.format.Format.nSamplesPerSec;
    // Correlating with both cosine and sine makes the result independent of the tone's phase. For
    // a pure tone of amplitude A over N frames, re² + im² is about (A·N/2)² and total about
    // A²·N/2, so the returned ratio comes to about 1.
    double re = 0, im = 0, total = 0;
    for (size_t i = 0; i < frames; ++i) {
        re += s[2 * i] * std::cos(2 * M_PI * frequency * i / rate);
        im += s[2 * i] * std::sin(2 * M_PI * frequency * i / rate);
        total += double(s[2 * i]) * s[2 * i];
    }
    // An all-zero or empty wire has no power to divide by and gives 0, which fails a caller's
    // lower limit.
    return total > 0 ? 2 * (re * re + im * im) / frames / total : 0;
}

TEST(SimulatedPlay, NoGlitchAtAnyClockOffsetAndTheToneArrives)
{
    const std::string in = WriteSine("kx-play-in-44k.wav", 44100, 2.0);
    const std::string wire = kx::test::ProcessTempPath("kx-play-wire.wav").string();
    for (double ppm : {-500.0, 0.0, 500.0}) {
        SCOPED_TRACE(ppm);
        kx::sim::SimulatedPc pc;
        std::string error;
        ASSERT_TRUE(pc.Boot("", &error)) << error;
        ASSERT_TRUE(pc.Attach("stereo_headset_uac1", &error, &ppm)) << error;
        // The recording is set up after Attach and before Start, so it is in place before the
        // driver runs.
        ASSERT_TRUE(pc.RecordWire(wire, &error)) << error;
        ASSERT_TRUE(pc.Start(&error)) << error;
        kx::sim::PlayResult result;
        ASSERT_TRUE(kx::sim::PlayWav(pc, "HPOut00Wave", in, {}, &result, &error)) << error;
        // Shutdown comes before the wire file is read back by CheckWire.
        EXPECT_TRUE(pc.Shutdown(&error)) << error;
        EXPECT_EQ(kx::sim::GlitchText(result.counters), "");
        // At +500 ppm the expected rate is 44122.05 Hz and at -500 ppm 44077.95 Hz. The steps are
        // about 22 Hz apart, so a tolerance of 1 Hz tells the three clocks apart.
        EXPECT_NEAR(result.feedbackRateHz, 44100 * (1 + ppm * 1e-6), 1.0);
        kx::sim::WireVerdict verdict;
        ASSERT_TRUE(kx::sim::CheckWire(in, result.framesStreamed, wire, &verdict, &error)) << error;
        EXPECT_EQ(verdict.kind, kx::sim::WireVerdict::Kind::BitExact) << kx::sim::WireVerdictText(verdict);
        // Two seconds at 44100 Hz are 88200 frames, so the verdict covers the whole input and not
        // just a matching part.
        EXPECT_EQ(verdict.comparedFrames, 88200u);
    }
    std::filesystem::remove(in);
    std::filesystem::remove(wire);
}

TEST(SimulatedPlay, A48kHzClientIsConvertedForThe44kHzDevice)
{
    const std::string in = WriteSine("kx-play-in-48k.wav", 48000, 1.0);
    const std::string wire = kx::test::ProcessTempPath("kx-play-wire-48k.wav").string();
    kx::sim::SimulatedPc pc;
    std::string error;
    ASSERT_TRUE(pc.Boot("", &error)) << error;
    ASSERT_TRUE(pc.Attach("stereo_headset_uac1", &error)) << error;
    ASSERT_TRUE(pc.RecordWire(wire, &error)) << error;
    ASSERT_TRUE(pc.Start(&error)) << error;
    kx::sim::PlayResult result;
    ASSERT_TRUE(kx::sim::PlayWav(pc, "HPOut00Wave", in, {}, &result, &error)) << error;
    EXPECT_TRUE(pc.Shutdown(&error)) << error;
    kx::ksclient::WavData wav;
    ASSERT_EQ(kx::ksclient::ReadWavFile(wire, &wav), STATUS_SUCCESS);
    EXPECT_EQ(wav.format.Format.nSamplesPerSec, 44100u);
    // Conversion changes the sample values, so the tone's share is measured instead of comparing
    // bits. At most 1 % of the left channel's power may lie outside the 1 kHz tone.
    EXPECT_GT(ToneShare(wav, 1000.0), 0.99);
    std::filesystem::remove(in);
    std::filesystem::remove(wire);
}

TEST(SimulatedPlay, AMissingFileAndAnUnsupportedFormatFailInOneLine)
{
    kx::sim::SimulatedPc pc;
    std::string error;
    ASSERT_TRUE(pc.Boot("", &error)) << error;
    ASSERT_TRUE(pc.Attach("stereo_headset_uac1", &error)) << error;
    ASSERT_TRUE(pc.Start(&error)) << error;
    kx::sim::PlayResult result;
    EXPECT_FALSE(kx::sim::PlayWav(pc, "HPOut00Wave", "/no/such/file.wav", {}, &result, &error));
    EXPECT_EQ(error, "no such file: /no/such/file.wav");
    const auto path = kx::test::ProcessTempPath("kx-play-12bit.wav").string();
    WAVEFORMATEX odd = {};
    odd.wFormatTag = WAVE_FORMAT_PCM;
    odd.nChannels = 2;
    odd.nSamplesPerSec = 44100;
    odd.wBitsPerSample = 12;
    // Two 12-bit samples packed together take 24 bits, or 3 bytes, so the header agrees with
    // itself and the sample width is the unusual part. The 30 bytes of silence make ten whole
    // frames.
    odd.nBlockAlign = 3;
    odd.nAvgBytesPerSec = 44100 * 3;
    const BYTE silence[30] = {};
    ASSERT_EQ(kx::ksclient::WriteWavFile(path, odd, silence, sizeof(silence)), STATUS_SUCCESS);
    EXPECT_FALSE(kx::sim::PlayWav(pc, "HPOut00Wave", path, {}, &result, &error));
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_FALSE(error.empty());
    std::filesystem::remove(path);
    // Both refusals happen on a running PC, which must still shut down properly afterwards.
    EXPECT_TRUE(pc.Shutdown(&error)) << error;
}

}  // namespace
