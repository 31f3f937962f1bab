// The endpoint pages in the shipped main window (the build's program
// folder) with the real main window's handler: the headphone settings page
// during a test tone, whose tone stops when the page is left, and the
// headphone sampling-rate page, each drawn to the test's folder
// (program-*.png, to be looked at).
#include "support/AppDesktop.h"

#include "main/MainHandler.h"
#include "main/SpeakerTestPlayer.h"
#include "main/MainWindowHandlers.h"
#include "pages/EffectPageHandlers.h"
#include "pages/PageHandlers.h"
#include "pages/SamplingRateHandler.h"
#include "pages/SettingHandlers.h"
#include "skin/SkinButton.h"
#include "skin/SkinCtrl.h"
#include "win32/screen.h"

#include <cstring>

using namespace kx::apptest;

namespace {

class ProgramPages : public AppDesktop {
protected:
    void SetUp() override
    {
        AppDesktop::SetUp();
        CopyProgramFolder(KX_PROGRAM_FOLDER);
        if (HasFatalFailure())
            return;
        RegisterMainWindowHandlers();
        RegisterEffectPageHandlers();
        RegisterPageHandlers();
        PutSettings("[Setting]\r\nWelcomeMsg=0\r\n");
        config.SetValue(headphone, u"DevSampleRateControl", u"48000");
        config.SetValue(headphone, u"DevBitDepthControl", u"16");
        config.SetValue(headphone, u"DevChannelNumControl", u"2");
        config.SetValue(headphone, u"OutputTerminalTypeControl", u"2");
        config.SetValue(headphone, u"OutputTerminalTypeControl", 2, u"3");
        // The headset plays 44100, 48000 and 96000 Hz at 16 and 24 bits.
        config.SetProperty(u"IsSupportFormat", [](const DeviceKey&, WCHAR* value, BYTE* extra, bool) {
            USHORT bits = 0;
            ULONG rate = 0;
            std::memcpy(&bits, extra + 2, 2);
            std::memcpy(&rate, extra + 4, 4);
            value[0] = (rate == 44100 || rate == 48000 || rate == 96000) && (bits == 16 || bits == 24) ? u'1' : u'0';
            value[1] = 0;
            return 0;
        });
    }
    // The page shown for panel: the handler of type Page above one of its controls.
    template <typename Page>
    static Page* Show(CMainHandler& main, const char16_t* panel, const char16_t* control)
    {
        main.ShowEndpointPanel(panel, 0);
        Pump();
        CxSkinCtrl* shown = main.FindControl(control);
        return shown != nullptr ? dynamic_cast<Page*>(shown->FindHandler()) : nullptr;
    }
};

}  // namespace

TEST_F(ProgramPages, TheHeadphoneSettingsDuringAToneAndTheRatePageAreDrawn)
{
    Run(u"", [&](CMornvaleApp&, CMornvaleDlg& window) {
        Pump();
        auto* main = dynamic_cast<CMainHandler*>(window.GetHandler());
        ASSERT_NE(main, nullptr);
        auto* settings = Show<CHeadPhoneSettingHandler>(*main, u"HeadPhoneSetting", u"BtnSpeakerTest");
        ASSERT_NE(settings, nullptr);
        settings->OnClick(u"BtnSpeakerTest");
        settings->OnTestToneStarted(1);
        Pump();
        EXPECT_TRUE(kx::screen::WriteWindowPng(window.m_hWnd, "program-settings-tone.png"));
        ISpeakerTestPlayer* player = main->GetSpeakerTestPlayer();
        EXPECT_TRUE(player->IsPlaying());
        auto* rates = Show<CHeadPhoneSamplingRateHandler>(*main, u"HeadPhoneSamplingRate", u"Canvas48000");
        // Leaving the page stopped its tone and let go of the player.
        EXPECT_FALSE(player->IsPlaying());
        EXPECT_EQ(static_cast<CSpeakerTestPlayer*>(player)->GetListener(), nullptr);
        ASSERT_NE(rates, nullptr);
        EXPECT_TRUE(rates->FindControl(u"Canvas96000")->IsVisible());
        EXPECT_FALSE(rates->FindControl(u"Canvas192000")->IsVisible());
        Pump();
        EXPECT_TRUE(kx::screen::WriteWindowPng(window.m_hWnd, "program-rate-page.png"));
    });
}

TEST_F(ProgramPages, QuittingDuringAToneOnTheSettingsPageEndsCleanly)
{
    Run(u"", [&](CMornvaleApp&, CMornvaleDlg& window) {
        Pump();
        auto* main = dynamic_cast<CMainHandler*>(window.GetHandler());
        ASSERT_NE(main, nullptr);
        auto* settings = Show<CHeadPhoneSettingHandler>(*main, u"HeadPhoneSetting", u"BtnSpeakerTest");
        ASSERT_NE(settings, nullptr);
        settings->OnClick(u"BtnSpeakerTest");
        EXPECT_TRUE(main->GetSpeakerTestPlayer()->IsPlaying());
    });
}
