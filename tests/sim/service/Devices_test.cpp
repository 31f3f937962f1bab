// The served PC's devices through the libraries and the command line:
// unplug and replug, jacks, defaults and volume events; the headset's
// vendor buttons through the HID library; test sounds measured on the
// wire, and listening to the microphone.
#include "support/ServeHarness.h"

#include "support/WireAnalysis.h"
#include "base/wstring.h"
#include "ks/private_sets.h"
#include "ksclient/audio_client.h"
#include "simlink/ChannelLayout.h"
#include "simlink/ClientConnection.h"
#include "simlink/Payload.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using kx::test::Event;
using kx::test::OrvancfgLibrary;
using kx::test::TdhidLibrary;

constexpr int kOk = 0;
// The exports return a signed int, so the HRESULT literals are cast once here and compare without
// sign trouble. This one is E_INVALIDARG.
constexpr int kBadArgument = static_cast<int>(0x80070057u);
// The HRESULT form of the Windows error "not found".
constexpr int kNoValue = static_cast<int>(0x80070490u);
constexpr double kToneHz = 1000.0;

// Port 0: the stereo headset (headphones, microphone, buttons); port 1: the
// surround headset (7.1 speakers, microphone array).
class ServedDevices : public ::testing::Test {
protected:
    // One service and one library session serve the whole suite, so what a test changes stays
    // changed for the next. The order counts: the service has to run before the library connects,
    // and the callback is registered on an initialised library.
    static void SetUpTestSuite()
    {
        s_serve = new kx::test::ServeHarness("devices");
        ASSERT_TRUE(s_serve->Start({"stereo_headset_uac1", "surround_headset_uac2"}));
        ASSERT_EQ(OrvancfgLibrary().ConfLibInitWithGUID(&GUID_TDEnumPrivateInterface), 0);
        ASSERT_EQ(OrvancfgLibrary().RegisterCallbackFunction(kx::test::EventLog::Callback, &s_events), 0);
    }
    static void TearDownTestSuite()
    {
        // The library lets go first, so that it is no longer a client of the service when Stop
        // asks it to end.
        OrvancfgLibrary().ConfLibUnInit();
        EXPECT_EQ(s_serve->Stop(), 0) << "serve did not end cleanly";
        delete s_serve;
    }
    // Drops events left by the previous test and reads the keys afresh. The size checks matter
    // because the tests index render[1] and capture[1] without looking again.
    void SetUp() override
    {
        s_events.Clear();
        ASSERT_TRUE(kx::test::ReadEndpoints(&m_keys));
        ASSERT_EQ(m_keys.render.size(), 2u);
        ASSERT_EQ(m_keys.capture.size(), 2u);
    }

    // The wire of an endpoint's headset, recorded while `play` runs.
    kx::ksclient::WavData RecordWire(const OrvancfgDeviceKey& key, const std::function<void()>& play)
    {
        const std::string path = s_serve->Folder() + "/wire.wav";
        // A recording left by an earlier call has the same name. If it stayed, a failed recording
        // could pass unnoticed, with the old file read in its place.
        std::filesystem::remove(path);
        // A connection of its own, beside the library's, asks the service for the recording, so
        // `play` is free to use the library.
        kx::simlink::ClientConnection service(kx::simlink::ClientRole::Command, false);
        kx::simlink::PayloadWriter start, stop;
        start.U32(static_cast<uint32_t>(key.id)).Path(path);
        stop.U32(static_cast<uint32_t>(key.id)).Path("");
        EXPECT_EQ(service.Request(kx::simlink::MessageKind::WireRecord, start.Data()), 0u);
        play();
        // The stop has to be answered before the file is read. A sound that is still running at
        // this point would be cut off in the recording, so `play` must wait for its own end.
        EXPECT_EQ(service.Request(kx::simlink::MessageKind::WireRecord, stop.Data()), 0u);
        kx::ksclient::WavData wav;
        EXPECT_EQ(kx::ksclient::ReadWavFile(path, &wav), STATUS_SUCCESS) << "no wire recording";
        return wav;
    }

    // Writes a mono 16-bit file at 48 kHz with a sine at about half scale and returns its path.
    // 0.5 seconds give 24000 samples, 48000 bytes. The length is part of the name, so files of
    // different lengths do not overwrite each other.
    std::string ToneFile(double seconds)
    {
        const std::string path = s_serve->Folder() + "/tone-" + std::to_string(seconds) + ".wav";
        std::vector<SHORT> samples(static_cast<size_t>(48000 * seconds));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<SHORT>(std::lround(16000 * std::sin(2 * M_PI * kToneHz * i / 48000)));
        // In order: one channel, 48000 frames a second, 96000 bytes a second, 2 bytes a frame, 16
        // bits. The byte rate and frame size follow from the other three and have to change with
        // them.
        WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 48000, 96000, 2, 16, 0};
        EXPECT_EQ(kx::ksclient::WriteWavFile(path, format, reinterpret_cast<const BYTE*>(samples.data()),
                                             samples.size() * 2),
                  STATUS_SUCCESS);
        return path;
    }

    // Type and kind pairs these tests wait for: 0/0 a volume change, 2/0 a mute, 3/1 plugged, 3/2
    // unplugged, 3/8 the last jack out, 3/16 a jack back in, 3/64 a new default, 8/0 the end of a
    // test sound, 12/0 a stored value.
    static bool IsEvent(const Event& e, int32_t id, ULONG type, ULONG kind)
    {
        return e.key.id == id && e.type == type && e.kind == kind;
    }

    static kx::test::ServeHarness* s_serve;
    // Static because its address is handed to the library once for the suite, while gtest builds a
    // new fixture object for each test.
    static kx::test::EventLog s_events;
    kx::test::EndpointKeys m_keys;
};

kx::test::ServeHarness* ServedDevices::s_serve = nullptr;
kx::test::EventLog ServedDevices::s_events;

// Tone level of each channel of a wire recording (integer PCM of any width).
std::vector<double> ChannelToneLevels(const kx::ksclient::WavData& wav, double frequency)
{
    const WAVEFORMATEX& w = wav.format.Format;
    const size_t width = w.wBitsPerSample / 8;
    // Only whole frames count; bytes of an incomplete last frame are dropped by the division.
    const size_t frames = wav.samples.size() / w.nBlockAlign;
    std::vector<double> samples(frames * w.nChannels);
    for (size_t i = 0; i < samples.size(); ++i) {
        int32_t s = 0;
        // Puts the sample into the top bytes of a little-endian 32-bit integer, so sign and scale
        // come out right for each width. The 16-bit value 0x4000 lands at offset 2 and becomes
        // 0x40000000; a 24-bit one starts at offset 1.
        std::memcpy(reinterpret_cast<uint8_t*>(&s) + 4 - width, &wav.samples[i * width], width);
        // Dividing by 2 to the power 31 maps full scale to 1.0, so 0x40000000 becomes 0.5 whatever
        // the file's width.
        samples[i] = s / 2147483648.0;
    }
    std::vector<double> levels;
    // The samples are interleaved: channel c starts at offset c and repeats each nChannels values.
    for (size_t c = 0; c < w.nChannels; ++c)
        levels.push_back(kx::test::ToneLevel(samples.data() + c, w.nChannels, frames, w.nSamplesPerSec, frequency));
    return levels;
}

TEST_F(ServedDevices, AnUnpluggedHeadsetStaysListedUnderItsIdsAndComesBack)
{
    const kx::test::EndpointKeys before = m_keys;
    const OrvancfgDeviceKey speaker = before.render[1], array = before.capture[1];
    ASSERT_EQ(s_serve->Command("unplug 1").exitCode, 0);
    // One unplug has to be reported for both endpoints of the headset, speaker and microphone
    // array, each under its own id.
    EXPECT_TRUE(s_events.WaitFor([&](const Event& e) { return IsEvent(e, speaker.id, 3, 2); }));
    EXPECT_TRUE(s_events.WaitFor([&](const Event& e) { return IsEvent(e, array.id, 3, 2); }));
    kx::test::EndpointKeys gone;
    ASSERT_TRUE(kx::test::ReadEndpoints(&gone));
    // The unplugged endpoint still takes its place in the list. Its state goes from 1 to 4 and its
    // index and id stay, which is why index 1 can be used here.
    ASSERT_EQ(gone.render.size(), 2u);
    EXPECT_EQ(gone.render[1].id, speaker.id);
    EXPECT_EQ(gone.render[1].state, 4);
    EXPECT_EQ(gone.capture[1].state, 4);
    EXPECT_EQ(gone.render[0].state, 1) << "the other headset is untouched";

    // Leaves only what the replug causes, so the wait below cannot be met by an older event.
    s_events.Clear();
    ASSERT_EQ(s_serve->Command("plug 1").exitCode, 0);
    EXPECT_TRUE(s_events.WaitFor([&](const Event& e) { return IsEvent(e, speaker.id, 3, 1); }));
    kx::test::EndpointKeys back;
    ASSERT_TRUE(kx::test::ReadEndpoints(&back));
    for (size_t i = 0; i < 2; ++i) {
        // Ids have to survive the round trip for both headsets, since clients hold on to keys
        // across an unplug.
        EXPECT_EQ(back.render[i].id, before.render[i].id);
        EXPECT_EQ(back.capture[i].id, before.capture[i].id);
        EXPECT_EQ(back.render[i].state, 1);
        EXPECT_EQ(back.capture[i].state, 1);
    }
}

TEST_F(ServedDevices, VolumeMuteAndDefaultChangesArriveAsTheirEvents)
{
    const OrvancfgDeviceKey headphones = m_keys.render[0], mic = m_keys.capture[0];
    const kx::test::CommandRun set =
        s_serve->Command("set --server --endpoint " + std::to_string(headphones.id) + " VolumeControl -10");
    ASSERT_EQ(set.exitCode, 0) << set.err;
    // The command line is another client, so this wait shows that its change reaches the library's
    // callback.
    EXPECT_TRUE(s_events.WaitFor([&](const Event& e) { return IsEvent(e, headphones.id, 0, 0); }));
    std::string text;
    EXPECT_EQ(kx::test::GetText(headphones, u"VolumeControl", &text, {0}), kOk);
    EXPECT_EQ(text, "-10");

    EXPECT_EQ(kx::test::SetInteger(mic, u"MuteControl", 1), kOk);
    // The library made this change itself and still gets the event. Stored values behave
    // differently, as the end of this test shows.
    EXPECT_TRUE(s_events.WaitFor([&](const Event& e) { return IsEvent(e, mic.id, 2, 0); }));

    const OrvancfgDeviceKey speaker = m_keys.render[1];
    EXPECT_EQ(kx::test::SetInteger(speaker, u"DefaultDeviceControl", 1, {0}), kOk);
    EXPECT_TRUE(s_events.WaitFor([&](const Event& e) { return IsEvent(e, speaker.id, 3, 64); }));
    // Only one render endpoint is the default for a role: choosing the speaker for role 0 has to
    // make the headphones read "0". The choice is then given back to the headphones.
    EXPECT_EQ(kx::test::GetText(headphones, u"DefaultDeviceControl", &text, {0}), kOk);
    EXPECT_EQ(text, "0");
    EXPECT_EQ(kx::test::SetInteger(headphones, u"DefaultDeviceControl", 1, {0}), kOk);

    // A value written by one client is news to the others, not to itself:
    // of the two writes, only the command line's is reported here.
    s_events.Clear();
    EXPECT_EQ(kx::test::SetInteger(speaker, u"EXControl", 1), kOk);
    const kx::test::CommandRun store =
        s_serve->Command("set --server --endpoint " + std::to_string(speaker.id) + " GFSControl 1");
    ASSERT_EQ(store.exitCode, 0) << store.err;
    // Waiting for the later write also gives an event of the earlier one time to arrive, so the
    // count below can catch it.
    EXPECT_TRUE(s_events.WaitFor([&](const Event& e) { return IsEvent(e, speaker.id, 12, 0); }));
    size_t reported = 0;
    // All() is searched in full because WaitFor stops at a match and would not notice a second
    // event.
    for (const Event& e : s_events.All())
        reported += IsEvent(e, speaker.id, 12, 0);
    EXPECT_EQ(reported, 1u);
}

TEST_F(ServedDevices, EveryJackOutAndOneBack)
{
    const OrvancfgDeviceKey speaker = m_keys.render[1];
    // Jacks 0 to 3 belong to the speaker endpoint. It changes to state 8 once all four are out,
    // and one jack back is enough for the kind 16 event.
    for (int jack = 0; jack < 4; ++jack)
        ASSERT_EQ(s_serve->Command("jack 1 " + std::to_string(jack) + " off").exitCode, 0);
    EXPECT_TRUE(s_events.WaitFor([&](const Event& e) { return IsEvent(e, speaker.id, 3, 8); }));
    kx::test::EndpointKeys out;
    ASSERT_TRUE(kx::test::ReadEndpoints(&out));
    EXPECT_EQ(out.render[1].state, 8);
    ASSERT_EQ(s_serve->Command("jack 1 2 on").exitCode, 0);
    EXPECT_TRUE(s_events.WaitFor([&](const Event& e) { return IsEvent(e, speaker.id, 3, 16); }));
    // Puts the jacks back for the tests that follow. Jack 2 is already in, so this also shows that
    // a repeated "on" is accepted.
    for (int jack = 0; jack < 4; ++jack)
        ASSERT_EQ(s_serve->Command("jack 1 " + std::to_string(jack) + " on").exitCode, 0);
    EXPECT_EQ(s_serve->Command("jack 1 9 on").exitCode, 1) << "the headset has six jacks";
}

std::atomic<int> g_buttonCode{0};
std::atomic<int> g_buttonType{0};
std::atomic<int> g_buttons{0};

// Counts last: the test waits on g_buttons, and a count above zero then means that code and type
// are already stored. The order of these lines has to stay.
void OnButton(TdhidButtonRecord* record)
{
    g_buttonCode = record->code;
    g_buttonType = record->endpointType;
    ++g_buttons;
}

TEST_F(ServedDevices, AVendorButtonReachesTheHidCallbackAndItsStateIsKept)
{
    const kx::test::Tdhid& hid = TdhidLibrary();
    EXPECT_EQ(hid.StartDevice(OnButton, u"0X3A11", u"0X9999"), kNoValue) << "no such headset";
    // The prefix and the hex digits are accepted in lower case too.
    ASSERT_EQ(hid.StartDevice(OnButton, u"0x3a11", u"0X1001"), kOk);
    ULONG bytes = 0;
    // A size query: without a buffer the call fails, yet it still writes the size needed, 64 bytes
    // for the two records.
    EXPECT_EQ(hid.GetButtonDescription(nullptr, &bytes), kBadArgument);
    ASSERT_EQ(bytes, 64u);
    TdhidButtonRecord records[2] = {};
    ASSERT_EQ(hid.GetButtonDescription(records, &bytes), kOk);
    EXPECT_EQ(records[0].code, 105);
    EXPECT_EQ(records[0].endpointType, 7);  // the headphones
    EXPECT_EQ(records[0].flow, 0);
    EXPECT_EQ(records[1].code, 108);
    EXPECT_EQ(records[1].endpointType, 2);
    EXPECT_EQ(records[1].flow, 1);
    EXPECT_EQ(records[0].report, 1);

    const kx::test::CommandRun press = s_serve->Command("button 0 vendor1");
    ASSERT_EQ(press.exitCode, 0) << press.err;
    // Polls each 10 ms for up to 20 seconds, because the press travels through the service and the
    // callback comes at some later time.
    for (int waited = 0; g_buttons == 0 && waited < 20000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(g_buttonCode, 105);
    EXPECT_EQ(g_buttonType, 7);
    EXPECT_EQ(s_serve->Command("button 1 vendor1").exitCode, 1) << "the surround headset has no buttons";

    TdhidNotifyFunction notify = nullptr;
    // The library hands out the function through which a client reports a button's state. Calling
    // it with state 1 has to change what the command line shows for button 105 and leave 108
    // alone.
    ASSERT_EQ(hid.GetCallBack(&notify), kOk);
    records[0].state = 1;
    notify(&records[0], 0);
    const kx::test::CommandRun shown = s_serve->Command("get --server --port 0 buttons");
    EXPECT_NE(shown.out.find("button 105 = on"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("button 108 = never notified"), std::string::npos) << shown.out;
    // The state now comes back with the description as well; it was set in this buffer by hand
    // before, but the call fills the records again.
    EXPECT_EQ(hid.GetButtonDescription(records, &bytes), kOk);
    EXPECT_EQ(records[0].state, 1);
    EXPECT_EQ(hid.CloseDevice(), kOk);
}

TEST_F(ServedDevices, ATestSoundLandsOnItsChannelAloneThenEnds)
{
    struct Case {
        size_t render;  // which render endpoint
        ULONG mask;
        uint32_t channels;
    };
    // The masks are the Windows speaker bits: 0x1 and 0x2 are front left and right, 0x8 the
    // low-frequency channel, 0x10 back left and 0x400 side right.
    const Case cases[] = {{0, 0x1, 2}, {0, 0x2, 2}, {1, 0x10, 8}, {1, 0x8, 8}, {1, 0x400, 8}};
    const std::string tone = ToneFile(0.5);
    for (const Case& c : cases) {
        const OrvancfgDeviceKey key = m_keys.render[c.render];
        // Several cases use the same endpoint. Without this, the end event of the previous sound
        // would satisfy the wait at once and the recording would stop too early.
        s_events.Clear();
        const kx::ksclient::WavData wire = RecordWire(key, [&] {
            // An ASSERT in a lambda leaves only the lambda, so the checks after RecordWire still
            // run when this one fails.
            ASSERT_EQ(OrvancfgLibrary().PlayTestSound(kx::Utf8ToWide(tone).c_str(), c.mask, key, -1), kOk);
            EXPECT_TRUE(s_events.WaitFor([&](const Event& e) { return IsEvent(e, key.id, 8, 0); }));
        });
        ASSERT_EQ(wire.format.Format.nChannels, c.channels);
        // A mask is a speaker and not a position, so the layout for this channel count decides
        // which interleaved channel has to carry the tone.
        const int target = kx::simlink::ChannelIndexOfSpeaker(kx::simlink::ChannelLayoutMask(c.channels), c.mask);
        const std::vector<double> levels = ChannelToneLevels(wire, kToneHz);
        EXPECT_GT(levels[target], 1e-3) << "mask " << c.mask << ": nothing on channel " << target;
        for (uint32_t ch = 0; ch < c.channels; ++ch) {
            if (static_cast<int>(ch) != target) {
                // Any other channel has to lie more than 60 dB below the target, a thousandth of
                // its level. The 1e-12 keeps the logarithm finite for a silent channel, which
                // comes out at -240 dB.
                EXPECT_LT(20 * std::log10(levels[ch] / levels[target] + 1e-12), -60.0)
                    << "mask " << c.mask << " leaks onto channel " << ch;
            }
        }
    }
}

TEST_F(ServedDevices, AStoppedTestSoundStillEnds)
{
    const OrvancfgDeviceKey key = m_keys.render[0];
    // Twenty seconds are long enough for the stop to come while the sound is still playing.
    const std::string tone = ToneFile(20);
    ASSERT_EQ(OrvancfgLibrary().PlayTestSound(kx::Utf8ToWide(tone).c_str(), 1, key, -1), kOk);
    EXPECT_EQ(OrvancfgLibrary().StopTestSound(nullptr, -1), kOk);
    EXPECT_TRUE(s_events.WaitFor([&](const Event& e) { return IsEvent(e, key.id, 8, 0); }));
    EXPECT_EQ(OrvancfgLibrary().CloseTestSound(nullptr, -1), kOk);
}

TEST_F(ServedDevices, TestSoundsThatCannotPlayAreRefused)
{
    const OrvancfgDeviceKey headphones = m_keys.render[0], mic = m_keys.capture[0];
    const std::string folder = s_serve->Folder();
    const std::string huge = folder + "/huge.wav", text = folder + "/text.wav";
    std::filesystem::copy_file(ToneFile(0.1), huge, std::filesystem::copy_options::overwrite_existing);
    // Growing a valid file to 8388609 bytes leaves its header as it was, so the size is what sets
    // it apart from a file that plays.
    std::filesystem::resize_file(huge, (8u << 20) + 1);
    // The first four letters match a real WAV file, so a check of those alone would let it
    // through. The temporary stream closes at the end of the statement, before the file is used.
    std::ofstream(text) << "RIFF but not a wave file";
    const std::string tone = ToneFile(0.1);
    struct Case {
        const char* what;
        std::string path;
        // Mask 3 is 0x1 and 0x2 together, two speakers where one is wanted; 0x10 is a single
        // speaker, but not one a stereo endpoint has.
        ULONG mask;
        OrvancfgDeviceKey key;
    };
    const Case cases[] = {
        {"a file over 8 MiB", huge, 1, headphones},
        {"not a WAV file", text, 1, headphones},
        {"no file", folder + "/none.wav", 1, headphones},
        {"two channels at once", tone, 3, headphones},
        {"a channel the endpoint lacks", tone, 0x10, headphones},
        {"a capture endpoint", tone, 1, mic},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrvancfgLibrary().PlayTestSound(kx::Utf8ToWide(c.path).c_str(), c.mask, c.key, -1), kBadArgument)
            << c.what;
}

TEST_F(ServedDevices, ListeningPlaysTheMicrophoneOnTheDefaultRenderEndpoint)
{
    const OrvancfgDeviceKey headphones = m_keys.render[0], mic = m_keys.capture[0];
    // Listening plays on the default render endpoint, so the default has to be the headphones
    // whose wire is recorded.
    ASSERT_EQ(kx::test::SetInteger(headphones, u"DefaultDeviceControl", 1, {0}), kOk);
    const kx::ksclient::WavData wire = RecordWire(headphones, [&] {
        ASSERT_EQ(OrvancfgLibrary().RunListen2Device(mic), kOk);
        // Listening has no end of its own, so the test gives it 1.5 seconds of sound and then
        // stops it.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_EQ(OrvancfgLibrary().StopListen2Device(mic), kOk);
    });
    // The headset's microphone sends a 1 kHz tone at half scale.
    const std::vector<double> levels = ChannelToneLevels(wire, kToneHz);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_GT(levels[0], 1e-3);
    EXPECT_GT(levels[1], 1e-3);
    EXPECT_EQ(OrvancfgLibrary().StopListen2Device(mic), kOk) << "stopping twice is no error";
}

TEST_F(ServedDevices, PlayOnTheServerWritesThatSpansWire)
{
    const OrvancfgDeviceKey headphones = m_keys.render[0];
    const std::string wire = s_serve->Folder() + "/play-wire.wav";
    const kx::test::CommandRun play = s_serve->Command("play --server --endpoint " + std::to_string(headphones.id) +
                                                      " --in " + ToneFile(0.5) + " --wire " + wire);
    ASSERT_EQ(play.exitCode, 0) << play.err;
    // The file holds 48000 * 0.5 = 24000 frames, and the command has to report them all as played.
    EXPECT_NE(play.out.find("frames played 24000"), std::string::npos) << play.out;
    kx::ksclient::WavData wav;
    ASSERT_EQ(kx::ksclient::ReadWavFile(wire, &wav), STATUS_SUCCESS);
    const std::vector<double> levels = ChannelToneLevels(wav, kToneHz);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_GT(levels[0], 1e-3);  // the mono tone on both channels
    EXPECT_GT(levels[1], 1e-3);
}

TEST_F(ServedDevices, NoCallbackRunsAfterUnInit)
{
    const OrvancfgDeviceKey headphones = m_keys.render[0];
    ASSERT_EQ(OrvancfgLibrary().ConfLibUnInit(), kOk);
    const std::string set = "set --server --endpoint " + std::to_string(headphones.id) + " VolumeControl -3";
    ASSERT_EQ(s_serve->Command(set).exitCode, 0);
    // An event of a client that still listens marks when the service sent it.
    ASSERT_EQ(OrvancfgLibrary().ConfLibInitWithGUID(&GUID_TDEnumPrivateInterface), kOk);
    ASSERT_EQ(OrvancfgLibrary().RegisterCallbackFunction(kx::test::EventLog::Callback, &s_events), kOk);
    // The same command a second time, now with the callback registered again. Its event marks the
    // point up to which everything has to be looked at.
    ASSERT_EQ(s_serve->Command(set).exitCode, 0);
    EXPECT_TRUE(s_events.WaitFor([&](const Event& e) { return IsEvent(e, headphones.id, 0, 0); }));
    // SetUp cleared the log, so exactly one event may be there: that of the second command.
    EXPECT_EQ(s_events.All().size(), 1u) << "an event of the first set came through after ConfLibUnInit";
}

TEST_F(ServedDevices, AnAsioPanelRequestIsRecorded)
{
    const GUID driver = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    ASSERT_EQ(OrvancfgLibrary().ShowAsioPanel(&driver), kOk);
    // The refused null request must not be counted: the text below still has to say 1.
    EXPECT_EQ(OrvancfgLibrary().ShowAsioPanel(nullptr), kBadArgument);
    const kx::test::CommandRun shown = s_serve->Command("get --server asio");
    // The search text ends after 0102, the first two of the driver's eight trailing bytes, so the
    // rest of the GUID is not compared.
    EXPECT_NE(shown.out.find("asio panel requests = 1, last 12345678-9ABC-DEF0-0102"), std::string::npos) << shown.out;
}

}  // namespace
