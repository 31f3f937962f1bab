// The device list: the rows' layout and pitch, their states, the default
// marks and the current device, tooltips, scrolling, a default-device
// click, and the jack menu with its pruned items.
#include "support/HandlerTestSupport.h"

#include "app/EndpointNames.h"
#include "app/PanelDeviceListHandler.h"
#include "app/PanelTables.h"
#include "skin/SkinMenu.h"
#include "skin/SkinRadioButton.h"
#include "win32/input.h"

using namespace kx::apptest;

namespace {

class DeviceList : public HandlerTest {
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        // The pitch is static and outlives a handler. Forgotten before and after each test, it is
        // measured anew from the layout that the test builds.
        CPanelDeviceListHandler::ForgetRowPitch();
        // Menu files are answered from this object, so a test decides which menus exist and what
        // they contain.
        services.controller = &markup;
    }
    void TearDown() override
    {
        CPanelDeviceListHandler::ForgetRowPitch();
        HandlerTest::TearDown();
    }
    // The main window with the device list panel, its icon list (listHeight
    // high) and a row (entry panel, selector, default mark) for each row
    // index, the first at top firstTop and the next ones spaced by spacing.
    void Build(std::initializer_list<int> rows, int listHeight = 300, int firstTop = 0, int spacing = 40)
    {
        MakeMainDialog(300, 400);
        root = Add<CxSkinPanel>(mainDialog.get(), u"PanelDeviceList", {0, 0, 300, 400});
        handler = new CPanelDeviceListHandler;
        // Both links are needed: the panel is given its handler, and the handler gets the window
        // from which it looks up controls.
        root->SetHandler(handler);
        handler->SetWindow(root);
        list = Add<CxSkinPanel>(root, u"PanelDeviceIconList", {0, 20, 200, 20 + listHeight});
        up = Add<CxSkinButton>(root, u"ScrollUp", {210, 0, 230, 20});
        down = Add<CxSkinButton>(root, u"ScrollDown", {210, 380, 230, 400});
        int top = firstTop;
        for (int i : rows) {
            // A row index selects one entry of the table, and the three controls take their names
            // from it, so the handler finds them by the same table.
            const EndpointElementNames& names = EndpointElementNameLists[i];
            // Rows are 36 high while the spacing is 40 by default. The pitch expected in the tests
            // follows the spacing, not this height.
            auto* panel = Add<CxSkinPanel>(list, names.panel, {0, top, 200, top + 36});
            auto* menu = Add<CxSkinRadioButton>(panel, names.menu, {0, 0, 100, 36});
            // One group for all rows, since a single device is selected at a time. The default
            // marks below use two groups, so that a playback and a recording device can both be
            // marked.
            menu->SetGroupName(u"Selectors");
            // The plain endpoint name is the text to which Refresh later adds the device's
            // friendly name.
            menu->SetToolTip(names.endpoint);
            auto* mark = Add<CxSkinRadioButton>(panel, names.defaultMark, {100, 0, 130, 30});
            mark->SetGroupName(i < kFirstCaptureElementRow ? u"DefaultRender" : u"DefaultCapture");
            top += spacing;
        }
    }
    CxSkinCtrl* Find(const char16_t* name) { return handler->FindControl(name); }
    // Null for a missing control or one of another class; the tests use the result directly and
    // rely on Build having created it.
    CxSkinRadioButton* Radio(const char16_t* name) { return DYNAMIC_DOWNCAST(CxSkinRadioButton, Find(name)); }
    LONG Top(const char16_t* name)
    {
        // The top is relative to the icon list: the expected positions do not include the list's
        // own offset of 20.
        RECT r;
        Find(name)->GetRect(&r);
        return r.top;
    }

    CMenuMarkup markup;
    CxSkinPanel* root = nullptr;
    CxSkinPanel* list = nullptr;
    CxSkinButton* up = nullptr;
    CxSkinButton* down = nullptr;
    CPanelDeviceListHandler* handler = nullptr;
};

TEST_F(DeviceList, RowsWithRecordsAreCentredAtThePitchUnpluggedOnesDisabledOthersHidden)
{
    config.AddEndpoint(kEndpointSpeaker, kStateActive);
    config.AddEndpoint(kEndpointHeadPhone, kStateActive);
    config.AddEndpoint(kEndpointMicIn, kStateUnplugged);
    StartWithDevices();
    Build({0, 1, 2, 5, 7});  // Speaker, SpeakerQuarter, HeadPhone, MicIn, LineIn
    handler->Refresh();
    // Equals the second row's top in the layout as built, with the first row at 0.
    EXPECT_EQ(CPanelDeviceListHandler::RowPitch(), 40);
    // The three rows take 120 of the 300, and half of the remaining 180 lies above them.
    // SpeakerQuarter has no record and takes no room, so the headphone follows directly at 90 + 40
    // = 130.
    EXPECT_EQ(Top(u"PanelSpeaker"), 90) << "three rows of 40 in 300";
    EXPECT_EQ(Top(u"PanelHeadPhone"), 130);
    EXPECT_EQ(Top(u"PanelMicIn"), 170);
    EXPECT_TRUE(Find(u"PanelMicIn")->IsVisible());
    EXPECT_FALSE(Find(u"PanelMicIn")->IsEnabled(FALSE)) << "unplugged: shown disabled";
    EXPECT_TRUE(Find(u"PanelSpeaker")->IsEnabled(FALSE));
    EXPECT_FALSE(Find(u"PanelSpeakerQuarter")->IsVisible());
    EXPECT_FALSE(Find(u"PanelLineIn")->IsVisible());
    EXPECT_FALSE(up->IsVisible()) << "everything fits";
    EXPECT_FALSE(down->IsVisible());
}

TEST_F(DeviceList, ThePitchComesFromTheFirstLayoutAndIsKept)
{
    for (LONG type : {kEndpointSpeaker, kEndpointSpeakerQuarter, kEndpointHeadPhone})
        config.AddEndpoint(type, kStateActive);
    StartWithDevices();
    Build({0, 1, 2}, 300, 10, 40);  // PanelSpeaker at 10, PanelSpeakerQuarter at 50
    handler->Refresh();
    EXPECT_EQ(CPanelDeviceListHandler::RowPitch(), 50) << "the second row's top once the first is at 0";
    EXPECT_EQ(Top(u"PanelSpeakerQuarter") - Top(u"PanelSpeaker"), 50);
    // By now the rows are centred: 150 of 300 are used, so they start at 75 and the second lies at
    // 125. A pitch measured again from this layout would be wrong, which is why the first one is
    // kept.
    handler->Refresh();
    EXPECT_EQ(CPanelDeviceListHandler::RowPitch(), 50);
    EXPECT_EQ(Top(u"PanelHeadPhone") - Top(u"PanelSpeakerQuarter"), 50);
}

TEST_F(DeviceList, RowsThatDoNotFitScrollAndTheButtonsFollowThePosition)
{
    for (LONG type : {kEndpointSpeaker, kEndpointSpeakerQuarter, kEndpointHeadPhone, kEndpointMicIn})
        config.AddEndpoint(type, kStateActive);
    StartWithDevices();
    // Four rows need 160, but the list is only 100 high.
    Build({0, 1, 2, 5}, 100);
    handler->Refresh();
    EXPECT_TRUE(up->IsVisible());
    EXPECT_TRUE(down->IsVisible());
    EXPECT_FALSE(up->IsEnabled(FALSE)) << "at the top";
    EXPECT_TRUE(down->IsEnabled(FALSE));
    // 160 - 100 - 6 gives a range of 54.
    EXPECT_EQ(list->GetScrollRange(TRUE), 4 * 40 - 100 - (36 - 30));
    // Moving the position alone is not enough here; the handler learns of it through the OnScroll
    // call that follows and then sets the buttons.
    list->SetScrollPos(list->GetScrollRange(TRUE), TRUE, FALSE);
    handler->OnScroll(TRUE, list->GetScrollRange(TRUE));
    EXPECT_TRUE(up->IsEnabled(FALSE));
    EXPECT_FALSE(down->IsEnabled(FALSE)) << "at the end";
    // Drops what was logged before, so that the single refresh below belongs to the click.
    main.log.clear();
    EXPECT_TRUE(handler->OnClick(u"ScrollUp"));
    EXPECT_EQ(main.log, std::vector<std::string>{"RefreshStatusOrProfile"});
}

TEST_F(DeviceList, MarksTooltipsAndTheCurrentDevice)
{
    const LONG speaker = config.AddEndpoint(kEndpointSpeaker, kStateActive);
    config.AddEndpoint(kEndpointHeadPhone, kStateActive);
    const LONG mic = config.AddEndpoint(kEndpointMicIn, kStateActive);
    // Two defaults at once, one for playback and one for recording; both marks must be set.
    config.SetValue(speaker, u"DefaultDeviceControl", u"1");
    config.SetValue(mic, u"DefaultDeviceControl", u"1");
    config.SetValue(speaker, u"GetDeviceFriendlyName", u"Speakers (Headset)");
    StartWithDevices();
    Build({0, 2, 5});
    // A stale mark set on purpose: Refresh has to take it away, as the headphone is no default.
    Radio(u"DefaultHeadPhone")->SetCheck(1, FALSE);
    handler->Refresh();
    EXPECT_EQ(Radio(u"DefaultSpeakers")->GetCheck(), 1);
    EXPECT_EQ(Radio(u"DefaultHeadPhone")->GetCheck(), 0);
    EXPECT_EQ(Radio(u"DefaultMicIn")->GetCheck(), 1);
    EXPECT_EQ(Narrow(Find(u"MenuSpeakers")->GetToolTip()), "Speaker(Speakers (Headset))");
    // A second pass must start from the endpoint name again. Appending to the present tooltip
    // would repeat the part in brackets.
    handler->Refresh();
    EXPECT_EQ(Narrow(Find(u"MenuSpeakers")->GetToolTip()), "Speaker(Speakers (Headset))") << "appended once";

    // The selectors are handled apart from the default marks. Speaker and microphone are both
    // defaults, but the speaker is the current device.
    handler->MarkCurrentDevice();
    EXPECT_EQ(Radio(u"MenuSpeakers")->GetCheck(), 1);
    EXPECT_EQ(Radio(u"MenuHeadPhone")->GetCheck(), 0);
}

TEST_F(DeviceList, AClickOnADefaultMarkMakesItTheDefaultThenRestoresListeningSelectsAndShows)
{
    const LONG speaker = config.AddEndpoint(kEndpointSpeaker, kStateActive);
    const LONG headphone = config.AddEndpoint(kEndpointHeadPhone, kStateActive);
    const LONG mic = config.AddEndpoint(kEndpointMicIn, kStateActive);
    config.SetValue(speaker, u"DefaultDeviceControl", u"1");
    // Makes listening active, so that the change of default device has something to restore.
    services.listen[0] = 1;
    StartWithDevices();
    Build({0, 2, 5});
    std::vector<std::string> steps;
    // Runs at the moment the panel is asked for and records the library calls made up to then,
    // together with the selector's state. This proves the order: calls and selection come first,
    // the panel last.
    main.onShowPanel = [&](const std::u16string&) {
        for (const std::string& call : config.Calls())
            steps.push_back(call);
        steps.push_back(Radio(u"MenuHeadPhone")->GetCheck() ? "MenuHeadPhone selected" : "MenuHeadPhone not selected");
    };
    EXPECT_TRUE(handler->OnClick(u"DefaultHeadPhone"));
    const std::string h = std::to_string(headphone), m = std::to_string(mic);
    // The default is set twice, with x0 and then x2 as the extra value. Listening is then stopped
    // and started again on the microphone, and only afterwards is the panel shown.
    EXPECT_EQ(steps, (std::vector<std::string>{"set " + h + " DefaultDeviceControl 1 x0",
                                               "set " + h + " DefaultDeviceControl 1 x2",
                                               "StopListen2Device " + m, "RunListen2Device " + m,
                                               "MenuHeadPhone selected"}));
    EXPECT_EQ(main.log, (std::vector<std::string>{"ShowEndpointPanel HeadPhoneVol 0", "RefreshStatusOrProfile"}));
    main.log.clear();
    // The name belongs to a row's panel, not to its selector or mark, so the click is reported as
    // not handled.
    EXPECT_FALSE(handler->OnClick(u"PanelSpeaker"));
    EXPECT_TRUE(main.log.empty()) << "a control of no row refreshes nothing";
}

TEST_F(DeviceList, TheJackMenuShowsOnlySupportedPagesAndAMenuClosedWithoutAChoiceAsksForNoPage)
{
    const LONG headphone = config.AddEndpoint(kEndpointHeadPhone, kStateActive, u"usb\\h", u"4,0,0,0,0,0,0");
    config.SetValue(headphone, u"DefaultDeviceControl", u"1");
    StartWithDevices();
    Build({2});
    const std::u16string file = std::u16string(kSkinFolder) + u"MenuHeadPhone.cml";
    markup.menus[file] = {u"HeadPhoneDTSSS", u"HeadPhoneEQ", u"HeadPhoneEM", u"HeadPhoneVol"};
    // Only the selector opens the menu; a right click on the panel around it is not handled.
    EXPECT_FALSE(handler->OnRightClick(u"PanelHeadPhone"));
    EXPECT_EQ(handler->GetJackMenu(), nullptr);
    EXPECT_TRUE(handler->OnRightClick(u"MenuHeadPhone"));
    PumpUi();
    CxSkinMenu* menu = handler->GetJackMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(markup.loads, std::vector<std::string>{Narrow(file)});
    // Two of the four entries in the file are left, in their original order. The count has to hold
    // before the items are read by index.
    ASSERT_EQ(menu->GetItemCount(), 2);
    EXPECT_EQ(Narrow(menu->GetItem(0)->GetName()), "HeadPhoneEQ");
    EXPECT_EQ(Narrow(menu->GetItem(1)->GetName()), "HeadPhoneVol");
    EXPECT_TRUE(menu->IsWindowVisible());
    // Opening reports 0 and closing, further down, reports 1.
    EXPECT_EQ(main.log, std::vector<std::string>{"SetMenuOpen 0"});

    // A click elsewhere closes it without a choice.
    main.log.clear();
    // A point in window coordinates, right of the icon list and of the scroll buttons. It is
    // converted because the simulated mouse moves in screen coordinates.
    POINT away{280, 380};
    mainDialog->ClientToScreen(&away);
    kx::win32::InputMouseMove(away.x, away.y);
    kx::win32::InputMouseClick(kx::win32::MouseButton::Left);
    PumpUi();
    // The two spaces enclose an empty panel name: a close without a choice still reports, but asks
    // for no page.
    EXPECT_EQ(main.log, (std::vector<std::string>{"SetMenuOpen 1", "ShowEndpointPanel  0"}));

    // A second opening replaces the menu; a missing file leaves none.
    EXPECT_TRUE(handler->OnDoubleClick(u"MenuHeadPhone"));
    // A double click on the selector opens the menu just as a right click does.
    EXPECT_NE(handler->GetJackMenu(), nullptr);
    markup.menus.clear();
    EXPECT_TRUE(handler->OnRightClick(u"MenuHeadPhone"));
    // The click is still handled, but the previous menu is gone and no new one could be loaded, so
    // the pointer has to be null rather than refer to the old menu.
    EXPECT_EQ(handler->GetJackMenu(), nullptr);
}

}  // namespace
