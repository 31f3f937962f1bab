// The device-class fixtures on the simulated PC: each starts, or the start
// fails with the driver's own reason in one line; a descriptor blob brings
// the settings file beside it, and the command line's speed and clock
// offset replace its values.
#include "TempPath.h"
#include "FilterProperties.h"
#include "PlayWav.h"
#include "HeadsetMaker.h"
#include "SimulatedPc.h"

#include "headset/Fixtures.h"
#include "ksclient/audio_client.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Walks the fixtures through boot, attach, start and shutdown. The result of Start is kept instead
// of asserted, because for the cases with a refusal text a failed start is the expected outcome.
TEST(DeviceClassStart, EachFixtureStartsOrSaysWhyNot)
{
    struct Case {
        const char* name;
        const char* refusal;  // null: it starts
    };
    const Case cases[] = {
        {"telephony_headset_uac1", nullptr},
        {"speakerphone_uac1", nullptr},
        {"webcam_microphone_uac1", nullptr},
        {"midi_interface_uac2", nullptr},
        {"gain_pad_headset_uac2", nullptr},
        {"sidetone_headset_uac1", nullptr},
        {"loopback_interface_uac1", nullptr},
        {"broken_repeated_interface", nullptr},
        {"clock_selector_uac2", "its clock selector 7 (subtype 11) is not supported by a class 2.0 device"},
        {"processing_unit_uac1", "its processing unit 2 (subtype 7) is not supported by a class 1.0 device"},
        {"broken_unit_cycle", "lie on a cycle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a PC of its own, so a refused start leaves nothing behind for the next
        // fixture.
        kx::sim::SimulatedPc pc;
        std::string error;
        ASSERT_TRUE(pc.Boot("", &error)) << error;
        ASSERT_TRUE(pc.Attach(c.name, &error)) << error;
        const bool started = pc.Start(&error);
        if (c.refusal) {
            EXPECT_FALSE(started);
            // The message must carry a status code as well as the reason. Error-severity NTSTATUS
            // values begin with 0xC, so the prefix matches whichever error the driver returned.
            EXPECT_NE(error.find("the driver did not start on the headset (0xC"), std::string::npos) << error;
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        } else {
            EXPECT_TRUE(started) << error;
        }
        // Shutdown is expected to succeed after a refused start too, not only after a good one.
        EXPECT_TRUE(pc.Shutdown(&error)) << error;
    }
}

// Makes the same headset three times from one blob: with its settings file, with overrides on top
// of that file, and with the file deleted. The order matters, because the deletion cannot be
// undone for the earlier steps.
TEST(DeviceClassStart, ABlobHeadsetReadsItsModelFileAndTheOverrides)
{
    const std::filesystem::path folder = kx::test::ProcessTempPath("kx-blob-headsets");
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(headset::WriteFixtureFiles(folder.string()));
    const std::string blob = (folder / "gain_pad_headset_uac2.bin").string();
    // The settings file is found by name alone: same folder, same stem, with .bin replaced by
    // .model.
    EXPECT_EQ(kx::sim::ModelFileBeside(blob), (folder / "gain_pad_headset_uac2.model").string());

    std::string error;
    auto beside = kx::sim::MakeHeadset(blob, &error);
    ASSERT_NE(beside, nullptr) << error;
    // High speed and one absent entry differ from the defaults checked further down (full speed,
    // nothing absent), so these values can only have come from the settings file.
    EXPECT_TRUE(beside->Settings().highSpeed);
    ASSERT_EQ(beside->Settings().absent.size(), 1u);

    kx::sim::HeadsetOverrides overrides;
    // Full speed contradicts the file's high speed, so the check below fails if the override is
    // ignored.
    overrides.highSpeed = false;
    overrides.ppm = -500;
    auto overridden = kx::sim::MakeHeadset(blob, &error, overrides);
    ASSERT_NE(overridden, nullptr) << error;
    EXPECT_FALSE(overridden->Settings().highSpeed);
    EXPECT_EQ(overridden->Settings().ppm, -500);

    // Without the settings file: the defaults.
    std::filesystem::remove(folder / "gain_pad_headset_uac2.model");
    auto alone = kx::sim::MakeHeadset(blob, &error);
    ASSERT_NE(alone, nullptr) << error;
    EXPECT_FALSE(alone->Settings().highSpeed);
    EXPECT_TRUE(alone->Settings().absent.empty());
    std::filesystem::remove_all(folder);

    // The && reads the output only after the call has succeeded. The variable starts out false and
    // "high" must set it; "full" then starts from that true, so the parser has to write false and
    // cannot pass by leaving the variable alone.
    bool high = false;
    EXPECT_TRUE(kx::sim::ParseSpeed("high", &high) && high);
    EXPECT_TRUE(kx::sim::ParseSpeed("full", &high) && !high);
    EXPECT_FALSE(kx::sim::ParseSpeed("super", &high));
}

}  // namespace

namespace {

// A playback setting the engine cannot render to gets no render filter, and
// the listing says why; a continuous range offers the engine's rates inside
// it and no other.
TEST(DeviceClassStart, RenderFiltersOfferOnlyWhatTheEngineDrives)
{
    {
        // The inner scope destroys this PC before the second one is built further down.
        kx::sim::SimulatedPc pc;
        std::string error;
        ASSERT_TRUE(pc.Boot("", &error)) << error;
        ASSERT_TRUE(pc.Attach("telephony_headset_uac1", &error)) << error;
        ASSERT_TRUE(pc.Start(&error)) << error;
        std::ostringstream listing;
        ASSERT_TRUE(kx::sim::ListDevices(listing, &error)) << error;
        // The search text has no leading part of the filter name, so it rules out a render wave
        // filter under any prefix, such as SPKOut00Wave or HPOut00Wave.
        EXPECT_EQ(listing.str().find("Out00Wave:"), std::string::npos) << listing.str();
        EXPECT_NE(listing.str().find("filter MicIn00Wave:"), std::string::npos) << listing.str();
        // Terminal categories and nodes by name.
        EXPECT_NE(listing.str().find("\" (headset)\n"), std::string::npos) << listing.str();
        EXPECT_NE(listing.str().find("\" (microphone)\n"), std::string::npos) << listing.str();
        EXPECT_NE(listing.str().find("  node 0 mute\n"), std::string::npos) << listing.str();
        // 16000 Hz is not among the engine's rates, so the one format this playback interface
        // offers cannot be rendered. The note has to name both sides of that mismatch.
        EXPECT_NE(listing.str().find("note: playback interface 1 gets no render filter: the engine renders at 8, "
                                     "44.1, 48, 88.2, 96, 176.4 or 192 kHz to 1, 2, 4, 6 or 8 channels, and it "
                                     "offers 16000 Hz 1 ch\n"),
                  std::string::npos)
            << listing.str();
        EXPECT_TRUE(pc.Shutdown(&error)) << error;
    }
    // A format is accepted only if the device's range and the engine's list both contain it. For
    // playback, 6400 and 22050 Hz lie inside the device's range but are not engine rates, while
    // 44100/2/16 fails on the channel count. For capture, 96000 Hz is an engine rate but lies
    // above 55010.
    struct RateCase {
        const char* filter;
        const char* format;
        bool offered;
    };
    // Playback 6400..96000 Hz, capture 4990..55010 Hz, both mono.
    const RateCase cases[] = {
        {"SPKOut00Wave", "8000/1/16", true},           {"SPKOut00Wave", "44100/1/16", true},
        {"SPKOut00Wave", "48000/1/16", true},          {"SPKOut00Wave", "96000/1/16", true},
        {"SPKOut00Wave", "6400/1/16", false},          {"SPKOut00Wave", "22050/1/16", false},
        {"SPKOut00Wave", "44100/2/16", false},         {"SpeakerphoneIn00Wave", "48000/1/16", true},
        {"SpeakerphoneIn00Wave", "8000/1/16", true},   {"SpeakerphoneIn00Wave", "96000/1/16", false},
        {"SpeakerphoneIn00Wave", "4990/1/16", false},
    };
    kx::sim::SimulatedPc pc;
    std::string error;
    ASSERT_TRUE(pc.Boot("", &error)) << error;
    ASSERT_TRUE(pc.Attach("speakerphone_uac1", &error)) << error;
    ASSERT_TRUE(pc.Start(&error)) << error;
    std::string value;
    // Read before the loop at the end changes the format, so this is the format the filter starts
    // with.
    ASSERT_TRUE(kx::sim::GetFilterProperty("SPKOut00Wave", "current-format", &value, &error)) << error;
    EXPECT_EQ(value, "44100/1/16");
    // Each wave filter's endpoint information, decoded.
    std::ostringstream listing;
    ASSERT_TRUE(kx::sim::ListDevices(listing, &error)) << error;
    EXPECT_NE(listing.str().find("  endpoint render, speaker, 1 channels, up to 96000 Hz, model 0x0100; effects: "),
              std::string::npos)
        << listing.str();
    // The device captures up to 55010 Hz, but the listing gives 48000: the next engine rate,
    // 88200, is already out of range. Playback reaches 96000 because that rate is both the end of
    // its range and an engine rate.
    EXPECT_NE(listing.str().find("  endpoint capture, speakerphone, 1 channels, up to 48000 Hz, model 0x0100; "),
              std::string::npos)
        << listing.str();
    ASSERT_TRUE(kx::sim::GetFilterProperty("SpeakerphoneIn00Wave", "endpoint-info", &value, &error)) << error;
    EXPECT_NE(value.find(" (capture, speakerphone, 1 channels"), std::string::npos) << value;
    // The accepted cases really change the filter's current format, so checks that depend on the
    // initial format have to stay above this loop.
    for (const RateCase& c : cases)
        EXPECT_EQ(kx::sim::SetFilterProperty(c.filter, "current-format", c.format, &error), c.offered)
            << c.filter << " " << c.format << " " << error;
    EXPECT_TRUE(pc.Shutdown(&error)) << error;
}

}  // namespace

namespace {

// Writes a 16-bit chirp with the same sample in every channel and returns its path; the caller
// deletes the file. The phase is (200 + 2000t)t, whose slope gives the momentary frequency 200 +
// 4000t, so a one-second file rises from 200 to 4200 Hz. A changing frequency makes a shifted or
// repeated stretch show up as wrong samples.
std::string WriteChirp(const std::string& name, ULONG rate, USHORT channels, ULONG frames)
{
    const auto path = kx::test::ProcessTempPath(name).string();
    std::vector<SHORT> samples(size_t(frames) * channels);
    for (ULONG i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const SHORT v = SHORT(std::lround(12000 * std::sin(2 * M_PI * (200 + 2000 * t) * t)));
        for (USHORT c = 0; c < channels; ++c)
            samples[size_t(i) * channels + c] = v;
    }
    // The byte rate and block size follow from two bytes a sample: 44100 Hz stereo gives 176400
    // bytes a second and 4 bytes a frame.
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, channels, rate, rate * 2u * channels, USHORT(2 * channels), 16, 0};
    // EXPECT and not ASSERT, because the fatal macros return without a value and do not compile in
    // a function that returns a string.
    EXPECT_EQ(kx::ksclient::WriteWavFile(path, format, reinterpret_cast<const BYTE*>(samples.data()),
                                         samples.size() * 2),
              STATUS_SUCCESS);
    return path;
}

// A one-channel device gets one channel per frame and one packet per
// millisecond: the stereo fold's mean, bit-exact for a mono or a
// two-identical-channel client at the device's rate.
TEST(DeviceClassStart, AMonoDeviceGetsOneChannelPerFrame)
{
    const std::string wire = kx::test::ProcessTempPath("kx-mono-wire.wav").string();
    // The mono client tests the plain path and the stereo client tests the fold. With identical
    // channels the mean (v + v) / 2 is v again, so both runs can be held to an exact match.
    for (USHORT channels : {USHORT(1), USHORT(2)}) {
        SCOPED_TRACE(channels);
        const std::string in = WriteChirp("kx-mono-chirp.wav", 44100, channels, 44100);
        kx::sim::SimulatedPc pc;
        std::string error;
        ASSERT_TRUE(pc.Boot("", &error)) << error;
        ASSERT_TRUE(pc.Attach("speakerphone_uac1", &error)) << error;
        ASSERT_TRUE(pc.RecordWire(wire, &error)) << error;
        ASSERT_TRUE(pc.Start(&error)) << error;
        kx::sim::PlayResult result;
        ASSERT_TRUE(kx::sim::PlayWav(pc, "SPKOut00Wave", in, {}, &result, &error)) << error;
        EXPECT_TRUE(pc.Shutdown(&error)) << error;
        EXPECT_EQ(kx::sim::GlitchText(result.counters), "");
        kx::ksclient::WavData played, sent;
        ASSERT_EQ(kx::ksclient::ReadWavFile(in, &played), STATUS_SUCCESS);
        ASSERT_EQ(kx::ksclient::ReadWavFile(wire, &sent), STATUS_SUCCESS);
        ASSERT_EQ(sent.format.Format.nChannels, 1u);
        // One packet a millisecond for the stream's second, and its tail.
        EXPECT_LT(result.packets, 1300u);
        const auto* x = reinterpret_cast<const SHORT*>(played.samples.data());
        const auto* y = reinterpret_cast<const SHORT*>(sent.samples.data());
        const size_t frames = sent.samples.size() / 2;
        // The stream starts at an unknown point in the recording, so the two signals are lined up
        // by their first non-zero frame.
        size_t first = 0;
        while (first < frames && y[first] == 0)
            ++first;
        // The chirp starts at sin(0) = 0 and its next frame is already about 342, so start is 1.
        // That early non-zero frame also ends the loop, which has no bound of its own.
        size_t start = 0;
        while (x[start * channels] == 0)
            ++start;
        // The subtraction below is unsigned and would wrap if the wire began earlier than the
        // file. With first at 1001 and start at 1, the file's frame 0 lies at wire frame 1000.
        ASSERT_GE(first, start);
        const size_t offset = first - start;
        const size_t count = played.samples.size() / 2 / channels;
        // The whole file has to fit on the wire after the offset, or the comparison loop would
        // read past the end of the recording.
        ASSERT_LE(offset + count, frames);
        size_t wrong = 0;
        // The wire has one sample per frame and the file has one per channel, so the file index
        // steps by the channel count and reads channel 0.
        for (size_t i = 0; i < count; ++i)
            wrong += y[offset + i] != x[i * channels];
        EXPECT_EQ(wrong, 0u);
        std::filesystem::remove(in);
    }
    std::filesystem::remove(wire);
}

}  // namespace

namespace {

// The filters and their pins, without the nodes (whose count follows the
// graph but not its numbering).
std::string FilterLines(const std::string& listing)
{
    // A prefix counts only at position 0, which is what rfind with a start of 0 tests. Node lines
    // match no prefix and are dropped. getline strips the line end, so it is added back to keep
    // the result comparable as a block of text.
    std::istringstream in(listing);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("filter ", 0) == 0 || line.rfind("  pin ", 0) == 0 || line.rfind("      pcm", 0) == 0 ||
            line.rfind("note: ", 0) == 0)
            out += line + "\n";
    return out;
}

// A topology numbered three ways gives the same filters: the side-tone
// headset (its capture meets the playback's streaming terminal through the
// mixer) and the loopback interface (its capture's only input terminal is
// the playback's streaming one, and the playback reaches the capture's
// streaming terminal): a speaker render filter and a capture filter, which
// a terminal that streams is no reason to remove.
TEST(DeviceClassStart, TheSameTopologyNumberedThreeWaysGivesTheSameFilters)
{
    // Each numbering lists the ids handed to the fixture builder as a bare pointer without a
    // length. Every list of one case must therefore have as many entries as that builder reads:
    // eight for the side-tone headset and five for the loopback interface.
    struct Case {
        const char* name;
        std::vector<std::vector<UCHAR>> numberings;
        const char* render;
        const char* capture;
    };
    // The three numberings are ascending, descending and scattered with gaps, so a driver that
    // relies on id order or on consecutive ids gives a different listing for at least one of them.
    const Case cases[] = {
        {"sidetone",
         {{1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}, {20, 3, 11, 40, 9, 2, 30, 5}},
         "Out00Wave:",
         "filter MicIn00Wave:"},
        {"loopback", {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, {9, 30, 2, 17, 6}}, "filter SPKOut00Wave:",
         "filter StreamIn00Wave:"},
    };
    const std::filesystem::path folder = kx::test::ProcessTempPath("kx-numbered");
    std::filesystem::create_directories(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Holds the filter lines of the case's first numbering, the reference for the other two.
        // It is declared inside the case loop, so the two topologies are never compared with each
        // other.
        std::string first;
        for (const std::vector<UCHAR>& ids : c.numberings) {
            const headset::Fixture f = std::string(c.name) == "sidetone" ? headset::SideToneHeadset(ids.data())
                                                                         : headset::LoopbackInterface(ids.data());
            const std::string blob = (folder / (std::string(c.name) + ".bin")).string();
            {
                // Both streams are temporaries that close at the end of their statements, so the
                // files are complete before Attach reads them. The settings share the blob's stem,
                // which is where ModelFileBeside looks, and each numbering overwrites the files of
                // the one before.
                const std::vector<UCHAR> bytes = f.descriptors.ToBlob();
                std::ofstream(blob, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             std::streamsize(bytes.size()));
                std::ofstream(folder / (std::string(c.name) + ".model")) << f.settings.ToText();
            }
            kx::sim::SimulatedPc pc;
            std::string error;
            ASSERT_TRUE(pc.Boot("", &error)) << error;
            ASSERT_TRUE(pc.Attach(blob, &error)) << error;
            ASSERT_TRUE(pc.Start(&error)) << error;
            std::ostringstream listing;
            ASSERT_TRUE(kx::sim::ListDevices(listing, &error)) << error;
            EXPECT_TRUE(pc.Shutdown(&error)) << error;
            const std::string filters = FilterLines(listing.str());
            // The fixed names are checked as well as the equality below, because three listings
            // that all lack a filter would still equal each other. The id is cast to int, since a
            // UCHAR would be printed as a character.
            EXPECT_NE(filters.find(c.capture), std::string::npos) << int(ids[0]) << "\n" << listing.str();
            EXPECT_NE(filters.find(c.render), std::string::npos) << int(ids[0]) << "\n" << listing.str();
            // The first numbering becomes the reference and is then compared with itself, so the
            // comparison only says something from the second numbering on.
            if (first.empty())
                first = filters;
            EXPECT_EQ(filters, first) << "numbered from " << int(ids[0]);
        }
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
