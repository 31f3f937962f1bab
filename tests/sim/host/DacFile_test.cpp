// What the headset's converter plays: the wire scaled per channel by the
// feature unit's level, muted channels silent, written as float.
#include "TempPath.h"
#include "DacFile.h"

#include "ksclient/wav_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

namespace {

// The wave file has three interleaved channels with the same tone, so any difference between the
// output channels comes from the level settings alone.
TEST(DacFile, EachChannelTakesItsLevelAndAMutedOneIsSilent)
{
    const std::string wire = kx::test::ProcessTempPath("kx-dac-wire.wav").string();
    const std::string dac = kx::test::ProcessTempPath("kx-dac-out.wav").string();
    constexpr size_t kFrames = 4800;
    // Samples are interleaved, and the integer division i / 3 turns a sample index into a frame
    // index: samples 3, 4 and 5 all belong to frame 1 and get the same value.
    std::vector<SHORT> s(3 * kFrames);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<SHORT>(std::lround(16000 * std::sin(2 * M_PI * 1000.0 * double(i / 3) / 48000)));
    const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 3, 48000, 48000 * 6, 6, 16, 0};
    ASSERT_EQ(kx::ksclient::WriteWavFile(wire, format, reinterpret_cast<const BYTE*>(s.data()), s.size() * 2),
              STATUS_SUCCESS);
    struct Channel {
        double gainDb;
        bool muted;
    };
    // Channel 0 is the audible one. Channel 1 has a gain that would be heard, so its silence must
    // come from the mute flag. Channel 2 is not muted, so its silence must come from a gain of
    // minus infinity, which is a factor of 0.
    const Channel channels[3] = {{-12.0, false}, {-3.5, true}, {-std::numeric_limits<double>::infinity(), false}};
    headset::StreamLevel level;
    level.hasVolume = level.hasMute = true;
    for (const Channel& c : channels) {
        level.gainDb.push_back(c.gainDb);
        level.muted.push_back(c.muted);
    }
    std::string error;
    ASSERT_TRUE(kx::sim::WriteDacFile(wire, level, dac, &error)) << error;
    kx::ksclient::WavData out;
    ASSERT_EQ(kx::ksclient::ReadWavFile(dac, &out), STATUS_SUCCESS);
    ASSERT_EQ(out.format.Format.nChannels, 3u);
    ASSERT_EQ(out.format.Format.wBitsPerSample, 32u);
    ASSERT_EQ(out.samples.size(), kFrames * 3 * sizeof(float));
    const auto* f = reinterpret_cast<const float*>(out.samples.data());
    // Sums of squares for channel 0 before and after, so their ratio is a power ratio and takes 10
    // * log10: -12 dB is a ratio of about 0.063. The silent channels are summed as absolute
    // values, so that opposite signs cannot cancel to zero.
    double in = 0, left = 0, rest = 0;
    for (size_t i = 0; i < kFrames; ++i) {
        in += (s[3 * i] / 32768.0) * (s[3 * i] / 32768.0);
        left += double(f[3 * i]) * f[3 * i];
        rest += std::fabs(f[3 * i + 1]) + std::fabs(f[3 * i + 2]);
    }
    EXPECT_NEAR(10 * std::log10(left / in), -12.0, 0.001);
    EXPECT_EQ(rest, 0.0);
    EXPECT_EQ(kx::sim::HeadsetLevelText(level).find("some channels muted") != std::string::npos, true)
        << kx::sim::HeadsetLevelText(level);
    std::filesystem::remove(wire);
    std::filesystem::remove(dac);
}

}  // namespace
