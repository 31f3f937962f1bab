// Which pages an endpoint offers, and the start-up pass that seeds the
// effect defaults the driver does not hold yet.
#include "support/AppTestSupport.h"

#include "app/DefaultWriterTable.h"
#include "app/EndpointNames.h"
#include "mfc/WinApp.h"
#include "skin/FormatString.h"
#include "win32/objbase.h"
#include "win32/sim.h"

using namespace kx::apptest;

namespace {

// Describes endpoints by feature records and checks what the device access makes of them. Features
// builds such a record as seven comma-separated numbers with the effect bits first, the surround
// bits fifth and the extra bits last, so Features(0x8, 0x80) gives "8,0,0,0,128,0,0".
// IsFeatureSupported answers page names from these records, while ReapplyEffects writes missing
// defaults on the calling thread and leaves reading the DirectX version to a worker. Endpoints,
// values and property callbacks are set up before StartWithDevices, and tests that look at the
// worker's result wait for it or stop the device access first.
std::u16string Features(ULONG effect, ULONG surround = 0, ULONG extra = 0)
{
    return FormatString(u"%u,0,0,0,%u,0,%u", effect, surround, extra);
}

class FeatureSupport : public DeviceAccessTest {};

// A name is an endpoint prefix followed by a feature word: the prefix selects the record and the
// word selects the test made on it. A bare word such as "EM" goes to the current device, here the
// speaker.
TEST_F(FeatureSupport, AnswersFromTheNamedEndpointsRecordOrTheCurrentDevice)
{
    // The record's first number is 26. It has 0x2 but not 0x4, which is why SpeakerEM answers 2
    // and SpeakerEQ answers 0.
    const LONG speaker = config.AddEndpoint(kEndpointSpeaker, kStateActive, u"usb\\s", Features(0x8 | 0x2 | 0x10));
    config.AddEndpoint(kEndpointSpeakerQuarter, kStateActive, u"usb\\q", Features(0x4));
    config.AddEndpoint(kEndpointHeadPhone, kStateActive, u"usb\\h", Features(0x8 | 0x2000 | 0x20 | 0x100000));
    // Holds both 0x20000 and 0x8000, so the karaoke page is offered and the voice changer is not.
    // The desktop microphone below has 0x20000 alone and gives the opposite answers.
    config.AddEndpoint(kEndpointMicIn, kStateActive, u"usb\\m", Features(0x20000 | 0x8000 | 0x1000 | 0x800));
    config.AddEndpoint(kEndpointDesktopMic, kStateActive, u"usb\\d", Features(0x20000 | 0x200));
    // Shares 0x1000 with the microphone and 0x2000 with the headphone, yet LineInENC and
    // LineInKaraoke expect 0: sharing a bit with an endpoint that offers a page is not enough.
    config.AddEndpoint(kEndpointLineIn, kStateActive, u"usb\\l", Features(0x1000 | 0x2000));
    // Every effect and surround bit is set, so the zeros expected for SPDIFOutEQ and SPDIFOutVol
    // can only come from the unplugged state.
    config.AddEndpoint(kEndpointSpdifOut, kStateUnplugged, u"usb\\o", Features(0xFFFFFFFF, 0xFFFFFFFF));
    config.AddEndpoint(kEndpointHdmi, kStateActive, u"usb\\x", Features(0, 0x80 | 0x4 | 0x40, 0x3));
    config.SetValue(speaker, u"DefaultDeviceControl", u"1");
    // Only the speaker holds this value, yet HeadPhoneAAVolumeControl also expects 1, because that
    // word ignores the prefix and asks the current device.
    config.SetValue(speaker, u"AAVolumeControl", u"-3");
    IDriverInstance& d = StartWithDevices();
    struct Case {
        const char16_t* name;
        // An int because some answers are the masked bit itself and others a plain 1: MicInAEC
        // gives 0x800, MicInENC gives 1. Callers may test for non-zero but not compare with 1.
        int answer;
    } cases[] = {
        {u"SpeakerEQ", 0},                {u"SpeakerQuarterEQ", 4},  // each its own record
        {u"SpeakerEM", 2},                {u"SpeakerFlexBass", 1},   {u"HeadPhoneFlexBass", 0},
        {u"SpeakerSVN", 1},               {u"HeadPhoneSVN", 0},      // bit 0x100000 blocks it
        {u"HeadPhoneSetting", 1},         {u"MicInSetting", 0},      // no terminal, not render
        {u"SpeakerSetting", 0},           {u"SpeakerVol", 1},        {u"SpeakerSamplingRate", 1},
        {u"HeadPhoneKaraoke", 1},         {u"HeadPhoneZorvelCarolix", 1},
        {u"MicInKaraoke", 1},             {u"MicInZorvelMagicVoice", 0},
        {u"DesktopMicKaraoke", 0},        {u"DesktopMicZorvelMagicVoice", 1},
        {u"LineInKaraoke", 0},            {u"MicInENC", 1},          {u"LineInENC", 0},
        {u"MicInAEC", 0x800},             {u"DesktopMicNoiseReduction", 1},
        {u"HeadPhoneZorvelSurroundHeadPhone", 1}, {u"MicInZorvelSurroundHeadPhone", 0},
        {u"SPDIFOutEQ", 0},               {u"SPDIFOutVol", 0},       // unplugged: nothing
        {u"HDMIDTSSS", 0x80},             {u"HDMIDolbyHPVS", 1},     {u"HDMIDTSNeoPC", 0},  // stereo
        {u"HDMIEX", 1},                   {u"SpeakerEX", 0},
        {u"EM", 2},                       {u"Boost", 0},             // bare words: the current speaker
        {u"AAVolumeControl", 1},          {u"HeadPhoneAAVolumeControl", 1},  // always the current device
        {u"SpeakerNothing", 0},           {u"Speaker", 0},           {u"", 0},
        {u"Speakereq", 0},
    };
    // The last rows cover malformed names: an unknown word, a prefix with no word, an empty name
    // and a word in the wrong case all answer 0.
    for (const Case& c : cases)
        EXPECT_EQ(d.IsFeatureSupported(c.name), c.answer) << Narrow(c.name);
    EXPECT_EQ(d.IsAsioSupported(), 0) << "the speaker's extra word has no bit 2";
    // Changed after the start to show that the system check is made on each call: HDMIEX answered
    // 1 above with the same record.
    services.vista = FALSE;
    EXPECT_EQ(d.IsFeatureSupported(u"HDMIEX"), 0);
}

TEST_F(FeatureSupport, ChannelCountsAndTheTerminalDecideTheSurroundAndSettingPages)
{
    const LONG speaker = config.AddEndpoint(kEndpointSpeaker, kStateActive, u"usb\\s", Features(0, 0x48, 0x2));
    config.SetValue(speaker, u"DefaultDeviceControl", u"1");
    // Stands in for the driver's format query. The first extra byte carries the channel count
    // asked about, and the answer is the character '1' for exactly 6 and '0' for any other count.
    config.SetProperty(u"IsSupportFormat", [](const DeviceKey&, WCHAR* value, BYTE* extra, bool) {
        value[0] = extra[0] == 6 ? u'1' : u'0';  // six channels and fewer
        return 0;
    });
    const LONG mic = config.AddEndpoint(kEndpointMicIn, kStateActive);
    // This readable value is what opens MicInSetting. The microphone in the previous test had no
    // such value and answered 0.
    config.SetValue(mic, u"OutputTerminalTypeControl", u"1");
    IDriverInstance& d = StartWithDevices();
    EXPECT_EQ(d.IsFeatureSupported(u"SpeakerDTSNeoPC"), 1);
    EXPECT_EQ(d.IsFeatureSupported(u"SpeakerDolbyPLIIx"), 1);
    EXPECT_EQ(d.IsFeatureSupported(u"SpeakerSetting"), 1) << "six channels";
    EXPECT_EQ(d.IsFeatureSupported(u"MicInSetting"), 1) << "its terminal reads";
    EXPECT_EQ(d.IsAsioSupported(), 2);
}

// Guards two tables that must change together: a word added to kReapplyFeatureOrder without a row
// FindDefaultWriter can find fails here and is named in the message. "Vol" shows that a supported
// page need not have a default writer.
TEST_F(FeatureSupport, EveryDefaultWriterRowIsFoundByItsFeatureWord)
{
    for (const WCHAR* feature : kReapplyFeatureOrder)
        EXPECT_NE(FindDefaultWriter(feature), nullptr) << Narrow(feature);
    for (const char16_t* feature : {u"Virtual", u"Karaoke", u"SingingEcho", u"MagicVoice"})
        EXPECT_NE(FindDefaultWriter(feature), nullptr) << Narrow(feature);
    EXPECT_EQ(FindDefaultWriter(u"Vol"), nullptr);
}

// The first key of a family stands for the whole family: if it can be read, none of the family's
// keys is written; if not, all of them are written in a fixed order.
TEST_F(FeatureSupport, ReapplyingWritesAFamilysDefaultsOnlyWhereItsFirstKeyCannotBeRead)
{
    // DTS surround sensation (surround bit 0x80) on the speaker; the
    // headphone's room (effect bit 2) already set.
    const LONG speaker = config.AddEndpoint(kEndpointSpeaker, kStateActive, u"usb\\s", Features(0, 0x80));
    const LONG headphone = config.AddEndpoint(kEndpointHeadPhone, kStateActive, u"usb\\h", Features(0x2));
    config.SetValue(speaker, u"DefaultDeviceControl", u"1");
    config.SetValue(speaker, u"DevChannelNumControl", u"2");
    config.SetValue(headphone, u"DevChannelNumControl", u"2");
    // Makes the headphone's family count as present, so no "set 2" line may appear below. The
    // value 1 also has to survive the pass.
    config.SetValue(headphone, u"Enable_RFX_GFX", u"1");
    IDriverInstance& d = StartWithDevices();
    CWinThread* worker = d.ReapplyEffects();
    ASSERT_NE(worker, nullptr);
    // Compared without waiting for the worker, so the defaults must be written before
    // ReapplyEffects returns.
    EXPECT_EQ(config.Calls("set"),
              (std::vector<std::string>{"set 1 Enable_SURRSENS_LFX 0", "set 1 Enable_SURRSENS_USEHP 0",
                                        "set 1 SURRSENS_CONTENTTYPE 0", "set 1 SURRSENS_EXPFACTOR 0",
                                        "set 1 ENABLE_SURRSENS_DIALOGCLARITY 0", "set 1 SURRSENS_DIALOGCLARITY_GAIN 0",
                                        "set 1 SURRSENS_MIXLFE 0", "set 1 SURRSENS_SPEAKERANGLE 5"}));
    // Lets the first worker finish, so that its read does not land in the log after it is cleared.
    kx::win32::WaitUntilIdle();
    config.ClearCalls();
    // The values written by the first pass are now stored in the fake, so the first key reads and
    // the family is skipped.
    d.ReapplyEffects();
    EXPECT_TRUE(config.Calls("set").empty()) << "a second start writes nothing";
}

TEST_F(FeatureSupport, TheSpecialWritersFollowTheirOwnRules)
{
    // Speaker shifter (bit 1) on the speaker, boost on the microphone, the
    // karaoke halves, and a per-key family with one key present.
    const LONG speaker =
        config.AddEndpoint(kEndpointSpeaker, kStateActive, u"usb\\s", Features(0x1 | 0x80000));
    // 0x20000 without 0x8000 is the voice changer, hence the two "set 2" lines at the end of the
    // expected list.
    const LONG mic = config.AddEndpoint(kEndpointMicIn, kStateActive, u"usb\\m", Features(0x20000));
    config.SetValue(speaker, u"DefaultDeviceControl", u"1");
    config.SetValue(speaker, u"DevChannelNumControl", u"2");
    // The one key already present in the per-key family. Unlike the families above, each key is
    // checked by itself, so the other three virtual bass keys are written and this one is left
    // alone.
    config.SetValue(speaker, u"VIRTUALBASS_Level", u"3");
    // The driver's answer, 33, becomes the distance of each speaker position, so every SS_..._DIST
    // line below ends in 33.
    config.SetValue(speaker, u"GetSpeakerShiftDistanceByDB", u"33");
    config.SetValue(mic, u"AGCControl", u"0");
    config.SetKind(u"BoostControl", FakeKind::Float);
    IDriverInstance& d = StartWithDevices();
    d.ReapplyEffects();
    const std::vector<std::string> sets = config.Calls("set");
    // The order is part of the check: the speaker's families come before the microphone's, and the
    // shifter's enable switch comes before its angle and distance pairs.
    const std::vector<std::string> expected = {
        "set 1 Enable_SS_LFX 0",
        "set 1 SS_C_ANGLE 0",    "set 1 SS_C_DIST 33",    "set 1 SS_LF_ANGLE -45", "set 1 SS_LF_DIST 33",
        "set 1 SS_LB_ANGLE -135", "set 1 SS_LB_DIST 33",  "set 1 SS_LS_ANGLE -90", "set 1 SS_LS_DIST 33",
        "set 1 SS_RF_ANGLE 45",  "set 1 SS_RF_DIST 33",   "set 1 SS_RB_ANGLE 135", "set 1 SS_RB_DIST 33",
        "set 1 SS_RS_ANGLE 90",  "set 1 SS_RS_DIST 33",   "set 1 SS_LFE_ANGLE 15", "set 1 SS_LFE_DIST 33",
        "set 1 Enable_VIRTUALBASS_LFX 0", "set 1 VIRTUALBASS_CutOffFrequency 200", "set 1 VIRTUALBASS_Mode 1",
        // The microphone: the voice changer (0x20000 without 0x8000) and nothing else.
        "set 2 Enable_MAGICVOICE 0", "set 2 MagicVoice_Selection 0",
    };
    EXPECT_EQ(sets, expected);
    // The distance query is the shifter's record {28, -4}.
    EXPECT_EQ(config.Calls("get 1 GetSpeakerShiftDistanceByDB"),
              std::vector<std::string>{"get 1 GetSpeakerShiftDistanceByDB x28"});

    // Boost: a float 0.0 with extra 0 on Vista; before, an integer 0 when the value is neither 0 nor 1.
    config.ClearCalls();
    // The writer is run directly for one endpoint, because the pass above wrote no BoostControl.
    RunDefaultWriter(d, u"Boost", kEndpointMicIn);
    EXPECT_EQ(config.Calls("set"), std::vector<std::string>{"set 2 BoostControl 0.000000 x0"});
    services.vista = FALSE;
    config.SetKind(u"BoostControl", FakeKind::Integer);
    // 3 is neither 0 nor 1, so the integer rule replaces it with 0.
    config.SetValue(mic, u"BoostControl", u"3");
    config.ClearCalls();
    RunDefaultWriter(d, u"Boost", kEndpointMicIn);
    EXPECT_EQ(config.Calls("set"), std::vector<std::string>{"set 2 BoostControl 0"});
    config.ClearCalls();
    // The previous run stored 0, which is a valid value, so this run must leave it alone.
    RunDefaultWriter(d, u"Boost", kEndpointMicIn);
    EXPECT_TRUE(config.Calls("set").empty());
}

TEST_F(FeatureSupport, TheDirectXVersionIsReadOnceByOneWorkerInsideTheComponentLibrary)
{
    // Stays -1 if the callback never runs, which makes the check for 1 below fail.
    int comOnWorker = -1;
    config.SetProperty(u"GetDirectXVer", [&](const DeviceKey& key, WCHAR* value, BYTE*, bool) {
        // Sampled inside the callback, while the read is under way, since the count seen after the
        // worker ends would say nothing about it.
        comOnWorker = kx::win32::ComInitializationCount();
        EXPECT_EQ(key.id, 0) << "the all-zero key";
        std::u16string text = u"4.09.00.0904";
        std::copy(text.begin(), text.end(), value);
        return 0;
    });
    IDriverInstance& d = StartWithDevices();
    // Before any worker has run the version is empty; asking for it neither waits nor reads the
    // driver.
    EXPECT_EQ(Narrow(d.GetDirectXVersion()), "");
    CWinThread* first = d.ReapplyEffects();
    kx::win32::WaitUntilIdle();
    // The worker writes comOnWorker without a lock, so its thread has to end before the value is
    // read here.
    WaitForSingleObject(first->m_hThread, INFINITE);
    EXPECT_EQ(Narrow(d.GetDirectXVersion()), "4.09.00.0904");
    EXPECT_EQ(comOnWorker, 1);
    // One read in total: both GetDirectXVersion calls were answered without going to the driver.
    EXPECT_EQ(config.Calls("get 0 GetDirectXVer").size(), 1u);
}

TEST_F(FeatureSupport, AStartWhileTheWorkerStillReadsKeepsThatWorkerAndReleaseWaitsForIt)
{
    // A manual-reset event, initially unset, so it holds the worker inside its read and stays open
    // once set.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    config.SetProperty(u"GetDirectXVer", [&](const DeviceKey&, WCHAR* value, BYTE*, bool) {
        WaitForSingleObject(release, INFINITE);
        value[0] = u'9';
        return 0;
    });
    IDriverInstance& d = StartWithDevices();
    CWinThread* first = d.ReapplyEffects();
    // The same pointer shows that a running worker is reused. A second one would also add a second
    // read to the count below.
    EXPECT_EQ(d.ReapplyEffects(), first) << "one worker";
    kx::win32::AdvanceClock(10);
    // Must come before Stop, which waits for the worker; the worker cannot leave its read until
    // this event is set.
    SetEvent(release);
    Stop();  // joins the worker before the library goes
    EXPECT_EQ(config.Calls("get 0 GetDirectXVer").size(), 1u);
    // The library is closed last, so no read can reach it after it has been shut down.
    EXPECT_EQ(config.Calls().back(), "ConfLibUnInit");
    // Closed only after the worker has been joined, because the callback waits on this handle.
    CloseHandle(release);
}

}  // namespace

