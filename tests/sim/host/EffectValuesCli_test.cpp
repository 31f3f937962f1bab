// Effect values by name on the command line, as a new user tries them:
// set the equaliser on a headphone filter, play, and measure the wire
// against the equaliser's parallel sum; values persist in the state folder
// and a mistake is one line that changes nothing.
#include "GraphicEq.h"
#include "TempPath.h"
#include "support/WireAnalysis.h"
#include "support/SimCli.h"

#include "ksclient/audio_client.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using kx::test::Sim;
using kx::test::SimRun;

constexpr double kRate = 48000;
constexpr double kTones[] = {100.0, 400.0, 1046.0, 3000.0, 8000.0};
constexpr double kToneAmplitude = 2500.0;

// |1 + sum_b (10^(d_b/20) - 1) s_b (1 - z^-2) / (1 + a1 z^-1 + a2 z^-2)| at f,
// with the gains as the engine hands them to the equaliser: each lowered by
// the channel's mean gain when that is positive.
double EqualiserGainDb(const double (&gainsDb)[10], double f)
{
    double mean = 0;
    for (double g : gainsDb)
        mean += g / 10;
    const GRAPHIC_EQ_TABLE& t = GraphicEqTableFor(48000);
    const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * f / kRate);
    std::complex<double> h = 1.0;
    for (int b = 0; b < 10; ++b) {
        const double d = gainsDb[b] - (mean > 0 ? mean : 0);
        const std::complex<double> r = (1.0 - z1 * z1) / (1.0 + double(t.A1[b]) * z1 + double(t.A2[b]) * z1 * z1);
        h += (std::pow(10.0, d / 20) - 1) * double(t.Scale[b]) * r;
    }
    return 20 * std::log10(std::abs(h));
}

class EffectValuesCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_State = kx::test::ProcessTempPath("kx-effect-state").string();
        m_In = kx::test::ProcessTempPath("kx-effect-tones.wav").string();
        m_Wire = kx::test::ProcessTempPath("kx-effect-wire.wav").string();
        std::filesystem::remove_all(m_State);
        std::vector<SHORT> frames(2 * static_cast<size_t>(kRate) * 3 / 2);
        for (size_t i = 0; i < frames.size() / 2; ++i) {
            double x = 0;
            for (double f : kTones)
                x += kToneAmplitude * std::sin(2 * M_PI * f * static_cast<double>(i) / kRate);
            frames[2 * i] = frames[2 * i + 1] = static_cast<SHORT>(std::lround(x));
        }
        ASSERT_TRUE(kx::test::WriteStereoWav(m_In, frames, 48000));
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_State);
        std::filesystem::remove(m_In);
        std::filesystem::remove(m_Wire);
    }
    std::string On(const std::string& headset, const std::string& filter, const std::string& words) const
    {
        return words + " --headset " + headset + " --filter " + filter + " --state " + m_State;
    }
    std::string Headphones(const std::string& words) const { return On("stereo_headset_uac1", "HPOut00Wave", words); }
    std::string Speakers(const std::string& words) const { return On("surround_headset_uac2", "SPKOut00Wave", words); }
    void ExpectValue(const std::string& command, const std::string& name, const std::string& value) const
    {
        const SimRun run = Sim(command);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, name + " = " + value + "\n");
    }
    // The gain of every tone from the file to the wire's left channel, dB.
    std::vector<double> WireGainsDb() const
    {
        kx::ksclient::WavData wav;
        EXPECT_EQ(kx::ksclient::ReadWavFile(m_Wire, &wav), STATUS_SUCCESS);
        EXPECT_EQ(wav.format.Format.nSamplesPerSec, kRate);
        const SHORT* s = reinterpret_cast<const SHORT*>(wav.samples.data());
        const size_t frames = wav.samples.size() / 4;
        size_t start = 0;
        while (start < frames && s[2 * start] == 0)
            ++start;
        const size_t from = start + static_cast<size_t>(kRate) / 4;
        std::vector<double> gains;
        if (from + static_cast<size_t>(kRate) > frames) {
            ADD_FAILURE() << "the wire ends early";
            return gains;
        }
        for (double f : kTones)
            gains.push_back(20 * std::log10(kx::test::ToneLevel(s + 2 * from, 2, static_cast<size_t>(kRate), kRate, f) /
                                            kToneAmplitude));
        return gains;
    }

    std::string m_State, m_In, m_Wire;
};

TEST_F(EffectValuesCli, ABandGainShapesTheWireAsTheParallelSumPredictsAfterARestart)
{
    // The equaliser's 48 kHz coefficients run at a 48 kHz device rate.
    for (const char* words : {"set current-format 48000/2/16", "set EqEnable 1", "set EqGain.5 6"}) {
        const SimRun run = Sim(Headphones(words));
        ASSERT_EQ(run.exitCode, 0) << words << ": " << run.err;
    }
    ExpectValue(Headphones("get EqGain.5"), "EqGain.5", "6");
    ExpectValue(Headphones("get EqEnable"), "EqEnable", "1");
    // Every command boots the PC again: the play below runs after a restart.
    const SimRun play = Sim(Headphones("play --in " + m_In + " --wire " + m_Wire));
    ASSERT_EQ(play.exitCode, 0) << play.err;
    const std::vector<double> measured = WireGainsDb();
    ASSERT_EQ(measured.size(), std::size(kTones));
    double gains[10] = {};
    gains[5] = 6.0;
    for (size_t k = 0; k < std::size(kTones); ++k)
        EXPECT_NEAR(measured[k], EqualiserGainDb(gains, kTones[k]), 0.5) << kTones[k] << " Hz";
    EXPECT_NEAR(EqualiserGainDb(gains, 1046.0), 3.3, 0.15) << "band 5's peak after the mean is taken off";
    EXPECT_NEAR(measured[2], 3.3, 0.5);
    for (size_t k : {0u, 4u})
        EXPECT_LT(std::fabs(measured[k]), 1.0) << kTones[k] << " Hz: little elsewhere";
}

TEST_F(EffectValuesCli, AMistakeIsOneLineAndTheStoredValueStays)
{
    ASSERT_EQ(Sim(Headphones("set EqGain.2 -4.5")).exitCode, 0);
    struct Case {
        std::string words, error;
    };
    const Case cases[] = {
        {"set EqGain.2 loud", "kelvanex-sim: EqGain.2: 'loud' is not a number\n"},
        {"set EqGain.2 6dB", "kelvanex-sim: EqGain.2: '6dB' is not a number\n"},
        {"set EqGain.2 20.5", "kelvanex-sim: EqGain.2: '20.5' is out of range (-20..20 dB)\n"},
        {"set EqGain.2 nan", "kelvanex-sim: EqGain.2: 'nan' is out of range (-20..20 dB)\n"},
        {"set EqGain.12 1", "kelvanex-sim: unknown property 'EqGain.12' (volume, mute, current-format, global-reverb, EqEnable, EqGain.0..9"},
        {"set EqEnable 2", "kelvanex-sim: EqEnable: '2' is out of range (0..1)\n"},
    };
    for (const Case& c : cases) {
        const SimRun run = Sim(Headphones(c.words));
        EXPECT_EQ(run.exitCode, 1) << c.words;
        EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    }
    ExpectValue(Headphones("get EqGain.2"), "EqGain.2", "-4.5");
}

// A 7.1 speaker filter offers bass management and smart volume; the values
// of one record keep each other when one of them is set.
TEST_F(EffectValuesCli, SpeakerValuesRoundTripWithinTheirRanges)
{
    struct Case {
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"BassManagement", "1"}, {"BassCornerFrequency", "120"}, {"BassGain", "-3.5"}, {"SpeakerSize.0", "1"},
        {"SpeakerSize.6", "1"},  {"SpeakerCompensation", "1"},   {"CenterDelay", "10"}, {"LsRsDelay", "20"},
        {"LbRbDelay", "0"},      {"SmartVolumeParams", "1"},     {"GXParam.4", "90"},
    };
    for (const Case& c : cases)
        ASSERT_EQ(Sim(Speakers(std::string("set ") + c.name + " " + c.value)).exitCode, 0) << c.name;
    for (const Case& c : cases)
        ExpectValue(Speakers(std::string("get ") + c.name), c.name, c.value);
    ExpectValue(Speakers("get SpeakerSize.1"), "SpeakerSize.1", "0");
    for (const char* words : {"set BassCornerFrequency 30", "set BassGain 12.5", "set CenterDelay 31"}) {
        const SimRun run = Sim(Speakers(words));
        EXPECT_EQ(run.exitCode, 1) << words;
        EXPECT_NE(run.err.find("out of range"), std::string::npos) << run.err;
    }
    ExpectValue(Speakers("get BassCornerFrequency"), "BassCornerFrequency", "120");
    // The stereo headset's filter has no bass management.
    const SimRun absent = Sim(Headphones("get BassGain"));
    EXPECT_EQ(absent.exitCode, 1);
    EXPECT_NE(absent.err.find("has no such effect"), std::string::npos) << absent.err;
}

}  // namespace
