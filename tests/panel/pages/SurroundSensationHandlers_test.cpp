// The DTS Surround Sensation page: the switch turning its rivals off only
// after its own write, refused toggles showing the driver's value, the
// mode groups, slider steps, and the two-channel rule.
#include "support/PageTestSupport.h"

#include "pages/SurroundSensationHandlers.h"
#include "skin/SkinButton.h"
#include "skin/SkinCheckbox.h"
#include "skin/SkinPanel.h"
#include "skin/SkinStatic.h"

using namespace kx::pagetest;

namespace {

// Fixture whose page is a plain member attached to the main dialog's root, so no panel owns it.
// Tests add just the controls they check, between Open and Refresh.
class SurroundSensationPage : public PageTest {
protected:
    void Open(std::vector<std::pair<const char16_t*, const char16_t*>> values)
    {
        Device(kEndpointHeadPhone, values);
        page.SetWindow(mainDialog->GetRoot());
    }

    CHeadPhoneDTSSSHandler page;
};

TEST_F(SurroundSensationPage, SwitchingOnTurnsTheRivalsOffOnlyAfterItsOwnWrite)
{
    Open({{u"DevChannelNumControl", u"2"}, {u"Enable_SURRSENS_LFX", u"0"}, {u"Enable_DHDVS_LFX", u"1"},
          {u"Enable_TERVIK_HPSPK_LFX", u"1"}, {u"GFSControl", u"1"}});
    auto* button = Control_<CxSkinButton>(u"EnableDTSSS");
    page.Refresh();
    TakeWrites();
    RefuseWrites(u"Enable_SURRSENS_LFX", u"0");
    button->SetSelected(1, FALSE);  // as the click shows it
    EXPECT_NE(page.SetEnable(), 0);
    // TakeWrites also lists refused attempts. The switch's own write standing alone shows that the
    // page stopped there and did not go on to the rivals.
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_SURRSENS_LFX 1"}));
    EXPECT_EQ(Value(u"Enable_DHDVS_LFX"), "1") << "a refused switch-on changes no rival";
    EXPECT_EQ(button->IsSelected(), 0) << "the driver's value";
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(SurroundSensationPage, SwitchingOnWritesTheRivalsAndOffWritesNothingElse)
{
    Open({{u"DevChannelNumControl", u"2"}, {u"Enable_SURRSENS_LFX", u"0"}, {u"Enable_DHDVS_LFX", u"1"},
          {u"Enable_TERVIK_HPSPK_LFX", u"1"}, {u"GFSControl", u"1"}});
    page.OnClick(u"EnableDTSSS");
    // No control is added in this test, so the click has to work from the driver's values alone.
    // The order is the rule: own switch first, rivals after it.
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_SURRSENS_LFX 1", "Enable_DHDVS_LFX 0",
                                                      "Enable_TERVIK_HPSPK_LFX 0", "GFSControl 0"}));
    EXPECT_EQ(TakeReports().back(), "Enable_SURRSENS_LFX 1");
    page.OnClick(u"EnableDTSSS");
    // Switching off leaves the rivals at 0 and does not touch GFSControl; nothing is restored.
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_SURRSENS_LFX 0"}));
}

TEST_F(SurroundSensationPage, ARefusedCheckBoxShowsTheDriversValueAgain)
{
    Open({{u"DevChannelNumControl", u"2"}, {u"Enable_SURRSENS_LFX", u"1"}, {u"SURRSENS_MIXLFE", u"0"},
          {u"ENABLE_SURRSENS_DIALOGCLARITY", u"1"}});
    auto* mix = Control_<CxSkinCheckbox>(u"MixLFEChanneltoOutput");
    auto* clarity = Control_<CxSkinCheckbox>(u"DTSVoiceClarity");
    page.Refresh();
    EXPECT_EQ(clarity->IsSelected(), 1);
    RefuseWrites(u"SURRSENS_MIXLFE", u"0");
    RefuseWrites(u"ENABLE_SURRSENS_DIALOGCLARITY", u"1");
    // Both boxes are set opposite to the driver's values, as a click would leave them, so the
    // checks below fail unless the page puts them back.
    mix->SetSelected(1, FALSE);
    clarity->SetSelected(0, FALSE);
    page.OnClick(u"MixLFEChanneltoOutput");
    page.OnClick(u"DTSVoiceClarity");
    EXPECT_EQ(mix->IsSelected(), 0);
    EXPECT_EQ(clarity->IsSelected(), 1);
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"SURRSENS_MIXLFE 0"})) << "voice clarity reports only success";
}

TEST_F(SurroundSensationPage, ModesDiagramsGroupsAndSliderSteps)
{
    // TERVIK_HPSPK_USEHP plays no part here; this page has its own headphone flag. At 1 it shows
    // the headphone diagram and disables the speaker angle, which matters for loudspeakers.
    Open({{u"DevChannelNumControl", u"2"}, {u"Enable_SURRSENS_USEHP", u"1"}});
    auto* angle = Control_<CxSkinPanel>(u"CanvasSpeakerAngle");
    auto* headphone = Control_<CxSkinStatic>(u"DiagramHeadphone");
    auto* speaker = Control_<CxSkinStatic>(u"DiagramSpeaker");
    page.Refresh();
    EXPECT_TRUE(headphone->IsVisible());
    EXPECT_FALSE(angle->IsEnabled(FALSE));
    TakeWrites();
    page.OnClick(u"ModeSpeaker");
    page.OnClick(u"ContentTypeMusic");
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_SURRSENS_USEHP 0", "SURRSENS_CONTENTTYPE 1"}));
    // No Refresh comes between the click and this check, so the mode click itself must swap the
    // diagrams and enable the angle panel.
    EXPECT_TRUE(speaker->IsVisible());
    EXPECT_TRUE(angle->IsEnabled(FALSE));
    // The slider value is cut toward zero: 3.9 gives 3, where rounding would give 4, and -1.5
    // gives -1, where rounding down would give -2.
    for (float step : {3.9f, -1.5f})
        page.OnSliderChanged(u"PhysicalSpeakerAngle", step, FALSE);
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"SURRSENS_SPEAKERANGLE 3", "SURRSENS_SPEAKERANGLE -1"}));
    // A name the page does not know returns FALSE.
    EXPECT_EQ(page.OnClick(u"Other"), FALSE);
}

TEST_F(SurroundSensationPage, OnlyTwoChannelsShowTheContent)
{
    // Six channels hide the content altogether, unlike the surround-headphone page, which keeps it
    // visible but disabled.
    Open({{u"DevChannelNumControl", u"6"}});
    auto* content = Control_<CxSkinPanel>(u"MainContent");
    auto* warning = Control_<CxSkinPanel>(u"WarningContent");
    page.Refresh();
    EXPECT_FALSE(content->IsVisible());
    EXPECT_TRUE(warning->IsVisible());
    config.SetValue(m_device, u"DevChannelNumControl", u"2");
    // The new channel count reaches the controls through Refresh, which must also undo the earlier
    // hiding.
    page.Refresh();
    EXPECT_TRUE(content->IsVisible());
}

}  // namespace
