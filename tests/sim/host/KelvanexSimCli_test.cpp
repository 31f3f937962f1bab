// kelvanex-sim record on the command line: its exit codes, its one-line
// errors, and a progress line on stderr only when asked for (stderr is a
// file here, not a terminal).
#include "TempPath.h"
#include "support/SimCli.h"
#include "support/WireAnalysis.h"

#include "ksclient/audio_client.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using kx::test::Sim;
using kx::test::SimRun;

// Each test starts with a fresh microphone WAV and only a path for the recording, so a recording
// file appears only if the tool writes one. The second test relies on that when it checks that a
// refused command left no file.
class KelvanexSimRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_mic = kx::test::ProcessTempPath("kx-cli-mic.wav").string();
        m_rec = kx::test::ProcessTempPath("kx-cli-rec.wav").string();
        // 24000 samples are half a second. At 96 samples a period that is 250 whole periods of 500
        // Hz, so the end joins the start without a jump.
        std::vector<SHORT> samples(48000 / 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<SHORT>(std::lround(9000 * std::sin(2 * M_PI * 500.0 * i / 48000)));
        ASSERT_TRUE(kx::test::WritePcm16Wav(m_mic, samples, 1, 48000));
    }
    void TearDown() override
    {
        std::filesystem::remove(m_mic);
        std::filesystem::remove(m_rec);
    }
    std::string Record(const std::string& extra) const
    {
        return "record --headset stereo_headset_uac1 --filter MicIn00Wave --mic " + m_mic + " --out " + m_rec + " " +
               extra;
    }

    std::string m_mic, m_rec;
};

TEST_F(KelvanexSimRecord, RecordsTheMicrophoneQuietlyUnlessProgressIsAsked)
{
    const SimRun quiet = Sim(Record("--seconds 1"));
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    EXPECT_NE(quiet.out.find("frames 48000 at 48000 Hz, 1 channels, 16 bits"), std::string::npos) << quiet.out;
    kx::ksclient::WavData wav;
    ASSERT_EQ(kx::ksclient::ReadWavFile(m_rec, &wav), STATUS_SUCCESS);
    // WavData holds bytes, not samples: 48000 frames of one 16-bit channel give 96000.
    EXPECT_EQ(wav.samples.size(), 96000u);

    const SimRun loud = Sim(Record("--seconds 1 --progress"));
    EXPECT_EQ(loud.exitCode, 0) << loud.err;
    // The carriage return is part of the match: it moves back to the start of the line, so the
    // progress is redrawn in place.
    EXPECT_NE(loud.err.find("\rrecord "), std::string::npos) << loud.err;
    EXPECT_NE(loud.err.find("1.0 / 1.0 s (100%)"), std::string::npos) << loud.err;
}

TEST_F(KelvanexSimRecord, EachMistakeIsOneLineAndAFailingExit)
{
    struct Case {
        std::string arguments, expected;
    };
    // Entries ending in a newline fix the whole message, the others only its start.
    const Case cases[] = {
        {"record --headset stereo_headset_uac1 --filter MicIn00Wave --out " + m_rec,
         "kelvanex-sim: record needs --mic SRC.wav and --out REC.wav\n"},
        {"record --headset stereo_headset_uac1 --filter MicIn00Wave --mic /no/mic.wav --out " + m_rec,
         "kelvanex-sim: no such file: /no/mic.wav\n"},
        {"record --headset no_such_headset --filter MicIn00Wave --mic " + m_mic + " --out " + m_rec,
         "kelvanex-sim: unknown headset 'no_such_headset'"},
        {"record --headset stereo_headset_uac1 --filter Speakers --mic " + m_mic + " --out " + m_rec,
         "kelvanex-sim: unknown filter 'Speakers'"},
        {Record("--seconds forever"), "kelvanex-sim: --seconds 'forever' is not a duration\n"},
    };
    for (const Case& c : cases) {
        const SimRun run = Sim(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments;
        EXPECT_EQ(run.err.rfind(c.expected, 0), 0u) << run.err;
        // The first newline must also be the last character. On empty stderr both sides would be
        // npos and agree, so it is the prefix check above that catches a silent failure.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_FALSE(std::filesystem::exists(m_rec)) << c.arguments;
    }
}

}  // namespace
