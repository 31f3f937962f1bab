// The tray icon: single and double clicks, the right-click menu, where the
// pop-ups go next to the icon, the icon found through the shell's
// accessibility tree or else at the cursor.
#include "support/AppDesktop.h"

#include "app/HandlerFactory.h"
#include "app/SystemTray.h"
#include "app/SystemTrayHandler.h"
#include "skin/SkinMenu.h"
#include "skin/SkinMenuItem.h"
#include "support/golden.h"
#include "win32/input.h"
#include "win32/sim.h"
#include "win32/winuser.h"

using namespace kx::apptest;

namespace {

using TrayIcon = AppDesktop;

// Sends both halves of a click, since a button-up alone opens nothing. A failing ASSERT leaves
// only this helper, and the calling test goes on.
void Click(CSystemTray& tray, UINT down, UINT up)
{
    ASSERT_TRUE(kx::win32::NotifyTrayIcon(tray.m_hWnd, CMornvaleDlg::kTrayIconId, down));
    ASSERT_TRUE(kx::win32::NotifyTrayIcon(tray.m_hWnd, CMornvaleDlg::kTrayIconId, up));
    AppDesktop::Pump();
}

TEST_F(TrayIcon, ALeftClickOpensThePopupAboveTheIconAfterTheDoubleClickTime)
{
    Run(u"", [&](CMornvaleApp&, CMornvaleDlg& dialog) {
        Pump();
        CSystemTray& tray = *dialog.Tray();
        Click(tray, WM_LBUTTONDOWN, WM_LBUTTONUP);
        // The pop-up has to wait until a second click can no longer make this a double click. It
        // is absent after 250 ms and open after 350 ms, so the limit lies between the two.
        Wait(250);
        EXPECT_EQ(tray.Popup(), nullptr) << "still within the double-click time";
        Wait(100);
        ASSERT_NE(tray.Popup(), nullptr);
        CxSkinDialog& popup = *tray.Popup();
        EXPECT_TRUE(::IsWindowVisible(popup.m_hWnd));
        RECT icon = {};
        int edge = -1;
        ASSERT_TRUE(tray.FindIconRect(&icon, &edge));
        EXPECT_EQ(edge, 2) << "the taskbar is at the bottom";
        RECT at = {};
        popup.GetWindowRect(&at);
        // The gap to the icon is 2 pixels. The right edge comes from the 1920 pixel wide screen
        // less 1.
        EXPECT_EQ(at.bottom, icon.top - 2);
        EXPECT_EQ(at.right, 1919) << "the icon is the last one: the pop-up ends 1 pixel inside the screen";
        EXPECT_TRUE(kx::drawtest::MatchesGolden(kx::drawtest::PresentedPicture(popup.m_hWnd), "app_tray_popup", 8, 40));
        // Moving the minimised main window away closes the tray's pop-ups.
        dialog.SetWindowPos(nullptr, -32000, -32000, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        Pump();
        EXPECT_EQ(tray.Popup(), nullptr);
    });
}

TEST_F(TrayIcon, ARightClickCancelsAPendingPopupAndOpensTheMenuWithoutASIO)
{
    Run(u"", [&](CMornvaleApp&, CMornvaleDlg& dialog) {
        Pump();
        CSystemTray& tray = *dialog.Tray();
        Click(tray, WM_LBUTTONDOWN, WM_LBUTTONUP);
        // Stays inside the double-click time, so the left click is still pending when the right
        // click comes. The 400 ms after it reach well past the moment at which the pop-up would
        // have opened.
        Wait(100);
        Click(tray, WM_RBUTTONDOWN, WM_RBUTTONUP);
        Wait(400);
        EXPECT_EQ(tray.Popup(), nullptr) << "the right click cancelled the left click";
        ASSERT_NE(tray.Menu(), nullptr);
        CxSkinMenu& menu = *tray.Menu();
        ASSERT_EQ(menu.GetItemCount(), 2) << "no ASIO on this device";
        EXPECT_EQ(menu.GetItem(0)->GetName(), u"Open");
        EXPECT_EQ(menu.GetItem(1)->GetName(), u"Exit");
    });
}

TEST_F(TrayIcon, AnUpWithoutADownOpensNothing)
{
    Run(u"", [&](CMornvaleApp&, CMornvaleDlg& dialog) {
        Pump();
        CSystemTray& tray = *dialog.Tray();
        // Sent directly instead of through Click, which would supply the button-down as well.
        ASSERT_TRUE(kx::win32::NotifyTrayIcon(tray.m_hWnd, CMornvaleDlg::kTrayIconId, WM_LBUTTONUP));
        Wait(400);
        EXPECT_EQ(tray.Popup(), nullptr);
    });
}

TEST_F(TrayIcon, WithoutItsButtonInTheShellsTreeTheIconIsAtTheCursor)
{
    Run(u"", [&](CMornvaleApp&, CMornvaleDlg& dialog) {
        Pump();
        HWND taskbar = ::FindWindowW(u"Shell_TrayWnd", nullptr);
        HWND area = ::FindWindowExW(taskbar, nullptr, u"TrayNotifyWnd", nullptr);
        HWND pager = ::FindWindowExW(area, nullptr, u"SysPager", nullptr);
        // The tree is complete down to the list of buttons, but the only button in it belongs to
        // another program. The search thus gets all the way there and fails on the name, not on a
        // missing level.
        kx::win32::AccessibleNode list{u"list", {}, false, {{u"Other program", {0, 0, 24, 24}, true, {}}}};
        kx::win32::AccessibleNode blank{u"", {}, true, {}};
        kx::win32::AccessibleNode inner{u"", {}, false, {blank, blank, blank, list}};
        kx::win32::AccessibleNode first{u"", {}, false, {inner}};
        kx::win32::SetAccessibleTree(pager, kx::win32::AccessibleNode{u"", {}, false, {blank, blank, blank, first}});
        kx::win32::InputMouseMove(700, 500);
        RECT icon = {};
        int edge = -1;
        ASSERT_TRUE(dialog.Tray()->FindIconRect(&icon, &edge));
        EXPECT_EQ(icon.left, 700);
        EXPECT_EQ(icon.top, 499);
        EXPECT_EQ(icon.right, 702);
        EXPECT_EQ(icon.bottom, 501);
        kx::win32::ClearAccessibleTrees();
    });
}

TEST(TrayPlacement, PopupsOpenBelowATopTaskbarAndStayOnTheScreen)
{
    // The pop-up is centred on the icon and then kept on the screen. For the first icon the middle
    // is 912, less half of 180 gives 822, and the top is 1048 - 2 - 90 = 956. For the last one the
    // middle is 1910, so x would be 1820 and the right edge 2000; x is pulled back to 1739.
    const RECT popup{0, 0, 180, 90};
    const struct {
        RECT icon;
        int edge;
        POINT at;
    } cases[] = {
        {{900, 1048, 924, 1072}, 2, {822, 1046 - 90}},  // bottom: above the icon
        {{900, 4, 924, 28}, 1, {822, 30}},              // top: below it
        {{4, 500, 28, 524}, 0, {1, 498 - 90}},          // would start left of the screen: x = 1
        {{1900, 1048, 1920, 1072}, 2, {1920 - 1 - 180, 956}},  // would pass the right edge
    };
    for (const auto& c : cases) {
        const POINT at = CSystemTray::PlacePopup(popup, c.icon, c.edge, 1920);
        EXPECT_EQ(at.x, c.at.x) << c.icon.left;
        EXPECT_EQ(at.y, c.at.y) << c.icon.left;
    }
    // The codes are 0 left, 1 top, 2 bottom and 3 right. The shell's own ABE_ constants have right
    // and bottom the other way round, so the two must not be mixed.
    const struct {
        RECT taskbar;
        int edge;
    } edges[] = {
        {{0, 1040, 1920, 1080}, 2}, {{0, 0, 1920, 40}, 1}, {{0, 0, 60, 1080}, 0}, {{1860, 0, 1920, 1080}, 3}};
    for (const auto& e : edges)
        EXPECT_EQ(CSystemTray::EdgeCodeOf(e.taskbar, 1920, 1080), e.edge) << e.taskbar.left << "," << e.taskbar.top;
}

}  // namespace

namespace {

using TrayHandler = AppDesktop;

// Cuts each character to one byte, which is enough for the digits converted here but not for text
// outside ASCII.
std::string Narrowed(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST_F(TrayHandler, MuteActsOnTheWholeGroupAndTheSliderMovesEveryEndpointAlike)
{
    config.SetValue(headphone, u"MuteControl", u"0");
    config.SetKind(u"VolumeScalarControl", FakeKind::Float);
    config.SetValue(headphone, u"VolumeScalarControl", -1, u"0.9");
    Run(u"", [&](CMornvaleApp&, CMornvaleDlg& dialog) {
        Pump();
        // Made by name, apart from any open pop-up, and so owned by the test, which has to release
        // it at the end. SetWindow comes before the clicks to give the handler the dialog's
        // controls.
        IHandler* handler = CreateHandlerByName(u"SystemTray");
        ASSERT_NE(handler, nullptr);
        handler->SetWindow(dialog.GetRoot());
        auto* tray = dynamic_cast<CSystemTrayHandler*>(handler);
        ASSERT_NE(tray, nullptr);
        EXPECT_EQ(tray->IsGroupMuted(), 0) << "the headphone is not muted, the missing types count as muted";
        tray->OnClick(u"SpeakerMute");
        EXPECT_EQ(config.ValueOf(headphone, u"MuteControl"), u"1");
        EXPECT_EQ(tray->IsGroupMuted(), 1);
        tray->OnClick(u"SpeakerMute");
        EXPECT_EQ(config.ValueOf(headphone, u"MuteControl"), u"0");
        ClearMainLog();
        // The slider runs to 100, which is a level of 1.0. What each endpoint gets is the
        // difference to the master level, not the new level itself, so the endpoints keep their
        // distance until one reaches the limit.
        tray->OnSliderChanged(u"SpeakerVol", 100.0f, TRUE);  // master 0.5: +0.5 each
        // Compared as a number, so the test does not depend on how many decimals the stored text
        // has.
        EXPECT_EQ(std::stof(std::string(Narrowed(config.ValueOf(headphone, u"VolumeScalarControl#-1")))), 1.0f)
            << "0.9 + 0.5 stops at 1.0";
        EXPECT_EQ(MainLog(), (std::vector<std::string>{"RefreshSpeakerVolume", "RefreshCurrentEndpointPanel"}));
        handler->Release();
    });
}

TEST(WindowsTools, TheVolumeControlFollowsTheWindowsVersion)
{
    const struct {
        // Platform 2 is the NT line and 1 the Windows 95 line. The version alone does not decide:
        // 4.0 gives code 4 on the first and 0 on the second.
        DWORD platform, major, minor;
        int code;
        const char16_t* volume;
    } cases[] = {{2, 6, 1, 9, u"sndvol.exe"}, {2, 6, 0, 7, u"sndvol.exe"}, {2, 5, 1, 6, u"sndvol32.exe"},
                 {2, 5, 0, 5, u"sndvol32.exe"}, {2, 4, 0, 4, u"sndvol32.exe"}, {1, 4, 90, 3, u"sndvol32.exe"},
                 {1, 4, 0, 0, u"sndvol32.exe"}, {2, 10, 0, 20, u"sndvol32.exe"}};
    for (const auto& c : cases) {
        kx::win32::WindowsVersion version;
        version.platformId = c.platform;
        version.major = c.major;
        version.minor = c.minor;
        kx::win32::SetWindowsVersion(version);
        EXPECT_EQ(GetWindowsVersionCode(), c.code) << c.major << "." << c.minor;
        // Emptied in each round, so that exactly one request belongs to the version being tried.
        kx::win32::ClearShellRequests();
        RunVolumeControl();
        ASSERT_EQ(kx::win32::ShellRequests().size(), 1u);
        EXPECT_EQ(kx::win32::ShellRequests()[0].file, c.volume);
    }
    // The version set above holds for the whole process, so it is put back for the tests that
    // follow.
    kx::win32::ResetSystemFacts();
}

}  // namespace
