// The container, window and embed elements: each attribute of the canvas,
// room panel, window and embed tables, handlers attached by name (and kept
// where one is attached already), and the room's failed pictures.
#include "markup/elements/CmlCanvas.h"
#include "markup/elements/CmlEmbed.h"
#include "markup/elements/CmlPanelVS.h"
#include "markup/elements/CmlSkinObjects.h"
#include "markup/elements/CmlWindow.h"
#include "support/ElementTestSupport.h"

using namespace elements_test;
using kx::skintest::kTestTemplate;

namespace {

class ContainerElements : public ElementDesktop {
protected:
    void SetUp() override
    {
        ElementDesktop::SetUp();
        Picture("b", 20, 10, 0xFF2080C0);
    }
};

TEST_F(ContainerElements, CanvasAttributes)
{
    // Unlike the button's pictures, Background.Image is loaded by the element itself and handed
    // over as a picture, hence 20x10 in the effect. A failed load therefore answers FALSE and no
    // setter is called. NoSuchPage shows that a name without a handler class still names the
    // panel. Words are matched by exact case: D3D gives style 2, d3d gives 0.
    RunAttributeCases(
        {
            {u"Name", u"SpeakerVol", TRUE, "SetName SpeakerVol; handler=SpeakerVol"},
            {u"Name", u"NoSuchPage", TRUE, "SetName NoSuchPage"},
            {u"Background.Image", u"b.png", TRUE, "SetBackgroundImage 20x10"},
            {u"Background.Image", u"gone.png", FALSE, R"(failed C:\Skin\gone.png)"},
            {u"Stretch", u"None", TRUE, "stretch=1"},
            {u"Stretch", u"Uniform", TRUE, "stretch=2"},
            {u"Stretch", u"UniformToFill", TRUE, "stretch=3"},
            {u"Stretch", u"Fill", TRUE, ""},
            {u"Scroll.cx", u"100", TRUE, "SetScrollRange 100 0"},
            {u"Scroll.cy", u"40", TRUE, "SetScrollRange 40 1"},
            {u"Page.cx", u"25", TRUE, "SetPageSize 25 0"},
            {u"Page.cy", u"10", TRUE, "SetPageSize 10 1"},
            {u"Animate.Style", u"D3D", TRUE, "SetAnimateStyle 2"},
            {u"Animate.Style", u"2D", TRUE, "SetAnimateStyle 1"},
            {u"Animate.Style", u"d3d", TRUE, "SetAnimateStyle 0"},
            {u"Visibility", u"Hidden", TRUE, "visible=0"},
            {u"Height", u"-4", TRUE, ""},
            {u"Source", u"b.png", FALSE, ""},
        },
        MakeRecorded<CCmlCanvas, CRecordingPanel>);
}

TEST_F(ContainerElements, CanvasHandlerTakesThePanelAsItsWindow)
{
    ICmlObject* element = MakeCmlElement<CCmlCanvas>();
    element->SetAttribute(u"Name", u"SpeakerVol");
    // The element gives out an interface pointer, which is turned into the skin object before the
    // cast down to the panel.
    auto* panel = static_cast<CxSkinPanel*>(AsSkinObject(element->GetSkinObject()));
    auto* handler = dynamic_cast<CFakeHandler*>(panel->GetHandler());
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->window, panel);
    element->Release();  // never created: the panel (and its handler) go with it
    // The log belongs to the host, so it can still be read after the panel and its handler are
    // gone. The panel and handler pointers can't be used any more at this point.
    EXPECT_EQ(m_host->log, (CallLog{"made SpeakerVol", "SpeakerVol: window", "SpeakerVol: release"}));
}

TEST_F(ContainerElements, HostBoundCanvasKeepsTheHandlerItsHostHolds)
{
    CallLog log;  // outlives the panel, whose handler writes to it
    CxSkinPanel panel;
    // This handler writes to the local log, which keeps the host's log for handlers made by the
    // load itself; that is why an empty host log proves none was made.
    panel.SetHandler(new CFakeHandler(&log, u"PanelVolume"));
    ICmlObject* element = CCmlCanvas::Create(&panel);
    EXPECT_TRUE(element->SetAttribute(u"Name", u"SpeakerVol"));
    // An element bound to an existing panel does not own it: the panel lives on the stack and is
    // still read after this release.
    element->Release();
    EXPECT_EQ(panel.GetName(), u"SpeakerVol") << "the name still names the panel";
    EXPECT_EQ(panel.GetHandler()->GetName(), u"PanelVolume");
    EXPECT_EQ(m_host->log, CallLog{}) << "no handler is made to be thrown away";
    EXPECT_EQ(CCmlCanvas::Create(nullptr), nullptr);
}

// The room's icons by word and index; each family of attributes is a row
// per icon.
struct RoomIconCase {
    // The word is the middle part of the attribute name, matched by exact case; the index is what
    // the room's setters and GetIcon take for the same icon.
    const char16_t* word;
    int index;
};
const RoomIconCase kRoomIcons[] = {{u"Head", 100}, {u"C", 0},  {u"L", 1},  {u"Lb", 2}, {u"Ls", 3},
                                   {u"R", 4},      {u"Rb", 5}, {u"Rs", 6}, {u"Sw", 7}};

TEST_F(ContainerElements, PanelVSAttributes)
{
    std::vector<std::u16string> names;  // the cases point into these
    std::vector<std::string> effects;
    // The cases keep c_str() pointers, and a short string holds its characters inside the string
    // object, so a vector that grew would leave them dangling. Nine icons with three strings each
    // need 27 places in both vectors. Another family of attributes in the loop below needs the
    // factor 3 raised.
    names.reserve(3 * std::size(kRoomIcons));
    effects.reserve(3 * std::size(kRoomIcons));
    // The refused rows mark the edges of the name matching: a lower-case c, the unknown words X
    // and Sub, and the ending Disabled in place of Disable.
    std::vector<AttributeCase> cases = {
        {u"Image.Bg", u"b.png", TRUE, R"(SetBarNormalSkin C:\Skin\b.png)"},
        {u"Image.Bg", u"gone.png", TRUE, R"(SetBarNormalSkin C:\Skin\gone.png; failed C:\Skin\gone.png)"},
        {u"Image.Bg.Disable", u"b.png", TRUE, R"(SetBarDisableSkin C:\Skin\b.png)"},
        {u"Image.Bg.Disable", u"gone.png", TRUE, R"(SetBarDisableSkin C:\Skin\gone.png; failed C:\Skin\gone.png)"},
        {u"Image.X", u"b.png", FALSE, ""},
        {u"Image.c", u"b.png", FALSE, ""},
        {u"Tooltip.Sub", u"x", FALSE, ""},
        {u"Image.C.Disabled", u"b.png", FALSE, ""},
        {u"Width", u"200", TRUE, "SetWidth 200"},
    };
    // Each icon yields a normal picture, a disabled picture and a tooltip. For Ls, index 3, the
    // first is Image.Ls with the effect "SetSpeakerImage 3 C:\Skin\b.png".
    for (const RoomIconCase& icon : kRoomIcons) {
        const std::string index = std::to_string(icon.index);
        names.push_back(u"Image." + std::u16string(icon.word));
        effects.push_back("SetSpeakerImage " + index + R"( C:\Skin\b.png)");
        cases.push_back({names.back().c_str(), u"b.png", TRUE, effects.back().c_str()});
        names.push_back(u"Image." + std::u16string(icon.word) + u".Disable");
        effects.push_back("SetSpeakerImage2 " + index + R"( C:\Skin\b.png)");
        cases.push_back({names.back().c_str(), u"b.png", TRUE, effects.back().c_str()});
        names.push_back(u"Tooltip." + std::u16string(icon.word));
        // The value is the string key ml_Tip, and the room must store its translation, "Press
        // here", not the key.
        effects.push_back("tip" + index + "=Press here");
        cases.push_back({names.back().c_str(), u"ml_Tip", TRUE, effects.back().c_str()});
    }
    RunAttributeCases(cases, MakeRecorded<CCmlPanelVS, CRecordingRoom>);
}

// Icon pictures load when the room is created: one that does not is noted
// and leaves only that icon without a picture.
TEST_F(ContainerElements, PanelVSNotesIconPicturesThatDoNotLoad)
{
    auto dialog = MakeDialog(240, 240);
    ICmlObject* window = CCmlWindow::Create(dialog.get());
    ICmlObject* room = MakeCmlElement<CCmlPanelVS>();
    CmlLoadReport report;
    {
        CCmlLoadScope scope(nullptr, report);
        // The parent has to be known before EndElement, which creates the room inside the parent's
        // window.
        room->SetParent(window);
        room->SetAttribute(u"Width", u"200");
        room->SetAttribute(u"Height", u"200");
        room->SetAttribute(u"Image.C", u"b.png");
        room->SetAttribute(u"Image.L", u"gone.png");
        room->SetAttribute(u"Image.L.Disable", u"b.png");
        // EndElement is inside the scope because the icons are loaded here, not when their
        // attributes are set; after the scope a failure would not reach this report.
        room->EndElement();
    }
    auto* panel = static_cast<CPanelVirtualSpeaker*>(AsSkinObject(room->GetSkinObject()));
    // The room element hangs under the window element and goes with it. The created room panel
    // belongs to the dialog, so panel stays valid for the checks below.
    window->Release();
    ASSERT_TRUE(panel->IsCreated());
    EXPECT_EQ(panel->GetIcon(0)->GetSize().cx, 20);
    // Icon 1 is L. Its disabled picture did load, but the size comes from the normal picture, so
    // it stays 0.
    EXPECT_EQ(panel->GetIcon(1)->GetSize().cx, 0);
    EXPECT_EQ(ReportLines(report), std::vector<std::string>{R"(image: C:\Skin\gone.png)"});
}

// The window element does not own its dialog, so the result also carries one function that reads
// the dialog's state and one that deletes it. Both capture the pointer by value, because the local
// variable is gone when they run.
ElementUnderTest MakeWindow(CallLog* log)
{
    auto* dialog = new CRecordingDialog(log, kTestTemplate);
    EXPECT_TRUE(dialog->Create(kTestTemplate));
    return ElementUnderTest{CCmlWindow::Create(dialog), [dialog](StateMap& s) { dialog->AddState(s); },
                            [dialog] { delete dialog; }};
}

TEST_F(ContainerElements, WindowAttributes)
{
    // AllowsTransparency is accepted without effect. Width and Height change the stored size, and
    // negative values leave it as it was. AutoHidden turns any word but True into 0, as "yes"
    // shows. Left and Text are refused: the window has its own table and does not fall back to the
    // common attributes.
    RunAttributeCases(
        {
            {u"Name", u"MainWindow", TRUE, "SetName MainWindow; handler=MainWindow; name=MainWindow"},
            {u"Name", u"Nobody", TRUE, "SetName Nobody; name=Nobody"},
            {u"Title", u"ml_Save", TRUE, "SetTitle Save"},
            {u"Background.Image", u"b.png", TRUE, R"(SetBackgroundImage C:\Skin\b.png)"},
            {u"Stretch", u"Uniform", TRUE, "stretch=2"},
            {u"Stretch", u"Fill", TRUE, ""},
            {u"AllowsTransparency", u"True", TRUE, ""},
            {u"Opacity", u"0.25", TRUE, "SetTransparency 75 0"},
            {u"Opacity", u"1.5", TRUE, "SetTransparency 0 0"},
            {u"Topmost", u"True", TRUE, "topmost=1"},
            {u"Topmost", u"False", TRUE, ""},
            {u"AutoHidden", u"True", TRUE, "SetAutoHide 1"},
            {u"AutoHidden", u"yes", TRUE, "SetAutoHide 0"},
            {u"Width", u"300", TRUE, "width=300"},
            {u"Width", u"-5", TRUE, ""},
            {u"Height", u"200", TRUE, "height=200"},
            {u"Height", u"-1", TRUE, ""},
            {u"CornerRadius", u"8", TRUE, "cornerRadius=8"},
            {u"Left", u"5", FALSE, ""},
            {u"Text", u"x", FALSE, ""},
            {u"Title", u"", FALSE, ""},
        },
        MakeWindow);
}

TEST_F(ContainerElements, WindowKeepsTheHandlerItsDialogHolds)
{
    // The dialog's handler writes here, so the log has to be declared before the dialog and
    // outlive it.
    CallLog log;
    CRecordingDialog dialog(nullptr, kTestTemplate);
    auto* own = new CFakeHandler(&log, u"SystemTray");
    dialog.SetHandler(own);
    CCmlWindow* window = CCmlWindow::Create(&dialog);
    window->SetAttribute(u"Name", u"MainWindow");
    window->SetAttribute(u"Width", u"120");
    // The element keeps its own copy of the size, read here before the release.
    EXPECT_EQ(window->GetSize().cx, 120);
    // The dialog is on the stack and only lent to the element, so it must survive this and still
    // hold its handler.
    window->Release();
    EXPECT_EQ(dialog.GetHandler(), own);
    EXPECT_EQ(dialog.GetName(), u"MainWindow");
    EXPECT_EQ(m_host->log, CallLog{});
    EXPECT_EQ(CCmlWindow::Create(nullptr), nullptr);
}

TEST_F(ContainerElements, EmbedAttributes)
{
    // An embed has no control whose effects could be recorded, so this table checks just the
    // answers. It takes its name, its rectangle and its visibility; other common attributes such
    // as Opacity are refused.
    struct Case {
        const char16_t* name;
        const char16_t* value;
        BOOL answer;
    } cases[] = {
        {u"Name", u"PanelVolume", TRUE}, {u"Left", u"5", TRUE},  {u"Top", u"6", TRUE},       {u"Width", u"7", TRUE},
        {u"Height", u"8", TRUE},         {u"Visibility", u"Hidden", TRUE}, {u"Name", u"", FALSE},
        {u"Opacity", u"1", FALSE},       {u"Source", u"x", FALSE},
    };
    ICmlObject* embed = MakeCmlElement<CCmlEmbed>();
    for (const Case& c : cases)
        EXPECT_EQ(embed->SetAttribute(c.name, c.value), c.answer) << Str(c.name);
    EXPECT_EQ(embed->GetType(), u"Embed");
    EXPECT_EQ(embed->GetSkinObject(), nullptr);
    EXPECT_EQ(embed->EndElement(), 1) << "outside a load it builds nothing";
    embed->Release();
}

}  // namespace
