// The common attributes every element over a control applies: one row per
// attribute with its edge cases, the size copies, the order-dependent font
// style and background, the DPI scaling, and an element without a control.
#include "markup/elements/CmlStatic.h"
#include "support/ElementTestSupport.h"

using namespace elements_test;

namespace {

// An element with only the common attributes.
class CBareElement : public CCmlObject {};

using CRecordedBare = CRecordedElement<CBareElement, CRecordingCtrl<CxSkinCtrl>>;

// Fixes the two template arguments under a plain name, so that the function itself can be handed
// to RunAttributeCases.
ElementUnderTest MakeBare(CallLog* log) { return MakeRecorded<CBareElement, CRecordingCtrl<CxSkinCtrl>>(log); }

class CommonAttributes : public ElementDesktop {};

TEST_F(CommonAttributes, EachAttributeReachesTheControl)
{
    // Each row starts from a fresh control: FontUnderline expects style 4, not the 6 it would give
    // after the FontItalic row. Numbers are read leniently, so " +7px" is 7 and "abc" is 0.
    // Opacity becomes a transparency percentage cut to a whole number: 0.333 gives 66.7, then 66.
    // Skew is whole degrees over 45, held between -1 and 1: 30.9 gives 30/45. A scale below 0.1
    // becomes 1 rather than 0.1, but one above 10 is held at 10.
    RunAttributeCases(
        {
            {u"Name", u"Vol", TRUE, "SetName Vol"},
            {u"Name", u"", FALSE, ""},
            {u"Left", u"-5", TRUE, "SetLeft -5"},
            {u"Left", u"abc", TRUE, "SetLeft 0"},
            {u"Top", u" +7px", TRUE, "SetTop 7"},
            {u"Width", u"30", TRUE, "SetWidth 30"},
            {u"Width", u"-3", TRUE, ""},
            {u"Height", u"12", TRUE, "SetHeight 12"},
            {u"Height", u"-1", TRUE, ""},
            {u"Tooltip", u"ml_Tip", TRUE, "SetToolTip Press here; toolTipKey=ml_Tip"},
            {u"ToolTip", u"plain words", TRUE, "SetToolTip plain words"},
            {u"Tag", u"ml_Save", TRUE, "SetTag Save"},
            {u"Text", u"ml_Save", TRUE, "SetText Save"},
            {u"Text", u"Save", TRUE, "SetText Save; textTranslated=0"},
            {u"Visibility", u"Hidden", TRUE, "visible=0"},
            {u"Visibility", u"Collapsed", TRUE, ""},
            {u"Opacity", u"0.333", TRUE, "SetTransparency 66"},
            {u"Opacity", u"0.25", TRUE, "SetTransparency 75"},
            {u"Opacity", u"1.5", TRUE, "SetTransparency 0"},
            {u"Opacity", u"-2", TRUE, "SetTransparency 100"},
            {u"Opacity", u"half", TRUE, "SetTransparency 100"},
            {u"TransformOrigin", u"0.2", TRUE, ""},
            {u"TransformOrigin", u"0.2,0.3,0.4", TRUE, ""},
            {u"TransformOrigin", u"2,-1", TRUE, "originX=1; originY=0"},
            {u"TransformOrigin", u"0.25,0.75", TRUE, "originX=0.25; originY=0.75"},
            {u"RotateAngle", u"45.5", TRUE, "SetRotateAngle 45.5 0"},
            {u"RotateAngle", u"400", TRUE, "SetRotateAngle 360 0"},
            {u"RotateAngle", u"-5", TRUE, "SetRotateAngle 0 0"},
            {u"ScaleX", u"0.05", TRUE, "SetScaleX 1"},
            {u"ScaleX", u"12", TRUE, "SetScaleX 10"},
            {u"ScaleX", u"0.1", TRUE, "SetScaleX 0.1"},
            {u"ScaleY", u"2.5", TRUE, "SetScaleY 2.5"},
            {u"SkewAngleY", u"30.9", TRUE, "skewY=0.666667"},
            {u"SkewAngleX", u"60", TRUE, "skewX=1"},
            {u"SkewAngleX", u"-90", TRUE, "skewX=-1"},
            {u"Cursor", u"Hand", TRUE, "SetCursor 32649 1"},
            {u"Cursor", u"hand", TRUE, "SetCursor 32512 1"},
            {u"Cursor", u"WaitCursor", TRUE, "SetCursor 32514 1"},
            {u"Cursor", u"SizeNWSE", TRUE, "SetCursor 32642 1"},
            {u"Cursor", u"None", TRUE, "SetCursor 301 0"},
            {u"Background", u"#FF0000", TRUE, "SetBackground FFFF0000; hasBackground=1"},
            {u"Background", u"Transparent", TRUE, ""},
            {u"Foreground", u"Red", TRUE, "SetForeground FFFF0000"},
            {u"Foreground", u"red", TRUE, "SetForeground FFFFFFFF"},
            {u"FontFamily", u"Tahoma", TRUE, "SetFontFamily Tahoma"},
            {u"FontSize", u"12", TRUE, "SetFontSize 12"},
            {u"FontSize", u"12.9", TRUE, "SetFontSize 12"},
            {u"FontSize", u"0", TRUE, "SetFontSize 1"},
            {u"FontSize", u"250", TRUE, "SetFontSize 100"},
            {u"FontWeight", u"Bold", TRUE, "SetFontStyle 1"},
            {u"FontWeight", u"bold", TRUE, "SetFontStyle 0"},
            {u"FontItalic", u"True", TRUE, "SetFontStyle 2"},
            {u"FontUnderline", u"True", TRUE, "SetFontStyle 4"},
            {u"Text.HorizontalAlignment", u"Left", TRUE, "SetTextHAlign 0"},
            {u"Text.HorizontalAlignment", u"Right", TRUE, "SetTextHAlign 2"},
            {u"Text.HorizontalAlignment", u"Center", TRUE, ""},
            {u"Text.VerticalAlignment", u"Top", TRUE, "SetTextVAlign 0"},
            {u"Text.VerticalAlignment", u"Bottom", TRUE, "SetTextVAlign 2"},
            {u"Text.VerticalAlignment", u"Middle", TRUE, ""},
            {u"Freeze", u"True", TRUE, "SetFreeze 1"},
            {u"Freeze", u"False", TRUE, ""},
            {u"Colour", u"Red", FALSE, ""},
            {u"name", u"Vol", FALSE, ""},
        },
        MakeBare);
}

// Attributes whose effect depends on what came before.
TEST_F(CommonAttributes, LaterAttributesBuildOnEarlierOnes)
{
    // Declared before the element because its recording control keeps writing to it until the
    // release at the end.
    CallLog log;
    auto* element = new CRecordedBare(&log);
    element->CreateSkinObject();
    // One control takes all the attributes below, unlike the table's rows, so each step sees the
    // state that the earlier ones left.
    CxSkinCtrl* control = element->recorder;

    element->SetAttribute(u"FontWeight", u"Bold");
    element->SetAttribute(u"FontItalic", u"True");
    element->SetAttribute(u"FontUnderline", u"True");
    // Each attribute adds its own bit to the style already there: 1 for bold, 2 for italic and 4
    // for underline make 7.
    EXPECT_EQ(control->GetFontStyle(), 7);
    element->SetAttribute(u"FontWeight", u"Normal");
    EXPECT_EQ(control->GetFontStyle(), 6) << "any other weight clears only the bold bit";

    element->SetAttribute(u"Background", u"#FF0000");
    // Transparent clears the flag that says there is a background and leaves the colour alone, so
    // both have to be checked.
    element->SetAttribute(u"Background", u"Transparent");
    EXPECT_FALSE(control->HasBackground());
    EXPECT_EQ(control->GetBackground(), 0xFFFF0000u) << "the colour stays stored, unused";

    element->SetAttribute(u"Visibility", u"Hidden");
    element->SetAttribute(u"Visibility", u"Collapsed");
    EXPECT_TRUE(control->IsVisible()) << "any value but Hidden shows the control";

    element->SetAttribute(u"SkewAngleX", u"45");
    // The two axes are stored apart: 45 degrees gives 45/45 = 1 for X, and -9 gives -9/45 = -0.2
    // for Y without disturbing X.
    element->SetAttribute(u"SkewAngleY", u"-9");
    EXPECT_DOUBLE_EQ(control->GetSkewX(), 1.0);
    EXPECT_DOUBLE_EQ(control->GetSkewY(), -0.2);

    element->SetAttribute(u"Width", u"40");
    element->SetAttribute(u"Height", u"25");
    // A negative size is dropped before it reaches either copy, so the element's own size and the
    // control's width must both still be 40.
    element->SetAttribute(u"Width", u"-8");
    EXPECT_EQ(element->GetSize().cx, 40);
    EXPECT_EQ(element->GetSize().cy, 25);
    EXPECT_EQ(control->GetWidth(), 40);
    element->Release();
}

// The size is multiplied by 96/dpi and cut to a whole number: 12 at 120 dpi is 9.6, so 9. At 192
// dpi a size of 1 would be cut from 0.5 to 0, and the lower limit of 1 catches it.
TEST_F(CommonAttributes, FontSizesScaleByTheToolkitsDpiAndNeverReachZero)
{
    struct Case {
        int dpi;
        const char16_t* size;
        unsigned expected;
    } cases[] = {
        {96, u"12", 12}, {120, u"12", 9}, {144, u"12", 8}, {120, u"0", 1}, {192, u"1", 1}, {120, u"100", 80},
    };
    for (const Case& c : cases) {
        // Set before the element exists, so that the new value is in force whenever the font size
        // is worked out.
        m_host->dpi = c.dpi;
        CallLog log;
        // A new element for each case keeps a size left by the previous one from passing for the
        // expected result.
        auto* element = new CRecordedBare(&log);
        element->CreateSkinObject();
        element->SetAttribute(u"FontSize", c.size);
        EXPECT_EQ(element->recorder->GetFontSize(), c.expected) << Str(c.size) << " at " << c.dpi;
        element->Release();
    }
}

TEST_F(CommonAttributes, AnElementWithoutAControlIgnoresEverything)
{
    // A static whose control could not be made.
    class CEmptyStatic : public CCmlStatic {
    public:
        // Doing nothing here leaves the element without a control even if one of the calls below
        // asks for it to be made.
        void CreateSkinObject() override {}
    };
    auto* element = new CEmptyStatic;
    auto* parent = new CEmptyStatic;
    // With no control the answer is FALSE even for names the static knows, whether they belong to
    // the common table or to its own.
    EXPECT_FALSE(element->SetAttribute(u"Name", u"x"));
    EXPECT_FALSE(element->SetAttribute(u"Source", u"b.png"));
    // The id and the parent have no control to go to here; the calls still have to work, because
    // the loader makes them for elements in general.
    element->SetId(10001);
    element->SetParent(parent);
    EXPECT_EQ(element->EndElement(), 0);
    EXPECT_EQ(element->GetSkinObject(), nullptr);
    EXPECT_EQ(element->GetType(), u"");
    // It still hangs under its parent, which releases it.
    EXPECT_EQ(parent->GetChildren().size(), 1u);
    // Releasing the parent is enough; a further Release on element would give up a reference that
    // its parent already holds.
    parent->Release();
}

}  // namespace
