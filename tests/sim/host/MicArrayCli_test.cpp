// The microphone array as a new user meets it: kelvanex-sim record on the
// two-microphone headset with a scene (a talker at the mouth, babble from
// behind, at the array's 40 mm), first with the clean-up switches off, then
// with one switched on by name. Measured on the recorded WAV: the
// interferer alone comes out far lower, the talker alone about as loud.
#include "TempPath.h"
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

constexpr ULONG kRate = 48000;

class MicArrayCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_State = kx::test::ProcessTempPath("kx-micarray-state").string();
        m_Out = kx::test::ProcessTempPath("kx-micarray-rec.wav").string();
        std::filesystem::remove_all(m_State);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_State);
        std::filesystem::remove(m_Out);
    }
    SimRun Run(const std::string& words)
    {
        return Sim(words + " --headset surround_headset_uac2 --filter MicIn00Wave --state " + m_State);
    }
    // RMS (dB re full scale) of both channels of the recording's last second.
    std::vector<double> Record(const std::string& scene)
    {
        const SimRun run = Run("record " + scene + " --seconds 4 --out " + m_Out);
        EXPECT_EQ(run.exitCode, 0) << scene << ": " << run.err;
        kx::ksclient::WavData wav;
        EXPECT_EQ(kx::ksclient::ReadWavFile(m_Out, &wav), STATUS_SUCCESS);
        const WAVEFORMATEX& f = wav.format.Format;
        EXPECT_EQ(f.nSamplesPerSec, kRate);
        EXPECT_EQ(f.nChannels, 2);
        const size_t width = f.wBitsPerSample / 8, frames = wav.samples.size() / f.nBlockAlign;
        std::vector<double> db;
        for (size_t c = 0; c < 2; ++c) {
            double energy = 0;
            for (size_t i = frames - kRate; i < frames; ++i) {
                const BYTE* s = wav.samples.data() + i * f.nBlockAlign + c * width;
                const double v = double(int16_t(s[width - 2] | (s[width - 1] << 8)));
                energy += v * v;
            }
            db.push_back(10 * std::log10(energy / kRate) - 20 * std::log10(32768.0));
        }
        return db;
    }
    std::string m_State, m_Out;
};

TEST_F(MicArrayCli, SwitchesLowerTheInterfererAndKeepTheTalker)
{
    struct Case { const char* name; const char* interferer; double minDropDb; double maxTalkerLossDb; };
    // Measured: beam forming -35.9 dB on babble from behind, the talker
    // -0.6 dB; noise reduction -25.1 dB on white noise (its floor is -20 dB;
    // the engine's 16 kHz path also drops the 48 kHz noise above 8 kHz),
    // the talker -2.9 dB.
    const Case cases[] = {{"BEAMFORMINGPROP", "babble --interferer-angle 180", 25, 1.5},
                          {"NOISEREDUCTIONPROP", "noise", 15, 4}};
    for (const Case& c : cases) {
        ASSERT_EQ(Run(std::string("set ") + c.name + " 0").exitCode, 0);
        const auto interfererOff = Record(std::string("--interferer ") + c.interferer);
        const auto talkerOff = Record("--talker talk");
        ASSERT_EQ(Run(std::string("set ") + c.name + " 1").exitCode, 0);
        const SimRun get = Run(std::string("get ") + c.name);
        EXPECT_NE(get.out.find(std::string(c.name) + " = 1"), std::string::npos) << get.out;
        const auto interfererOn = Record(std::string("--interferer ") + c.interferer);
        const auto talkerOn = Record("--talker talk");
        for (size_t ch = 0; ch < 2; ++ch) {
            EXPECT_NEAR(interfererOff[ch], -26.0, 0.5) << "the scene's level";
            EXPECT_LT(interfererOn[ch], interfererOff[ch] - c.minDropDb) << c.name << " channel " << ch;
            EXPECT_NEAR(talkerOn[ch], talkerOff[ch], c.maxTalkerLossDb) << c.name << " channel " << ch;
        }
        ASSERT_EQ(Run(std::string("set ") + c.name + " 0").exitCode, 0);
    }
}

TEST_F(MicArrayCli, BadScenesAreRefusedWithOneLine)
{
    for (const char* scene : {"--talker whisper", "--interferer noise --interferer-angle east", "--talker talk --array ring",
                              "--talker tone:0"}) {
        const SimRun run = Run(std::string("record ") + scene + " --out " + m_Out);
        EXPECT_EQ(run.exitCode, 1) << scene;
        EXPECT_NE(run.err.find("kelvanex-sim: "), std::string::npos) << scene << ": " << run.err;
    }
}

}  // namespace
