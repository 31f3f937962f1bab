// The whole panel against the simulated PC as a service, as a user meets
// it: the program's own skin, the real main window handler and pages, the
// real configuration and HID libraries loaded by their Windows paths, and
// the headset plugged and unplugged through kelvanex-sim.
#include "support/ServedDesktop.h"

#include "app/BaseHandler.h"
#include "app/DeviceRecord.h"
#include "app/PanelTables.h"
#include "main/MainHandler.h"
#include "main/MainWindowHandlers.h"
#include "pages/EffectPageHandlers.h"
#include "pages/PageHandlers.h"
#include "skin/SkinCtrl.h"
#include "support/ServeHarness.h"
#include "win32/winuser.h"

#include <set>

using namespace kx::apptest;

namespace {

bool Visible(CWnd& window) { return window.m_hWnd != nullptr && ::IsWindowVisible(window.m_hWnd); }

class ServedApp : public ServedDesktop {
protected:
    static void SetUpTestSuite()
    {
        s_serve = new kx::test::ServeHarness("panel-app-window");
        ASSERT_TRUE(s_serve->Start({"stereo_headset_uac1"}));
    }
    static void TearDownTestSuite()
    {
        EXPECT_EQ(s_serve->Stop(), 0);
        delete s_serve;
    }
    void TearDown() override
    {
        ServedDesktop::TearDown();
        // A failed test may have left the headset out.
        s_serve->Command("plug 0");
    }
    // The device list's rows shown now, by panel name.
    static std::set<std::u16string> ShownRows(CMornvaleDlg& dialog)
    {
        std::set<std::u16string> shown;
        auto* main = dynamic_cast<CBaseHandler*>(dialog.MainHandler());
        if (main == nullptr)
            return shown;
        for (const EndpointElementNames& row : EndpointElementNameLists)
            if (CxSkinCtrl* panel = main->FindControl(row.panel); panel != nullptr && panel->IsVisible())
                shown.insert(row.panel);
        return shown;
    }
    static kx::test::ServeHarness* s_serve;
};

kx::test::ServeHarness* ServedApp::s_serve = nullptr;

TEST_F(ServedApp, TheDeviceListShowsTheHeadsetsTwoEndpointsOnly)
{
    Run(u"", [&](CMornvaleApp&, CMornvaleDlg& dialog) {
        ASSERT_NE(dynamic_cast<CMainHandler*>(dialog.MainHandler()), nullptr);
        EXPECT_TRUE(PumpUntil([&] { return Visible(dialog); }));
        EXPECT_EQ(ShownRows(dialog), (std::set<std::u16string>{u"PanelHeadPhone", u"PanelMicIn"}));
    });
}

TEST_F(ServedApp, UnpluggingHidesTheWindowAndTheIconAndReplugBringsTheIconBack)
{
    Run(u"", [&](CMornvaleApp& app, CMornvaleDlg& dialog) {
        ASSERT_NE(dynamic_cast<CMainHandler*>(dialog.MainHandler()), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return Visible(dialog) && HasTrayIcon(); }));

        ASSERT_EQ(s_serve->Command("unplug 0").exitCode, 0);
        EXPECT_TRUE(PumpUntil([&] { return !Visible(dialog) && !HasTrayIcon(); })) << "the window and the icon go";
        EXPECT_EQ(app.Driver()->CountUsableDevices(), 0);
        EXPECT_NE(dialog.m_hWnd, nullptr) << "the program keeps running";

        ASSERT_EQ(s_serve->Command("plug 0").exitCode, 0);
        EXPECT_TRUE(PumpUntil([&] { return HasTrayIcon(); })) << "the icon comes back";
        EXPECT_FALSE(Visible(dialog)) << "the window stays in the tray";
        EXPECT_EQ(app.Driver()->GetEndpointState(u"HeadPhone"), kStateActive);

        // Restored from the tray, the list shows the headset's rows again.
        dialog.SendMessage(WM_COMMAND, kCommandRestore, 0);
        EXPECT_TRUE(PumpUntil([&] { return Visible(dialog); }));
        EXPECT_EQ(ShownRows(dialog), (std::set<std::u16string>{u"PanelHeadPhone", u"PanelMicIn"}));
    });
    EXPECT_EQ(deviceMissingBoxes, 0);
}

}  // namespace
