// The main window with its status panel and with its profile panel, as the
// real main window's handlers show them, on small skin files of its own
// (so the shipped skin can change without these goldens): the status
// panel first, then the profile row with the matching factory entry
// selected and the user-defined entry beside it; and after an unplug and
// a replug the hidden window holds the start panel.
#include "support/AppDesktop.h"

#include "app/DeviceRecord.h"
#include "app/PrivateMessage.h"
#include "main/MainHandler.h"
#include "main/MainWindowHandlers.h"
#include "main/PanelProfileHandler.h"
#include "skin/SkinCtrl.h"
#include "support/golden.h"
#include "win32/shellapi.h"
#include "win32/winuser.h"

using namespace kx::apptest;

namespace {

// The user-defined entry goes straight into this folder, while factory entries go into its
// "default" subfolder as pairs of a .cml and a .profile file.
constexpr const char16_t* kFactory = u"C:\\Program Files\\Mornvale\\profile\\";

// Both panels take the same rectangle (10,40, 280 by 70) and the profile one starts hidden, so a
// mode switch shows as one picture replacing the other. FrameContent is 300 wide, the width the
// replug test expects of the start panel.
const char kWindow[] = R"(<Window Name="MainWindow" Width="300" Height="120" Background.Image="main_bg.png">
  <Embed Name="FrameContent" Left="0" Top="0" Width="300" Height="38"/>
  <Canvas Name="PanelStatus" Left="10" Top="40" Width="280" Height="70" Background.Image="status_bg.png"/>
  <Canvas Name="PanelProfile" Left="10" Top="40" Width="280" Height="70" Background.Image="profile_bg.png" Visibility="Hidden">
    <Canvas Name="PanelProfileList" Left="10" Top="5" Width="260" Height="60" Scroll.cx="0" Page.cx="70">
      <Embed Name="PanelProfileListContent" Left="0" Top="0" Width="260" Height="60"/>
    </Canvas>
  </Canvas>
</Window>)";

// The mark picks the picture pair, so "star" gives star_off.png and star_on.png, and the golden
// shows which entry is checked. Both entries carry the markup name "x"; the panel's own key for
// one, such as "Game*", follows the file name instead.
std::string Entry(const std::string& mark)
{
    return "<RadioButton Name=\"x\" Left=\"0\" Top=\"5\" Width=\"60\" Height=\"50\" GroupName=\"Profiles\" "
           "Image.Uncheck.Normal=\"" + mark + "_off.png\" Image.Check.Normal=\"" + mark + "_on.png\"/>";
}

class MainWindowGolden : public AppDesktop {
protected:
    void SetUp() override
    {
        AppDesktop::SetUp();
        RegisterMainWindowHandlers();
        PutSkin(u"MainWindow.cml", kWindow);
        auto fill = [](uint32_t colour) { return [colour](int, int) { return colour; }; };
        // Draws an edge three pixels wide on a 60 by 50 picture: columns 0-2 and 57-59, rows 0-2
        // and 47-49. The pictures have the size of the entries, so the edge frames the button,
        // white when checked and grey when not.
        auto ring = [](uint32_t inner, uint32_t edge) {
            return [=](int x, int y) { return x < 3 || y < 3 || x > 56 || y > 46 ? edge : inner; };
        };
        const std::u16string skin = kProgramSkinFolder;
        ASSERT_TRUE(kx::drawtest::WritePngPicture(skin + u"status_bg.png", 280, 70, fill(0xFF2A6F97u)));
        ASSERT_TRUE(kx::drawtest::WritePngPicture(skin + u"profile_bg.png", 280, 70, fill(0xFF3B3B4Fu)));
        ASSERT_TRUE(kx::drawtest::WritePngPicture(skin + u"star_off.png", 60, 50, ring(0xFF707080u, 0xFF505060u)));
        ASSERT_TRUE(kx::drawtest::WritePngPicture(skin + u"star_on.png", 60, 50, ring(0xFF40C070u, 0xFFFFFFFFu)));
        ASSERT_TRUE(kx::drawtest::WritePngPicture(skin + u"gear_off.png", 60, 50, ring(0xFF806040u, 0xFF505060u)));
        ASSERT_TRUE(kx::drawtest::WritePngPicture(skin + u"gear_on.png", 60, 50, ring(0xFFE0A040u, 0xFFFFFFFFu)));
        // Creates the folders in between as well, so one call provides both the factory folder and
        // its subfolder for the files written next.
        SHCreateDirectoryExW(nullptr, (std::u16string(kFactory) + u"default").c_str(), nullptr);
        ASSERT_TRUE(kx::test::PutFile(std::u16string(kFactory) + u"UserDefine.cml", Entry("gear")));
        ASSERT_TRUE(kx::test::PutFile(std::u16string(kFactory) + u"default\\Game.cml", Entry("star")));
        ASSERT_TRUE(kx::test::PutFile(std::u16string(kFactory) + u"default\\Game.profile",
                                      "<Profile Name=\"Game\"><Endpoint Name=\"Headphone\" DataFlow=\"Out\">"
                                      "<ApoEffect Name=\"HeadPhoneEQ\"><Property Name=\"Enable_EQ_GFX\" Value=\"1\"/>"
                                      "<Property Name=\"EQ_Slider1\" Value=\"4\"/>"
                                      "</ApoEffect></Endpoint></Profile>"));
        config.SetValue(headphone, u"GetSupportFeature", u"4,0,0,0,0,0,0,0");
        // These two values must equal the ones in Game.profile above (switch 1, slider 4). If
        // either side changes alone, "Game*" no longer matches the device and the selection test
        // fails.
        config.SetValue(headphone, u"Enable_EQ_GFX", u"1");
        config.SetValue(headphone, u"EQ_Slider1", u"4");
        // The start panel has no size of its own, so the 300 measured in the replug test has to
        // come from the frame it is put in.
        PutSkin(u"apoHeadPhoneVol.cml", "<Canvas Name=\"HeadPhoneVol\" Background=\"#FF80A040\"/>");
        PutSettings("[Setting]\r\nWelcomeMsg=0\r\n");
    }
};

}  // namespace

TEST_F(MainWindowGolden, TheStatusPanelThenTheProfileRowWithTheMatchingEntrySelected)
{
    Run(u"", [&](CMornvaleApp&, CMornvaleDlg& window) {
        Pump();
        auto* main = dynamic_cast<CMainHandler*>(window.GetHandler());
        ASSERT_NE(main, nullptr);
        main->Refresh();
        Pump();
        EXPECT_EQ(main->GetAreaMode(), 1);
        EXPECT_TRUE(kx::drawtest::MatchesGolden(kx::drawtest::PresentedPicture(window.m_hWnd), "main_status_panel"));
        // Mode 1, checked above, is the status panel and 2 is the profile panel. The pump that
        // follows lets the switch be painted before the picture is taken.
        main->SwitchStatusProfile(2, 0);
        Pump();
        auto* profile = dynamic_cast<CxSkinObject*>(main->FindControl(u"PanelProfile"));
        // A missing control or a handler of another type both end as null here, so the assertion
        // below reports it instead of the test crashing.
        auto* panel = profile != nullptr ? dynamic_cast<CPanelProfileHandler*>(profile->GetHandler()) : nullptr;
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->GetSelectedEntry(), u"Game*");
        EXPECT_TRUE(kx::drawtest::MatchesGolden(kx::drawtest::PresentedPicture(window.m_hWnd), "main_profile_panel"));
    });
}

TEST_F(MainWindowGolden, AfterAnUnplugAndAReplugTheHiddenWindowHoldsTheStartPanel)
{
    Run(u"", [&](CMornvaleApp&, CMornvaleDlg& window) {
        Pump();
        auto* main = dynamic_cast<CMainHandler*>(window.GetHandler());
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->GetCurrentPanelName(), u"HeadPhoneVol");
        // The state changes before the message is posted, so that the window already finds the
        // endpoint unplugged when it handles the removal. The replug below keeps the same order.
        config.SetEndpointState(headphone, kStateUnplugged);
        window.PostMessage(PrivateMessage::DeviceRemoved, 0, 0);
        Pump();
        EXPECT_FALSE(::IsWindowVisible(window.m_hWnd)) << "hidden to the tray";
        config.SetEndpointState(headphone, kStateActive);
        window.PostMessage(PrivateMessage::DeviceArrived, 0, 0);
        // An arrival is acted on only after the window's own delay, so a plain pump would look too
        // early; the extra 100 ms is slack for the timer.
        Wait(CMornvaleDlg::kArrivalDelayMs + 100);
        EXPECT_EQ(main->GetCurrentPanelName(), u"HeadPhoneVol");
        ASSERT_NE(main->GetCurrentPanel(), nullptr);
        RECT placed{};
        main->GetCurrentPanel()->GetRect(&placed);
        EXPECT_EQ(placed.right - placed.left, 300) << "in the frame's rectangle";
        // The panel's own visibility is separate from the window's: it has to be shown within its
        // parent although the window is still in the tray.
        EXPECT_TRUE(main->GetCurrentPanel()->IsVisible());
        EXPECT_FALSE(::IsWindowVisible(window.m_hWnd)) << "still hidden";
    });
}
