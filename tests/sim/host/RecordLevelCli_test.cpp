// kelvanex-sim record with the microphone's own controls: the headset
// applies its feature unit (mute, volume, input gain) before the wire, so
// the recording carries the level the summary reports.
#include "TempPath.h"
#include "support/SimCli.h"
#include "support/WireAnalysis.h"

#include "ksclient/audio_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using kx::test::Sim;
using kx::test::SimRun;

constexpr int kSourceFrames = 48000 / 2;  // 250 whole periods of 500 Hz
constexpr int kWindow = 4800;             // 50 whole periods
constexpr int kSkip = 4800;               // the start of the recording is left out

class KelvanexSimRecordLevel : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_mic = kx::test::ProcessTempPath("kx-level-mic.wav").string();
        m_rec = kx::test::ProcessTempPath("kx-level-rec.wav").string();
        m_state = kx::test::ProcessTempPath("kx-level-state").string();
        m_source.resize(kSourceFrames);
        for (int i = 0; i < kSourceFrames; ++i)
            m_source[i] = static_cast<SHORT>(std::lround(9000 * std::sin(2 * M_PI * 500.0 * i / 48000)));
        ASSERT_TRUE(kx::test::WritePcm16Wav(m_mic, m_source, 1, 48000));
    }
    void TearDown() override
    {
        std::filesystem::remove(m_mic);
        std::filesystem::remove(m_rec);
        std::filesystem::remove_all(m_state);
    }

    std::string m_mic, m_rec, m_state;
    std::vector<SHORT> m_source;
};

// The device's sample for source value x at gain g: rounded, clamped at full scale.
double DeviceSample(double x, double g) { return std::clamp(std::nearbyint(x * g), -32768.0, 32767.0); }

TEST_F(KelvanexSimRecordLevel, TheRecordingCarriesTheMicrophoneLevel)
{
    struct Case {
        const char* controls;
        const char* summary;
        double db;  // -infinity: exact silence
    };
    const Case cases[] = {
        {"--volume 0", "headset: volume 0.00 dB, input gain 0.00 dB, mute off", 0.0},
        {"--volume -12", "headset: volume -12.00 dB, input gain 0.00 dB, mute off", -12.0},
        {"--volume 0 --mute on", "headset: volume 0.00 dB, input gain 0.00 dB, muted", -INFINITY},
        {"--volume 0 --boost 20", "headset: volume 0.00 dB, input gain 20.00 dB, mute off", 20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controls);
        std::filesystem::remove_all(m_state);
        const SimRun run = Sim("record --headset mic_boost_headset_uac2 --filter MicIn00Wave --mic " + m_mic +
                               " --out " + m_rec + " --seconds 0.5 --state " + m_state + " " + c.controls);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_NE(run.out.find(std::string(c.summary) + "\n"), std::string::npos) << run.out;
        kx::ksclient::WavData wav;
        ASSERT_EQ(kx::ksclient::ReadWavFile(m_rec, &wav), STATUS_SUCCESS);
        ASSERT_EQ(wav.format.Format.nChannels, 1u);
        ASSERT_EQ(wav.format.Format.wBitsPerSample, 16u);
        const auto* rec = reinterpret_cast<const SHORT*>(wav.samples.data());
        ASSERT_GE(wav.samples.size() / 2, size_t(kSkip + kWindow));

        if (std::isinf(c.db)) {
            for (size_t n = 0; n < wav.samples.size() / 2; ++n)
                ASSERT_EQ(rec[n], 0) << "frame " << n;
            continue;
        }
        const double g = std::pow(10.0, c.db / 20.0);
        // Where in the source the window starts: the offset whose device samples match best.
        int offset = 0;
        double best = INFINITY;
        for (int k = 0; k < kSourceFrames; ++k) {
            double error = 0;
            for (int n = 0; n < 96 && error < best; ++n)
                error += std::fabs(rec[kSkip + n] - DeviceSample(m_source[(k + n) % kSourceFrames], g));
            if (error < best)
                best = error, offset = k;
        }
        double in = 0, out = 0, worst = 0;
        int clipped = 0;
        for (int n = 0; n < kWindow; ++n) {
            const double x = m_source[(offset + n) % kSourceFrames];
            const double y = rec[kSkip + n];
            in += x * x;
            out += y * y;
            worst = std::max(worst, std::fabs(y - DeviceSample(x, g)));
            clipped += y == 32767 || y == -32768;
        }
        if (c.db == 0.0) {
            EXPECT_EQ(worst, 0.0);  // bit-exact
        } else if (c.db > 6.0) {
            // 9000 raised 20 dB is beyond full scale: the peaks clip.
            EXPECT_EQ(worst, 0.0);
            EXPECT_GT(clipped, kWindow / 4);
        } else {
            EXPECT_EQ(worst, 0.0);
            EXPECT_EQ(clipped, 0);
            EXPECT_NEAR(10.0 * std::log10(out / in), c.db, 0.01);
        }
    }
}

}  // namespace
