// The microphone karaoke page: echo and voice changer excluding each other
// only after the switch-on succeeded, the echo slider written at every
// step and reported at release, and the voice-only layout.
#include "support/PageTestSupport.h"

#include "pages/MicKaraokeHandlers.h"
#include "skin/SkinButton.h"
#include "skin/SkinPanel.h"
#include "skin/SkinStatic.h"

using namespace kx::pagetest;

namespace {

// Drives the microphone karaoke page with effect words that offer echo and voice changer together
// or the voice changer alone. A test seeds the device, adds the controls it will look at, then
// binds and refreshes the page before clicking or dragging. Results are read back from the writes,
// the reports and the visibility of the logos and panels.
constexpr const char16_t* kEchoAndVoice = u"163840,0,0,0,0,0,0,0";  // SingingEcho 0x8000, MagicVoice 0x20000
// 131072 is 0x20000 without the 0x8000 (32768) that brings the word above to 163840.
constexpr const char16_t* kVoiceOnly = u"131072,0,0,0,0,0,0,0";

class MicKaraokePage : public PageTest {
protected:
    CMicInKaraokeHandler page;
};

TEST_F(MicKaraokePage, EchoOnTurnsTheVoiceChangerOffAfterItsOwnWrite)
{
    Device(kEndpointMicIn, {{u"Enable_MICECHO", u"0"}, {u"Enable_MAGICVOICE", u"1"}}, kEchoAndVoice);
    auto* echoLogo = Control_<CxSkinStatic>(u"MicEcho_Logo");
    auto* voiceLogo = Control_<CxSkinStatic>(u"MagicVoice_Logo");
    auto* echoButton = Control_<CxSkinButton>(u"BtnEnableMircophoneEffects");
    page.SetWindow(mainDialog->GetRoot());
    page.Refresh();
    EXPECT_TRUE(voiceLogo->IsVisible());
    EXPECT_FALSE(echoLogo->IsVisible());
    TakeWrites();

    // Writes fail and reading answers 0, so the click returns FALSE and the button falls back to
    // off.
    RefuseWrites(u"Enable_MICECHO", u"0");
    EXPECT_EQ(page.OnClick(u"BtnEnableMircophoneEffects"), FALSE);
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_MICECHO 1"})) << "a refused switch-on changes no rival";
    EXPECT_EQ(Value(u"Enable_MAGICVOICE"), "1");
    EXPECT_EQ(echoButton->IsSelected(), 0);
    TakeReports();

    // Replaces the refusal: setting now succeeds, but the value is not kept and reading still
    // answers 0. The logos changing after the next click therefore shows that the page trusts its
    // own successful write.
    config.SetProperty(u"Enable_MICECHO", [](const DeviceKey&, WCHAR* value, BYTE*, bool set) {
        if (!set && value != nullptr) {
            value[0] = u'0';
            value[1] = 0;
        }
        return 0;
    });
    EXPECT_EQ(page.OnClick(u"BtnEnableMircophoneEffects"), TRUE);
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_MICECHO 1", "Enable_MAGICVOICE 0"}));
    // The rival's report precedes the echo's own, the reverse of the write order.
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Enable_MAGICVOICE 1", "Enable_MICECHO 1"}));
    EXPECT_TRUE(echoLogo->IsVisible());
    EXPECT_FALSE(voiceLogo->IsVisible());
    page.OnClick(u"BtnEnableMircophoneEffects");
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_MICECHO 0"})) << "switching off turns nothing on";
}

TEST_F(MicKaraokePage, TheEchoSliderWritesEveryStepAndReportsAtRelease)
{
    Device(kEndpointMicIn, {{u"Enable_MICECHO", u"1"}}, kEchoAndVoice);
    page.SetWindow(mainDialog->GetRoot());
    page.Refresh();
    TakeWrites();
    // 3.8 is truncated to 3. Both steps are written, but just the second, with TRUE, is reported,
    // and the report carries 0.
    page.OnSliderChanged(u"EchoLevel", 3.8f, FALSE);
    page.OnSliderChanged(u"EchoLevel", 6.0f, TRUE);
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"MICECHO_Level 3", "MICECHO_Level 6"}));
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"MICECHO_Level 0"}));
    page.OnClick(u"BtnMEReset");
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"MICECHO_Level 0"}));
    EXPECT_TRUE(TakeReports().empty()) << "the reset is not reported";
    // Choosing a voice writes its number, 2 here, and leaves both switches untouched.
    EXPECT_EQ(page.OnClick(u"BtnMan"), TRUE);
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"MagicVoice_Selection 2"}));
}

TEST_F(MicKaraokePage, WithTheVoiceChangerAloneItsGroupTakesTheEchoGroupsPlace)
{
    Device(kEndpointMicIn, {{u"Enable_MAGICVOICE", u"0"}}, kVoiceOnly);
    // The two panels differ in height, 50 against 40. The voice panel ending at 10 to 60 shows
    // that it takes over the whole vertical extent, not just the top edge.
    auto* echo = Add<CxSkinPanel>(mainDialog.get(), u"CanvasMicEcho", {0, 10, 100, 60});
    auto* voice = Add<CxSkinPanel>(mainDialog.get(), u"CanvasMagicVoice", {0, 80, 100, 120});
    page.SetWindow(mainDialog->GetRoot());
    page.Refresh();
    EXPECT_FALSE(echo->IsVisible());
    EXPECT_TRUE(voice->IsVisible());
    RECT rect;
    voice->GetRect(&rect);
    EXPECT_EQ(rect.top, 10);
    EXPECT_EQ(rect.bottom, 60);
}

}  // namespace
