// The voice changer, the microphone echo and the karaoke effects as a new
// user tries them: switched on with `kelvanex-sim set`, then a recording
// of the microphone (pitch and echo delay measured on the recorded WAV)
// and a song played to the headphones (the centre "voice" and side "band"
// tones measured on the wire).
#include "TempPath.h"
#include "support/WireAnalysis.h"
#include "support/SimCli.h"

#include "ksclient/audio_client.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using kx::test::Sim;
using kx::test::SimRun;

constexpr double kDb = 1.0;  // tolerance of a tone level, dB

class SingingCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_State = kx::test::ProcessTempPath("kx-singing-state").string();
        m_Source = kx::test::ProcessTempPath("kx-singing-source.wav").string();
        m_Out = kx::test::ProcessTempPath("kx-singing-out.wav").string();
        std::filesystem::remove_all(m_State);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_State);
        std::filesystem::remove(m_Source);
        std::filesystem::remove(m_Out);
    }
    std::string Mic(const std::string& words) const
    {
        return words + " --headset stereo_headset_uac1 --filter MicIn00Wave --state " + m_State;
    }
    std::string Headphones(const std::string& words) const
    {
        return words + " --headset stereo_headset_uac1 --filter HPOut00Wave --state " + m_State;
    }
    void SetAll(bool capture, const std::vector<std::string>& words) const
    {
        for (const std::string& w : words) {
            const SimRun run = Sim(capture ? Mic("set " + w) : Headphones("set " + w));
            ASSERT_EQ(run.exitCode, 0) << w << ": " << run.err;
        }
    }
    void WriteSource(ULONG rate, WORD channels, const std::vector<SHORT>& samples) const
    {
        const WAVEFORMATEX format = {WAVE_FORMAT_PCM, channels, rate, rate * 2 * channels, WORD(2 * channels), 16, 0};
        ASSERT_EQ(kx::ksclient::WriteWavFile(m_Source, format, reinterpret_cast<const BYTE*>(samples.data()),
                                             samples.size() * sizeof(SHORT)),
                  STATUS_SUCCESS);
    }
    // Records the source through the capture filter: its mono samples at `rate`.
    std::vector<double> Record(ULONG rate) const
    {
        const SimRun record = Sim(Mic("record --mic " + m_Source + " --out " + m_Out));
        EXPECT_EQ(record.exitCode, 0) << record.err;
        WORD channels = 0;
        ULONG recorded = 0;
        const std::vector<double> y = Read(&channels, &recorded);
        EXPECT_EQ(recorded, rate);
        EXPECT_EQ(channels, 1u);
        return y;
    }
    // The recorded (or wire) samples, interleaved, as doubles.
    std::vector<double> Read(WORD* channels, ULONG* rate) const
    {
        kx::ksclient::WavData wav;
        EXPECT_EQ(kx::ksclient::ReadWavFile(m_Out, &wav), STATUS_SUCCESS);
        EXPECT_EQ(wav.format.Format.wBitsPerSample, 16u);
        *channels = wav.format.Format.nChannels;
        *rate = wav.format.Format.nSamplesPerSec;
        const SHORT* s = reinterpret_cast<const SHORT*>(wav.samples.data());
        return std::vector<double>(s, s + wav.samples.size() / 2);
    }
    std::string m_State, m_Source, m_Out;
};

double Level(const std::vector<double>& interleaved, size_t channels, size_t channel, size_t first, size_t n,
             double rate, double frequency)
{
    return kx::test::ToneLevel(interleaved.data() + channels * first + channel, channels, n, rate, frequency);
}

// Magic voice preset 2 (+10 semitones) on the microphone: a 1 kHz voice
// tone is recorded at 1781.8 Hz at 7/8 of its level, nothing left at 1 kHz.
TEST_F(SingingCli, TheVoiceChangerShiftsTheRecordedMicrophone)
{
    constexpr ULONG kRate = 48000;
    std::vector<SHORT> tone(kRate * 2);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = SHORT(std::lround(8000 * std::sin(2 * M_PI * 1000.0 * double(i) / kRate)));
    WriteSource(kRate, 1, tone);
    SetAll(true, {"MicEffectMode 1", "MagicVoiceMode 2", "EnableMagicVoice 1", "EnableMicEffect 1"});
    const SimRun get = Sim(Mic("get EnableMicEffect"));
    EXPECT_EQ(get.out, "EnableMicEffect = 1\n") << get.err;
    const std::vector<double> y = Record(kRate);
    ASSERT_GE(y.size(), 2u * kRate);
    const double shifted = 1000.0 * std::exp2(10.0 / 12.0);
    EXPECT_NEAR(20 * std::log10(Level(y, 1, 0, kRate, 4800, kRate, shifted) / 7000.0), 0.0, kDb);
    EXPECT_LT(20 * std::log10(Level(y, 1, 0, kRate, 4800, kRate, 1000.0) / 7000.0), -30.0);
}

// The microphone echo at 44.1 kHz: a click comes back at 7/8 and its first
// echo 7056 samples (160 ms) after it, at 0.45 x 0.4 of it; it stands out
// of the echo's reverb around it.
TEST_F(SingingCli, TheMicrophoneEchoRepeatsAClickAfterTheEchoDelay)
{
    constexpr ULONG kRate = 44100;
    constexpr double kClick = 20000.0;
    std::vector<SHORT> clicks(kRate * 2, 0);
    clicks[kRate / 2] = SHORT(kClick);
    WriteSource(kRate, 1, clicks);
    SetAll(true, {"EnableMicEcho 1", "MicEchoGain 0", "EnableMicEffect 1"});
    const std::vector<double> y = Record(kRate);
    ASSERT_FALSE(y.empty());
    size_t dry = 0;
    for (size_t i = 0; i < y.size(); ++i)
        if (std::fabs(y[i]) > std::fabs(y[dry]))
            dry = i;
    EXPECT_NEAR(y[dry], kClick * 7 / 8, 2.0);
    size_t echo = dry + 2000;
    for (size_t i = echo; i < y.size() && i < dry + 12000; ++i)
        if (std::fabs(y[i]) > std::fabs(y[echo]))
            echo = i;
    EXPECT_EQ(echo - dry, 7056u);
    EXPECT_NEAR(y[echo] / y[dry], 0.45 * 0.4, 0.02);
}

// A stereo song in one key: a centre "voice" at 1 kHz and two side "band"
// tones of its chord (500 Hz left only, 1.5 kHz right only), played to the
// headphones at 48 kHz.
class KaraokeCli : public SingingCli {
protected:
    static constexpr ULONG kRate = 48000;
    static constexpr double kVoice = 1000.0, kLeftBand = 500.0, kRightBand = 1500.0, kLevel = 4000.0;

    void SetUp() override
    {
        SingingCli::SetUp();
        std::vector<SHORT> song(2 * kRate * 3 / 2);
        for (size_t i = 0; i < song.size() / 2; ++i) {
            const double t = double(i) / kRate;
            const double voice = kLevel * std::sin(2 * M_PI * kVoice * t);
            song[2 * i] = SHORT(std::lround(voice + kLevel * std::sin(2 * M_PI * kLeftBand * t)));
            song[2 * i + 1] = SHORT(std::lround(voice + kLevel * std::sin(2 * M_PI * kRightBand * t)));
        }
        WriteSource(kRate, 2, song);
        ASSERT_EQ(Sim(Headphones("set current-format 48000/2/16")).exitCode, 0);
    }
    // Each tone's level on each wire channel (dB against the song's), over
    // 0.1 s from `skip` seconds after the sound starts (short enough that a
    // shifted tone a few cents off its ratio still falls in its bin).
    struct Levels {
        double left[3], right[3];  // voice, left band, right band
    };
    Levels Play(double skip, double voice = kVoice, double ratio = 1.0)
    {
        const SimRun play = Sim(Headphones("play --in " + m_Source + " --wire " + m_Out));
        EXPECT_EQ(play.exitCode, 0) << play.err;
        WORD channels = 0;
        ULONG rate = 0;
        const std::vector<double> y = Read(&channels, &rate);
        EXPECT_EQ(channels, 2u);
        size_t start = 0;
        while (start < y.size() / 2 && y[2 * start] == 0)
            ++start;
        const size_t from = start + size_t(skip * kRate), n = kRate / 10;
        Levels l = {};
        if (2 * (from + n) > y.size()) {
            ADD_FAILURE() << "the wire ends early";
            return l;
        }
        const double tones[3] = {voice, kLeftBand * ratio, kRightBand * ratio};
        for (int k = 0; k < 3; ++k) {
            l.left[k] = 20 * std::log10(Level(y, 2, 0, from, n, rate, tones[k]) / kLevel + 1e-9);
            l.right[k] = 20 * std::log10(Level(y, 2, 1, from, n, rate, tones[k]) / kLevel + 1e-9);
        }
        return l;
    }
};

// Vocal fading at 100 %: L' = R - L and R' = R - L. The centre voice
// cancels; each band tone stays at its level, now on both channels.
TEST_F(KaraokeCli, VocalFadingTakesTheCentreVoiceOutAndKeepsTheBand)
{
    const Levels before = Play(0.25);
    EXPECT_NEAR(before.left[0], 0.0, kDb);
    EXPECT_LT(before.right[1], -40.0) << "the left band only on the left";
    SetAll(false, {"EnableKaraoke 1", "VocalFadingLevel 100", "EnableVocalFading 1"});
    const Levels after = Play(0.25);
    EXPECT_LT(after.left[0], -40.0) << "the voice on the left";
    EXPECT_LT(after.right[0], -40.0) << "the voice on the right";
    for (int band : {1, 2}) {
        EXPECT_NEAR(after.left[band], 0.0, kDb) << "band tone " << band << " on the left";
        EXPECT_NEAR(after.right[band], 0.0, kDb) << "band tone " << band << " on the right";
    }
}

// Key shift by +5 semitones: the whole song moves by 2^(5/12), voice and
// band at their levels (the voice to 1334.8 Hz), nothing left at 1 kHz.
TEST_F(KaraokeCli, KeyShiftMovesTheSongOnTheWire)
{
    SetAll(false, {"EnableKaraoke 1", "PithcShifitLevel 5", "EnablePithcShifit 1"});
    const double ratio = std::exp2(5.0 / 12.0);
    // Past the shifter's latency (1780 frames).
    const Levels shifted = Play(0.25, kVoice * ratio, ratio);
    EXPECT_NEAR(shifted.left[0], 0.0, kDb);
    EXPECT_NEAR(shifted.right[0], 0.0, kDb);
    EXPECT_NEAR(shifted.left[1], 0.0, kDb);
    EXPECT_NEAR(shifted.right[2], 0.0, kDb);
    const Levels unshifted = Play(0.25);
    EXPECT_LT(unshifted.left[0], -30.0) << "1 kHz is gone";
}

}  // namespace
