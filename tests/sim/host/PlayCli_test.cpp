// kelvanex-sim play on the command line: a clean play is bit-exact and
// exits 0; each scripted fault is caught by the counter of the stage that
// saw it and exits 3; the DAC file carries the headset's volume and mute
// while the wire stays as it was; bad input is refused in one line before
// anything plays.
#include "TempPath.h"
#include "support/SimCli.h"
#include "support/WireAnalysis.h"

#include "ksclient/wav_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using kx::test::Sim;
using kx::test::SimRun;

// The literal 88200 in the expectations is two seconds at this rate, so the two must change
// together.
constexpr ULONG kRate = 44100;

// Without a newline, find gives npos and the whole text comes back.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The line of `text` starting with `head`, empty when there is none.
std::string LineStarting(const std::string& text, const std::string& head)
{
    for (size_t at = 0; at < text.size();) {
        // The last line may lack its newline. Then end is npos: substr takes the rest, and the
        // loop stops before at = end + 1 could wrap round to 0 and start over.
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // rfind with position 0 can match only at the start of the line, so head appearing later
        // in a line does not count. The line is returned without its newline, which lets callers
        // compare it whole.
        if (line.rfind(head, 0) == 0)
            return line;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return {};
}

// Mean square of every sample, as a fraction of full scale.
double MeanSquare(const kx::ksclient::WavData& wav)
{
    const WAVEFORMATEX& f = wav.format.Format;
    double sum = 0;
    size_t n = 0;
    // Any width other than 16 bits is read as 32-bit float. That fits the files measured here, the
    // 16-bit wire and the float DAC file; another format would need a branch of its own.
    if (f.wBitsPerSample == 16) {
        const auto* s = reinterpret_cast<const SHORT*>(wav.samples.data());
        n = wav.samples.size() / 2;
        // Dividing by 32768 puts 16-bit samples on the scale of the float branch, so results from
        // the two kinds of file can be divided by each other.
        for (size_t i = 0; i < n; ++i)
            sum += (s[i] / 32768.0) * (s[i] / 32768.0);
    } else {
        const auto* s = reinterpret_cast<const float*>(wav.samples.data());
        n = wav.samples.size() / 4;
        for (size_t i = 0; i < n; ++i)
            sum += double(s[i]) * s[i];
    }
    // A file without samples gives 0 instead of 0/0. It therefore looks like silence, so a caller
    // testing for silence has to check the length as well.
    return n ? sum / n : 0;
}

// SetUp writes a two-second stereo tone as the input; the wire and DAC paths are only reserved.
// Every path comes from Temp, which remembers it for TearDown, so a test that needs another file
// or folder gets it there and has nothing to clean up itself.
class KelvanexSimPlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_in = Temp("kx-play-cli-in.wav");
        m_wire = Temp("kx-play-cli-wire.wav");
        m_dac = Temp("kx-play-cli-dac.wav");
        // Two seconds of two interleaved channels: 176400 samples, 88200 frames.
        std::vector<SHORT> s(2 * kRate * 2);
        for (size_t i = 0; i < s.size() / 2; ++i) {
            // The channels differ in pitch and level, so swapped or mixed channels cannot pass as
            // bit-exact.
            s[2 * i] = static_cast<SHORT>(std::lround(9000 * std::sin(2 * M_PI * 1000.0 * i / kRate)));
            s[2 * i + 1] = static_cast<SHORT>(std::lround(6000 * std::sin(2 * M_PI * 1500.0 * i / kRate)));
        }
        ASSERT_TRUE(kx::test::WriteStereoWav(m_in, s, kRate));
    }
    void TearDown() override
    {
        // remove_all takes files and folders alike and does not mind a path that was never created
        // or is listed twice.
        for (const std::string& path : m_made)
            std::filesystem::remove_all(path);
    }
    std::string Temp(const std::string& name)
    {
        m_made.push_back(kx::test::ProcessTempPath(name).string());
        // Whatever an earlier run left under this name goes first. Asking for the same name again
        // in one test therefore deletes the file made the first time.
        std::filesystem::remove_all(m_made.back());
        return m_made.back();
    }
    std::string Play(const std::string& extra, const std::string& in = {}) const
    {
        // An empty in selects the fixture's tone. --wire is already given here, so a test that
        // needs another wire path has to spell out the whole command.
        return "play --headset stereo_headset_uac1 --filter HPOut00Wave --in " + (in.empty() ? m_in : in) +
               " --wire " + m_wire + " " + extra;
    }

    std::string m_in, m_wire, m_dac;
    std::vector<std::string> m_made;
};

TEST_F(KelvanexSimPlay, ACleanPlayIsBitExactAndItsFramesAreTheWires)
{
    const SimRun run = Sim(Play("--check-wire"));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // The newline at the front ties the match to the start of a line. The wire frame where the
    // input begins is left open, since only the input's own length is fixed.
    EXPECT_NE(run.out.find("\nwire: bit-exact (the input's 88200 frames from wire frame "), std::string::npos)
        << run.out;
    EXPECT_EQ(LineStarting(run.out, "glitch:"), "");
    kx::ksclient::WavData wire;
    ASSERT_EQ(kx::ksclient::ReadWavFile(m_wire, &wire), STATUS_SUCCESS);
    // A wire frame is 4 bytes, two channels of 16 bits. The total comes from the file itself, so
    // the printed count has to agree with what was really written, including frames beyond the
    // input's 88200.
    const std::string frames = "frames sent " + std::to_string(wire.samples.size() / 4) + " (88200 of the input)";
    EXPECT_EQ(LineStarting(run.out, "frames sent").rfind(frames, 0), 0u) << run.out;
}

TEST_F(KelvanexSimPlay, EachFaultIsCountedByTheStageThatSawItAndExitsThree)
{
    struct Case {
        const char* fault;
        const char* counter;  // in the glitch line
    };
    // A fault is written as second:name, some with =value. The last entry names its counter
    // without a number, so any count on that counter passes.
    const Case cases[] = {
        {"1:late-client=100", "port underruns 1"},
        {"1:starved-port=100", "port underruns 1"},
        {"1:usb-error", "transfer errors 1"},
        {"1:lost-packets=5", "headset underruns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const SimRun run = Sim(Play(std::string("--fault ") + c.fault));
        EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
        // Adding 2 skips the "1:", so "1:usb-error" is expected back as "at 1.00 s: usb-error". A
        // fault at a time of more than one digit would break this, as would one at another second.
        EXPECT_EQ(FirstLine(run.out), std::string("at 1.00 s: ") + (c.fault + 2));
        EXPECT_NE(LineStarting(run.out, "glitch:").find(c.counter), std::string::npos) << run.out;
        EXPECT_EQ(LineStarting(run.out, "wire: differs from input frame ").empty(), false) << run.out;
    }
}

TEST_F(KelvanexSimPlay, TheDacFileCarriesTheVolumeAndMuteAndTheWireStaysAsItWas)
{
    // The wire of this run at 0 dB is the reference for all the cases below. It has to be read
    // before they run, because they write to the same path.
    ASSERT_EQ(Sim(Play("--volume 0")).exitCode, 0);
    kx::ksclient::WavData full;
    ASSERT_EQ(kx::ksclient::ReadWavFile(m_wire, &full), STATUS_SUCCESS);
    // The tone's mean square is about 0.027, far above this limit. A silent reference would make
    // the equality below prove nothing and leave the level ratio with a zero divisor.
    ASSERT_GT(MeanSquare(full), 1e-3);

    struct Case {
        const char* controls;
        const char* stored;   // the first lines
        const char* headset;  // the statistics' headset line
        double gainDb;        // of the DAC file against the wire; -infinity: silence
    };
    const Case cases[] = {
        {"--volume -12", "volume = -12\n", "headset: volume -12.00 dB, mute off", -12.0},
        {"--volume -12 --mute on", "volume = -12\nmute = on\n", "headset: volume -12.00 dB, muted", -INFINITY},
        {"--volume -12 --mute off", "volume = -12\nmute = off\n", "headset: volume -12.00 dB, mute off", -12.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controls);
        const SimRun run = Sim(Play(std::string(c.controls) + " --dac " + m_dac));
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        // The stored settings must open the output, volume before mute, as in "volume = -12" and
        // then "mute = on".
        EXPECT_EQ(run.out.rfind(c.stored, 0), 0u) << run.out;
        EXPECT_EQ(LineStarting(run.out, "headset:"), c.headset) << run.out;
        kx::ksclient::WavData wire, dac;
        ASSERT_EQ(kx::ksclient::ReadWavFile(m_wire, &wire), STATUS_SUCCESS);
        ASSERT_EQ(kx::ksclient::ReadWavFile(m_dac, &dac), STATUS_SUCCESS);
        EXPECT_TRUE(wire.samples == full.samples) << "the feature unit's volume or mute reached the wire";
        EXPECT_EQ(dac.format.Format.nSamplesPerSec, wire.format.Format.nSamplesPerSec);
        // A DAC frame is 8 bytes, two 32-bit floats, against 4 on the wire. Equal frame counts
        // also keep an empty DAC file from passing as muted, since the wire is known to hold
        // sound.
        EXPECT_EQ(dac.samples.size() / 8, wire.samples.size() / 4);
        // Silence has no finite level in dB, so the muted case is compared with zero directly. For
        // -12 dB the ratio of mean squares must be about 0.063.
        if (std::isinf(c.gainDb))
            EXPECT_EQ(MeanSquare(dac), 0.0);
        else
            EXPECT_NEAR(10 * std::log10(MeanSquare(dac) / MeanSquare(wire)), c.gainDb, 0.01);
    }
}

TEST_F(KelvanexSimPlay, FloatInputPlainOrExtensibleIsConvertedAndMeasured)
{
    // The pin takes no float: the samples reach it as PCM, and the wire is
    // measured against the input (16-bit wire: about 86 dB).
    std::vector<float> samples(2 * kRate / 2);
    // Half a second: 22050 frames, 44100 floats.
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        samples[2 * i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 1000.0 * i / kRate));
        samples[2 * i + 1] = static_cast<float>(0.2 * std::sin(2 * M_PI * 1500.0 * i / kRate));
    }
    WAVEFORMATEXTENSIBLE extensible = {};
    // The 22 is the size of what follows the basic header: 2 bytes of valid bits, 4 of channel
    // mask and 16 of subformat GUID.
    extensible.Format = {WAVE_FORMAT_EXTENSIBLE, 2, kRate, kRate * 8, 8, 32, 22};
    extensible.Samples.wValidBitsPerSample = 32;
    extensible.dwChannelMask = 3;
    extensible.SubFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
    const WAVEFORMATEX plain = {WAVE_FORMAT_IEEE_FLOAT, 2, kRate, kRate * 8, 8, 32, 0};
    // Both headers describe the same sample bytes, so either way of declaring float has to give
    // the same result. Format is the first member of the extensible struct, so its address is also
    // that of the whole header.
    for (const WAVEFORMATEX* format : std::initializer_list<const WAVEFORMATEX*>{&plain, &extensible.Format}) {
        SCOPED_TRACE(format->wFormatTag);
        const std::string in = Temp("kx-play-cli-float.wav");
        ASSERT_EQ(kx::ksclient::WriteWavFile(in, *format, reinterpret_cast<const BYTE*>(samples.data()),
                                             samples.size() * sizeof(float)),
                  STATUS_SUCCESS);
        const SimRun run = Sim(Play("--check-wire", in));
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_EQ(FirstLine(run.out).rfind("input: IEEE float 44100 Hz, 2 channels, 32 bits played as PCM", 0), 0u)
            << run.out;
        const std::string wire = LineStarting(run.out, "wire: converted, SNR ");
        // This must stop the test when the line is missing: substr below throws if its start lies
        // beyond the end of the string.
        ASSERT_FALSE(wire.empty()) << run.out;
        // stod reads the number and stops at the first character that does not belong to it, so
        // text after the value does no harm.
        EXPECT_GT(std::stod(wire.substr(std::string("wire: converted, SNR ").size())), 80.0) << wire;
    }
}

TEST_F(KelvanexSimPlay, BadInputIsRefusedInOneLineBeforeAnythingPlays)
{
    const std::string folder = Temp("kx-play-cli-folder");
    std::filesystem::create_directories(folder);
    const std::string fifo = Temp("kx-play-cli-fifo");
    // Opening a FIFO for reading normally blocks until a writer appears, so a tool that opened it
    // before checking its type would hang here. mkfifo also fails if the name exists, which Temp
    // has ruled out.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A stereo 16-bit file whose block align says 1 byte a frame.
    const std::string odd = Temp("kx-play-cli-odd.wav");
    const WAVEFORMATEX badAlign = {WAVE_FORMAT_PCM, 2, kRate, kRate, 1, 16, 0};
    const BYTE silence[64] = {};
    ASSERT_EQ(kx::ksclient::WriteWavFile(odd, badAlign, silence, sizeof(silence)), STATUS_SUCCESS);
    const std::string alaw = Temp("kx-play-cli-alaw.wav");
    // Rate, block align and byte rate agree with each other (2 channels of 8 bits, 8000 frames,
    // 16000 bytes a second), so the format tag is the only reason to refuse the file.
    const WAVEFORMATEX aLaw = {0x0006, 2, 8000, 16000, 2, 8, 0};
    ASSERT_EQ(kx::ksclient::WriteWavFile(alaw, aLaw, silence, sizeof(silence)), STATUS_SUCCESS);
    struct Case {
        std::string arguments, expected;  // the start of the one line on stderr
    };
    // A vector, because one more case is added below only when it can work. Where an expected text
    // ends in a colon and a space, the reason that follows is left open.
    std::vector<Case> cases = {
        {Play("", "/no/such/in.wav"), "kelvanex-sim: no such file: /no/such/in.wav"},
        {Play("", "/dev/zero"), "kelvanex-sim: /dev/zero is not a regular file"},
        {Play("", fifo), "kelvanex-sim: " + fifo + " is not a regular file"},
        {Play("", folder), "kelvanex-sim: " + folder + " is a directory, not a file"},
        {Play("", odd), "kelvanex-sim: cannot read " + odd + " as a WAV file: block align 1 does not fit 2 channels of 16 bits"},
        {Play("", alaw), "kelvanex-sim: unsupported format: " + alaw + " holds samples in A-law, not PCM or IEEE float"},
        {"play --headset stereo_headset_uac1 --filter HPOut00Wave --in " + m_in + " --wire /no/such/dir/w.wav",
         "kelvanex-sim: cannot write /no/such/dir/w.wav: "},
        {"play --headset stereo_headset_uac1 --filter HPOut00Wave --in " + m_in + " --wire " + folder,
         "kelvanex-sim: cannot write " + folder + ": it is a directory"},
        {Play("--dac /no/such/dir/d.wav"), "kelvanex-sim: cannot write /no/such/dir/d.wav: "},
        {Play("--fault 1:melt"), "kelvanex-sim: --fault '1:melt' is not "},
        {Play("--volume loud"), "kelvanex-sim: volume 'loud' is not a level in dB"},
        {Play("--mute loud"), "kelvanex-sim: mute 'loud' is not on or off"},
    };
    if (::geteuid() != 0) {  // root reads every file
        // Removing a file needs write permission on its folder, not on the file, so TearDown can
        // still delete this one after its mode is set to 0.
        const std::string locked = Temp("kx-play-cli-locked.wav");
        std::filesystem::copy_file(m_in, locked);
        ::chmod(locked.c_str(), 0);
        cases.push_back({Play("", locked), "kelvanex-sim: cannot read " + locked + ": permission denied"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Clearing the path for each case keeps a wire file written by one failing case from
        // failing the later ones too.
        std::filesystem::remove(m_wire);
        const SimRun run = Sim(c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err.rfind(c.expected, 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        // Refused settings must not be echoed either: "--volume loud" may not print a "volume ="
        // line before it fails.
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(std::filesystem::exists(m_wire));
    }
}

TEST_F(KelvanexSimPlay, SetSaysWhatItStoredAndFailsWhenItCannotStoreIt)
{
    // All the commands below share this folder, which is how a get can see what an earlier,
    // separate set stored.
    const std::string state = Temp("kx-play-cli-state");
    const std::string set = "set --headset stereo_headset_uac1 --filter HPOut00Wave --state " + state + " volume ";
    const std::string get = "get --headset stereo_headset_uac1 --filter HPOut00Wave --state " + state + " volume";
    struct Case {
        const char* value;
        const char* stored;  // the one line on stdout
        const char* got;
    };
    // Values beyond the range are clamped and still exit 0: -96 is stored as -47 and 6 as 0. Only
    // set explains the change; get prints the bare value. -12 has to stay last, because the failed
    // set below is checked against it.
    const Case cases[] = {
        {"-96", "volume = -47 (-96 is outside the device's range -47..0 dB)", "volume = -47\n"},
        {"6", "volume = 0 (6 is outside the device's range -47..0 dB)", "volume = 0\n"},
        {"-12", "volume = -12", "volume = -12\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const SimRun run = Sim(set + c.value);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, std::string(c.stored) + "\n");
        EXPECT_EQ(Sim(get).out, c.got);
    }
    // The hive cannot be replaced (its temporary file's place is taken):
    // the set fails in one line and the stored value stays.
    std::filesystem::create_directories(state + "/hive.tmp/x");
    // -20 lies within the range, so only the saving can fail. It also differs from the stored -12,
    // so the last get can tell whether the old value survived.
    const SimRun failed = Sim(set + "-20");
    EXPECT_NE(failed.exitCode, 0);
    EXPECT_EQ(failed.err.rfind("kelvanex-sim: the settings were not saved: cannot write the hive in " + state, 0),
              0u)
        << failed.err;
    EXPECT_EQ(failed.err.find('\n'), failed.err.size() - 1) << failed.err;
    // The value is not announced as stored when saving it failed.
    EXPECT_EQ(failed.out, "");
    std::filesystem::remove_all(state + "/hive.tmp");
    EXPECT_EQ(Sim(get).out, "volume = -12\n");
}

TEST_F(KelvanexSimPlay, MuteIsStoredOnEveryChannelAndReadBack)
{
    const std::string state = Temp("kx-play-cli-mute-state");
    const std::string filter = " --headset stereo_headset_uac1 --filter HPOut00Wave --state " + state + " mute";
    struct Case {
        const char* value;
        int exitCode;
        const char* out;  // set's one line
        const char* err;  // the start of set's one line on stderr
        const char* got;  // get's answer after the set
    };
    // The order matters, because the state carries over from case to case. Each accepted value
    // flips the one before, so a set that did nothing would show, and the refused "loud" comes
    // while mute is on and must leave it on.
    const Case cases[] = {
        {"on", 0, "mute = on\n", "", "mute = on\n"},
        {"0", 0, "mute = off\n", "", "mute = off\n"},
        {"1", 0, "mute = on\n", "", "mute = on\n"},
        {"loud", 1, "", "kelvanex-sim: mute 'loud' is not on or off\n", "mute = on\n"},
        {"off", 0, "mute = off\n", "", "mute = off\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const SimRun run = Sim("set" + filter + " " + c.value);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.out, c.out);
        // Compared whole, so an accepted value must leave stderr empty.
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(Sim("get" + filter).out, c.got);
    }
    // The topology filter answers for itself, from the same node.
    EXPECT_EQ(Sim("set --headset stereo_headset_uac1 --filter GlobalTopo --state " + state + " mute on").out,
              "mute = on\n");
    // The table ended with mute off, so reading "on" through the wave filter shows that the set
    // made through the other filter reached the same setting.
    EXPECT_EQ(Sim("get" + filter).out, "mute = on\n");
}

}  // namespace
