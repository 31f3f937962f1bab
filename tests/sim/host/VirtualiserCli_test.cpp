// The headphone processor and the virtual surround engines as a new user
// tries them: a 7.1 file (a tone of its own on each channel) plays while
// `play --switch` turns each engine on and off by name. Each on stretch
// changes the wire from the plain fold, and no switch leaves a step from
// one sample to the next larger than the sound itself has on either side
// of it: the cross-fades leave no click.
#include "TempPath.h"
#include "support/SimCli.h"

#include "ksclient/audio_client.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using kx::test::Sim;
using kx::test::SimRun;

constexpr ULONG kRate = 48000;
constexpr double kTones[8] = {300, 400, 500, 60, 700, 800, 900, 1000};  // FL FR C LFE BL BR SL SR
constexpr size_t kPeriod = kRate / 100;  // every tone repeats every 10 ms

struct Switch {
    double seconds;
    const char* name;
    const char* value;
};

class VirtualiserCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_State = kx::test::ProcessTempPath("kx-virtualiser-state").string();
        m_In = kx::test::ProcessTempPath("kx-virtualiser-tones.wav").string();
        m_Wire = kx::test::ProcessTempPath("kx-virtualiser-wire.wav").string();
        std::filesystem::remove_all(m_State);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_State);
        std::filesystem::remove(m_In);
        std::filesystem::remove(m_Wire);
    }
    void WriteTones(double seconds)
    {
        const size_t frames = static_cast<size_t>(seconds * kRate);
        std::vector<SHORT> pcm(8 * frames);
        for (size_t i = 0; i < frames; ++i)
            for (size_t c = 0; c < 8; ++c)
                pcm[8 * i + c] = static_cast<SHORT>(std::lround(1500 * std::sin(2 * M_PI * kTones[c] * i / kRate)));
        const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 8, kRate, 16 * kRate, 16, 16, 0};
        ASSERT_EQ(kx::ksclient::WriteWavFile(m_In, format, reinterpret_cast<const BYTE*>(pcm.data()),
                                             pcm.size() * sizeof(SHORT)),
                  STATUS_SUCCESS);
    }
    std::string On(const char* headset, const char* filter, const std::string& words) const
    {
        return words + " --headset " + headset + " --filter " + filter + " --state " + m_State;
    }
    // Plays the tones while making `switches`; the wire's left and right
    // from the first sound on.
    void Play(const char* headset, const char* filter, const std::vector<Switch>& switches,
              std::vector<double> (&wire)[2])
    {
        ASSERT_EQ(Sim(On(headset, filter, "set current-format 48000/2/16")).exitCode, 0);
        std::string list;
        for (const Switch& s : switches)
            list += (list.empty() ? "" : ",") + std::to_string(s.seconds) + ":" + s.name + "=" + s.value;
        const SimRun run = Sim(On(headset, filter, "play --in " + m_In + " --wire " + m_Wire + " --switch " + list));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        for (const Switch& s : switches)
            EXPECT_NE(run.out.find(std::string(": ") + s.name + " " + s.value), std::string::npos) << run.out;
        kx::ksclient::WavData wav;
        ASSERT_EQ(kx::ksclient::ReadWavFile(m_Wire, &wav), STATUS_SUCCESS);
        const SHORT* x = reinterpret_cast<const SHORT*>(wav.samples.data());
        const size_t n = wav.samples.size() / 4;
        size_t first = 0;
        while (first < n && x[2 * first] == 0 && x[2 * first + 1] == 0)
            ++first;
        for (size_t i = first; i < n; ++i)
            for (int e = 0; e < 2; ++e)
                wire[e].push_back(x[2 * i + e]);
    }
    static double MaxStep(const std::vector<double>& x, size_t from, size_t to)
    {
        double step = 0;
        for (size_t i = std::max<size_t>(from, 1); i < to && i < x.size(); ++i)
            step = std::max(step, std::fabs(x[i] - x[i - 1]));
        return step;
    }
    // The on stretches differ from the fold; every switch is click-free.
    static void ExpectCleanSwitches(const std::vector<double> (&wire)[2], const std::vector<Switch>& switches)
    {
        const size_t settle = kRate / 5;
        for (size_t k = 0; k < switches.size(); ++k) {
            const size_t at = static_cast<size_t>(switches[k].seconds * kRate);
            const size_t before = k ? static_cast<size_t>(switches[k - 1].seconds * kRate) : 0;
            const size_t after = k + 1 < switches.size() ? static_cast<size_t>(switches[k + 1].seconds * kRate)
                                                         : wire[0].size();
            SCOPED_TRACE(std::string(switches[k].name) + " " + switches[k].value);
            for (int e = 0; e < 2; ++e) {
                const double steady = std::max(MaxStep(wire[e], before + settle, at - kRate / 20),
                                               MaxStep(wire[e], at + settle, after - kRate / 20));
                EXPECT_LE(MaxStep(wire[e], at - kRate / 20, at + settle), 1.05 * steady) << "ear " << e;
            }
            if (std::string(switches[k].value) != "1")
                continue;
            // An on stretch against the fold one whole number of tone periods
            // earlier (the fold before the first switch).
            const size_t from = at + settle;
            const size_t shift = (from / kPeriod) * kPeriod;
            double difference = 0, fold = 0;
            for (size_t i = 0; i < kRate / 10; ++i) {
                const double d = wire[0][from + i] - wire[0][from + i - shift];
                difference += d * d;
                fold += wire[0][from + i - shift] * wire[0][from + i - shift];
            }
            EXPECT_GT(10 * std::log10(difference / fold), -10.0) << "the engine left the fold as it was";
        }
    }
    std::string m_State, m_In, m_Wire;
};

TEST_F(VirtualiserCli, TheHeadphoneEnginesSwitchMidPlayWithoutAClick)
{
    ASSERT_NO_FATAL_FAILURE(WriteTones(4.5));
    const std::vector<Switch> switches = {{0.8, "HpSurroundParam.0", "1"}, {1.8, "HpSurroundParam.0", "0"},
                                          {2.6, "DHV2Enable", "1"},        {3.6, "DHV2Enable", "0"}};
    std::vector<double> wire[2];
    ASSERT_NO_FATAL_FAILURE(Play("stereo_headset_uac1", "HPOut00Wave", switches, wire));
    ExpectCleanSwitches(wire, switches);
}

TEST_F(VirtualiserCli, TheSpeakerSurroundSwitchesMidPlayWithoutAClick)
{
    ASSERT_NO_FATAL_FAILURE(WriteTones(3.0));
    const std::vector<Switch> switches = {{0.8, "SpkSurroundParam.0", "1"}, {2.0, "SpkSurroundParam.0", "0"}};
    std::vector<double> wire[2];
    ASSERT_NO_FATAL_FAILURE(Play("tone_control_uac1", "SPKOut00Wave", switches, wire));
    ExpectCleanSwitches(wire, switches);
}

}  // namespace
