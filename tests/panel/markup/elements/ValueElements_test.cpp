// The slider, combo box (with its items), text box and shape elements:
// each attribute of their tables against recording controls, and the
// edge cases of their values.
#include "markup/elements/CmlComboBox.h"
#include "markup/elements/CmlShape.h"
#include "markup/elements/CmlSlider.h"
#include "markup/elements/CmlStatic.h"
#include "markup/elements/CmlTextbox.h"
#include "support/ElementTestSupport.h"
#include "support/RecordingValueControls.h"

using namespace elements_test;

namespace {

class ValueElements : public ElementDesktop {
protected:
    void SetUp() override
    {
        ElementDesktop::SetUp();
        Picture("b", 20, 10, 0xFF2080C0);
    }
};

TEST_F(ValueElements, SliderAttributes)
{
    RunAttributeCases(
        {
            {u"Orientation", u"Horizontal", TRUE, "SetOrientation 1"},
            {u"Orientation", u"horizontal", TRUE, "SetOrientation 0"},
            {u"Type", u"ProgressBar", TRUE, "SetType 1"},
            {u"Type", u"Slider", TRUE, "SetType 0"},
            {u"Image.Bar.Normal", u"b.png", TRUE, R"(SetBarImage C:\Skin\b.png)"},
            {u"Image.Bar.Color", u"b.png", TRUE, R"(SetBarFillImage C:\Skin\b.png)"},
            {u"Image.Bar.Disable", u"b.png", TRUE, R"(SetBarDisableImage C:\Skin\b.png)"},
            {u"Image.Thumb.Normal", u"b.png", TRUE, R"(SetThumbImage C:\Skin\b.png)"},
            // A missing picture leaves its slot empty; the load goes on.
            {u"Image.Bar.Normal", u"gone.png", TRUE, R"(SetBarImage C:\Skin\gone.png; failed C:\Skin\gone.png)"},
            {u"Image.Thumb.Normal", u"gone.png", TRUE, R"(SetThumbImage C:\Skin\gone.png; failed C:\Skin\gone.png)"},
            {u"Minimum", u"-5", TRUE, "SetMinimum -5"},
            {u"Maximum", u"50", TRUE, "SetMaximum 50"},
            {u"SmallChange", u"0.25", TRUE, "SetSmallChange 25; divisor=100"},
            {u"SmallChange", u"0.5", TRUE, "SetSmallChange 5; divisor=10"},
            {u"SmallChange", u"2", TRUE, "SetSmallChange 2"},
            {u"SmallChange", u"1.", TRUE, "SetSmallChange 1"},
            {u"SmallChange", u"0.000001", TRUE, "SetSmallChange 1; divisor=1000000"},
            // Seven or more digits after the point would overflow the divisor.
            {u"SmallChange", u"0.0000001", TRUE, ""},
            {u"SmallChange", u"0.1234567891", TRUE, ""},
            {u"Pos", u"12.5", TRUE, "pos=12.5"},
            {u"Pos", u"  7", TRUE, "pos=7"},
            {u"Tooltip.Show", u"True", TRUE, "ShowValueTip 1"},
            {u"Tooltip.Show", u"true", TRUE, "ShowValueTip 0"},
            {u"Ticks", u"0,,50,100", TRUE, "SetTicks 0,50,100"},
            {u"Width", u"120", TRUE, "SetWidth 120"},
            // Unknown names are refused.
            {u"Step", u"1", FALSE, ""},
            {u"Minimum", u"", FALSE, ""},
        },
        MakeRecorded<CCmlSlider, CRecordingSlider>);
}

TEST_F(ValueElements, SliderPositionIsStoredAsWrittenWhateverTheStep)
{
    CallLog log;
    auto* element = new CRecordedElement<CCmlSlider, CRecordingSlider>(&log);
    element->CreateSkinObject();
    element->SetAttribute(u"SmallChange", u"0.5");
    element->SetAttribute(u"Maximum", u"10");
    element->SetAttribute(u"Pos", u"12.5");
    EXPECT_FLOAT_EQ(element->recorder->GetPos(), 12.5f);
    EXPECT_EQ(element->recorder->GetValueDivisor(), 10u);
    // Steps after a refused one keep the divisor the last good one set.
    element->SetAttribute(u"SmallChange", u"0.12345678");
    EXPECT_EQ(element->recorder->GetValueDivisor(), 10u);
    EXPECT_EQ(element->recorder->GetSmallChange(), 5);
    element->Release();
}

TEST_F(ValueElements, ComboBoxAttributes)
{
    RunAttributeCases(
        {
            {u"Image.Background", u"b.png", TRUE, R"(SetLabelBkImage C:\Skin\b.png)"},
            {u"Image.Background", u"gone.png", TRUE, R"(SetLabelBkImage C:\Skin\gone.png; failed C:\Skin\gone.png)"},
            {u"Label.Left", u"3", TRUE, "SetLabelLeft 3"},
            {u"Label.Top", u"4", TRUE, "SetLabelTop 4"},
            {u"Label.Width", u"50", TRUE, "SetLabelWidth 50"},
            {u"Label.Height", u"18", TRUE, "SetLabelHeight 18"},
            {u"Dropbutton.Left", u"60", TRUE, "SetDropButtonLeft 60"},
            {u"Dropbutton.Top", u"1", TRUE, "SetDropButtonTop 1"},
            {u"Dropbutton.Width", u"16", TRUE, "SetDropButtonWidth 16"},
            {u"Dropbutton.Height", u"20", TRUE, "SetDropButtonHeight 20"},
            {u"Dropbutton.Image.Normal", u"b.png", TRUE, R"(SetDropButtonNormalImage C:\Skin\b.png)"},
            {u"Dropbutton.Image.MouseOver", u"b.png", TRUE, R"(SetDropButtonOverImage C:\Skin\b.png)"},
            {u"Dropbutton.Image.Selected", u"b.png", TRUE, R"(SetDropButtonSelectedImage C:\Skin\b.png)"},
            {u"Dropbutton.Image.Disable", u"b.png", TRUE, R"(SetDropButtonDisableImage C:\Skin\b.png)"},
            {u"Droplist.Margin", u"4,6", TRUE, "SetDropListMargin 4 0 0 6"},
            {u"Droplist.Margin", u"1,2,3,4", TRUE, "SetDropListMargin 1 2 3 4"},
            {u"Droplist.Width", u"100", TRUE, "SetDropListWidth 100"},
            {u"Droplist.DynamicWidth", u"False", TRUE, "SetDropListDynamicWidth 0"},
            {u"Droplist.DynamicWidth", u"false", TRUE, "SetDropListDynamicWidth 1"},
            {u"Droplist.Height", u"120", TRUE, "SetDropListHeight 120"},
            {u"Droplist.Background", u"Red", TRUE, "SetItemBackColor 0 FFFF0000"},
            {u"Droplist.Image.Background", u"b.png", TRUE, R"(SetDropListBackgroundImage C:\Skin\b.png)"},
            {u"Droplist.Image.BottomHeight", u"6", TRUE, "SetBottomHeight 6"},
            {u"Item.Height", u"20", TRUE, "SetItemHeight 20"},
            {u"Item.Image.Normal", u"b.png", TRUE, R"(SetItemImage 0 C:\Skin\b.png)"},
            {u"Item.Image.Selected", u"b.png", TRUE, R"(SetItemImage 1 C:\Skin\b.png)"},
            {u"Item.Background.Selected", u"Blue", TRUE, "SetItemBackColor 1 FF0000FF"},
            {u"Item.Text.Color.Normal", u"White", TRUE, "SetItemTextColor 0 FFFFFFFF"},
            {u"Item.Text.Color.Selected", u"Red", TRUE, "SetItemTextColor 1 FFFF0000"},
            {u"Item.Text.FontName", u"Tahoma", TRUE, "SetItemFontName 0 Tahoma; SetItemFontName 1 Tahoma"},
            {u"Item.Text.FontWeight", u"Bold", TRUE, "SetItemFontWeight 0 1; SetItemFontWeight 1 1"},
            {u"Item.Text.FontWeight", u"bold", TRUE, "SetItemFontWeight 0 0; SetItemFontWeight 1 0"},
            {u"Item.Text.FontHeight", u"0.5", TRUE, "SetItemFontHeight 0 1; SetItemFontHeight 1 1"},
            {u"Item.Text.FontHeight", u"250", TRUE, "SetItemFontHeight 0 100; SetItemFontHeight 1 100"},
            {u"Scroll.Image.Background", u"b.png", TRUE, R"(SetScrollBackgroundImage C:\Skin\b.png)"},
            {u"Scroll.Image.Thumb", u"b.png", TRUE, R"(SetScrollThumbImage C:\Skin\b.png)"},
            {u"ScrollButton.Top.Image.Normal", u"b.png", TRUE, R"(SetScrollButtonImage C:\Skin\b.png 1 0)"},
            {u"ScrollButton.Top.Image.MouseOver", u"b.png", TRUE, R"(SetScrollButtonImage C:\Skin\b.png 1 1)"},
            {u"ScrollButton.Top.Image.Selected", u"b.png", TRUE, R"(SetScrollButtonImage C:\Skin\b.png 1 2)"},
            {u"ScrollButton.Top.Image.Disable", u"b.png", TRUE, R"(SetScrollButtonImage C:\Skin\b.png 1 3)"},
            {u"ScrollButton.Bottom.Image.Normal", u"b.png", TRUE, R"(SetScrollButtonImage C:\Skin\b.png 0 0)"},
            {u"ScrollButton.Bottom.Image.MouseOver", u"b.png", TRUE, R"(SetScrollButtonImage C:\Skin\b.png 0 1)"},
            {u"ScrollButton.Bottom.Image.Selected", u"b.png", TRUE, R"(SetScrollButtonImage C:\Skin\b.png 0 2)"},
            {u"ScrollButton.Bottom.Image.Disable", u"b.png", TRUE, R"(SetScrollButtonImage C:\Skin\b.png 0 3)"},
            {u"Text", u"ml_Save", TRUE, "SetText Save"},
            // Unknown names are taken and change nothing.
            {u"Items", u"3", TRUE, ""},
            {u"Item.Height", u"", FALSE, ""},
        },
        MakeRecorded<CCmlComboBox, CRecordingComboBox>);
}

TEST_F(ValueElements, ComboBoxFontHeightsFollowTheDpiAndNeverReachZero)
{
    struct Case {
        int dpi;
        const char16_t* value;
        const char* effect;
    } cases[] = {
        {144, u"12", "SetItemFontHeight 0 8; SetItemFontHeight 1 8"},
        {120, u"12", "SetItemFontHeight 0 9; SetItemFontHeight 1 9"},
        {120, u"0", "SetItemFontHeight 0 1; SetItemFontHeight 1 1"},
    };
    for (const Case& c : cases) {
        m_host->dpi = c.dpi;
        RunAttributeCases({{u"Item.Text.FontHeight", c.value, TRUE, c.effect}},
                          MakeRecorded<CCmlComboBox, CRecordingComboBox>);
    }
}

// A combo box element with items under it, ended as the parser ends them.
class ComboItems : public ValueElements {
protected:
    ICmlObject* Item(ICmlObject* parent, std::initializer_list<std::pair<const char16_t*, const char16_t*>> attributes)
    {
        auto* item = MakeCmlElement<CCmlComboBoxItem>();
        item->SetId(++m_nextId);
        item->SetParent(parent);
        for (const auto& [name, value] : attributes)
            EXPECT_TRUE(item->SetAttribute(name, value));
        EXPECT_EQ(item->EndElement(), 1);
        return item;
    }
    int m_nextId = 100;
};

TEST_F(ComboItems, ItemsAppendTheirEntriesInDocumentOrder)
{
    CallLog log;
    auto* combo = new CRecordedElement<CCmlComboBox, CRecordingComboBox>(&log);
    combo->CreateSkinObject();
    CmlLoadReport report;
    {
        CCmlLoadScope scope(nullptr, report);
        ICmlObject* first = Item(combo, {{u"Name", u"front"}, {u"Content", u"Front"}});
        EXPECT_EQ(first->GetSkinObject(), nullptr);
        EXPECT_EQ(first->GetParent(), combo);
        // A language key shows its text; no content adds an empty entry.
        Item(combo, {{u"Content", u"ml_Save"}, {u"Name", u"save"}});
        Item(combo, {{u"Name", u"blank"}});
        // An empty name value keeps the empty name.
        Item(combo, {{u"Name", u""}, {u"Content", u"Rear"}, {u"Colour", u"Red"}});
    }
    EXPECT_EQ(log, (CallLog{"AddString Front", "SetItemName 0 front", "AddString Save", "SetItemName 1 save",
                            "AddString ", "SetItemName 2 blank", "AddString Rear", "SetItemName 3 "}));
    CxSkinComboBox* control = combo->recorder;
    ASSERT_EQ(control->GetCount(), 4);
    EXPECT_EQ(control->GetItemName(1), u"save");
    EXPECT_EQ(ReportLines(report), (std::vector<std::string>{"attribute: Colour=Red"}));
    // The combo box element releases its items with it (and the control
    // it never created).
    EXPECT_EQ(combo->GetChildren().size(), 4u);
    combo->Release();
}

TEST_F(ComboItems, AnItemUnderAnotherParentAddsNothing)
{
    CallLog log;
    // A static under a canvas: its control's type says "control" as a combo box's does.
    auto* label = new CRecordedElement<CCmlStatic, CRecordingStatic>(&log);
    label->CreateSkinObject();
    CmlLoadReport report;
    {
        CCmlLoadScope scope(nullptr, report);
        Item(label, {{u"Name", u"x"}, {u"Content", u"X"}});
        Item(nullptr, {{u"Name", u"y"}})->Release();
    }
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ReportLines(report), (std::vector<std::string>{"element: ComboBoxItem: its parent is no combo box",
                                                             "element: ComboBoxItem: its parent is no combo box"}));
    label->Release();
}

TEST_F(ValueElements, TextBoxAttributes)
{
    RunAttributeCases(
        {
            {u"BackgroundImage", u"b.png", TRUE, R"(SetBackgroundImage C:\Skin\b.png)"},
            // The box's own setter does not throw: nothing fails the load.
            {u"BackgroundImage", u"gone.png", TRUE, R"(SetBackgroundImage C:\Skin\gone.png)"},
            {u"ClearText", u"True", TRUE, "SetClearText 1"},
            {u"ClearText", u"False", TRUE, "SetClearText 0"},
            {u"Password", u"True", TRUE, "SetPassword 1"},
            {u"IsNumberOnly", u"True", TRUE, "SetNumberOnly 1"},
            {u"IsNatural", u"False", TRUE, "SetNatural 0"},
            {u"IsReadOnly", u"True", TRUE, "SetReadOnly 1"},
            // Only the two exact words act.
            {u"IsReadOnly", u"1", TRUE, ""},
            {u"Password", u"true", TRUE, ""},
            {u"MaxLength", u"12", TRUE, "SetMaxLength 12"},
            {u"InputHintText", u"ml_Tip", TRUE, "SetInputHintText Press here"},
            {u"InputHintText", u"Name", TRUE, "SetInputHintText Name"},
            {u"SelectedBackColor", u"Blue", TRUE, "SetSelectedBackColor FF0000FF"},
            {u"CaretColor", u"Red", TRUE, "SetCaretColor FFFF0000"},
            // The common text also fills the edit buffer.
            {u"Text", u"ml_Save", TRUE, "SetText Save; SetEditText Save 0"},
            {u"Text", u"Late", TRUE, "SetText Late; SetEditText Late 0; textTranslated=0"},
            {u"Multiline", u"True", TRUE, ""},
            {u"MaxLength", u"", FALSE, ""},
        },
        MakeRecorded<CCmlTextbox, CRecordingTextBox>);
}

TEST_F(ValueElements, ShapeAttributes)
{
    RunAttributeCases(
        {
            {u"Type", u"Ellipse", TRUE, "SetShapeKind 1"},
            {u"Type", u"Triangle", TRUE, "SetShapeKind 2"},
            {u"Type", u"ellipse", TRUE, "SetShapeKind 0"},
            {u"Fill", u"Gradient", TRUE, "SetFillMode 2"},
            {u"Fill", u"Solid", TRUE, "SetFillMode 1"},
            {u"Fill", u"None", TRUE, "SetFillMode 0"},
            {u"Solid.Color", u"Red", TRUE, "SetShapeColor FFFF0000"},
            {u"Gradient.StartPoint", u"0.5,1", TRUE, "SetGradientStart 0.5 1"},
            {u"Gradient.EndPoint", u"1,0.25", TRUE, "SetGradientEnd 1 0.25"},
            {u"Gradient.StartPoint", u"0.5", TRUE, ""},
            {u"Gradient.EndPoint", u"0,0.5,1", TRUE, ""},
            {u"Gradient.Stops", u"0,Red;1,Blue", TRUE, "stops=0,FFFF0000;1,FF0000FF"},
            {u"Gradient.Stops", u"0,Red;0,Blue", TRUE, "stops=0,FFFF0000"},
            // Pieces of other than two parts are skipped; the order of positions is the shape's rule.
            {u"Gradient.Stops", u"0,Red;0.5;0.5,White,1;1,Blue;0.8,Red", TRUE, "stops=0,FFFF0000;1,FF0000FF"},
            {u"Corner", u"4", TRUE, ""},
            {u"Fill", u"", FALSE, ""},
        },
        MakeRecorded<CCmlShape, CRecordingShape>);
}

TEST_F(ValueElements, ShapePointsAreFractionsOfTheSizeSetBeforeThem)
{
    CallLog log;
    auto* element = new CRecordedElement<CCmlShape, CRecordingShape>(&log);
    element->CreateSkinObject();
    element->SetAttribute(u"Gradient.EndPoint", u"1,1");
    element->SetAttribute(u"Width", u"100");
    element->SetAttribute(u"Height", u"50");
    element->SetAttribute(u"Gradient.StartPoint", u"0.5,1");
    EXPECT_EQ(element->recorder->GetGradientEnd().x, 0);
    EXPECT_EQ(element->recorder->GetGradientStart().x, 50);
    EXPECT_EQ(element->recorder->GetGradientStart().y, 50);
    element->Release();
}

}  // namespace
