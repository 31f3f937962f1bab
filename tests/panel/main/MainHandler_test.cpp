// The main window's handler: its panel area, the master volume and mute,
// title switches, window buttons, the status/profile area, and how it
// follows change kinds, navigation requests and reports from other threads.
#include "support/HandlerTestSupport.h"

#include "app/AppSettings.h"
#include "app/EndpointNames.h"
#include "app/HandlerFactory.h"
#include "app/PanelDeviceListHandler.h"
#include "app/PanelTables.h"
#include "main/MainHandler.h"
#include "main/MainWindowHandlers.h"
#include "markup/CmlController.h"
#include "markup/CmlObjectInterface.h"
#include "skin/FormatString.h"
#include "skin/SkinButton.h"
#include "skin/SkinCheckbox.h"
#include "skin/SkinPanel.h"
#include "skin/SkinStatic.h"
#include "win32/sim.h"

#include <map>
#include <set>
#include <thread>

using namespace kx::apptest;

namespace {

// What the pages the fake controller made were asked.
struct PageLog {
    // Both maps are keyed by the handler's name, which differs from the panel's name where the
    // controller's handlerNames says so.
    std::map<std::u16string, int> refreshes, deactivations;
    // StopRoomRotation calls by page name, with their flag.
    std::vector<std::string> roomStops;
};

// The log is borrowed from the controller and must outlive the page. Counts therefore stay
// readable after a page that was not kept has been destroyed.
class FakePage : public CBaseHandler {
public:
    FakePage(std::u16string name, bool persistent, PageLog* log) : CBaseHandler(std::move(name)), m_persistent(persistent), m_log(log) {}
    void Refresh() override { ++m_log->refreshes[m_strName]; }
    void Deactivate() override { ++m_log->deactivations[m_strName]; }
    BOOL IsPersistent() override { return m_persistent; }
    void StopRoomRotation(int toManual) override
    {
        m_log->roomStops.push_back(Narrow(m_strName) + " " + std::to_string(toManual));
    }

private:
    bool m_persistent;
    PageLog* m_log;
};

// Builds "apo<Name>.cml" as a panel under the main dialog with a page
// handler of that name; persistent names and failing names are the test's.
class FakeController : public ICmlController {
public:
    IxSkinObject* LoadInto(const WCHAR* path, ICmlObject*, const RECT& rect) override
    {
        std::u16string name(path);
        // Skips the last backslash and the three letters "apo", then cuts the four characters of
        // ".cml": "x\apoHeadPhoneEQ.cml" becomes "HeadPhoneEQ". Without a backslash, npos + 4
        // wraps round to 3, which still skips "apo".
        name = name.substr(name.rfind(u'\\') + 4);
        name = name.substr(0, name.size() - 4);
        // Counted before the failure check, so loads counts attempts, including those that return
        // null.
        ++loads[name];
        if (failing.count(name))
            return nullptr;
        auto* panel = new CxSkinPanel;
        panel->SetName(name);
        panel->SetLeft(rect.left);
        panel->SetTop(rect.top);
        panel->SetWidth(rect.right - rect.left);
        panel->SetHeight(rect.bottom - rect.top);
        panel->SetParent(dialog);
        EXPECT_TRUE(panel->Create());
        // persistent is looked up by the panel's name even when the handler gets another one.
        const auto renamed = handlerNames.find(name);
        panel->SetHandler(new FakePage(renamed != handlerNames.end() ? renamed->second : name,
                                       persistent.count(name) > 0, &pages));
        return panel;
    }
    int LoadWindow(const WCHAR*, IxSkinObject*, const RECT*) override { return 0; }
    void Release() override {}

    CxSkinDialog* dialog = nullptr;
    std::map<std::u16string, int> loads;
    std::set<std::u16string> persistent, failing;
    // Handler names other than the panel's.
    std::map<std::u16string, std::u16string> handlerNames;
    PageLog pages;
};

class MainWindow : public HandlerTest {
protected:
    // Endpoints and services.lastApoName are set before this call, controls are added after it.
    // MakeMainDialog puts the recording handler into services.mainHandler, so the real one has to
    // be stored after it.
    void Open()
    {
        StartWithDevices();
        MakeMainDialog(400, 300);
        controller.dialog = mainDialog.get();
        services.controller = &controller;
        handler = new CMainHandler;
        handler->SetWindow(mainDialog->GetRoot());
        services.mainHandler = handler;
    }
    void TearDown() override
    {
        // The handler is released while its window still exists. Services then point back at the
        // recording handler, so messages pumped by the base TearDown cannot reach a released
        // object through them.
        if (handler != nullptr)
            handler->Release();
        services.mainHandler = &main;
        HandlerTest::TearDown();
    }
    // The device path is made from the type, so two endpoints of one type would share a path. The
    // default device is marked by a configuration value, as the driver would read it.
    LONG Endpoint(int type, const std::u16string& features = u"0,0,0,0,0,0,0", bool isDefault = false)
    {
        const LONG id = config.AddEndpoint(type, kStateActive, u"usb\\e" + FormatString(u"%d", type), features);
        if (isDefault)
            config.SetValue(id, u"DefaultDeviceControl", u"1");
        return id;
    }
    std::vector<std::string> Writes() { return config.Calls("set "); }

    FakeController controller;
    CMainHandler* handler = nullptr;
};

}  // namespace

TEST_F(MainWindow, AnUnsupportedLastPanelFallsBackToTheDefaultRenderThenCaptureLabel)
{
    Endpoint(kEndpointHeadPhone, u"0,0,0,0,0,0,0", true);
    Endpoint(kEndpointMicIn, u"0,0,0,0,0,0,0", true);
    // No page has this name, so the start panel has to come from a default device. Both a render
    // and a capture default exist, and the render one wins: "HeadPhone" with "Vol".
    services.lastApoName = u"HeadPhoneNoSuchPage";
    Open();
    handler->ShowStartPanel(nullptr, RECT{10, 20, 110, 220});
    EXPECT_EQ(Narrow(handler->GetCurrentPanelName()), "HeadPhoneVol");
    RECT placed{};
    handler->GetCurrentPanel()->GetRect(&placed);
    // The rectangle travels through LoadInto, where it becomes left 10, top 20, width 100 and
    // height 200, and comes back whole from GetRect.
    EXPECT_EQ((std::vector<LONG>{placed.left, placed.top, placed.right, placed.bottom}), (std::vector<LONG>{10, 20, 110, 220}));
}

TEST_F(MainWindow, TheSettingsRecordGivesTheStartPanelAndKeepsThePanelShown)
{
    Endpoint(kEndpointHeadPhone, u"4,0,0,0,0,0,0", true);
    services.lastApoName = u"HeadPhoneVol";
    CAppSettings settings(u"C:\\Users\\u\\AppData\\Roaming\\Mornvale\\", u"en-US");
    // The record and services.lastApoName name different pages on purpose: the panel shown tells
    // which of the two was used.
    settings.LastAPOName = u"HeadPhoneEQ";
    Open();
    handler->SetSettings(&settings);
    handler->ShowStartPanel(nullptr, RECT{0, 0, 100, 100});
    EXPECT_EQ(Narrow(handler->GetCurrentPanelName()), "HeadPhoneEQ");
    // Showing a panel also writes its name back to the record, so the next start opens there.
    handler->ShowEndpointPanel(u"HeadPhoneVol", 0);
    EXPECT_EQ(Narrow(settings.LastAPOName), "HeadPhoneVol");
}

TEST_F(MainWindow, WithoutARenderDeviceTheStartPanelIsTheCaptureLabel)
{
    Endpoint(kEndpointMicIn, u"0,0,0,0,0,0,0", true);
    Open();
    handler->ShowStartPanel(nullptr, RECT{0, 0, 100, 100});
    EXPECT_EQ(Narrow(handler->GetCurrentPanelName()), "MicInVol");
}

TEST_F(MainWindow, PersistentPanelsAreKeptOnceAndShownAgainWithoutReloading)
{
    Endpoint(kEndpointHeadPhone, u"0,0,0,0,0,0,0", true);
    Open();
    controller.persistent = {u"HeadPhoneEQ"};
    handler->ShowStartPanel(nullptr, RECT{0, 0, 100, 100});
    handler->ShowEndpointPanel(u"HeadPhoneEQ", 0);
    // This pointer stays valid through the loop because a persistent panel is hidden, not
    // destroyed, when another takes its place. ReloadCurrentPanel ends that, and the pointer is
    // not used after it.
    CLayerWnd* equaliser = handler->GetCurrentPanel();
    handler->ShowEndpointPanel(u"HeadPhoneEQ", 0);  // the current name: nothing
    EXPECT_EQ(controller.loads[u"HeadPhoneEQ"], 1);
    for (int round = 0; round < 2; ++round) {
        handler->ShowEndpointPanel(u"HeadPhoneVol", 0);
        EXPECT_FALSE(equaliser->IsVisible());
        handler->ShowEndpointPanel(u"HeadPhoneEQ", 0);
        EXPECT_EQ(handler->GetCurrentPanel(), equaliser) << round;
        EXPECT_TRUE(equaliser->IsVisible());
    }
    EXPECT_EQ(controller.loads[u"HeadPhoneEQ"], 1) << "its file read once";
    // The start panel is the first load, and each of the two rounds adds one. The three
    // deactivations below match: once for the first move to the equaliser and once in each round.
    EXPECT_EQ(controller.loads[u"HeadPhoneVol"], 3) << "not persistent: loaded each time";
    EXPECT_EQ(handler->GetKeptPanels().size(), 1u) << "kept once";
    // Only the two returns in the loop count. Neither the first load nor the request for the
    // current name calls Refresh.
    EXPECT_EQ(controller.pages.refreshes[u"HeadPhoneEQ"], 2) << "refreshed when shown again";
    EXPECT_EQ(controller.pages.deactivations[u"HeadPhoneVol"], 3) << "each time it was left";
    // A reload goes past the kept panel and drops it from the list. The new equaliser is
    // persistent too but is not on the list yet, so loading alone does not put it there.
    handler->ReloadCurrentPanel();
    EXPECT_EQ(controller.loads[u"HeadPhoneEQ"], 2) << "force reloads";
    EXPECT_TRUE(handler->GetKeptPanels().empty());
    // The equaliser was left twice in the loop without being deactivated; a kept page gets
    // Deactivate only when it is really dropped, here by the reload.
    EXPECT_EQ(controller.pages.deactivations[u"HeadPhoneEQ"], 1);
}

TEST_F(MainWindow, StoppingTheRoomsTurnsEveryHeldShifterPageToManual)
{
    Endpoint(kEndpointHeadPhone, u"0,0,0,0,0,0,0", true);
    Open();
    controller.persistent = {u"HeadPhoneVirtual", u"HeadPhoneEQ"};
    // The shifter page's handler has a name of its own, so the log line below shows the handler's
    // name and not the panel's.
    controller.handlerNames = {{u"HeadPhoneVirtual", u"HeadPhoneVirtualHandler"}};
    handler->ShowStartPanel(nullptr, RECT{0, 0, 100, 100});
    handler->ShowEndpointPanel(u"HeadPhoneVirtual", 0);
    handler->ShowEndpointPanel(u"HeadPhoneEQ", 0);
    // The shifter page is hidden at this point, yet it must be stopped: kept pages count as well
    // as the current one. The 1 in the log is the toManual flag.
    handler->StopVirtualRooms();
    EXPECT_EQ(controller.pages.roomStops, std::vector<std::string>{"HeadPhoneVirtualHandler 1"})
        << "the kept shifter page, not the shown equaliser";
    handler->ShowEndpointPanel(u"HeadPhoneVirtual", 0);
    handler->StopVirtualRooms();
    // One more stop, not two: a page that is current and was kept before is asked once.
    EXPECT_EQ(controller.pages.roomStops.size(), 2u) << "and once shown";
}

TEST_F(MainWindow, AFailedLoadLeavesNoPanelAndKeepsTheName)
{
    Endpoint(kEndpointHeadPhone, u"0,0,0,0,0,0,0", true);
    Open();
    controller.failing = {u"HeadPhoneEM"};
    handler->ShowEndpointPanel(u"HeadPhoneVol", 0);
    handler->ShowEndpointPanel(u"HeadPhoneEM", 0);
    // The old panel is already gone when the load fails, but the name still reads HeadPhoneVol.
    // The name alone therefore does not tell that a panel is shown; code that needs one has to
    // test GetCurrentPanel for null.
    EXPECT_EQ(handler->GetCurrentPanel(), nullptr);
    EXPECT_EQ(Narrow(handler->GetCurrentPanelName()), "HeadPhoneVol");
}

TEST_F(MainWindow, TheMasterSliderKeepsEachEndpointsDistanceToTheLoudest)
{
    const LONG speaker = Endpoint(kEndpointSpeaker, u"0,0,0,0,0,0,0", true);
    const LONG headphone = Endpoint(kEndpointHeadPhone);
    config.SetKind(u"VolumeScalarControl", FakeKind::Float);
    config.SetValue(speaker, u"VolumeScalarControl", -1, u"0.5");
    config.SetValue(headphone, u"VolumeScalarControl", -1, u"0.3");
    Open();
    Add<CxSkinStatic>(mainDialog.get(), u"SpeakerVol", {0, 0, 100, 20});  // a slider without its pictures
    // The master volume is that of the loudest endpoint, the speaker at 0.5 against the
    // headphone's 0.3.
    EXPECT_FLOAT_EQ(handler->GetMasterVolume(), 0.5f);
    config.ClearCalls();
    // The slider runs in percent, so 60 means 0.6 for the loudest endpoint. The headphone was 0.2
    // below it and stays so: 0.6 - 0.2 = 0.4.
    handler->OnSliderChanged(u"SpeakerVol", 60.0f, TRUE);
    EXPECT_EQ(Writes(), (std::vector<std::string>{"set " + std::to_string(speaker) + " VolumeScalarControl 0.600000 x-1",
                                                  "set " + std::to_string(headphone) + " VolumeScalarControl 0.400000 x-1"}));
    config.ClearCalls();
    handler->OnSliderChanged(u"OtherSlider", 10.0f, TRUE);
    EXPECT_TRUE(Writes().empty()) << "only the master slider";
    // The distance is still 0.2 here, which would put the headphone at -0.2; it is held at 0.
    handler->OnSliderChanged(u"SpeakerVol", 0.0f, TRUE);
    EXPECT_EQ(Writes(), (std::vector<std::string>{"set " + std::to_string(speaker) + " VolumeScalarControl 0.000000 x-1",
                                                  "set " + std::to_string(headphone) + " VolumeScalarControl 0.000000 x-1"}))
        << "never below 0";
}

TEST_F(MainWindow, MuteUnmutesAllWhenAllAreMutedElseMutesAllInItsOrder)
{
    const LONG speaker = Endpoint(kEndpointSpeaker, u"0,0,0,0,0,0,0", true);
    const LONG quarter = Endpoint(kEndpointSpeakerQuarter);
    const LONG headphone = Endpoint(kEndpointHeadPhone);
    Open();
    auto* mute = Add<CxSkinCheckbox>(mainDialog.get(), u"SpeakerMute", {0, 0, 20, 20});
    // The expected writes in the handler's fixed endpoint order, with value 0 for unmute and 1 for
    // mute.
    auto order = [&](int value) {
        std::vector<std::string> writes;
        for (LONG id : {speaker, quarter, headphone})
            writes.push_back("set " + std::to_string(id) + " MuteControl " + std::to_string(value));
        return writes;
    };
    for (LONG id : {speaker, quarter, headphone})
        config.SetValue(id, u"MuteControl", u"1");  // SPDIFOut absent: counts as muted
    config.ClearCalls();
    handler->OnClick(u"SpeakerMute");
    EXPECT_EQ(Writes(), order(0));
    EXPECT_EQ(mute->GetCheck(), 0);
    // After the unmute only the quarter speaker is muted again. That is not all, so the next click
    // mutes everything, and the quarter speaker gets its 1 written once more.
    config.SetValue(quarter, u"MuteControl", u"1");
    config.ClearCalls();
    handler->OnClick(u"SpeakerMute");
    EXPECT_EQ(Writes(), order(1)) << "one unmuted: all muted";
    EXPECT_EQ(mute->GetCheck(), 1);
    // Works the box out again from the endpoints; it has to agree with what the click left.
    handler->RefreshSpeakerMute();
    EXPECT_EQ(mute->GetCheck(), 1);
}

TEST_F(MainWindow, TitleSwitchesFollowTheDefaultRenderDevice)
{
    const LONG speaker = Endpoint(kEndpointSpeaker, u"16,0,0,0,0,0,1", true);  // SVN, EX
    Open();
    auto* smart = Add<CxSkinCheckbox>(mainDialog.get(), u"EnableSmartVol", {0, 0, 20, 20});
    auto* gx = Add<CxSkinCheckbox>(mainDialog.get(), u"EnableGX", {30, 0, 50, 20});
    smart->SetCheck(1, FALSE);
    config.SetValue(speaker, u"Enable_SMART_VOLUME_GFX", u"1");
    // Enable_SMART_VOLUME_GFX reads 1 and so checks its box. EXControl was never given a value, so
    // Refresh writes 0 to it and leaves the box unchecked.
    handler->Refresh();
    EXPECT_TRUE(smart->IsVisible());
    EXPECT_EQ(smart->GetCheck(), 1);
    EXPECT_EQ(Narrow(config.ValueOf(speaker, u"EXControl")), "0") << "unreadable: written 0";
    EXPECT_EQ(gx->GetCheck(), 0);
    handler->OnClick(u"EnableSmartVol");
    EXPECT_EQ(Narrow(config.ValueOf(speaker, u"Enable_SMART_VOLUME_GFX")), "0");
    EXPECT_EQ(smart->GetCheck(), 0);
    // The handler's own click must not look like a change from outside, or each click would be
    // reported back to it. Only the value set behind its back below counts.
    EXPECT_FALSE(handler->PollChanged());
    config.SetValue(speaker, u"EXControl", u"1");
    EXPECT_TRUE(handler->PollChanged()) << "another program switched it";
}

TEST_F(MainWindow, ATitleSwitchsCaptionShowsAndHidesWithIt)
{
    struct Case {
        const char16_t* features;
        bool shown;
    };
    for (const Case& c : {Case{u"0,0,0,0,0,0,0", false}, Case{u"16,0,0,0,0,0,1", true}}) {
        // Each case builds the whole window anew on a freshly installed configuration, since the
        // endpoint's features differ between the two.
        config.Install();
        Endpoint(kEndpointSpeaker, c.features, true);
        Open();
        for (const char16_t* name : {u"EnableSmartVol", u"EnableGX"}) {
            auto* box = Add<CxSkinCheckbox>(mainDialog.get(), name, {0, 0, 20, 20});
            auto* label = Add<CxSkinStatic>(mainDialog.get(), (std::u16string(name) + u"Label").c_str(), {30, 0, 90, 20});
            // Box and caption start in the opposite of the expected state, so the check passes
            // only if Refresh really changed both.
            box->SetVisible(!c.shown, FALSE);
            label->SetVisible(!c.shown, FALSE);
        }
        handler->Refresh();
        for (const char16_t* name : {u"EnableSmartVol", u"EnableSmartVolLabel", u"EnableGX", u"EnableGXLabel"})
            EXPECT_EQ(handler->FindControl(name)->IsVisible(), c.shown ? TRUE : FALSE) << Narrow(name) << " " << Narrow(c.features);
        // The same order as in TearDown, handler before dialog. The pointer is cleared because
        // TearDown would otherwise release the last round's handler a second time.
        handler->Release();
        handler = nullptr;
        services.mainHandler = &main;
        mainDialog.reset();
        Stop();
    }
}

TEST_F(MainWindow, TheNoiseFilterPromptsOnlyAfterTheMicrophoneTookItsSwitchOn)
{
    Endpoint(kEndpointSpeaker, u"0,0,0,0,0,0,0", true);
    const LONG mic = Endpoint(kEndpointMicIn, u"0,0,0,0,0,0,0", true);
    Open();
    auto* enc = Add<CxSkinCheckbox>(mainDialog.get(), u"EnableENC", {0, 0, 20, 20});
    // The switch has no value yet, which counts as off, so the first click writes 1.
    handler->OnClick(u"EnableENC");
    EXPECT_EQ(Narrow(config.ValueOf(mic, u"Enable_ENC_LFX")), "1");
    EXPECT_EQ(enc->GetCheck(), 1);
    EXPECT_EQ(services.encPrompts, 1) << "switched on: the prompt";
    handler->OnClick(u"EnableENC");
    EXPECT_EQ(Narrow(config.ValueOf(mic, u"Enable_ENC_LFX")), "0");
    EXPECT_EQ(enc->GetCheck(), 0);
    EXPECT_EQ(services.encPrompts, 1) << "switched off: none";
    // From here on writes of this key fail with E_FAIL. The value is 0, so the click tries to
    // switch on, and both the box and the prompt have to follow the result of the write and not
    // the wish.
    config.SetResult(u"Enable_ENC_LFX", 0x80004005);
    handler->OnClick(u"EnableENC");
    EXPECT_EQ(enc->GetCheck(), 0) << "the microphone refused: the switch shows off";
    EXPECT_EQ(services.encPrompts, 1) << "and no prompt tells it is on";
}

TEST_F(MainWindow, TheLogoOpensOnlyWebAddresses)
{
    Open();
    auto* logo = Add<CxSkinButton>(mainDialog.get(), u"BtnMainLogo", {0, 0, 20, 20});
    const std::pair<const char16_t*, bool> tags[] = {{u"https://example.org/", true}, {u"http://example.org/", true},
                                                     {u"", false}, {u"C:\\Windows\\notepad.exe", false},
                                                     {u"file:///etc/passwd", false}, {u"HTTPS://x", false}};
    for (auto [tag, opened] : tags) {
        // The list of requests would otherwise carry over, and the count for the next tag would
        // include earlier ones.
        kx::win32::ClearShellRequests();
        logo->SetTag(tag);
        EXPECT_EQ(handler->OnClick(u"BtnMainLogo"), TRUE);
        EXPECT_EQ(kx::win32::ShellRequests().size(), opened ? 1u : 0u) << Narrow(tag);
    }
}

TEST_F(MainWindow, TheStatusAndProfileSwitchEndsWithItsPanelShown)
{
    Open();
    auto* status = Add<CxSkinPanel>(mainDialog.get(), u"PanelStatus", {0, 0, 100, 100});
    auto* profile = Add<CxSkinPanel>(mainDialog.get(), u"PanelProfile", {0, 0, 100, 100});
    profile->SetVisible(FALSE, FALSE);
    handler->Refresh();
    EXPECT_EQ(handler->GetAreaMode(), 1);
    // Mode 1 shows the status panel and mode 2 the profile panel. Both ways of switching are
    // checked right after the call, without pumping, so the animated one must also have reached
    // its end by then.
    for (int animate : {0, 1}) {
        handler->SwitchStatusProfile(2, animate);
        EXPECT_TRUE(profile->IsVisible()) << animate;
        EXPECT_FALSE(status->IsVisible()) << animate;
        handler->SwitchStatusProfile(1, animate);
        EXPECT_TRUE(status->IsVisible()) << animate;
        EXPECT_FALSE(profile->IsVisible()) << animate;
    }
    // The loop ends in mode 1, so the button has to go to 2.
    handler->OnClick(u"PanelSwitchButton");
    EXPECT_EQ(handler->GetAreaMode(), 2);
    EXPECT_TRUE(profile->IsVisible());
}

TEST_F(MainWindow, TheFirstRefreshShowsTheDeviceListRowsOfTheEndpointsTheDeviceHas)
{
    Endpoint(kEndpointHeadPhone, u"0,0,0,0,0,0,0", true);
    Endpoint(kEndpointMicIn, u"0,0,0,0,0,0,0", true);
    Open();
    // The list as the markup builds it: every row shown, its handler not yet asked.
    auto* list = Add<CxSkinPanel>(mainDialog.get(), u"PanelDeviceList", {0, 0, 150, 300});
    list->SetHandler(new CPanelDeviceListHandler);
    list->GetHandler()->SetWindow(list);
    auto* icons = Add<CxSkinPanel>(list, u"PanelDeviceIconList", {0, 0, 150, 300});
    int top = 0;
    for (const EndpointElementNames& row : EndpointElementNameLists) {
        // The inner Add makes the row under the icon list and the outer one puts the default mark
        // inside it. Rows are 34 high and start 40 apart.
        Add<CxSkinPanel>(Add<CxSkinPanel>(icons, row.panel, {0, top, 140, top + 34}), row.defaultMark, {100, 0, 130, 30});
        top += 40;
    }
    auto shown = [&] {
        std::set<std::u16string> rows;
        for (const EndpointElementNames& row : EndpointElementNameLists)
            if (handler->FindControl(row.panel)->IsVisible())
                rows.insert(row.panel);
        return rows;
    };
    // The row pitch is shared by all handlers of this class, so it is dropped before the test, to
    // be measured on these rows, and again at the end, so that later tests do not inherit it.
    CPanelDeviceListHandler::ForgetRowPitch();
    handler->Refresh();
    EXPECT_EQ(shown(), (std::set<std::u16string>{u"PanelHeadPhone", u"PanelMicIn"}));
    // A device change lays the rows out again.
    Endpoint(kEndpointSpeaker);
    // The endpoint was added while the driver was running. The driver has to read its list again
    // before the handler lays out the rows from it.
    driver->RefreshDeviceList();
    handler->RefreshAll(1);
    EXPECT_EQ(shown(), (std::set<std::u16string>{u"PanelSpeaker", u"PanelHeadPhone", u"PanelMicIn"}));
    CPanelDeviceListHandler::ForgetRowPitch();
}

TEST_F(MainWindow, ChangeKindsAndTheChannelRules)
{
    const LONG speaker = Endpoint(kEndpointSpeaker, u"0,0,0,0,0,0,0", true);
    Open();
    // The channel rules work on the selected device, chosen here through the name of one of its
    // pages.
    driver->SelectDeviceByName(u"SpeakerSetting");
    // before is written to the speaker and after lists only the values to check. In the first case
    // the virtualiser goes from 1 to 0, and GFSControl from 1 to 0 while channel copy is off.
    struct Case {
        const char* what;
        int kind;
        std::map<std::u16string, std::u16string> before;
        std::map<std::u16string, std::u16string> after;
    } cases[] = {
        {"4 channels switch the virtualiser off and GFSControl ends 0", 128,
         {{u"DevChannelNumControl", u"4"}, {u"Enable_TERVIK_HPSPK_LFX", u"1"}, {u"Enable_Channel_COPY_LFX", u"0"}, {u"GFSControl", u"1"}},
         {{u"Enable_TERVIK_HPSPK_LFX", u"0"}, {u"GFSControl", u"0"}}},
        {"stereo without virtualiser or shifter switches channel copy off", 256,
         {{u"DevChannelNumControl", u"2"}, {u"Enable_TERVIK_HPSPK_LFX", u"0"}, {u"Enable_SS_LFX", u"0"}, {u"Enable_Channel_COPY_LFX", u"1"}, {u"GFSControl", u"1"}},
         {{u"Enable_Channel_COPY_LFX", u"0"}, {u"GFSControl", u"0"}}},
        {"stereo with the virtualiser: GFSControl follows copy", 128,
         {{u"DevChannelNumControl", u"2"}, {u"Enable_TERVIK_HPSPK_LFX", u"1"}, {u"Enable_Channel_COPY_LFX", u"0"}, {u"GFSControl", u"0"}},
         {{u"Enable_TERVIK_HPSPK_LFX", u"1"}, {u"GFSControl", u"1"}}},
    };
    for (const Case& c : cases) {
        // Values not named in a case keep what the case before left: the third relies on
        // Enable_SS_LFX being 0 from the second, so the order of the cases matters.
        for (const auto& [key, value] : c.before)
            config.SetValue(speaker, key, value);
        handler->NotifyValueChanged(c.kind);
        for (const auto& [key, value] : c.after)
            EXPECT_EQ(config.ValueOf(speaker, key), value) << c.what << " " << Narrow(key);
        // A second event changes nothing more.
        config.ClearCalls();
        // The rules must settle in one pass. If they wrote again on unchanged values, a
        // notification caused by their own writes could set off another round.
        handler->NotifyValueChanged(c.kind);
        EXPECT_TRUE(Writes().empty()) << c.what;
    }
    config.ClearCalls();
    handler->NotifyValueChanged(1024);
    // Looks at every recorded call and not just at writes.
    EXPECT_TRUE(config.Calls().empty()) << "kind 1024 does nothing";
}

TEST_F(MainWindow, ASurroundRequestShowsTheFirstVariantTheDeviceOffers)
{
    Endpoint(kEndpointHeadPhone, u"64,0,0,0,0,0,0", true);  // the speakers variant only
    Open();
    // The variants are tried in order and only one is offered by these features, so the name is
    // "HeadPhone" followed by that variant's page.
    handler->ShowSurroundPanel(kEndpointHeadPhone);
    EXPECT_EQ(Narrow(handler->GetCurrentPanelName()), "HeadPhoneZorvelSurroundSpeakers");
    handler->ShowSettingPanel(kEndpointHeadPhone);
    EXPECT_EQ(Narrow(handler->GetCurrentPanelName()), "HeadPhoneSetting");
    handler->ShowSettingPanel(kEndpointHeadPhone);
    EXPECT_EQ(controller.loads[u"HeadPhoneSetting"], 1) << "already shown: nothing";
}

TEST_F(MainWindow, ReportsFromOtherThreadsReachTheStatusPanelOnThisThreadInOneMessage)
{
    Endpoint(kEndpointSpeaker, u"0,0,0,0,0,0,0", true);
    Open();
    // Both reports are posted from the other thread, and join makes sure they are queued before
    // this thread drains them, so the count does not depend on timing.
    std::thread([&] {
        handler->PostPropertyChanged(u"Speaker", u"Enable_SS_LFX");
        handler->PostPropertyChanged(u"Speaker", u"SS_LF_ANGLE");
    }).join();
    EXPECT_EQ(handler->DrainPostedProperties(), 2) << "both reports, in one drain";
    // The first drain emptied the queue, so a report is handled once.
    EXPECT_EQ(handler->DrainPostedProperties(), 0);
}

TEST(MainWindowHandlers, TheMainWindowIsMadeByNameAndAnswersAsTheMainHandler)
{
    RegisterMainWindowHandlers();
    IHandler* handler = CreateHandlerByName(u"MainWindow");
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(Narrow(handler->GetName()), "MainWindow");
    // MainHandlerFrom gives null for a handler that is no main handler, so this proves the kind of
    // the object and not just its name.
    EXPECT_NE(MainHandlerFrom(handler), nullptr);
    handler->Release();
    // The creators are registered for the whole process; setting them to null keeps them out of
    // tests that run later.
    RegisterHandlerCreator(HandlerClass::MainHandler, nullptr);
    RegisterHandlerCreator(HandlerClass::PanelStatus, nullptr);
}
