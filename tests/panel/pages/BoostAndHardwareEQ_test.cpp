// The microphone boost page (slider or check box by the device's range and
// step) and the hardware equaliser page (levels, the poll's tolerance).
#include "support/PageTestSupport.h"

#include "app/HandlerFactory.h"
#include "pages/MicInBoostHandler.h"
#include "pages/PageHandlers.h"
#include "pages/SpeakerHWEQHandler.h"
#include "skin/SkinButton.h"
#include "skin/SkinTextBox.h"

using namespace kx::pagetest;

namespace {

// The page is made in Build rather than SetUp, because the range in the device's settings decides
// the mode at the first Refresh and differs from test to test.
class BoostPage : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        config.SetKind(u"BoostControl", FakeKind::Float);
    }
    void TearDown() override
    {
        // The page works on the main dialog's window, so it goes before the base class tears down.
        // If Build never ran, the pointer is null and delete does nothing.
        delete page;
        PageTest::TearDown();
    }
    // The device's boost range and value, the page with both modes' controls.
    void Build(const char16_t* maximum, const char16_t* minimum, const char16_t* step, const char16_t* value)
    {
        Device(kEndpointMicIn, {});
        // The index picks the figure: 1 is the maximum, 2 the minimum, 3 the step and 0 the
        // current value.
        config.SetValue(m_device, u"BoostControl", 1, maximum);
        config.SetValue(m_device, u"BoostControl", 2, minimum);
        config.SetValue(m_device, u"BoostControl", 3, step);
        config.SetValue(m_device, u"BoostControl", 0, value);
        sliderPanel = Add<CxSkinPanel>(mainDialog.get(), u"ShowSlider", {0, 0, 200, 50});
        checkPanel = Add<CxSkinPanel>(mainDialog.get(), u"ShowCheckBox", {0, 60, 200, 100});
        // The 100 differs from the 30 that the slider test expects from GetMax, so that check
        // passes only if Refresh sets the range.
        slider = Slider(u"Boost", 100);
        box = Add<CxSkinTextBox>(mainDialog.get(), u"BoostValue", {0, 110, 50, 130});
        low = Add<CxSkinCtrl>(mainDialog.get(), u"BoostLowValue", {0, 140, 50, 160});
        high = Add<CxSkinCtrl>(mainDialog.get(), u"BoostHighValue", {60, 140, 110, 160});
        check = Add<CxSkinButton>(mainDialog.get(), u"BtnEnableBoost", {0, 170, 20, 190});
        page = new CMicInBoostHandler;
        page->SetWindow(mainDialog->GetRoot());
        page->Refresh();
        // Drops the calls made while building, so TakeWrites later returns only what the test
        // itself caused.
        config.ClearCalls();
    }
    CMicInBoostHandler* page = nullptr;
    CxSkinPanel* sliderPanel = nullptr;
    CxSkinPanel* checkPanel = nullptr;
    CxSkinSlider* slider = nullptr;
    CxSkinTextBox* box = nullptr;
    CxSkinCtrl* low = nullptr;
    CxSkinCtrl* high = nullptr;
    CxSkinButton* check = nullptr;
};

TEST_F(BoostPage, OneStepIsACheckBoxThatTogglesBetweenTheEnds)
{
    // (20 - 0) / 20 is one step, which leaves only the two ends to choose from.
    Build(u"20", u"0", u"20", u"0");
    EXPECT_TRUE(page->IsCheckBoxMode());
    EXPECT_FALSE(sliderPanel->IsVisible());
    EXPECT_TRUE(checkPanel->IsVisible());
    // The first click goes from 0 to the maximum, 20, the second back to the minimum, 0.
    page->OnClick(u"BtnEnableBoost");
    page->OnClick(u"BtnEnableBoost");
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"BoostControl 20.000000 x0", "BoostControl 0.000000 x0"}));
    EXPECT_EQ(check->IsSelected(), 0);
}

TEST_F(BoostPage, ThreeStepsAreASliderWithItsEndsAndTheValueTruncated)
{
    // (30 - 0) / 10 is three steps, so the slider is used.
    Build(u"30", u"0", u"10", u"10");
    EXPECT_FALSE(page->IsCheckBoxMode());
    EXPECT_TRUE(sliderPanel->IsVisible());
    EXPECT_EQ(Narrow(low->GetText()), "0");
    EXPECT_EQ(Narrow(high->GetText()), "30");
    EXPECT_EQ(slider->GetMax(), 30);
    // Rounding would show 13; the box must cut 12.7 down to 12.
    page->OnSliderChanged(u"Boost", 12.7f, TRUE);
    EXPECT_EQ(Narrow(box->GetEditText()), "12");
    // A refused write keeps the value in force.
    config.SetResult(u"BoostControl", 5);
    // The write of 20 fails, so the box must still read 12.
    page->OnSliderChanged(u"Boost", 20, TRUE);
    EXPECT_EQ(Narrow(box->GetEditText()), "12");
}

TEST_F(BoostPage, AStepOfZeroOrLessIsACheckBox)
{
    // A step of 0 cannot be divided by, and -10 would give -3 steps; both must end in check box
    // mode. Each Refresh decides the mode afresh, so one page can go through all three steps.
    Build(u"30", u"0", u"0", u"0");
    EXPECT_TRUE(page->IsCheckBoxMode());
    config.SetValue(m_device, u"BoostControl", 3, u"-10");
    page->Refresh();
    EXPECT_TRUE(page->IsCheckBoxMode());
    config.SetValue(m_device, u"BoostControl", 3, u"15");
    page->Refresh();
    EXPECT_FALSE(page->IsCheckBoxMode()) << "30 / 15 is two steps";
}

class HardwareEQPage : public PageTest {};

TEST_F(HardwareEQPage, LevelsPassUnchangedAndThePollToleratesLessThan003)
{
    Device(kEndpointSpeaker, {{u"HWEQBassControl", u"3.5"}, {u"HWEQTrebleControl", u"-2"}});
    for (const char16_t* key : {u"HWEQBassControl", u"HWEQTrebleControl"})
        config.SetKind(key, FakeKind::Float);
    // Registration has to come first, since CreateHandlerByName finds the page by its panel name.
    RegisterPageHandlers();
    IHandler* made = CreateHandlerByName(u"HeadPhoneHWEQ");
    ASSERT_NE(made, nullptr);
    auto* page = static_cast<CSpeakerHWEQHandler*>(made);
    CxSkinSlider* bass = Slider(u"BassLevel", 12, -12);
    CxSkinSlider* treble = Slider(u"TrebleLevel", 12, -12);
    page->SetWindow(mainDialog->GetRoot());
    page->Refresh();
    EXPECT_EQ(FindBassLevelSlider(*page), bass);
    EXPECT_FLOAT_EQ(bass->GetValue(), 3.5f);
    EXPECT_FLOAT_EQ(treble->GetValue(), -2.0f);
    EXPECT_FALSE(page->PollChanged());
    // 3.52 against the refreshed 3.5 is 0.02, under the 0.03 limit; 3.55 below is 0.05, over it.
    config.SetValue(m_device, u"HWEQBassControl", u"3.52");
    EXPECT_FALSE(page->PollChanged()) << "0.02 apart is no change";
    config.SetValue(m_device, u"HWEQBassControl", u"3.55");
    EXPECT_TRUE(page->PollChanged()) << "0.05 apart is";

    page->OnSliderChanged(u"TrebleLevel", 4.25f, TRUE);
    // A slider name the page does not know must write nothing.
    page->OnSliderChanged(u"Other", 1, TRUE);
    // Nothing was drained earlier, so this also shows that Refresh and the polls write nothing.
    // 4.25 arrives unscaled.
    EXPECT_EQ(TakeWrites(), std::vector<std::string>{"HWEQTrebleControl 4.250000"});
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"HWEQTrebleControl 0"});
    // The page came from the factory as a pointer, so the test has to release it.
    page->Release();
}

}  // namespace
