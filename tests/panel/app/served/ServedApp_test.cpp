// The whole panel against the simulated PC as a service, as a user meets
// it: the program's own skin, the real main window handler and pages, the
// real configuration and HID libraries loaded by their Windows paths, and
// the headset plugged and unplugged through kelvanex-sim.
#include "support/ServedDesktop.h"

#include "app/BaseHandler.h"
#include "app/DeviceRecord.h"
#include "app/PanelTables.h"
#include "base/wstring.h"
#include "main/MainHandler.h"
#include "main/MainWindowHandlers.h"
#include "main/PanelProfileHandler.h"
#include "pages/EffectPageHandlers.h"
#include "pages/PageHandlers.h"
#include "skin/SkinCtrl.h"
#include "skin/SkinObject.h"
#include "support/ServeHarness.h"
#include "win32/winuser.h"

#include <set>
#include <vector>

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

// The profile row on the headset's headphones: the factory profiles, whose
// pages the headphones offer, stand before the user-defined entry, and each
// applied is the one the panel finds selected when it looks at the headset.
TEST_F(ServedApp, TheProfileRowListsTheFactoryProfilesForTheHeadphones)
{
    Run(u"", [&](CMornvaleApp&, CMornvaleDlg& dialog) {
        auto* main = dynamic_cast<CMainHandler*>(dialog.MainHandler());
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return Visible(dialog); }));
        main->OnClick(u"PanelSwitchButton");
        Pump();
        ASSERT_EQ(main->GetAreaMode(), 2);
        auto* panel = dynamic_cast<CxSkinObject*>(main->FindControl(u"PanelProfile"));
        auto* profiles = panel != nullptr ? dynamic_cast<CPanelProfileHandler*>(panel->GetHandler()) : nullptr;
        ASSERT_NE(profiles, nullptr);
        profiles->Refresh();  // laid out again after the availability test
        std::vector<std::u16string> shown;
        for (const std::u16string& name : profiles->GetEntryNames())
            if (CxSkinCtrl* entry = profiles->GetEntry(name); entry != nullptr && entry->IsVisible())
                shown.push_back(name);
        EXPECT_EQ(shown, (std::vector<std::u16string>{u"Game*", u"Movie*", u"Music*", u"UserDefine$"}));
        for (const char16_t* name : {u"Game*", u"Movie*", u"Music*"})
            EXPECT_TRUE(profiles->GetEntry(name)->IsEnabled(FALSE)) << kx::WideToUtf8(name);

        // Applied, a factory profile is what the headset holds: chosen again from the device, it stays selected.
        for (const char16_t* name : {u"Game*", u"Movie*", u"Music*"}) {
            EXPECT_TRUE(profiles->OnClick(name));
            profiles->Reload();
            EXPECT_EQ(kx::WideToUtf8(profiles->GetSelectedEntry()), kx::WideToUtf8(name));
        }
    });
}

}  // namespace
