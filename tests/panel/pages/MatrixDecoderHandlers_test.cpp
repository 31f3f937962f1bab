// The Pro Logic IIx and Neo:PC pages: the switch and its rivals, the
// sliders written at every step and reported at release, reset, the
// diagram, and the two-channel warning.
#include "support/PageTestSupport.h"

#include "pages/MatrixDecoderHandlers.h"
#include "skin/SkinButton.h"
#include "skin/SkinPanel.h"
#include "skin/SkinShape.h"
#include "skin/SkinSlider.h"
#include "skin/SkinStatic.h"
#include "support/golden.h"

using namespace kx::pagetest;

namespace {

// Runs the two matrix decoder pages against one dialog and one device configuration. SixChannels
// prepares both: a device with enough channels to show the controls, the two sliders, and the fan
// and gradient shape that form the diagram. Both pages find these controls under the same names,
// so a test can bind one handler after the other and compare how each treats the same slider.
// Tests then click, drag or change keys and check the writes, the reports and the resulting
// control state. The last test compares the drawn page with a stored picture.
class MatrixDecoderPages : public PageTest {
protected:
    void SixChannels(std::vector<std::pair<const char16_t*, const char16_t*>> values = {},
                     RECT fanPlace = {0, 0, 20, 20}, RECT shapePlace = {0, 0, 20, 20})
    {
        values.push_back({u"DevChannelNumControl", u"6"});
        Device(kEndpointSpeaker, values);
        centre = Slider(u"CenterGain", 8);
        dimension = Slider(u"Dimension", 14);
        fan = Add<CxSkinStatic>(mainDialog.get(), u"Fan", fanPlace);
        shape = Add<CxSkinShape>(mainDialog.get(), u"Shape", shapePlace);
        shape->AddGradientStop(0.0, 0xff000000);
        shape->AddGradientStop(0.5, 0xffffffff);
        shape->AddGradientStop(1.0, 0xff000000);
    }

    CxSkinSlider* centre = nullptr;
    CxSkinSlider* dimension = nullptr;
    CxSkinStatic* fan = nullptr;
    CxSkinShape* shape = nullptr;
};

TEST_F(MatrixDecoderPages, SwitchingADecoderOnTurnsItsRivalsOffOnlyAfterItsOwnWrite)
{
    // Both rivals start on, so a switch-off that comes too early or is missed shows in the writes.
    SixChannels({{u"Enable_PLIIX_LFX", u"0"}, {u"Enable_NEOPC_LFX", u"1"}, {u"Enable_Channel_COPY_LFX", u"1"},
                 {u"GFSControl", u"0"}});
    CSpeakerDolbyPLIIxHandler proLogic;
    proLogic.SetWindow(mainDialog->GetRoot());
    auto* button = Control_<CxSkinButton>(u"BtnEnableDolby_PLIIx");
    proLogic.Refresh();
    TakeWrites();

    config.SetResult(u"Enable_PLIIX_LFX", 0x80004005);
    // The refused switch-on is still reported, although nothing else was written.
    proLogic.OnClick(u"BtnEnableDolby_PLIIx");
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_PLIIX_LFX 1"})) << "a refused switch-on changes no rival";
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Enable_PLIIX_LFX 1"}));
    EXPECT_EQ(Value(u"Enable_NEOPC_LFX"), "1");

    EXPECT_EQ(button->IsSelected(), 0);
    config.SetResult(u"Enable_PLIIX_LFX", 0);
    // The button stayed unselected, so this click asks for on again. The rivals are written after
    // the decoder's own key but reported before it, and their reports carry 1 while the value
    // written is 0.
    proLogic.OnClick(u"BtnEnableDolby_PLIIx");
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_PLIIX_LFX 1", "Enable_NEOPC_LFX 0",
                                                      "Enable_Channel_COPY_LFX 0"}));
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Enable_NEOPC_LFX 1", "Enable_Channel_COPY_LFX 1",
                                                       "Enable_PLIIX_LFX 1"}));
    proLogic.Refresh();
    EXPECT_EQ(button->IsSelected(), 1);

    CSpeakerDTSNeoPCHandler neo;
    neo.SetWindow(mainDialog->GetRoot());
    neo.OnClick(u"BtnEnableDTSNeoPC");
    EXPECT_EQ(Value(u"Enable_NEOPC_LFX"), "1");
    EXPECT_EQ(Value(u"Enable_PLIIX_LFX"), "0") << "at most one decoder is on after either switch";
    TakeWrites();
    // This page was not refreshed in between; it knows from its own successful write that the
    // decoder is on, so the click writes 0.
    neo.OnClick(u"BtnEnableDTSNeoPC");
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_NEOPC_LFX 0"})) << "switching off turns nothing off";
}

TEST_F(MatrixDecoderPages, ElementsFollowTheSwitchAndTheMode)
{
    // Mode 1 is the one in which the centre slider and panorama work. The switch button stays
    // usable while the decoder is off. A null mode stands for a key that cannot be read, and even
    // the reset button is then disabled.
    struct Case {
        const char16_t* on;
        const char16_t* mode;
        const char16_t* name;
        BOOL enabled;
    } cases[] = {
        {u"0", u"1", u"BtnEnableDolby_PLIIx", TRUE}, {u"0", u"1", u"BtnMusicMode", FALSE},
        {u"1", u"0", u"BtnMovieMode", TRUE},         {u"1", u"0", u"ProLogic_Logo", TRUE},
        {u"1", u"0", u"CenterGain", FALSE},          {u"1", u"1", u"CenterGain", TRUE},
        {u"1", u"1", u"BtnPanorama", TRUE},          {u"0", u"1", u"Speaker_Head", FALSE},
        {u"1", nullptr, u"BtnReset", FALSE},
    };
    SixChannels();
    CSpeakerDolbyPLIIxHandler page;
    page.SetWindow(mainDialog->GetRoot());
    // There is no Refresh between cases, so IsElementEnabled has to answer from the driver's
    // current keys. The removal matters because an earlier case left a mode behind.
    for (const Case& c : cases) {
        config.SetValue(m_device, u"Enable_PLIIX_LFX", c.on);
        if (c.mode != nullptr)
            config.SetValue(m_device, u"PLIIX_MODE", c.mode);
        else
            config.RemoveValue(m_device, u"PLIIX_MODE");
        EXPECT_EQ(page.IsElementEnabled(c.name), c.enabled) << Narrow(c.name) << " on " << Narrow(c.on);
    }
}

TEST_F(MatrixDecoderPages, DragsWriteEveryStepReportAtReleaseAndMoveTheDiagram)
{
    SixChannels({{u"Enable_PLIIX_LFX", u"1"}, {u"PLIIX_MODE", u"1"}});
    CSpeakerDolbyPLIIxHandler proLogic;
    proLogic.SetWindow(mainDialog->GetRoot());
    for (float step : {1.0f, 2.6f}) {
        // The handler gets the value as an argument, but the diagram is drawn from the slider
        // itself, so both have to be set. 2.6 is written as 2.
        centre->SetValue(step, FALSE);
        proLogic.OnSliderChanged(u"CenterGain", step, FALSE);
    }
    centre->SetValue(4.0f, FALSE);
    proLogic.OnSliderChanged(u"CenterGain", 4.0f, TRUE);
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"PLIIX_SLIDER_CENTERWIDTH 1", "PLIIX_SLIDER_CENTERWIDTH 2",
                                                      "PLIIX_SLIDER_CENTERWIDTH 4"}));
    // Three writes give one report, sent when the last argument is TRUE.
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"PLIIX_SLIDER_CENTERWIDTH 0"}));
    // The two checked points fit 10 degrees plus 10 per step: 4 gives 50, and 8 gives 90.
    EXPECT_EQ(fan->GetClipAngle(), 50) << "Pro Logic at half the range";
    centre->SetValue(8.0f, FALSE);
    proLogic.UpdateDiagram(FALSE);
    EXPECT_EQ(fan->GetClipAngle(), 90);

    dimension->SetValue(0.0f, FALSE);
    proLogic.OnSliderChanged(u"Dimension", 0.0f, TRUE);
    // Stop 1 is the white middle one, created at 0.5 by SixChannels; the dimension slider moves
    // it.
    EXPECT_DOUBLE_EQ(shape->GetStop(1)->GetPosition(), 1.0) << "the highlight sits at 1 with the slider at 0";

    CSpeakerDTSNeoPCHandler neo;
    neo.SetWindow(mainDialog->GetRoot());
    // The opposite slope of Pro Logic: 90 degrees minus 10 per step. The two pages agree only at
    // 4.
    const std::pair<float, int> fanOf[] = {{0.0f, 90}, {4.0f, 50}, {8.0f, 10}};
    for (auto [value, degrees] : fanOf) {
        centre->SetValue(value, FALSE);
        neo.UpdateDiagram(FALSE);
        EXPECT_EQ(fan->GetClipAngle(), degrees) << "Neo:PC closes the fan as the gain grows: " << value;
    }

    config.SetResult(u"NEOPC_SLIDER_CENTERGAIN", 0x80004005);
    TakeReports();
    // Unlike a refused decoder switch, a refused slider value returns 0 and sends no report.
    EXPECT_EQ(neo.SetCenterGain(3, 1), 0);
    EXPECT_TRUE(TakeReports().empty()) << "a failed write reports nothing";
}

TEST_F(MatrixDecoderPages, ResetWritesTheDefaultsAndKeepsTheSwitchAndMode)
{
    SixChannels({{u"Enable_PLIIX_LFX", u"1"}, {u"PLIIX_MODE", u"1"}, {u"PLIIX_PANORAMA", u"1"},
                 {u"Enable_NEOPC_LFX", u"1"}, {u"NEOPC_MODE", u"1"}});
    auto* panorama = Control_<CxSkinButton>(u"BtnPanorama");
    CSpeakerDolbyPLIIxHandler proLogic;
    proLogic.SetWindow(mainDialog->GetRoot());
    proLogic.Refresh();
    EXPECT_EQ(panorama->IsSelected(), 1);
    TakeWrites();
    TakeReports();
    // The switch and mode keys are absent from the expected writes, so the decoder keeps running
    // in its mode. The reports carry 0 even where 4 or 7 was written.
    proLogic.OnClick(u"BtnReset");
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"PLIIX_SLIDER_CENTERWIDTH 4", "PLIIX_SLIDER_DIMENSION 7",
                                                      "PLIIX_PANORAMA 0"}));
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"PLIIX_SLIDER_CENTERWIDTH 0", "PLIIX_SLIDER_DIMENSION 0",
                                                       "PLIIX_PANORAMA 0"}));
    EXPECT_EQ(panorama->IsSelected(), 0);
    // The slider moves with the reset and does not wait for another Refresh.
    EXPECT_EQ(centre->GetValue(), 4.0f);

    CSpeakerDTSNeoPCHandler neo;
    neo.SetWindow(mainDialog->GetRoot());
    // Neo:PC has a centre default of its own, 5 instead of 4, and writes two keys, as it has no
    // panorama to clear.
    neo.OnClick(u"BtnReset");
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"NEOPC_SLIDER_CENTERGAIN 5", "NEOPC_SLIDER_DIMENSION 7"}));
    EXPECT_EQ(Value(u"Enable_NEOPC_LFX"), "1");
    EXPECT_EQ(Value(u"NEOPC_MODE"), "1");
}

TEST_F(MatrixDecoderPages, TwoChannelsShowTheWarningAndUnreadableKeysShowZero)
{
    // A width of 6 is stored on purpose of contrast: the slider staying at 0 shows that the
    // refresh leaves it unfilled when the warning is up.
    Device(kEndpointSpeaker, {{u"DevChannelNumControl", u"2"}, {u"PLIIX_SLIDER_CENTERWIDTH", u"6"}});
    auto* content = Control_<CxSkinPanel>(u"MainContent");
    auto* warning = Control_<CxSkinPanel>(u"WarningContent");
    auto* slider = Slider(u"CenterGain", 8);
    CSpeakerDolbyPLIIxHandler page;
    page.SetWindow(mainDialog->GetRoot());
    page.Refresh();
    EXPECT_FALSE(content->IsVisible());
    EXPECT_TRUE(warning->IsVisible());
    EXPECT_EQ(slider->GetValue(), 0.0f) << "the controls are left alone";

    config.SetValue(m_device, u"DevChannelNumControl", u"8");
    // Moved to 3 first, so the 0 expected below must come from the refresh.
    slider->SetValue(3.0f, FALSE);
    config.RemoveValue(m_device, u"PLIIX_SLIDER_CENTERWIDTH");
    page.Refresh();
    EXPECT_TRUE(content->IsVisible());
    EXPECT_EQ(slider->GetValue(), 0.0f) << "an unreadable key shows 0";
}

TEST_F(MatrixDecoderPages, PollStopsAtADecoderThatIsOff)
{
    SixChannels({{u"Enable_NEOPC_LFX", u"0"}, {u"NEOPC_MODE", u"0"}});
    CSpeakerDTSNeoPCHandler neo;
    neo.SetWindow(mainDialog->GetRoot());
    neo.Refresh();
    EXPECT_FALSE(neo.PollChanged());
    // The order matters: the mode changes while the decoder is off and goes unnoticed, then
    // switching on makes the poll answer, and the refresh takes over both values.
    config.SetValue(m_device, u"NEOPC_MODE", u"1");
    EXPECT_FALSE(neo.PollChanged()) << "the mode is not compared while the decoder is off";
    config.SetValue(m_device, u"Enable_NEOPC_LFX", u"1");
    EXPECT_TRUE(neo.PollChanged());
    neo.Refresh();
    EXPECT_FALSE(neo.PollChanged());
    // This key did not exist at the last refresh; its appearance with 3 counts as a change.
    config.SetValue(m_device, u"NEOPC_SLIDER_DIMENSION", u"3");
    EXPECT_TRUE(neo.PollChanged());
}

}  // namespace

namespace {

TEST_F(MatrixDecoderPages, TheProLogicFanOpenTo50DegreesAtHalfTheCentreWidth)
{
    // Uses larger places than the other tests: the fan gets 120 by 120 pixels, the exact size of
    // the picture written below, so it is drawn unscaled.
    SixChannels({{u"Enable_PLIIX_LFX", u"1"}, {u"PLIIX_MODE", u"1"}, {u"PLIIX_SLIDER_CENTERWIDTH", u"4"},
                 {u"PLIIX_SLIDER_DIMENSION", u"7"}},
                {20, 20, 140, 140}, {160, 40, 280, 100});
    const std::u16string wedge = u"C:\\skin\\fan.png";
    // A checker of 10-pixel squares in two opaque colours makes a shifted or wrongly clipped fan
    // visible. The file must exist before SetSkin loads it.
    ASSERT_TRUE(kx::drawtest::WritePngPicture(wedge, 120, 120, [](int x, int y) {
        return (x / 10 + y / 10) % 2 == 0 ? 0xFFE08030u : 0xFFC06020u;
    }));
    ASSERT_TRUE(fan->SetSkin(wedge));
    CSpeakerDolbyPLIIxHandler proLogic;
    proLogic.SetWindow(mainDialog->GetRoot());
    proLogic.Refresh();
    // Checked before the picture, so a wrong angle can be told apart from wrong drawing.
    EXPECT_EQ(fan->GetClipAngle(), 50);
    // The window has to be redrawn and its messages handled before the presented picture is read.
    mainDialog->Redraw(TRUE);
    PumpUi();
    EXPECT_TRUE(kx::drawtest::MatchesGolden(kx::drawtest::PresentedPicture(mainDialog->GetSafeHwnd()),
                                            "pages_prologic_fan_50"));
}

}  // namespace
