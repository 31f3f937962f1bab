// The endpoint pages in the shipped main window (the build's program
// folder) with the real main window's handler: the headphone settings page
// during a test tone, whose tone stops when the page is left, and the
// headphone sampling-rate page, each drawn to the test's build folder
// (program-*.png, to be looked at); the Dolby headphone page in headphone
// mode, the equaliser page, the speaker volume page at two and at eight
// channels, the speaker settings page during a tone and the rate page,
// each cut to the page and compared pixel by pixel with its golden
// (tests/fixtures/draw/pages_*.png).
//
// After a deliberate change of the skin or of a page, rewrite the goldens
// from the build tree with
//   KX_UPDATE_GOLDEN=1 build-test/tests/panel/pages/panel_pages_ProgramPages_test --gtest_filter='*Golden*'
// and look at each rewritten golden (and at the whole windows written
// beside the test) before committing it.
#include "support/ProgramDesktop.h"

#include "app/EndpointNames.h"
#include "main/MainHandler.h"
#include "main/SpeakerTestPlayer.h"
#include "main/MainWindowHandlers.h"
#include "pages/DolbySurroundHandlers.h"
#include "pages/EffectPageHandlers.h"
#include "pages/PageHandlers.h"
#include "pages/SamplingRateHandler.h"
#include "pages/SettingHandlers.h"
#include "skin/SkinButton.h"
#include "skin/SkinCtrl.h"
#include "support/golden.h"
#include "win32/screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

using namespace kx::apptest;

namespace {

// A picture of the test's build folder (never the working folder).
std::string PicturePath(const char* name) { return std::string(KX_PICTURE_FOLDER) + "/" + name; }

// The part of a picture inside rect (clipped to the picture).
kx::drawtest::Picture PartOf(const kx::drawtest::Picture& whole, const RECT& rect)
{
    kx::drawtest::Picture part;
    const int left = std::max<int>(rect.left, 0), top = std::max<int>(rect.top, 0);
    const int right = std::min<int>(rect.right, whole.width), bottom = std::min<int>(rect.bottom, whole.height);
    if (right <= left || bottom <= top)
        return part;
    part.width = right - left;
    part.height = bottom - top;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            part.pixels.push_back(whole.At(x, y));
    return part;
}

class ProgramPages : public ProgramWindowDesktop {
protected:
    void SetUp() override
    {
        ProgramWindowDesktop::SetUp();
        if (HasFatalFailure())
            return;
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
    // A speaker endpoint beside the headphones with `channels` channels,
    // channel n at -3n dB, the master at -6 dB.
    LONG AddSpeakers(const char16_t* channels)
    {
        const LONG speakers = config.AddEndpoint(kEndpointSpeaker, kStateActive);
        config.SetValue(speakers, u"DevChannelNumControl", channels);
        config.SetValue(speakers, u"GetMaxVol", u"0");
        config.SetValue(speakers, u"GetMinVol", u"-60");
        config.SetValue(speakers, u"MuteControl", u"0");
        config.SetValue(speakers, u"DeviceSpecificControl", u"0");
        config.SetValue(speakers, u"DevSampleRateControl", u"48000");
        config.SetValue(speakers, u"DevBitDepthControl", u"16");
        // The speaker jack in use; the speaker and S/PDIF jacks offered.
        config.SetValue(speakers, u"OutputTerminalTypeControl", u"1");
        config.SetValue(speakers, u"OutputTerminalTypeControl", 2, u"5");
        for (LONG channel = -1; channel < 8; ++channel) {
            const int db = channel < 0 ? -6 : -3 * channel;
            config.SetValue(speakers, u"VolumeControl", channel, Utf16(std::to_string(db)));
            config.SetValue(speakers, u"VolumeScalarControl", channel,
                            Utf16(std::to_string(std::pow(10.0, db / 20.0))));
        }
        return speakers;
    }
    static std::u16string Utf16(const std::string& text) { return std::u16string(text.begin(), text.end()); }
    // Runs the program; scenario gets its main window's handler.
    void RunMain(const std::function<void(CMainHandler&, CMornvaleDlg&)>& scenario)
    {
        Run(u"", [&](CMornvaleApp&, CMornvaleDlg& window) {
            Pump();
            auto* main = dynamic_cast<CMainHandler*>(window.GetHandler());
            ASSERT_NE(main, nullptr);
            scenario(*main, window);
        });
    }
    // The page as the main window shows it, against its golden; the whole
    // window is written beside the test as <golden>.png.
    static void ExpectGolden(CMornvaleDlg& window, CBaseHandler& page, const std::string& golden)
    {
        window.Redraw(TRUE);
        Pump();
        EXPECT_TRUE(kx::screen::WriteWindowPng(window.m_hWnd, PicturePath((golden + ".png").c_str()).c_str()));
        RECT shown{};
        page.GetWindow()->GetRectInOwner(&shown);
        EXPECT_TRUE(kx::drawtest::MatchesGolden(PartOf(kx::drawtest::PresentedPicture(window.m_hWnd), shown), golden));
    }
    void ExpectSpeakerVolumeGolden(const char16_t* channels, const std::string& golden)
    {
        AddSpeakers(channels);
        RunMain([&](CMainHandler& main, CMornvaleDlg& window) {
            auto* page = Show<CBaseHandler>(main, u"SpeakerVol", u"MasterVol");
            ASSERT_NE(page, nullptr);
            ExpectGolden(window, *page, golden);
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
    RunMain([&](CMainHandler& main, CMornvaleDlg& window) {
        auto* settings = Show<CHeadPhoneSettingHandler>(main, u"HeadPhoneSetting", u"BtnSpeakerTest");
        ASSERT_NE(settings, nullptr);
        // The jack list's text is the size of the page's caption above it.
        CxSkinCtrl* jacks = settings->FindControl(u"OutputTerminalTypeControl");
        CxSkinCtrl* caption = settings->FindControl(u"TerminalCaption");
        ASSERT_TRUE(jacks != nullptr && caption != nullptr);
        EXPECT_EQ(jacks->GetFontSize(), caption->GetFontSize());
        EXPECT_TRUE(jacks->GetFontFamily() == caption->GetFontFamily());
        settings->OnClick(u"BtnSpeakerTest");
        settings->OnTestToneStarted(1);
        Pump();
        EXPECT_TRUE(kx::screen::WriteWindowPng(window.m_hWnd, PicturePath("program-settings-tone.png").c_str()));
        ISpeakerTestPlayer* player = main.GetSpeakerTestPlayer();
        EXPECT_TRUE(player->IsPlaying());
        auto* rates = Show<CHeadPhoneSamplingRateHandler>(main, u"HeadPhoneSamplingRate", u"Canvas48000");
        // Leaving the page stopped its tone and let go of the player.
        EXPECT_FALSE(player->IsPlaying());
        EXPECT_EQ(static_cast<CSpeakerTestPlayer*>(player)->GetListener(), nullptr);
        ASSERT_NE(rates, nullptr);
        EXPECT_TRUE(rates->FindControl(u"Canvas96000")->IsVisible());
        EXPECT_FALSE(rates->FindControl(u"Canvas192000")->IsVisible());
        // The three rates read in ascending order: 44.1 and 48 kHz side by side, 96 kHz below 44.1.
        RECT r44{}, r48{}, r96{};
        rates->FindControl(u"Canvas44100")->GetRect(&r44);
        rates->FindControl(u"Canvas48000")->GetRect(&r48);
        rates->FindControl(u"Canvas96000")->GetRect(&r96);
        EXPECT_EQ(r48.top, r44.top);
        EXPECT_GT(r48.left, r44.right);
        EXPECT_EQ(r96.left, r44.left);
        EXPECT_GT(r96.top, r44.bottom);
        Pump();
        EXPECT_TRUE(kx::screen::WriteWindowPng(window.m_hWnd, PicturePath("program-rate-page.png").c_str()));
    });
}

TEST_F(ProgramPages, QuittingDuringAToneOnTheSettingsPageEndsCleanly)
{
    RunMain([&](CMainHandler& main, CMornvaleDlg& window) {
        auto* settings = Show<CHeadPhoneSettingHandler>(main, u"HeadPhoneSetting", u"BtnSpeakerTest");
        ASSERT_NE(settings, nullptr);
        // The jack list's text is the size of the page's caption above it.
        CxSkinCtrl* jacks = settings->FindControl(u"OutputTerminalTypeControl");
        CxSkinCtrl* caption = settings->FindControl(u"TerminalCaption");
        ASSERT_TRUE(jacks != nullptr && caption != nullptr);
        EXPECT_EQ(jacks->GetFontSize(), caption->GetFontSize());
        EXPECT_TRUE(jacks->GetFontFamily() == caption->GetFontFamily());
        settings->OnClick(u"BtnSpeakerTest");
        EXPECT_TRUE(main.GetSpeakerTestPlayer()->IsPlaying());
    });
}

TEST_F(ProgramPages, TheDolbyPageInHeadphoneModeMatchesItsGolden)
{
    config.SetValue(headphone, u"Enable_DHDVS_LFX", u"1");
    config.SetValue(headphone, u"DHDVS_USEDH", u"1");
    config.SetValue(headphone, u"DH_Mode", u"1");
    config.SetValue(headphone, u"DVS_Mode", u"0");
    RunMain([&](CMainHandler& main, CMornvaleDlg& window) {
        auto* page = Show<CHeadPhoneDolbyHPVSHandler>(main, u"HeadPhoneDolbyHPVS", u"BtnEnableDolbySurroundEffect");
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->FindControl(u"MainContent")->IsVisible()) << "two channels show the content";
        EXPECT_TRUE(page->FindControl(u"BSDHP")->IsVisible()) << "headphone mode";
        EXPECT_FALSE(page->FindControl(u"BSDVS")->IsVisible());
        EXPECT_TRUE(page->FindControl(u"ImgHPDH2")->IsVisible()) << "the second headphone mode";
        EXPECT_FALSE(page->FindControl(u"ImgHPDH1")->IsVisible());
        ExpectGolden(window, *page, "pages_dolby_headphone_mode");
    });
}

TEST_F(ProgramPages, TheEqualiserPageOnRockMatchesItsGolden)
{
    config.SetValue(headphone, u"Enable_EQ_GFX", u"1");
    RunMain([&](CMainHandler& main, CMornvaleDlg& window) {
        auto* eq = Show<CBaseHandler>(main, u"HeadPhoneEQ", u"BtnEnableEQ");
        ASSERT_NE(eq, nullptr);
        eq->OnClick(u"BtnRock");
        ExpectGolden(window, *eq, "pages_program_equaliser_rock");
    });
}

TEST_F(ProgramPages, TheSpeakerVolumePageAtTwoChannelsMatchesItsGolden)
{
    ExpectSpeakerVolumeGolden(u"2", "pages_program_speaker_volume_2");
}

TEST_F(ProgramPages, TheSpeakerVolumePageAtEightChannelsMatchesItsGolden)
{
    ExpectSpeakerVolumeGolden(u"8", "pages_program_speaker_volume_8");
}

TEST_F(ProgramPages, TheSpeakerSettingsDuringATestToneMatchTheirGolden)
{
    AddSpeakers(u"8");
    RunMain([&](CMainHandler& main, CMornvaleDlg& window) {
        auto* settings = Show<CSpeakerSettingHandler>(main, u"SpeakerSetting", u"BtnSpeakerTest");
        ASSERT_NE(settings, nullptr);
        // The jack list's text is the size of the page's caption above it.
        CxSkinCtrl* jacks = settings->FindControl(u"OutputTerminalTypeControl");
        CxSkinCtrl* caption = settings->FindControl(u"TerminalCaption");
        ASSERT_TRUE(jacks != nullptr && caption != nullptr);
        EXPECT_EQ(jacks->GetFontSize(), caption->GetFontSize());
        EXPECT_TRUE(jacks->GetFontFamily() == caption->GetFontFamily());
        settings->OnClick(u"BtnSpeakerTest");
        ASSERT_TRUE(main.GetSpeakerTestPlayer()->IsPlaying());
        ExpectGolden(window, *settings, "pages_program_speaker_settings_tone");
    });
}

TEST_F(ProgramPages, TheHeadphoneRatePageMatchesItsGolden)
{
    RunMain([&](CMainHandler& main, CMornvaleDlg& window) {
        auto* rates = Show<CHeadPhoneSamplingRateHandler>(main, u"HeadPhoneSamplingRate", u"Canvas48000");
        ASSERT_NE(rates, nullptr);
        ExpectGolden(window, *rates, "pages_program_headphone_rates");
    });
}
