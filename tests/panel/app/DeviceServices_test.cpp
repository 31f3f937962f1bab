// The device access's smaller services: headset buttons through the HID
// library, test sounds, listen-to-device and the ASIO panel.
#include "support/AppTestSupport.h"

#include "app/EndpointNames.h"
#include "support/pc_files.h"
#include "win32/sim.h"

#include <thread>

using namespace kx::apptest;

namespace {

// Filled by StartHidDevice through its address. It is global because OnButton, a plain function
// handed over as the callback, has no other way to reach it.
HidNotifyFunction g_notify = nullptr;

void OnButton(HidButtonRecord* record) { ToggleButtonLikeTheApplication(record, g_notify); }

// The record is zeroed before the four fields are set, so the rest stays 0. With report 0 the
// driver sends no state for the button when it starts or resyncs.
HidButtonRecord Button(LONG code, LONG type, LONG flow, LONG report = 1)
{
    HidButtonRecord r{};
    r.code = code;
    r.endpointType = type;
    r.flow = flow;
    r.report = report;
    return r;
}

// Fixture that makes sure no notify function is left from the test before, so a non-null g_notify
// proves that the current StartHidDevice set it.
class DeviceServices : public DeviceAccessTest {
protected:
    void SetUp() override
    {
        DeviceAccessTest::SetUp();
        g_notify = nullptr;
    }
    // Adds an active headphone that holds the default, which makes it the current device once the
    // driver starts; it must therefore run before StartWithDevices. The returned number is what
    // SetValue and ValueOf take.
    LONG WithCurrentHeadphone(const std::u16string& id = u"usb\\vid_3a11&pid_00b2\\7")
    {
        const LONG headphone = config.AddEndpoint(kEndpointHeadPhone, kStateActive, id);
        config.SetValue(headphone, u"DefaultDeviceControl", u"1");
        return headphone;
    }
};

TEST_F(DeviceServices, ButtonsStartOnTheDevicesNumbersReportTheirStateAndToggle)
{
    WithCurrentHeadphone();
    const LONG mic = config.AddEndpoint(kEndpointMicIn, kStateActive);
    config.SetValue(mic, u"Enable_ENC_LFX", u"1");
    hid.buttons = {Button(kHidButtonVirtualizer, kEndpointHeadPhone, kRenderFlow),
                   Button(kHidButtonNoiseCanceller, kEndpointMicIn, kCaptureFlow),
                   Button(kHidButtonNoiseCanceller, kEndpointMicIn, kCaptureFlow, 0),
                   Button(kHidButtonVirtualizer, kEndpointSpeaker, kRenderFlow)};
    IDriverInstance& d = StartWithDevices();
    d.StartHidDevice(OnButton, &g_notify);
    EXPECT_EQ(Narrow(hid.vendor), "0X3A11");
    EXPECT_EQ(Narrow(hid.product), "0X00B2");
    ASSERT_NE(g_notify, nullptr) << "the library handed out its notify function";
    // The virtualiser is unreadable (off), noise cancelling on; the third
    // asks for no report and the fourth has no active speaker.
    EXPECT_EQ(hid.notified, (std::vector<std::pair<LONG, LONG>>{{105, 0}, {108, 1}}));

    hid.notified.clear();
    // The press comes from a second thread here and from the test's own below, and must work from
    // both. join comes before the checks so that the toggled value and the notification are in
    // place.
    std::thread([&] { hid.Press(Button(kHidButtonNoiseCanceller, kEndpointMicIn, kCaptureFlow)); }).join();
    EXPECT_EQ(Narrow(config.ValueOf(mic, u"Enable_ENC_LFX")), "0");
    EXPECT_EQ(hid.notified, (std::vector<std::pair<LONG, LONG>>{{108, 0}}));
    hid.Press(Button(kHidButtonNoiseCanceller, kEndpointMicIn, kCaptureFlow));
    EXPECT_EQ(Narrow(config.ValueOf(mic, u"Enable_ENC_LFX")), "1");

    // A resync reads every state again.
    hid.notified.clear();
    d.SyncHidButtons();
    EXPECT_EQ(hid.notified.size(), 2u);
}

TEST_F(DeviceServices, ADeviceIdentifierWithoutLowerCasePrefixesGivesEmptyNumbers)
{
    // The prefixes may be vid_ and pid_, in either order, or ven_ and dev_. Each needs four
    // characters after it; if one number falls short, both stay empty, as with vid_3a11&pid_12.
    struct Case {
        const char16_t* id;
        const char* vendor;
        const char* product;
    } cases[] = {
        {u"USB\\VID_3A11&PID_0001\\1", "", ""},
        {u"hdaudio\\func_01&ven_10ec&dev_0888", "0X10EC", "0X0888"},
        {u"usb\\vid_3a1", "", ""},                // fewer than four characters
        {u"usb\\vid_3a11&pid_12", "", ""},
        {u"usb\\pid_0002&vid_abcd", "0XABCD", "0X0002"},
    };
    for (const Case& c : cases) {
        config.Install();
        hid.Install();
        WithCurrentHeadphone(c.id);
        IDriverInstance& d = StartWithDevices();
        d.StartHidDevice(OnButton, &g_notify);
        // Numbers that cannot be read do not stop the library from starting; the lack of a current
        // device does.
        EXPECT_TRUE(hid.started) << Narrow(c.id);
        EXPECT_EQ(Narrow(hid.vendor), c.vendor) << Narrow(c.id);
        EXPECT_EQ(Narrow(hid.product), c.product) << Narrow(c.id);
        Stop();
    }
    // No current device: the library is not started.
    config.Install();
    hid.Install();
    config.AddEndpoint(kEndpointHeadPhone, kStateActive);
    StartWithDevices().StartHidDevice(OnButton, &g_notify);
    EXPECT_FALSE(hid.started);
}

TEST_F(DeviceServices, AtMostSixtyFourButtonRecordsAreRead)
{
    WithCurrentHeadphone();
    // Every record asks for a report and matches the active headphone, so the number of
    // notifications equals the number of records read.
    hid.buttons.assign(100, Button(kHidButtonVirtualizer, kEndpointHeadPhone, kRenderFlow));
    IDriverInstance& d = StartWithDevices();
    d.StartHidDevice(OnButton, &g_notify);
    EXPECT_EQ(hid.notified.size(), 64u);
}

TEST_F(DeviceServices, TestSoundsPlayTheCodesChannelOnTheCurrentDeviceByItsHostPath)
{
    WithCurrentHeadphone();
    IDriverInstance& d = StartWithDevices();
    std::string host;
    ASSERT_TRUE(kx::win32::HostPathFor(u"C:\\Program Files\\Mornvale\\sound\\L-Front.wav", &host));
    // The pairs are code and channel mask. The mask is not 1 shifted by the code: code 2 gives 16
    // and code 4 gives 4. The codes 9 and -1 fall back to mask 1, the one code 0 has.
    const std::pair<int, int> codes[] = {{0, 1}, {1, 2}, {2, 16}, {3, 32}, {4, 4}, {5, 8}, {6, 512}, {7, 1024},
                                         {9, 1}, {-1, 1}};
    for (auto [code, mask] : codes) {
        config.ClearCalls();
        EXPECT_EQ(d.PlayTestSound(u"C:\\Program Files\\Mornvale\\sound\\L-Front.wav", code), 1);
        EXPECT_EQ(config.Calls(), std::vector<std::string>{"PlayTestSound " + host + " " + std::to_string(mask) + " 1"})
            << code;
    }
    EXPECT_EQ(d.StopTestSound(), 1);
    EXPECT_EQ(d.CloseTestSound(), 1);
    Stop();
    config.Install();
    config.AddEndpoint(kEndpointHeadPhone, kStateActive);  // no current device
    IDriverInstance& none = StartWithDevices();
    // Without a current device both calls are refused with 0 before they reach the library, so the
    // log stays bare.
    EXPECT_EQ(none.PlayTestSound(u"C:\\x.wav", 0), 0);
    EXPECT_EQ(none.StopTestSound(), 0);
    EXPECT_TRUE(config.Calls().empty());
}

TEST_F(DeviceServices, ListeningStopsThenRunsAndRemembersWhatToRestart)
{
    WithCurrentHeadphone();
    const LONG mic = config.AddEndpoint(kEndpointMicIn, kStateActive);
    const LONG line = config.AddEndpoint(kEndpointLineIn, kStateActive);
    IDriverInstance& d = StartWithDevices();
    const std::string stopLine = "StopListen2Device " + std::to_string(line);
    const std::string runLine = "RunListen2Device " + std::to_string(line);
    // Turning listening on logs a stop before the run; turning it off logs the stop alone.
    EXPECT_EQ(d.SetListenToDevice(kEndpointLineIn, 1), 1);
    EXPECT_EQ(config.Calls(), (std::vector<std::string>{stopLine, runLine}));
    config.ClearCalls();
    EXPECT_EQ(d.SetListenToDevice(kEndpointLineIn, 0), 1);
    EXPECT_EQ(config.Calls(), std::vector<std::string>{stopLine});
    EXPECT_EQ(d.SetListenToDevice(kEndpointAuxIn, 1), 0) << "no auxiliary input";
    EXPECT_EQ(d.SetListenToDevice(kEndpointSpeaker, 1), 0);

    // Restoring follows the settings: the microphone for types 2 and 10, the line input, never AuxIn.
    services.listen[0] = 1;
    services.listen[2] = 1;
    config.ClearCalls();
    d.RestoreListenToDevice();
    // Entry 0 of listen restarts the microphone. Entry 2 is set too but starts nothing, and the
    // line input stays off because its entry was not set.
    EXPECT_EQ(config.Calls(), (std::vector<std::string>{"StopListen2Device " + std::to_string(mic),
                                                        "RunListen2Device " + std::to_string(mic)}));
    config.ClearCalls();
    d.StopAllListenToDevice(0);
    EXPECT_EQ(config.Calls().size(), 2u) << "the microphone and the line input";
}

TEST_F(DeviceServices, WithoutTheListenEntryPointsListeningReportsSuccess)
{
    config.LeaveOut("RunListen2Device");
    config.LeaveOut("StopListen2Device");
    config.Install();
    WithCurrentHeadphone();
    config.AddEndpoint(kEndpointMicIn, kStateActive);
    // With neither function in the library the call still answers 1, so that result does not prove
    // that listening runs.
    EXPECT_EQ(StartWithDevices().SetListenToDevice(kEndpointMicIn, 1), 1);
}

TEST_F(DeviceServices, TheAsioPanelOpensWithTheGuidOfTheDevicesSectionAndABadOneIsNotPassedOn)
{
    const std::u16string ini = std::u16string(kExeFolder) + u"ASIO.ini";
    // The section is the vendor number followed by the product number in capitals: 3a11 and 00b2
    // make 3A1100B2. The GUID must come without braces. Its first field is what the log shows: hex
    // 0a1b2c3d is 169552957.
    struct Case {
        const char* file;
        const char* shown;
    } cases[] = {
        {"[3A1100B2]\nGUID=0a1b2c3d-0000-4000-8000-000000000001\n", "ShowAsioPanel 169552957"},
        {"[3A1100B2]\nGUID={0a1b2c3d-0000-4000-8000-000000000001}\n", nullptr},
        {"[3A1100B3]\nGUID=0a1b2c3d-0000-4000-8000-000000000001\n", nullptr},
        {"[3A1100B2]\nGUID=not a guid\n", nullptr},
    };
    for (const Case& c : cases) {
        config.Install();
        ASSERT_TRUE(kx::test::PutFile(ini, c.file));
        WithCurrentHeadphone();
        IDriverInstance& d = StartWithDevices();
        d.ShowAsioPanel();
        EXPECT_EQ(config.Calls("ShowAsioPanel"), c.shown ? std::vector<std::string>{c.shown} : std::vector<std::string>{})
            << c.file;
        Stop();
    }
    // Capital prefixes: the file is not consulted.
    config.Install();
    ASSERT_TRUE(kx::test::PutFile(ini, cases[0].file));
    // The file is the valid one of the first case, so the identifier alone decides that the panel
    // stays closed.
    WithCurrentHeadphone(u"USB\\VID_3A11&PID_00B2\\7");
    StartWithDevices().ShowAsioPanel();
    EXPECT_TRUE(config.Calls("ShowAsioPanel").empty());
}

}  // namespace
