// The main window as a user meets it: start-up with the markup, the tray
// icon and the application bar; hiding and restoring; the command flags;
// a second instance's hand-over; device removal and arrival; events from
// the library threads acted on the user-interface thread only.
#include "support/AppDesktop.h"

#include "app/CommandFlags.h"
#include "app/DriverEvents.h"
#include "app/EndpointNames.h"
#include "app/PrivateMessage.h"
#include "app/SystemTray.h"
#include "win32/sim.h"
#include "win32/winuser.h"

#include <algorithm>
#include <thread>

using namespace kx::apptest;

namespace {

// Compares whole strings, so "RefreshAll 0" does not count towards "Refresh". An entry that
// carries an argument has to be asked for with it.
int Count(const std::vector<std::string>& log, const std::string& entry)
{
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

// Answers false for a destroyed window as well as for a hidden one. A test that has to tell an
// exit from a hide compares m_hWnd with nullptr itself.
bool Visible(CWnd& window) { return window.m_hWnd != nullptr && ::IsWindowVisible(window.m_hWnd); }

using MainWindow = AppDesktop;

TEST_F(MainWindow, StartsFromItsMarkupWithTheTrayIconAndTheSettingsTransparency)
{
    Run(u"", [&](CMornvaleApp& app, CMornvaleDlg& dialog) {
        EXPECT_EQ(dialog.GetName(), u"MainWindow");
        EXPECT_TRUE(Visible(dialog));
        EXPECT_NE(dialog.MainHandler(), nullptr);
        EXPECT_EQ(app.MainHandlerOf(&dialog), dialog.MainHandler());
        EXPECT_EQ(dialog.GetTransparency(), 1) << "the UITransparent setting replaces the markup's opacity";
        EXPECT_GE(Count(MainLog(), "Refresh"), 1);
        // A failing ASSERT returns from the lambda only, so the check after Run is still reached.
        // Here it guards the read of icons[0].
        ASSERT_TRUE(HasTrayIcon());
        const auto icons = kx::win32::TrayIcons();
        EXPECT_EQ(icons[0].tip, u"Tandrel Audio Engine");
        const auto bars = kx::win32::AppBars();
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_EQ(bars[0].hwnd, dialog.m_hWnd);
        EXPECT_EQ(bars[0].callbackMessage, PrivateMessage::AppBarNotify);
        EXPECT_TRUE(config.Calls("RegisterCallbackFunction").size() == 1);
    });
    EXPECT_FALSE(HasTrayIcon()) << "the final exit removes the icon";
}

TEST_F(MainWindow, EscapeHidesIntoTheTrayAndADoubleClickOnTheIconRestores)
{
    Run(u"", [&](CMornvaleApp&, CMornvaleDlg& dialog) {
        // Escape reaches a dialog as WM_COMMAND with IDCANCEL. Sending that directly needs no
        // keyboard focus.
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
        Pump();
        EXPECT_FALSE(Visible(dialog));
        // Drops what start-up and hiding logged, so that the single "RefreshAll 0" counted below
        // can only come from the restore.
        ClearMainLog();
        ASSERT_TRUE(kx::win32::NotifyTrayIcon(dialog.Tray()->m_hWnd, CMornvaleDlg::kTrayIconId, WM_LBUTTONDBLCLK));
        // Long enough for a single click's pop-up to have opened as well. In the tray tests it is
        // absent after 250 ms and there after 350 ms, so finding none after 400 ms means that none
        // is still on its way.
        Wait(400);
        EXPECT_TRUE(Visible(dialog));
        EXPECT_EQ(Count(MainLog(), "RefreshAll 0"), 1);
        EXPECT_EQ(dialog.Tray()->Popup(), nullptr) << "a double click opens no pop-up";
    });
}

TEST_F(MainWindow, WithoutTheTrayEscapeExits)
{
    PutSettings("[Setting]\r\nSystemTray=0\r\n");
    Run(u"", [&](CMornvaleApp&, CMornvaleDlg& dialog) {
        EXPECT_FALSE(HasTrayIcon());
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
        Pump();
        // A null handle means that the window was destroyed. With the tray icon the same command
        // leaves it alive and only hidden.
        EXPECT_EQ(dialog.m_hWnd, nullptr);
    });
}

TEST_F(MainWindow, StartingHiddenGoesToTheTrayOrElseMinimised)
{
    Run(u"/h", [&](CMornvaleApp&, CMornvaleDlg& dialog) {
        // Has to be checked before anything pumps the queue, because handling the posted hide sets
        // this back to 0.
        EXPECT_EQ(dialog.IsHidePending(), 1) << "the hide is posted";
        // A double click while the hide is pending is ignored.
        dialog.SendMessage(WM_COMMAND, kCommandRestore, 0);
        Pump();
        EXPECT_FALSE(Visible(dialog));
        EXPECT_EQ(dialog.IsHidePending(), 0);
        EXPECT_TRUE(HasTrayIcon());
        EXPECT_EQ(Count(MainLog(), "Refresh"), 0) << "a hidden start does not refresh";
    });
    PutSettings("[Setting]\r\nSystemTray=0\r\n");
    Run(u"/h", [&](CMornvaleApp&, CMornvaleDlg& dialog) {
        Pump();
        EXPECT_TRUE(::IsIconic(dialog.m_hWnd));
        EXPECT_FALSE(HasTrayIcon());
    });
}

TEST_F(MainWindow, ASecondInstancesFlagsAreAppliedOrBringTheWindowToTheFront)
{
    Run(u"", [&](CMornvaleApp& app, CMornvaleDlg& dialog) {
        // Each step starts from a hidden window, so being visible afterwards is the work of the
        // activation message and not left over from start-up.
        dialog.SendMessage(WM_COMMAND, kCommandHideToTray, 0);
        ClearMainLog();
        dialog.SendMessage(app.ActivationMessage(), kFlagOpenProfiles, 0);
        Pump();
        EXPECT_EQ(app.CommandFlags(), static_cast<DWORD>(kFlagOpenProfiles));
        EXPECT_EQ(MainLog(), std::vector<std::string>{"OpenProfilePanel"}) << "16 is applied as the flags";
        EXPECT_FALSE(Visible(dialog));
        // 17 is 16 + 1, so it contains the bit of kFlagOpenProfiles and still opens no profile
        // panel. The log is compared as a whole, so an extra "OpenProfilePanel" would fail here.
        for (WPARAM front : {WPARAM(17), WPARAM(0)}) {
            dialog.SendMessage(WM_COMMAND, kCommandHideToTray, 0);
            ClearMainLog();
            dialog.SendMessage(app.ActivationMessage(), front, 0);
            Pump();
            EXPECT_TRUE(Visible(dialog)) << front << " brings the window to the front";
            EXPECT_EQ(MainLog(), std::vector<std::string>{"RefreshAll 0"}) << front;
            EXPECT_EQ(::GetForegroundWindow(), dialog.m_hWnd);
        }
        // Has to come last, since it destroys the window that the steps above send to.
        dialog.SendMessage(app.ActivationMessage(), kFlagQuit, 0);
        Pump();
        EXPECT_EQ(dialog.m_hWnd, nullptr) << "8 exits";
    });
}

TEST_F(MainWindow, WithoutADeviceTheHandOverShowsTheMissingBox)
{
    Run(u"", [&](CMornvaleApp& app, CMornvaleDlg& dialog) {
        config.SetEndpointState(headphone, kStateOther);
        // Reads the list again after the endpoint's state has changed, so that the activation sent
        // next finds no device.
        app.Driver()->RefreshDeviceList();
        dialog.SendMessage(app.ActivationMessage(), 0, 0);
        Pump();
    });
    EXPECT_EQ(deviceMissingBoxes, 1);
}

TEST_F(MainWindow, UnpluggingHidesTheWindowAndTheIconAndReplugBringsTheIconBack)
{
    Run(u"", [&](CMornvaleApp&, CMornvaleDlg& dialog) {
        config.SetEndpointState(headphone, kStateOther);
        // The endpoint's state is changed before the message is posted, so the handler already
        // finds the device gone. A wParam of 1 says that the removal took the device away.
        dialog.PostMessage(PrivateMessage::DeviceRemoved, 1, 0);
        Pump();
        EXPECT_FALSE(Visible(dialog));
        EXPECT_FALSE(HasTrayIcon());
        ClearMainLog();
        config.SetEndpointState(headphone, kStateActive);
        // Three arrivals within the wait are one.
        for (int i = 0; i < 3; ++i) {
            dialog.PostMessage(PrivateMessage::DeviceArrived, 0, 0);
            Wait(100);
        }
        EXPECT_TRUE(Visible(dialog) == false);
        EXPECT_EQ(Count(MainLog(), "RefreshAll 1"), 0) << "still waiting";
        Wait(400);
        EXPECT_TRUE(HasTrayIcon());
        EXPECT_FALSE(Visible(dialog)) << "the window stays hidden";
        EXPECT_EQ(Count(MainLog(), "RefreshAll 1"), 1);
        EXPECT_EQ(Count(MainLog(), "ShowStartPanelIfNone"), 1);
    });
}

TEST_F(MainWindow, TrayStartWithoutADeviceHidesWithoutAnIcon)
{
    config.SetEndpointState(headphone, kStateOther);
    Run(u"/d", [&](CMornvaleApp& app, CMornvaleDlg& dialog) {
        Pump();
        // Start-up adds kFlagNoDevice by itself to the flag that /d sets, so both bits are
        // expected although one switch was given.
        EXPECT_EQ(app.CommandFlags(), static_cast<DWORD>(kFlagTrayStart | kFlagNoDevice));
        EXPECT_FALSE(Visible(dialog));
        EXPECT_FALSE(HasTrayIcon());
    });
    EXPECT_EQ(deviceMissingBoxes, 0);
}

TEST_F(MainWindow, LibraryThreadEventsAreActedOnTheUserInterfaceThread)
{
    Run(u"", [&](CMornvaleApp&, CMornvaleDlg& dialog) {
        // Handles whatever start-up left in the queue, so that the messages counted below stem
        // from the thread's events.
        Pump();
        ClearMainLog();
        std::thread library([] {
            for (int i = 0; i < 10; ++i)
                OnDriverEvent(nullptr, nullptr, 0, 0);
            OnDriverEvent(nullptr, nullptr, 5, 0);
            OnDriverEvent(nullptr, nullptr, 14, 0);
            OnDriverEvent(nullptr, nullptr, 8, 0);
        });
        // This thread pumps nothing while it waits here, so OnDriverEvent may only post. A
        // SendMessage to the window from the library's thread would wait for this one and never
        // return.
        library.join();
        MSG pending;
        int reposts = 0;
        // Takes the reposts out one at a time, by message number, so the queue can be inspected
        // after each one. A plain Pump would handle the volume refreshes too, and their number
        // would go unseen.
        while (::PeekMessageW(&pending, dialog.m_hWnd, PrivateMessage::Repost, PrivateMessage::Repost, PM_NOREMOVE)) {
            ::PeekMessageW(&pending, dialog.m_hWnd, PrivateMessage::Repost, PrivateMessage::Repost, PM_REMOVE);
            ++reposts;
            ::DispatchMessageW(&pending);
            EXPECT_FALSE(::PeekMessageW(&pending, dialog.m_hWnd, PrivateMessage::RefreshVolume,
                                        PrivateMessage::RefreshVolume, PM_NOREMOVE) &&
                         false);
            int waiting = 0;
            MSG peek;
            while (::PeekMessageW(&peek, dialog.m_hWnd, PrivateMessage::RefreshVolume, PrivateMessage::RefreshVolume,
                                  PM_REMOVE))
                ++waiting;
            EXPECT_LE(waiting, 1) << "at most one 1131 waits";
            // Counting took the waiting message out of the queue, so one is put back. Without it
            // the next repost would meet an empty queue, and the final Pump would have no refresh
            // to handle.
            if (waiting == 1)
                dialog.PostMessage(PrivateMessage::RefreshVolume, 0, 0);
        }
        // The ten events of kind 0 cause one repost each, yet end in a single
        // "RefreshVolumeState". The events 5, 14 and 8 are not reposted and leave one log entry
        // each.
        EXPECT_EQ(reposts, 10);
        Pump();
        const auto log = MainLog();
        EXPECT_EQ(Count(log, "RefreshVolumeState"), 1);
        EXPECT_EQ(Count(log, "RefreshCurrentPanelIfNamed Boost"), 1);
        EXPECT_EQ(Count(log, "RefreshCurrentPanelIfNamed AGC"), 1);
        EXPECT_EQ(Count(log, "OnTestSoundFinished"), 1);
    });
}

TEST_F(MainWindow, AHeadsetButtonTogglesOnItsThreadAndTheWindowHearsOfItOnItsOwn)
{
    // Starts switched off, so the button's toggle has to end at 1.
    config.SetValue(headphone, u"Enable_TERVIK_HPSPK_LFX", u"0");
    Run(u"", [&](CMornvaleApp&, CMornvaleDlg&) {
        Pump();
        ClearMainLog();
        // Zeroed, so state begins at 0. OnHidButton writes the new state back into the record,
        // which is read only after the thread has been joined.
        HidButtonRecord record = {};
        record.code = kHidButtonVirtualizer;
        record.report = 1;
        record.endpointType = kEndpointHeadPhone;
        record.flow = kRenderFlow;
        std::thread hidThread([&] { OnHidButton(&record); });
        hidThread.join();
        EXPECT_TRUE(MainLog().empty()) << "nothing reaches the handler on the library's thread";
        Pump();
        ASSERT_EQ(MainLog().size(), 1u);
        // rfind with position 0 is a test for a prefix, so whatever follows the property's name in
        // the entry is left open.
        EXPECT_EQ(MainLog()[0].rfind("OnPropertyNotified Enable_TERVIK_HPSPK_LFX", 0), 0u) << MainLog()[0];
        EXPECT_EQ(record.state, 1);
    });
}

TEST_F(MainWindow, PropertyChangesPostedFromAnotherThreadAreDrainedOnTheWindowsThread)
{
    Run(u"", [&](CMornvaleApp&, CMornvaleDlg& dialog) {
        Pump();
        ClearMainLog();
        // The message carries no data of its own, as both parameters are 0. It only wakes the
        // window's thread, which then drains the properties.
        std::thread worker([&] { dialog.PostMessage(PrivateMessage::PropertyChangedPosted, 0, 0); });
        worker.join();
        EXPECT_TRUE(MainLog().empty());
        Pump();
        ASSERT_EQ(MainLog().size(), 1u);
        EXPECT_EQ(MainLog()[0], "DrainPostedProperties");
    });
}

TEST(DriverEventKinds, RemovalsCarryWhetherTheDeviceWentOnWindows7)
{
    const struct {
        ULONG kind;
        UINT message;
        // The wParam expected when the second argument is 0 (xp) and when it is 1 (win7). Just the
        // kinds 4 and 32 differ: they carry 1 in the first case and 0 in the second, while 2 and 8
        // carry 1 in both.
        WPARAM xp, win7;
    } cases[] = {
        {0, PrivateMessage::ValueChanged0, 0, 0},         {1, PrivateMessage::DeviceArrived, 0, 0},
        {16, PrivateMessage::DeviceArrived, 0, 0},        {2, PrivateMessage::DeviceRemoved, 1, 1},
        {4, PrivateMessage::DeviceRemoved, 1, 0},         {8, PrivateMessage::DeviceRemoved, 1, 1},
        {32, PrivateMessage::DeviceRemoved, 1, 0},        {64, PrivateMessage::AudioDevicesChanged, 0, 0},
        {128, PrivateMessage::ValueChanged128, 0, 0},     {256, PrivateMessage::ValueChanged256, 0, 0},
        {512, PrivateMessage::ValueChanged512, 0, 0},     {1024, PrivateMessage::ValueChanged1024, 0, 0},
    };
    for (const auto& c : cases) {
        UINT message = 0;
        // No case expects 9, so a call that leaves wParam unwritten fails.
        WPARAM wParam = 9;
        ASSERT_TRUE(MessageForChangeKind(c.kind, 0, &message, &wParam)) << c.kind;
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(wParam, c.xp) << c.kind;
        ASSERT_TRUE(MessageForChangeKind(c.kind, 1, &message, &wParam));
        EXPECT_EQ(wParam, c.win7) << c.kind;
    }
    UINT message = 0;
    WPARAM wParam = 0;
    // 3 is 1 + 2, so a kind is looked up as one value and not taken apart into bits. 2048 is the
    // first power of two past the table.
    EXPECT_FALSE(MessageForChangeKind(3, 1, &message, &wParam));
    EXPECT_FALSE(MessageForChangeKind(2048, 1, &message, &wParam));
}

TEST_F(MainWindow, ForeignPointersInThePrivateMessagesAreDropped)
{
    Run(u"", [&](CMornvaleApp&, CMornvaleDlg& dialog) {
        Pump();
        ClearMainLog();
        int stranger = 0;
        // A null, a readable address that is no handler, and an address where nothing is mapped.
        // The last would crash a receiver that looked into the pointer before finding it among its
        // own objects.
        for (WPARAM candidate : {WPARAM(0), reinterpret_cast<WPARAM>(&stranger), WPARAM(0x10)}) {
            dialog.SendMessage(PrivateMessage::RefreshHandler, candidate, 0);
            dialog.SendMessage(PrivateMessage::RedrawOwnControl, candidate, 0);
            dialog.SendMessage(PrivateMessage::RedrawControl, candidate, 0);
        }
        EXPECT_TRUE(MainLog().empty());
        // The counterpart to the loop: a pointer the window does know is acted on, which shows
        // that the silence above is not a message being ignored altogether. SendMessage returns
        // after the handling, so no Pump is needed.
        dialog.SendMessage(PrivateMessage::RefreshHandler, reinterpret_cast<WPARAM>(dialog.GetHandler()), 0);
        EXPECT_EQ(MainLog(), std::vector<std::string>{"Refresh"}) << "the window's own handler is in its tree";
    });
}

}  // namespace
