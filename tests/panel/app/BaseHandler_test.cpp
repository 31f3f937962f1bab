// The handler base: controls by name and id, enabled state and content
// switches, refresh requests, the conflict rules, the speaker-test stop
// (with a player that hangs), the ENC prompt, retranslation and the text
// boxes' context menu.
#include "support/HandlerTestSupport.h"

#include "app/BaseHandler.h"
#include "app/EndpointNames.h"
#include "app/PrivateMessage.h"
#include "app/RetranslateControls.h"
#include "skin/SkinButton.h"
#include "skin/SkinStatic.h"
#include "skin/SkinTextBox.h"
#include "win32/sim.h"

using namespace kx::apptest;

namespace {

// Reaches the base class through two choices: its name, from which RequestSettingPanelRefresh
// derives the endpoint type, and its answer to IsElementEnabled. The default name stands for the
// speaker endpoint; a test that needs another endpoint passes another name.
class CTestPageHandler : public CBaseHandler {
public:
    explicit CTestPageHandler(std::u16string name = u"SpeakerEQHandler") : CBaseHandler(std::move(name)) {}
    // UpdateControl takes the state from this answer, so one element name is refused and the rest
    // are accepted. The comparison is exact.
    BOOL IsElementEnabled(const std::u16string& name) override { return name != u"Off"; }
};

class BaseHandler : public HandlerTest {
protected:
    // The endpoint and its default value go into config before StartWithDevices, so that the
    // device list already finds a current speaker. It is the first endpoint added and gets id 1,
    // which the conflict test below writes as a literal; another endpoint added ahead of it would
    // shift that id.
    void SetUp() override
    {
        HandlerTest::SetUp();
        const LONG speaker = config.AddEndpoint(kEndpointSpeaker, kStateActive);
        config.SetValue(speaker, u"DefaultDeviceControl", u"1");
        StartWithDevices();
        MakeMainDialog(300, 200);
        // Lookups start at this root. A handler that was given no window finds nothing, as the
        // detached one in the first test shows.
        handler.SetWindow(mainDialog->GetRoot());
    }
    // The private message of that number waiting for the main window; false when none.
    bool TakePosted(UINT message, WPARAM* wParam)
    {
        MSG msg;
        // The number serves as both ends of the filter range, so other messages stay queued.
        // PM_REMOVE takes the message out, and a later call can therefore succeed only on a new
        // request. When nothing waits, the caller's wParam is left as it was.
        if (!PeekMessageW(&msg, mainDialog->GetSafeHwnd(), message, message, PM_REMOVE))
            return false;
        *wParam = msg.wParam;
        return true;
    }
    CTestPageHandler handler;
};

TEST_F(BaseHandler, FindControlTakesTheFirstInDocumentOrderANestedOneBeforeALaterSibling)
{
    CxSkinDialog* d = mainDialog.get();
    // Its child carries the searched name and stands first in the tree, so a search that entered
    // this element would return the child instead of the nested control.
    auto* plain = new CLayerWnd;  // an element that is no control: neither compared nor searched
    RECT r{0, 0, 10, 10};
    plain->Create(&r, d->GetRoot(), 0);
    auto* hidden = new CxSkinCtrl;
    hidden->SetName(u"Dup");
    hidden->Create(&r, plain, 0);
    auto* panel = Add<CxSkinPanel>(d, u"Panel", {0, 0, 100, 100});
    // Nested in the panel, yet created before the later sibling of the same name: a depth-first
    // walk meets this one first, while a walk level by level would meet the sibling first.
    auto* nested = Add<CxSkinCtrl>(panel, u"Dup", {0, 0, 10, 10});
    auto* later = Add<CxSkinCtrl>(d, u"Dup", {0, 20, 10, 30});
    // Panel and nested control share id 7 on purpose. A lookup that compared the panel too would
    // answer "Panel" for 7 instead of "Dup".
    panel->SetId(7);
    nested->SetId(7);
    later->SetId(8);
    EXPECT_EQ(handler.FindControl(u"Dup"), nested);
    EXPECT_EQ(handler.FindControl(u"Panel"), panel);
    // Names are compared with their case, so "dup" does not match "Dup".
    EXPECT_EQ(handler.FindControl(u"dup"), nullptr);
    EXPECT_EQ(Narrow(handler.GetControlNameById(7)), "Dup") << "the panel is searched, not compared";
    EXPECT_EQ(Narrow(handler.GetControlNameById(8)), "Dup");
    // An id that no control has gives an empty name.
    EXPECT_EQ(Narrow(handler.GetControlNameById(9)), "");
    // Never given a window, so both the control lookup and the main handler come back null rather
    // than failing.
    CTestPageHandler detached;
    EXPECT_EQ(detached.FindControl(u"Dup"), nullptr);
    EXPECT_EQ(detached.GetMainHandler(), nullptr);
    EXPECT_EQ(handler.GetMainHandler(), &main);
}

TEST_F(BaseHandler, UpdateControlSetsOnlyTheEnabledStateAndTheContentSwitchesSkipMissingElements)
{
    auto* on = Add<CxSkinCtrl>(mainDialog.get(), u"On", {0, 0, 10, 10});
    auto* off = Add<CxSkinCtrl>(mainDialog.get(), u"Off", {0, 0, 10, 10});
    // Disabled beforehand, so that the enabled state checked below can only come from
    // UpdateControl.
    on->SetEnabled(FALSE, FALSE);
    handler.UpdateControl(u"On", FALSE);
    handler.UpdateControl(u"Off", FALSE);
    // No element has this name; the call has to pass over it quietly.
    handler.UpdateControl(u"Missing", FALSE);
    EXPECT_TRUE(on->IsEnabled(FALSE));
    EXPECT_FALSE(off->IsEnabled(FALSE));

    auto* content = Add<CxSkinCtrl>(mainDialog.get(), u"MainContent", {0, 0, 10, 10});
    // Called while MainContent is the only one of the content elements in the tree. The other two
    // are added afterwards, so this is the case where the switch meets missing elements.
    handler.ShowMainContent(0);
    EXPECT_FALSE(content->IsVisible()) << "no WarningContent: only MainContent hidden";
    auto* warning = Add<CxSkinCtrl>(mainDialog.get(), u"WarningContent", {0, 0, 10, 10});
    auto* grey = Add<CxSkinCtrl>(mainDialog.get(), u"GreyMainContent", {0, 0, 10, 10});
    // MainContent and WarningContent are switched in opposite directions: 1 shows the first and
    // hides the second.
    handler.ShowMainContent(1);
    EXPECT_TRUE(content->IsVisible());
    EXPECT_FALSE(warning->IsVisible());
    // The grey content is disabled, not hidden, and the warning appears with it. The argument 0
    // undoes both.
    handler.ShowGreyContent(1);
    EXPECT_FALSE(grey->IsEnabled(FALSE));
    EXPECT_TRUE(warning->IsVisible());
    handler.ShowGreyContent(0);
    EXPECT_TRUE(grey->IsEnabled(FALSE));
    EXPECT_FALSE(warning->IsVisible());
}

TEST_F(BaseHandler, RefreshRequestsGoToTheOwnerDialogWithTheirEndpointType)
{
    WPARAM wParam = 0;
    handler.RequestSettingPanelRefresh();
    ASSERT_TRUE(TakePosted(PrivateMessage::RefreshSettingPanel, &wParam));
    EXPECT_EQ(wParam, static_cast<WPARAM>(kEndpointSpeaker)) << "from the handler's name";
    // This name also begins with "Speaker", so the endpoint lookup must not settle for the shorter
    // match; the expected type is SpeakerQuarter.
    CTestPageHandler quarter(u"SpeakerQuarterSettingHandler");
    quarter.SetWindow(mainDialog->GetRoot());
    quarter.RequestSettingPanelRefresh();
    ASSERT_TRUE(TakePosted(PrivateMessage::RefreshSettingPanel, &wParam));
    EXPECT_EQ(wParam, static_cast<WPARAM>(kEndpointSpeakerQuarter));
    // Sent by the same SpeakerQuarter handler, yet the expected type is Speaker, because this
    // request takes the type from the current device that SetUp made the default. A type derived
    // from the name would show here as SpeakerQuarter.
    quarter.RequestVirtualPanelRefresh();
    ASSERT_TRUE(TakePosted(PrivateMessage::RefreshVirtualPanels, &wParam));
    EXPECT_EQ(wParam, static_cast<WPARAM>(kEndpointSpeaker)) << "from the current device";
}

TEST_F(BaseHandler, TheConflictRulesAreTheTablesRows)
{
    // All three features start switched on. The first call may then write only GFSControl, and
    // without telling the main handler; with Enable_SS_LFX at 0 the second call writes only the
    // channel copy and reports it.
    config.SetValue(1, u"Enable_SS_LFX", u"1");
    config.SetValue(1, u"Enable_Channel_COPY_LFX", u"1");
    config.SetValue(1, u"GFSControl", u"1");
    handler.DisableChannelConflictsOfVirtualizer();
    EXPECT_EQ(config.Calls("set"), std::vector<std::string>{"set 1 GFSControl 0"})
        << "channel copy stays while the shifter is on";
    EXPECT_TRUE(main.log.empty());
    config.SetValue(1, u"Enable_SS_LFX", u"0");
    // Clears the earlier write, so that the exact comparison below covers the second call alone.
    // GFSControl is already 0 by then and is not written again.
    config.ClearCalls();
    handler.DisableChannelConflictsOfVirtualizer();
    EXPECT_EQ(config.Calls("set"), std::vector<std::string>{"set 1 Enable_Channel_COPY_LFX 0"});
    EXPECT_EQ(main.log, std::vector<std::string>{"OnPropertyChanged Enable_Channel_COPY_LFX 1"});

    // Each rule is paired with the first write it must make. The order of a rule's writes
    // therefore matters, while writes after the first are not compared. Enable_DHDVS_LFX and
    // Enable_PLIIX_LFX each occur twice: a rule writes its 0 even when an earlier rule has already
    // done so.
    const std::pair<void (CBaseHandler::*)(), const char*> rules[] = {
        {&CBaseHandler::DisableConflictsOfDTSSS, "set 1 Enable_DHDVS_LFX 0"},
        {&CBaseHandler::DisableConflictsOfDolbyHPVS, "set 1 Enable_SURRSENS_LFX 0"},
        {&CBaseHandler::DisableConflictsOfVirtualizer, "set 1 Enable_DHDVS_LFX 0"},
        {&CBaseHandler::DisableConflictsOfNeoPC, "set 1 Enable_PLIIX_LFX 0"},
        {&CBaseHandler::DisableConflictsOfChannelCopy, "set 1 Enable_PLIIX_LFX 0"},
        {&CBaseHandler::DisableConflictsOfPLIIx, "set 1 Enable_NEOPC_LFX 0"},
        {&CBaseHandler::DisableENC, "set 1 Enable_ENC_LFX 0"},
    };
    for (const auto& [rule, first] : rules) {
        // Without this, front() would return the first rule's write in every later round.
        config.ClearCalls();
        (handler.*rule)();
        // Must end the test when nothing was written, since front() on an empty vector is
        // undefined.
        ASSERT_FALSE(config.Calls("set").empty());
        EXPECT_EQ(config.Calls("set").front(), first);
    }
}

TEST_F(BaseHandler, TheSpeakerTestIsStoppedOnAWorkerAndThePlayerChangedHereAfterTheWait)
{
    // A separate handler object, so that its address tells whether the player's listener was kept
    // or dropped.
    struct Listener : public CTestPageHandler {
    } listener;
    // Not playing: nothing at all.
    handler.StopSpeakerTestAndWait(0);
    EXPECT_TRUE(config.Calls().empty());
    EXPECT_TRUE(main.log.empty());

    // The player must be playing for the stop to do anything. The argument then decides about the
    // listener: 1 keeps it, 0 clears it.
    main.playing = TRUE;
    main.listener = &listener;
    handler.StopSpeakerTestAndWait(1);
    // The library gets one stop request, and the player is marked stopped once.
    EXPECT_EQ(config.Calls(), std::vector<std::string>{"StopTestSound"});
    EXPECT_EQ(main.log, std::vector<std::string>{"MarkStopped"});
    // The library call runs on a worker, but the player's state may change only on the thread that
    // asked for the stop; the recorded thread id proves which one did it.
    EXPECT_EQ(main.markedOnThread, GetCurrentThreadId()) << "the player changes on this thread";
    EXPECT_EQ(main.listener, &listener) << "kept";

    // Set again, because a call on a player that is not playing would return early and leave the
    // listener untouched.
    main.playing = TRUE;
    handler.StopSpeakerTestAndWait(0);
    EXPECT_EQ(main.listener, nullptr);
}

TEST_F(BaseHandler, AHungStopReturnsAfterFiveSecondsAndTheWorkerFinishesSafelyLater)
{
    // Manual-reset and unsignalled: the stop call stays blocked until SetEvent, and the event then
    // remains signalled however late the worker looks at it.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    config.HangStopTestSound(release);
    main.playing = TRUE;
    // The clock is the simulated one, which is why the wait can be compared exactly: 5000 ms times
    // 1000 gives 5,000,000 microseconds.
    const uint64_t start = kx::win32::ClockNowMicros();
    handler.StopSpeakerTestAndWait(0);
    EXPECT_EQ(kx::win32::ClockNowMicros() - start, 5000u * 1000u);
    EXPECT_EQ(main.log, std::vector<std::string>{"MarkStopped"}) << "idle, though the driver did not answer";
    // The worker still holds what it needs; it ends once the driver answers.
    SetEvent(release);
    // The worker still waits on this event when the handler has already returned. It has to run to
    // its end before the handle is closed and the fixture goes away.
    kx::win32::WaitUntilIdle();
    CloseHandle(release);
}

TEST_F(BaseHandler, TheEncPromptGoesToTheApplication)
{
    // Checked together with the counter below: the prompt is asked for exactly once, through the
    // application services.
    EXPECT_EQ(handler.ShowENCPromptDialog(), 1);
    EXPECT_EQ(services.encPrompts, 1);
}

TEST_F(BaseHandler, RetranslationTurnsTextsIntoKeysAndBackAndTranslatesTooltips)
{
    // Maps keys to texts. Turning a text back into its key searches this map by value, so it must
    // still hold the old language during the first pass.
    services.language = {{u"ml_Ok", u"OK"}, {u"ml_Tip", u"Tooltip"}, {u"ml_On", u"Switched on"}};
    auto* panel = Add<CxSkinPanel>(mainDialog.get(), u"Panel", {0, 0, 200, 100});
    auto* label = Add<CxSkinStatic>(panel, u"Label", {0, 0, 40, 20});
    label->SetText(u"OK");
    auto* fixed = Add<CxSkinStatic>(panel, u"Fixed", {0, 30, 40, 50});
    fixed->SetText(u"OK");
    // Carries the same text as the label, so only this flag can explain why one turns into a key
    // and the other stays "OK".
    fixed->SetTextTranslated(FALSE);
    auto* button = Add<CxSkinButton>(mainDialog.get(), u"Button", {0, 120, 40, 140});
    button->SetToolTip(u"Tooltip");
    // The plain tooltip has a key of its own and is translated from it. The check tooltip gets no
    // key here, so its text has to pass through "ml_On" like a label's text.
    button->SetToolTipKey(u"ml_Tip");
    button->SetCheckToolTip(u"Switched on");
    button->SetCheck(1, FALSE);

    // First pass, 0: texts become keys. The walk starts at the root and reaches the label inside
    // the panel as well as the button beside it.
    RetranslateControls(mainDialog->GetRoot(), 0);
    EXPECT_EQ(Narrow(label->GetText()), "ml_Ok");
    EXPECT_EQ(Narrow(fixed->GetText()), "OK") << "not translated";
    EXPECT_EQ(Narrow(button->GetCheckToolTip()), "ml_On");

    // Replaced between the two passes. Swapped before the first one, "OK" would no longer be found
    // and the label would keep its old text.
    services.language = {{u"ml_Ok", u"Gut"}, {u"ml_Tip", u"Hinweis"}, {u"ml_On", u"An"}};
    // Second pass, 1: keys become texts of the new language, so the label goes from "OK" through
    // "ml_Ok" to "Gut".
    RetranslateControls(mainDialog->GetRoot(), 1);
    EXPECT_EQ(Narrow(label->GetText()), "Gut");
    EXPECT_EQ(Narrow(button->GetToolTip()), "Hinweis");
    EXPECT_EQ(Narrow(button->GetCheckToolTip()), "An");
}

// The text-box menu: its items' states, the commands carried out by the
// remembered box, focus back on a close without a choice, other menus
// ignored, and the open menu closed with its handler.
TEST_F(BaseHandler, TheTextBoxMenuCarriesItsCommandsOutThroughTheRememberedBox)
{
    CMenuMarkup markup;
    services.controller = &markup;
    const std::u16string file = std::u16string(kSkinFolder) + u"MenuTextBox.cml";
    // The order here fixes the indices used below: 0 Cut, 1 Copy, 2 Paste, 3 Delete, 4 Select All.
    markup.menus[file] = {kTextBoxCut, kTextBoxCopy, kTextBoxPaste, kTextBoxDelete, kTextBoxSelectAll};
    auto* box = Add<CxSkinTextBox>(mainDialog.get(), u"PresetName", {10, 10, 110, 30});
    box->SetEditText(u"Night", FALSE);
    // Created with new because the test ends it through Release while the dialog is still alive.
    auto* page = new CTestPageHandler;
    page->SetWindow(mainDialog->GetRoot());
    // Tests only the disabled bit, so other flags of an item do not matter.
    const auto disabled = [](CxSkinMenu* menu, unsigned index) {
        return (static_cast<CxSkinMenuItem*>(menu->GetItem(index))->GetFlags() & kDisabledItem) != 0;
    };

    page->OnContextMenu(u"NoSuchBox");
    EXPECT_EQ(page->GetTextBoxMenu(), nullptr);
    // The box is looked up before the menu file: with no such box nothing is loaded.
    EXPECT_TRUE(markup.loads.empty());

    page->OnContextMenu(u"PresetName");
    PumpUi();
    CxSkinMenu* menu = page->GetTextBoxMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(markup.loads, std::vector<std::string>{Narrow(file)});
    EXPECT_TRUE(menu->IsWindowVisible());
    EXPECT_EQ(Narrow(page->GetMenuTextBoxName()), "PresetName");
    EXPECT_TRUE(disabled(menu, 0)) << "Cut without a selection";
    EXPECT_TRUE(disabled(menu, 1)) << "Copy without a selection";
    // Compared with the box's own answer, since the test does not control what the clipboard
    // holds.
    EXPECT_EQ(disabled(menu, 2), !box->CanPaste());
    // Delete is offered without a selection too, unlike Cut and Copy.
    EXPECT_FALSE(disabled(menu, 3));
    EXPECT_FALSE(disabled(menu, 4));

    // A report of another menu changes nothing.
    page->OnMenuCommand(u"OtherMenu", 5, kTextBoxSelectAll);
    EXPECT_FALSE(box->HasSelection());
    EXPECT_EQ(Narrow(page->GetMenuTextBoxName()), "PresetName");

    page->OnMenuCommand(menu->GetName(), 5, kTextBoxSelectAll);
    EXPECT_TRUE(box->HasSelection());
    EXPECT_TRUE(page->GetMenuTextBoxName().empty()) << "the name is forgotten once it reported";
    // Same menu and a valid command, but the previous report used up the remembered name. Were it
    // still remembered, the selected "Night" would be deleted here.
    page->OnMenuCommand(menu->GetName(), 4, kTextBoxDelete);
    EXPECT_EQ(Narrow(box->GetEditText()), "Night") << "a second report finds no remembered box";

    // Reopened with the selection: Cut and Copy are offered, Delete empties the box.
    page->OnContextMenu(u"PresetName");
    // Fetched again after reopening; the earlier pointer must not be taken for the menu that is
    // open now.
    menu = page->GetTextBoxMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(disabled(menu, 0));
    EXPECT_FALSE(disabled(menu, 1));
    // The whole text is still selected from the Select All above, so deleting the selection leaves
    // nothing.
    page->OnMenuCommand(menu->GetName(), 4, kTextBoxDelete);
    EXPECT_EQ(Narrow(box->GetEditText()), "");

    // Closed without a choice: the box has the focus back. An unknown item does nothing.
    page->OnContextMenu(u"PresetName");
    // Takes the focus away after the menu has opened, so that the focus found below can only have
    // been given back by the report.
    box->KillFocus();
    EXPECT_FALSE(box->IsFocused());
    // Index 0 with an empty command is how a close without a choice is reported.
    page->OnMenuCommand(page->GetTextBoxMenu()->GetName(), 0, u"");
    EXPECT_TRUE(box->IsFocused());
    box->SetEditText(u"Rock", FALSE);
    page->OnContextMenu(u"PresetName");
    // This command is not among the five of the menu, and the text must stay as it was just set.
    page->OnMenuCommand(page->GetTextBoxMenu()->GetName(), 9, u"TextBox_Undo");
    EXPECT_EQ(Narrow(box->GetEditText()), "Rock");

    // The handler's end closes the open menu.
    page->OnContextMenu(u"PresetName");
    // Kept in a local, because the page can no longer be asked after Release.
    const HWND menuWindow = page->GetTextBoxMenu()->GetSafeHwnd();
    // Shows that the window exists first; otherwise the last check would also pass for a menu that
    // never opened.
    ASSERT_TRUE(IsWindow(menuWindow));
    page->Release();
    EXPECT_FALSE(IsWindow(menuWindow));
}

}  // namespace
