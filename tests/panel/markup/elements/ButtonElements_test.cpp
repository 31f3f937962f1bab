// The button elements: each attribute of the button, check box and radio
// button tables, the chain of bases, the repeat button's narrower set, and
// pictures that do not load.
#include "markup/elements/CmlButton.h"
#include "support/ElementTestSupport.h"

using namespace elements_test;

namespace {

// Its one picture file is b.png, 20 by 10; gone.png is never written, so rows that name it show
// what an attribute does when the load fails.
class ButtonElements : public ElementDesktop {
protected:
    void SetUp() override
    {
        ElementDesktop::SetUp();
        Picture("b", 20, 10, 0xFF2080C0);
    }
};

TEST_F(ButtonElements, ButtonAttributes)
{
    // A row holds the name, the value, the answer of SetAttribute and the effects on the control,
    // joined by semicolons. A bare file name is looked up under C:\Skin\, while D:\b.png is taken
    // as it stands. A picture that fails to load still gives TRUE, since the attribute was known;
    // FALSE with no effects means the name or an empty value was refused.
    RunAttributeCases(
        {
            {u"Image.Normal", u"b.png", TRUE, R"(SetNormalSkin C:\Skin\b.png)"},
            {u"Image.Normal", u"gone.png", TRUE, R"(SetNormalSkin C:\Skin\gone.png; failed C:\Skin\gone.png)"},
            {u"Image.Normal", u"D:\\b.png", TRUE, R"(SetNormalSkin D:\b.png; failed D:\b.png)"},
            {u"Image.MouseOver", u"b.png", TRUE, R"(SetOverSkin C:\Skin\b.png)"},
            {u"Image.Selected", u"b.png", TRUE, R"(SetPowerSkin C:\Skin\b.png|||)"},
            {u"Image.Down", u"b.png", TRUE, R"(SetDownSkin C:\Skin\b.png)"},
            {u"Image.Disable", u"b.png", TRUE, R"(SetDisableSkin C:\Skin\b.png)"},
            {u"Image.Content", u"b.png", TRUE, R"(SetContentSkin C:\Skin\b.png)"},
            {u"Tooltip.Check", u"ml_Save", TRUE, "SetCheckToolTip Save"},
            {u"Width", u"40", TRUE, "SetWidth 40"},
            {u"Image.Uncheck.Normal", u"b.png", FALSE, ""},
            {u"GroupName", u"g", FALSE, ""},
            {u"Image.Normal", u"", FALSE, ""},
        },
        MakeRecorded<CCmlButton, CRecordingButton>);
}

TEST_F(ButtonElements, CheckboxAttributesAddToTheButtons)
{
    // Names the check box table lacks fall through to the button's, so Image.Down still reaches
    // SetDownSkin. Image.Check.Down is in neither table and is refused.
    RunAttributeCases(
        {
            {u"Image.Uncheck.Normal", u"b.png", TRUE, R"(SetUncheckNormalSkin C:\Skin\b.png)"},
            {u"Image.Uncheck.MouseOver", u"b.png", TRUE, R"(SetUncheckOverSkin C:\Skin\b.png)"},
            {u"Image.Check.Normal", u"b.png", TRUE, R"(SetCheckNormalSkin C:\Skin\b.png)"},
            {u"Image.Check.MouseOver", u"gone.png", TRUE,
             R"(SetCheckOverSkin C:\Skin\gone.png; failed C:\Skin\gone.png)"},
            // The unchecked set's down and disabled pictures are the button's.
            {u"Image.Down", u"b.png", TRUE, R"(SetDownSkin C:\Skin\b.png)"},
            {u"Image.Disable", u"b.png", TRUE, R"(SetDisableSkin C:\Skin\b.png)"},
            {u"Tooltip", u"ml_Tip", TRUE, "SetToolTip Press here; toolTipKey=ml_Tip"},
            {u"Image.Check.Down", u"b.png", FALSE, ""},
            {u"RepeatClick", u"True", FALSE, ""},
        },
        MakeRecorded<CCmlCheckbox, CRecordingCheckbox>);
}

TEST_F(ButtonElements, RadioButtonAttributesAddToTheCheckBoxes)
{
    // RepeatClick compares its value by exact case: "true" is accepted, but the flag keeps its
    // initial 0, so the row expects no effect.
    RunAttributeCases(
        {
            {u"GroupName", u"Speakers", TRUE, "SetGroupName Speakers"},
            {u"RepeatClick", u"True", TRUE, "repeatClick=1"},
            {u"RepeatClick", u"true", TRUE, ""},
            {u"Image.Check.Normal", u"b.png", TRUE, R"(SetCheckNormalSkin C:\Skin\b.png)"},
            {u"Image.Content", u"b.png", TRUE, R"(SetContentSkin C:\Skin\b.png)"},
            {u"Text", u"ml_Save", TRUE, "SetText Save"},
            {u"Group", u"Speakers", FALSE, ""},
        },
        MakeRecorded<CCmlRadioButton, CRecordingRadioButton>);
}

TEST_F(ButtonElements, RepeatButtonTakesTheButtonsAttributesOnly)
{
    // The last two rows guard the chain of bases: if this element were derived from the check box
    // or radio button instead of the button, they would answer TRUE.
    RunAttributeCases(
        {
            {u"Image.Normal", u"b.png", TRUE, R"(SetNormalSkin C:\Skin\b.png)"},
            {u"Tooltip.Check", u"x", TRUE, "SetCheckToolTip x"},
            {u"Image.Uncheck.Normal", u"b.png", FALSE, ""},
            {u"GroupName", u"g", FALSE, ""},
        },
        MakeRecorded<CCmlRepeatButton, CRecordingRepeatButton>);
}

// A missing picture empties only its own slot; the next attributes apply.
TEST_F(ButtonElements, AMissingPictureLeavesOnlyItsSlotEmpty)
{
    // The recording control writes to this log, so the log is declared first and outlives the
    // element.
    CallLog log;
    auto* element = new CRecordedElement<CCmlButton, CRecordingButton>(&log);
    element->CreateSkinObject();
    CmlLoadReport report;
    {
        // Failed pictures are noted in the report while this scope is open, so all three
        // attributes are set inside it.
        CCmlLoadScope scope(nullptr, report);
        // Loading a good picture first matters: without it the null check on the Normal slot would
        // pass even if a failed load left the slot untouched.
        element->SetAttribute(u"Image.Normal", u"b.png");
        EXPECT_TRUE(element->SetAttribute(u"Image.Normal", u"gone.png"));
        element->SetAttribute(u"Image.MouseOver", u"b.png");
    }
    CxSkinButton* button = element->recorder;
    EXPECT_EQ(button->GetImage(ButtonImage::Normal), nullptr) << "the setter let the old picture go";
    ASSERT_NE(button->GetImage(ButtonImage::Over), nullptr);
    EXPECT_EQ(button->GetImage(ButtonImage::Over)->GetWidth(), 20u);
    EXPECT_EQ(ReportLines(report), std::vector<std::string>{R"(image: C:\Skin\gone.png)"});
    // The control was never created in a window, so it goes with its element; every check on
    // button has to come before this call.
    element->Release();
}

}  // namespace
