// The karaoke page: levels truncated and shown, resets, the logo, a half
// whose feature is missing, and a refused switch leaving the driver's value.
#include "support/PageTestSupport.h"

#include "pages/KaraokeHandlers.h"
#include "skin/SkinButton.h"
#include "skin/SkinStatic.h"
#include "skin/SkinTextBox.h"

using namespace kx::pagetest;

namespace {

// Vocal fading offered, pitch shifting not (the effect word's bits).
constexpr const char16_t* kVocalFadingOnly = u"16384,0,0,0,0,0,0,0";
// 24576 is 16384 + 8192, so pitch shifting is the 8192 bit added to the vocal fading one.
constexpr const char16_t* kBoth = u"24576,0,0,0,0,0,0,0";

class KaraokePage : public PageTest {
protected:
    // Yields an empty string when the control is not a text box, so a wrong control fails the
    // comparison.
    std::string Text(const char16_t* name)
    {
        std::u16string text;
        if (auto* box = DYNAMIC_DOWNCAST(CxSkinTextBox, FindNamed(name)))
            box->GetText(text);
        return Narrow(text);
    }
    CxSkinCtrl* FindNamed(const char16_t* name) { return page.FindControl(name); }

    CSpeakerKaraokeHandler page;
};

TEST_F(KaraokePage, LevelsAreTruncatedShownAndResetToTheirOwnValues)
{
    // VOCALCANCEL_LEVEL is not seeded, which is why its box keeps the initial 50 after the
    // refresh.
    Device(kEndpointSpeaker, {{u"Enable_KEYSHIFT_GFX", u"1"}, {u"KEYSHIFT_LEVEL", u"3"},
                              {u"Enable_VOCALCANCEL_GFX", u"0"}}, kBoth);
    Control_<CxSkinTextBox>(u"KeyShiftValue");
    Control_<CxSkinTextBox>(u"VocalCancelValue");
    page.SetWindow(mainDialog->GetRoot());
    page.Refresh();
    EXPECT_EQ(Text(u"KeyShiftValue"), "3");
    EXPECT_EQ(Text(u"VocalCancelValue"), "50") << "the constructor's value until the driver answers";
    TakeWrites();
    // Truncation goes towards zero: -2.7 becomes -2, where rounding or flooring would give -3. The
    // report follows although the last argument is FALSE, and it carries 0, not the level.
    page.OnSliderChanged(u"KeyShifting", -2.7f, FALSE);
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"KEYSHIFT_LEVEL -2"}));
    EXPECT_EQ(Text(u"KeyShiftValue"), "-2");
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"KEYSHIFT_LEVEL 0"}));
    // The two resets differ: vocal fading returns to 50, the key shift to 0.
    page.OnClick(u"BtnVCReset");
    page.OnClick(u"BtnKSReset");
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"VOCALCANCEL_LEVEL 50", "KEYSHIFT_LEVEL 0"}));
    EXPECT_EQ(Text(u"KeyShiftValue"), "0");
}

TEST_F(KaraokePage, TheLogoFollowsEitherSwitchAndARefusedToggleKeepsTheDriversValue)
{
    Device(kEndpointSpeaker, {{u"Enable_KEYSHIFT_GFX", u"0"}, {u"Enable_VOCALCANCEL_GFX", u"0"}}, kBoth);
    auto* logo = Control_<CxSkinStatic>(u"Carolix_Logo");
    auto* button = Control_<CxSkinButton>(u"BtnEnableVocalCanellation");
    page.SetWindow(mainDialog->GetRoot());
    page.Refresh();
    EXPECT_FALSE(logo->IsEnabled(FALSE));
    page.OnClick(u"BtnEnableVocalCanellation");
    EXPECT_TRUE(logo->IsEnabled(FALSE));
    EXPECT_EQ(button->IsSelected(), 1);
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Enable_VOCALCANCEL_GFX 1"}));

    // 0x80004005 is E_FAIL. The effect is on at this point, so the refused toggle was a
    // switch-off. Had the page flipped its own value regardless, the next toggle would write 1;
    // the 0 expected below shows that it did not.
    config.SetResult(u"Enable_VOCALCANCEL_GFX", 0x80004005);
    TakeWrites();
    EXPECT_EQ(page.ToggleVocalCancel(), 0);
    config.SetResult(u"Enable_VOCALCANCEL_GFX", 0);
    // Discards the refused attempt, leaving the last click's write alone for the comparison.
    TakeWrites();
    EXPECT_EQ(page.ToggleVocalCancel(), 1);
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_VOCALCANCEL_GFX 0"}))
        << "after a refused write the next click still switches off";
}

TEST_F(KaraokePage, AHalfWithoutItsFeatureIsShownOffAndItsSwitchDisabled)
{
    // The driver has both switches at 1, but the effect word lacks the 8192 bit. The missing
    // feature therefore outweighs the stored switch, and the key shift button shows 0.
    Device(kEndpointSpeaker, {{u"Enable_KEYSHIFT_GFX", u"1"}, {u"Enable_VOCALCANCEL_GFX", u"1"}}, kVocalFadingOnly);
    auto* keyShift = Control_<CxSkinButton>(u"BtnEnableKeyShifting");
    // A tick mark of the key shift half, greyed together with its button.
    auto* slider = Control_<CxSkinStatic>(u"Tick1");
    auto* vocal = Control_<CxSkinButton>(u"BtnEnableVocalCanellation");
    page.SetWindow(mainDialog->GetRoot());
    page.Refresh();
    EXPECT_FALSE(keyShift->IsEnabled(FALSE));
    EXPECT_EQ(keyShift->IsSelected(), 0);
    EXPECT_FALSE(slider->IsEnabled(FALSE));
    EXPECT_EQ(vocal->IsSelected(), 1);
    EXPECT_TRUE(vocal->IsEnabled(FALSE));
}

}  // namespace
