// The menu elements: each attribute of the menu and menu item tables with
// their keyword and prefix rules, and where an item may end up.
#include "markup/elements/CmlCanvas.h"
#include "markup/elements/CmlMenu.h"
#include "support/ElementTestSupport.h"

using namespace elements_test;

namespace {

class MenuElements : public ElementDesktop {
protected:
    void SetUp() override
    {
        ElementDesktop::SetUp();
        Picture("b", 20, 10, 0xFF2080C0);
    }
};

ElementUnderTest MakeMenu(CallLog* log)
{
    auto* menu = new CRecordingMenu(log);
    return ElementUnderTest{CCmlMenu::Create(menu), [menu](StateMap& s) { menu->AddState(s); }, [menu] { delete menu; }};
}

TEST_F(MenuElements, MenuAttributes)
{
    RunAttributeCases(
        {
            {u"Background", u"Red", TRUE, "SetBackgroundColor FFFF0000"},
            {u"Image.Background", u"b.png", TRUE, R"(SetBackgroundImage C:\Skin\b.png)"},
            {u"Margin.Background", u"4,6", TRUE, "SetBackgroundMargin 4,0,0,6"},
            {u"Margin.Item", u"1,2,3,4", TRUE, "SetItemMargin 1,2,3,4"},
            {u"MaxWidth", u"200", TRUE, "SetMaxWidth 200"},
            {u"DynamicWidth", u"True", TRUE, "SetDynamicWidth 1"},
            {u"DynamicWidth", u"true", TRUE, "SetDynamicWidth 0"},
            {u"TrackingAlign", u"TOP", TRUE, "SetTrackingAlign 1"},
            {u"TrackingAlign", u"Top", TRUE, "SetTrackingAlign 0"},
            {u"TrackingOffset", u"3,-4", TRUE, "SetTrackingOffset 3,-4"},
            {u"TrackingOffset", u"12", TRUE, "SetTrackingOffset 0,12"},
            {u"Opacity", u"1.5", TRUE, "SetTransparency 0 0"},
            {u"Opacity", u"0.25", TRUE, "SetTransparency 75 0"},
            {u"Border", u"3", TRUE, "border=3"},
            {u"Border.Color", u"Blue", TRUE, "borderColour=FF0000FF"},
            // The common attributes are not the menu's: taken, no effect.
            {u"Name", u"Jack", TRUE, ""},
            {u"Left", u"5", TRUE, ""},
            {u"Width", u"90", TRUE, ""},
            {u"Border", u"", FALSE, ""},
        },
        MakeMenu);
    EXPECT_EQ(CCmlMenu::Create(nullptr), nullptr);
}

class CRecordedItemElement : public CCmlMenuItem {
public:
    explicit CRecordedItemElement(CallLog* log) : m_pLog(log) {}
    void CreateSkinObject() override
    {
        recorder = new CRecordingMenuItem(m_pLog);
        AdoptItem(recorder);
    }
    CRecordingMenuItem* recorder = nullptr;

private:
    CallLog* m_pLog;
};

ElementUnderTest MakeItem(CallLog* log)
{
    auto* element = new CRecordedItemElement(log);
    element->CreateSkinObject();
    return ElementUnderTest{element, [](StateMap&) {}};
}

TEST_F(MenuElements, MenuItemAttributes)
{
    RunAttributeCases(
        {
            {u"Name", u"Rear", TRUE, "SetName Rear"},
            {u"Flags", u"Checked,Disabled", TRUE, "SetFlags 00000008"},
            {u"Flags", u"Disabled", TRUE, "SetFlags 00000002"},
            {u"Flags", u"Checked Separator", TRUE, "SetFlags 00000800"},
            {u"Flags", u"Greyed", TRUE, ""},
            {u"Content", u"ml_Save", TRUE, "SetText Save"},
            {u"Height", u"30", TRUE, "SetHeight 30"},
            {u"TitleWidth", u"20", TRUE, "SetTitleWidth 20"},
            {u"SkipTitleDrawing", u"True", TRUE, "SetSkipTitleDrawing 1"},
            {u"DrawTextContent", u"False", TRUE, "SetDrawTextContent 0"},
            {u"Effect", u"Image", TRUE, "SetEffect 1"},
            {u"Effect", u"ColorMasking", TRUE, "SetEffect 2"},
            {u"Effect", u"Glow", TRUE, "SetEffect 3"},
            {u"Image.Icon", u"b.png", TRUE, R"(SetIconImage C:\Skin\b.png)"},
            {u"Image.Icon", u"gone.png", TRUE, R"(SetIconImage C:\Skin\gone.png; failed C:\Skin\gone.png)"},
            {u"Image.Check", u"b.png", TRUE, R"(SetCheckImage C:\Skin\b.png)"},
            {u"Image.SubMenu", u"b.png", TRUE, R"(SetSubMenuImage C:\Skin\b.png)"},
            {u"Image.Separator", u"b.png", TRUE, R"(SetSeparatorImage C:\Skin\b.png)"},
            {u"Normal.Background", u"Blue", TRUE, "SetBackgroundColor 0 FF0000FF"},
            {u"Over.Background", u"Red", TRUE, "SetBackgroundColor 1 FFFF0000"},
            {u"Normal.Image.Background", u"b.png", TRUE, R"(SetItemBackgroundImage 0 C:\Skin\b.png)"},
            {u"Over.Image.Content", u"gone.png", TRUE,
             R"(SetItemContentImage 1 C:\Skin\gone.png; failed C:\Skin\gone.png)"},
            {u"Over.Text.Foreground", u"Red", TRUE, "SetTextColor 1 FFFF0000"},
            {u"Normal.Text.FontName", u"Arial", TRUE, "SetFontName 0 Arial"},
            {u"Over.Text.FontWeight", u"Bold", TRUE, "SetFontBold 1 1"},
            {u"Normal.Text.FontWeight", u"bold", TRUE, "SetFontBold 0 0"},
            {u"Normal.Text.FontHeight", u"12", TRUE, "SetFontHeight 0 12"},
            {u"Over.Text.FontHeight", u"0", TRUE, "SetFontHeight 1 1"},
            {u"Normal.LightColor", u"Red", TRUE, "SetLightColor FFFF0000"},
            {u"Over.LightColor", u"Red", TRUE, "SetLightColor FFFF0000"},
            {u"Over.Unknown", u"1", TRUE, ""},
            {u"normal.Background", u"Blue", FALSE, ""},
            {u"Text", u"x", FALSE, ""},
            {u"Name", u"", FALSE, ""},
        },
        MakeItem);
}

TEST_F(MenuElements, MenuItemFontHeightScalesByTheDpi)
{
    m_host->dpi = 120;
    CallLog log;
    ElementUnderTest e = MakeItem(&log);
    e.element->SetAttribute(u"Normal.Text.FontHeight", u"12");
    e.element->SetAttribute(u"Over.Text.FontHeight", u"0");
    EXPECT_EQ(log, (CallLog{"SetFontHeight 0 9", "SetFontHeight 1 1"}));
    e.element->Release();
}

// An item joins the menu of a menu element; under anything else it adds
// nothing and is freed with its element (LeakSanitizer watches).
TEST_F(MenuElements, AnItemJoinsOnlyAMenuElementsMenu)
{
    CallLog log;
    CRecordingMenu menu(&log);
    ICmlObject* menuElement = CCmlMenu::Create(&menu);
    ICmlObject* item = MakeCmlElement<CCmlMenuItem>();
    item->SetId(10007);
    item->SetParent(menuElement);
    EXPECT_EQ(item->EndElement(), 1);
    menuElement->Release();
    ASSERT_EQ(menu.GetItemCount(), 1);
    EXPECT_EQ(menu.GetItem(0)->GetId(), 10007);
    EXPECT_EQ(log, CallLog{"AddItem 10007"});

    CxSkinPanel panel;  // a skin object whose type is "control", like every control
    ICmlObject* canvas = CCmlCanvas::Create(&panel);
    CmlLoadReport report;
    {
        CCmlLoadScope scope(nullptr, report);
        ICmlObject* stray = MakeCmlElement<CCmlMenuItem>();
        stray->SetParent(canvas);
        EXPECT_EQ(stray->EndElement(), 1);
        ICmlObject* orphan = MakeCmlElement<CCmlMenuItem>();
        EXPECT_EQ(orphan->EndElement(), 1);
        orphan->Release();
    }
    canvas->Release();
    EXPECT_EQ(panel.GetChildCount(), 0);
    EXPECT_EQ(ReportLines(report), std::vector<std::string>{"element: SkinMenuItem: its parent is no menu"});
}

}  // namespace
