// A fixture for the command-line tests that play a file into the stereo
// headset's headphone filter and read back the wire: a fresh state folder,
// one command runner, and the wire's left and right channels.
#pragma once

#include "TempPath.h"
#include "support/SimCli.h"

#include "ksclient/audio_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kx::test {

class WirePlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_State = ProcessTempPath("kx-wire-state").string();
        std::filesystem::remove_all(m_State);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_State);
        for (const std::string& file : m_Files)
            std::filesystem::remove(file);
    }
    void Run(const std::string& words)
    {
        const SimRun run = Sim(words + " --headset stereo_headset_uac1 --filter HPOut00Wave --state " + m_State);
        ASSERT_EQ(run.exitCode, 0) << words << ": " << run.err;
    }
    // A 16-bit file of `channels` interleaved channels, removed at the end.
    std::string WriteInput(const std::string& name, const std::vector<SHORT>& frames, USHORT channels, ULONG rate)
    {
        const std::string path = ProcessTempPath(name).string();
        m_Files.push_back(path);
        const WAVEFORMATEX format = {WAVE_FORMAT_PCM, channels, rate, 2u * channels * rate,
                                     static_cast<USHORT>(2 * channels), 16, 0};
        EXPECT_EQ(kx::ksclient::WriteWavFile(path, format, reinterpret_cast<const BYTE*>(frames.data()),
                                             frames.size() * sizeof(SHORT)),
                  STATUS_SUCCESS);
        return path;
    }
    // Left and right of the wire after playing the file.
    std::vector<std::vector<double>> Play(const std::string& in, const std::string& wireName, ULONG rate)
    {
        const std::string wire = ProcessTempPath(wireName).string();
        m_Files.push_back(wire);
        Run("play --in " + in + " --wire " + wire);
        kx::ksclient::WavData wav;
        EXPECT_EQ(kx::ksclient::ReadWavFile(wire, &wav), STATUS_SUCCESS);
        EXPECT_EQ(wav.format.Format.nSamplesPerSec, rate);
        const SHORT* s = reinterpret_cast<const SHORT*>(wav.samples.data());
        const size_t n = wav.samples.size() / 4;
        std::vector<std::vector<double>> lr(2, std::vector<double>(n));
        for (size_t i = 0; i < n; ++i) {
            lr[0][i] = s[2 * i];
            lr[1][i] = s[2 * i + 1];
        }
        return lr;
    }

    std::string m_State;
    std::vector<std::string> m_Files;
};

}  // namespace kx::test
