// Whole markup files built by the controller with the element catalog on the
// virtual desktop: a dialog with every tag (ids, parents, the report, a
// golden picture), a menu file, embeds (a sibling panel, a file that embeds
// itself, the two special embeds), handlers kept where attached, and the
// elements that are left out.
#include "markup/elements/CmlCanvas.h"
#include "markup/elements/CmlElements.h"
#include "markup/elements/CmlEmbed.h"
#include "markup/elements/CmlSkinObjects.h"
#include "skin/PanelVirtualSpeaker.h"
#include "skin/SkinComboBox.h"
#include "skin/SkinMenu.h"
#include "skin/SkinMenuItem.h"
#include "skin/SkinPanel.h"
#include "skin/SkinShape.h"
#include "skin/SkinSlider.h"
#include "skin/SkinStatic.h"
#include "skin/SkinTextBox.h"
#include "support/ElementTestSupport.h"

#include <functional>

using namespace elements_test;
using kx::skintest::kTestTemplate;
using kx::skintest::PumpUi;

namespace {

// Lets unique_ptr end the controller through its Release method instead of delete.
struct ControllerRelease {
    void operator()(ICmlController* c) const { c->Release(); }
};

// The controls of a tree in document order (depth first), with the depth
// of each.
void Collect(CLayerWnd* element, std::vector<CxSkinCtrl*>& out)
{
    for (int i = 0; i < element->GetChildCount(); ++i) {
        CLayerWnd* child = element->GetChild(i);
        // A layer that is no control is left out together with everything below it. A control is
        // added before its children, which gives the document order.
        if (CxSkinCtrl* control = ControlOf(CxSkinObject::FromElement(child))) {
            out.push_back(control);
            Collect(control, out);
        }
    }
}

std::vector<CxSkinCtrl*> ControlsOf(CLayerWnd* root)
{
    std::vector<CxSkinCtrl*> controls;
    Collect(root, controls);
    return controls;
}

// With duplicate names the first in tree order wins; null means that no control has the name.
CxSkinCtrl* FindNamed(CLayerWnd* root, const std::u16string& name)
{
    for (CxSkinCtrl* control : ControlsOf(root)) {
        if (control->GetName() == name)
            return control;
    }
    return nullptr;
}

class MarkupLoads : public ElementDesktop {
protected:
    void SetUp() override
    {
        ElementDesktop::SetUp();
        // The controller draws from m_ids itself and not from a copy, so a test can move the
        // counter on before a load and so choose the ids it hands out.
        m_controller.reset(CreateCmlController(u"C:\\Skin\\", MarkupElementCatalog(), m_ids));
        ASSERT_TRUE(m_controller);
    }
    void TearDown() override
    {
        // The controller goes while the desktop set up by the base class is still there.
        m_controller.reset();
        ElementDesktop::TearDown();
    }

    // A window of the test template (no surface yet), as the application
    // makes one before it applies the window's markup.
    std::unique_ptr<CxSkinDialog> NewWindow()
    {
        auto dialog = std::make_unique<CxSkinDialog>(kTestTemplate);
        // EXPECT is used because ASSERT returns without a value and so can't stand in a function
        // that returns the dialog.
        EXPECT_TRUE(dialog->Create(kTestTemplate));
        return dialog;
    }
    // Covers the latest load alone, as each load starts a new report; a test with several loads
    // has to read it in between.
    std::vector<std::string> Report() const { return ReportLines(m_controller->LastReport()); }

    // Declared before the controller so that it is destroyed after it.
    CControlIdCounter m_ids;  // a fresh process's counter
    std::unique_ptr<ICmlController, ControllerRelease> m_controller;
};

// Every tag the toolkit has a control for, with a picture missing on a
// button, on the room panel and on the slider, an unknown tag, a nested window, a control
// under a control and an attribute no class takes.
const char kEveryTag[] = R"(<Window Name="MainWindow" Width="320" Height="300" Background.Image="bg.png" Title="ml_Save">
  <Canvas Name="Top" Left="10" Top="10" Width="300" Height="96" Background.Image="panel.png">
    <Button Name="Play" Left="8" Top="8" Image.Normal="play.png" Image.MouseOver="gone-over.png" Image.Down="play.png"/>
    <CheckBox Name="Mute" Left="60" Top="8" Image.Uncheck.Normal="box.png" Image.Check.Normal="tick.png"/>
    <RadioButton Name="Front" GroupName="g" Left="92" Top="8" Image.Uncheck.Normal="box.png"/>
    <RepeatButton Name="Plus" Left="124" Top="8" Image.Normal="plus.png" Colour="Red"/>
    <TextBlock Name="Label" Left="8" Top="48" Width="140" Height="24" Text="ml_Save" Foreground="White" FontSize="14" Text.HorizontalAlignment="Left"/>
    <Panel Name="Inner" Left="180" Top="8" Width="110" Height="80">
      <Image Name="Bands" Left="5" Top="5" Width="100" Height="20" Source="bands.png"/>
      <Image Name="Tinted" Left="5" Top="40" Width="40" Height="30" Source="tint.png" Opacity="0.5"/>
    </Panel>
  </Canvas>
  <PanelVS Name="Room" Left="10" Top="116" Width="110" Height="110" Image.Bg="gone-bar.png" Image.C="spk.png" Image.Head="head.png" Tooltip.C="ml_Tip"/>
  <Embed Name="PanelVolume" Left="130" Top="116" Width="180" Height="110"/>
  <Slider Name="Volume" Left="10" Top="240" Width="120" Height="16" Orientation="Horizontal" Image.Bar.Normal="bar.png" Image.Bar.Color="fill.png" Image.Bar.Disable="gone-bar-off.png" Image.Thumb.Normal="thumb.png" Maximum="100" SmallChange="0.5" Pos="40"/>
  <ComboBox Name="Preset" Left="140" Top="236" Width="90" Height="22" Image.Background="label.png" Dropbutton.Left="72" Dropbutton.Width="18" Dropbutton.Height="22" Dropbutton.Image.Normal="drop.png" Foreground="White">
    <ComboBoxItem Name="rock" Content="Rock"/>
    <ComboBoxItem Name="save" Content="ml_Save"/>
  </ComboBox>
  <TextBox Name="Profile" Left="240" Top="236" Width="70" Height="22" Background="#FF202020" Foreground="White" Text="Late" MaxLength="8"/>
  <Shape Name="Glow" Left="10" Top="266" Width="300" Height="24" Fill="Gradient" Gradient.StartPoint="0,0" Gradient.EndPoint="1,0" Gradient.Stops="0,Red;0.5,White;1,Blue"/>
  <Gauge Name="Unknown"><Button Name="InsideUnknown"/></Gauge>
  <Window Name="Nested"/>
  <Button Name="Host" Left="290" Top="210" Image.Normal="box.png"><Image Name="UnderButton" Source="tick.png"/></Button>
</Window>)";

// An Embed finds its file by its Name, so the one called PanelVolume brings in this canvas. The
// canvas and its two children take three ids in the middle of the dialog's own sequence.
const char kPanelVolume[] = R"(<Canvas Name="PanelVolume" Background="#FF303848">
  <TextBlock Name="VolLabel" Left="10" Top="10" Width="160" Height="20" Text="Volume" Foreground="#FFE0E040" FontSize="12"/>
  <Button Name="VolMute" Left="10" Top="50" Image.Normal="play.png"/>
</Canvas>)";

// Writes each picture the markup names except those starting with "gone-", which are the ones the
// report must list.
class EveryTag : public MarkupLoads {
protected:
    void SetUp() override
    {
        MarkupLoads::SetUp();
        kx::skintest::WritePicture("bg", 320, 300, kx::skintest::Gradient);
        kx::skintest::WritePicture("bands", 100, 20, kx::skintest::Bands);
        Picture("panel", 300, 96, 0xC0202830);
        Picture("play", 40, 24, 0xFF30A050);
        Picture("box", 20, 20, 0xFFE0E0E0);
        Picture("tick", 20, 20, 0xFF40C0F0);
        Picture("plus", 24, 24, 0xFFF0A030);
        Picture("tint", 40, 30, 0xFFFF0000);
        Picture("spk", 16, 16, 0xFFFFFF00);
        Picture("head", 20, 20, 0xFFFFFFFF);
        Picture("bar", 120, 8, 0xFF404040);
        Picture("fill", 120, 8, 0xFF30A0F0);
        Picture("thumb", 10, 16, 0xFFF0F0F0);
        Picture("label", 90, 22, 0xFF505060);
        Picture("drop", 18, 22, 0xFFA0A0B0);
        PutSkinFile(u"Dialog.cml", kEveryTag);
        PutSkinFile(u"PanelVolume.cml", kPanelVolume);
    }
};

TEST_F(EveryTag, BuildsARealDialogInDocumentOrder)
{
    auto dialog = NewWindow();
    // A dialog with no handler of its own is passed, so the Window's Name has to attach one.
    ASSERT_EQ(m_controller->LoadWindow(u"C:\\Skin\\Dialog.cml", dialog.get(), nullptr), 1);
    PumpUi();

    // Ids in document order, 10001 first; skipped elements take none.
    struct Expected {
        // An Embed uses up an id of its own although it makes no control: it takes 10011, and the
        // canvas it brings in gets 10012. The Window at the root takes none, so Top starts at
        // 10001. Gauge, the button inside it and the nested Window take none either, which is why
        // Host follows Glow directly.
        const char16_t* name;
        int id;
        const char16_t* parent;  // null: the dialog's root
    } expected[] = {
        {u"Top", 10001, nullptr},   {u"Play", 10002, u"Top"},       {u"Mute", 10003, u"Top"},
        {u"Front", 10004, u"Top"},  {u"Plus", 10005, u"Top"},       {u"Label", 10006, u"Top"},
        {u"Inner", 10007, u"Top"},  {u"Bands", 10008, u"Inner"},    {u"Tinted", 10009, u"Inner"},
        {u"Room", 10010, nullptr},  {u"PanelVolume", 10012, nullptr}, {u"VolLabel", 10013, u"PanelVolume"},
        {u"VolMute", 10014, u"PanelVolume"}, {u"Volume", 10015, nullptr}, {u"Preset", 10016, nullptr},
        // The two combo box items take 10017 and 10018.
        {u"Profile", 10019, nullptr}, {u"Glow", 10020, nullptr}, {u"Host", 10021, nullptr},
    };
    const std::vector<CxSkinCtrl*> controls = ControlsOf(dialog->GetRoot());
    std::vector<std::u16string> names;
    for (CxSkinCtrl* control : controls)
        names.push_back(control->GetName());
    // Starts as the table's names in document order and is then adjusted twice. The rotation moves
    // entry 9, Room, to the front and shifts the nine before it back by one. A row added ahead of
    // Room changes both of its offsets. The insertion adds the unnamed drop button right after
    // Preset.
    std::vector<std::u16string> wanted;
    for (const Expected& e : expected)
        wanted.push_back(e.name);
    // The room panel sends itself to the back of its parent's children.
    std::rotate(wanted.begin(), wanted.begin() + 9, wanted.begin() + 10);
    // The combo box's drop button is a part of it without a name.
    wanted.insert(std::find(wanted.begin(), wanted.end(), u"Preset") + 1, u"");
    // Compares the whole list at once, so an extra control, such as one left by a skipped element,
    // fails here even though the loop below would not look for it.
    EXPECT_EQ(names, wanted);
    for (const Expected& e : expected) {
        CxSkinCtrl* control = FindNamed(dialog->GetRoot(), e.name);
        // Stops the test on a missing control, since the checks that follow read through the
        // pointer.
        ASSERT_NE(control, nullptr) << Str(e.name);
        EXPECT_EQ(control->GetId(), e.id) << Str(e.name);
        EXPECT_TRUE(control->IsCreated()) << Str(e.name);
        CLayerWnd* parent = dialog->GetRoot();
        if (e.parent)
            parent = FindNamed(dialog->GetRoot(), e.parent);
        EXPECT_EQ(control->GetParentElement(), parent) << Str(e.name);
        // A child's id is above its parent's: it was made after its parent was created.
        if (e.parent) {
            // The cast down is sound because parent is a named control in this branch and not the
            // dialog's root.
            EXPECT_GT(control->GetId(), static_cast<CxSkinCtrl*>(parent)->GetId()) << Str(e.name);
        }
    }

    // The handler named by the window is attached to it; the embedded
    // panel's handler to that panel, and it refreshed once built.
    auto* handler = dynamic_cast<CFakeHandler*>(dialog->GetHandler());
    // A null here means that the handler is missing or is not one of the fakes the host makes.
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->windowName, u"MainWindow");
    EXPECT_EQ(handler->window, dialog->GetRoot());
    EXPECT_EQ(FindNamed(dialog->GetRoot(), u"PanelVolume")->GetHandler()->GetName(), u"PanelVolume");
    // The host's log is shared by both handlers, so it also fixes the order: the window's handler
    // is attached before the embedded panel's is made. The refresh goes to the embedded panel's
    // handler; the window's gets none from this load.
    EXPECT_EQ(m_host->log, (CallLog{"made MainWindow", "MainWindow: window", "made PanelVolume", "PanelVolume: window",
                                    "PanelVolume: refresh"}));

    // Only the missing pictures' slots are empty.
    auto* play = static_cast<CxSkinButton*>(FindNamed(dialog->GetRoot(), u"Play"));
    // Normal and Down come from the same file, one set before and one after the missing Over
    // picture, so a failed load may neither clear an earlier slot nor stop a later one.
    EXPECT_NE(play->GetImage(ButtonImage::Normal), nullptr);
    EXPECT_EQ(play->GetImage(ButtonImage::Over), nullptr);
    EXPECT_NE(play->GetImage(ButtonImage::Down), nullptr);
    auto* room = static_cast<CPanelVirtualSpeaker*>(FindNamed(dialog->GetRoot(), u"Room"));
    // Icon 0 is the one set by Image.C, and its 16 comes from spk.png. The room's missing bar
    // picture did not keep its icons from loading.
    EXPECT_EQ(room->GetIcon(0)->GetSize().cx, 16);
    EXPECT_EQ(room->GetIcon(0)->GetToolTip(), u"Press here");
    // Entries are grouped by kind: tags, elements, attributes, pictures. Colour=Red therefore
    // follows the Gauge although it comes earlier in the markup. The button inside the Gauge has
    // no entry, because an unknown tag is skipped with all its content.
    EXPECT_EQ(Report(), (std::vector<std::string>{
                            "tag: Gauge",
                            "tag: Window",
                            "element: Image: not allowed under its parent",
                            "attribute: Colour=Red",
                            R"(image: C:\Skin\gone-over.png)",
                            R"(image: C:\Skin\gone-bar.png)",
                            R"(image: C:\Skin\gone-bar-off.png)",
                        }));

    auto* slider = static_cast<CxSkinSlider*>(FindNamed(dialog->GetRoot(), u"Volume"));
    // With a divisor of 10, Pos 40 is held as 400 and Maximum 100 as 1000.
    EXPECT_EQ(slider->GetValueDivisor(), 10u);
    // Markup's values are in display units: the slider scales them by its divisor when it is created.
    EXPECT_FLOAT_EQ(slider->GetPos(), 400.0f);
    EXPECT_EQ(slider->GetMaximum(), 1000);
    auto* combo = static_cast<CxSkinComboBox*>(FindNamed(dialog->GetRoot(), u"Preset"));
    // Combo box items use up ids but are not controls, so they are checked through the combo box
    // and not through the list of names.
    ASSERT_EQ(combo->GetCount(), 2);
    std::u16string text;
    combo->GetItemText(1, text);
    EXPECT_EQ(text, u"Save");
    EXPECT_EQ(combo->GetItemName(1), u"save");
    EXPECT_EQ(static_cast<CxSkinTextBox*>(FindNamed(dialog->GetRoot(), u"Profile"))->GetEditText(), u"Late");
    // The stops are separated by semicolons, each with a position and a colour:
    // 0,Red;0.5,White;1,Blue gives three.
    EXPECT_EQ(static_cast<CxSkinShape*>(FindNamed(dialog->GetRoot(), u"Glow"))->GetStopCount(), 3);

    // The whole dialog is drawn anew and the messages are handled before the presented picture is
    // read, so that the comparison sees the finished state.
    dialog->Redraw(TRUE);
    PumpUi();
    const kx::drawtest::Picture shown = kx::skintest::PresentedPicture(dialog->GetSafeHwnd());
    ASSERT_EQ(shown.width, 320);
    ASSERT_EQ(shown.height, 300);
    EXPECT_TRUE(kx::drawtest::MatchesGolden(shown, "markup_every_tag", 8, 60));
}

// A menu file applied to a menu: items in document order, each command id
// its element's id, a missing picture leaving only its slot empty.
TEST_F(EveryTag, MenuFileFillsItsMenuInDocumentOrder)
{
    auto dialog = NewWindow();
    PutSkinFile(u"Menu.cml", R"(<SkinMenu Background="White" Border="2" Margin.Item="4,4,4,4">
  <SkinMenuItem Name="Speakers" Content="ml_Save" Image.Icon="gone-icon.png" Height="26"/>
  <SkinMenuItem Name="Line" Flags="Separator" Image.Separator="box.png"/>
  <SkinMenuItem Name="Headphones" Content="Headphones" Flags="Checked" Over.Text.Foreground="Red"/>
</SkinMenu>)");
    // Declared after the dialog, so the menu is destroyed first and its parent pointer stays valid
    // throughout its life.
    CxSkinMenu menu;
    menu.SetParent(dialog.get());
    // Uses up 10001. The SkinMenu at the root takes no id, so the three items get 10002, 10003 and
    // 10004.
    m_ids.Next();  // the next element gets 10002
    // The same call serves windows and menus: the object passed in is filled by the root element
    // of the file.
    ASSERT_EQ(m_controller->LoadWindow(u"C:\\Skin\\Menu.cml", &menu, nullptr), 1);
    ASSERT_EQ(menu.GetItemCount(), 3);
    const char16_t* names[] = {u"Speakers", u"Line", u"Headphones"};
    for (unsigned i = 0; i < 3; ++i) {
        auto* item = static_cast<CxSkinMenuItem*>(menu.GetItem(i));
        EXPECT_EQ(item->GetName(), names[i]);
        // An item reaches its menu through this pointer, so it has to be the very menu passed to
        // the load.
        EXPECT_EQ(item->GetOwnerMenu(), &menu);
    }
    auto* speakers = static_cast<CxSkinMenuItem*>(menu.GetItem(0));
    EXPECT_EQ(speakers->GetId(), 10002);
    EXPECT_EQ(speakers->GetText(), u"Save");
    // The failed icon leaves the item in place with its text and height, and its slot stays null.
    EXPECT_EQ(speakers->GetIconImage(), nullptr);
    EXPECT_EQ(speakers->GetHeight(), 26) << "the attribute after the failed picture applied";
    EXPECT_EQ(static_cast<CxSkinMenuItem*>(menu.GetItem(1))->GetFlags(), kSeparatorItem);
    EXPECT_EQ(menu.GetItem(2)->GetId(), 10004);
    EXPECT_EQ(menu.GetBorderWidth(), 2);
    EXPECT_EQ(Report(), std::vector<std::string>{R"(image: C:\Skin\gone-icon.png)"});
}

// ---- Embeds --------------------------------------------------------------------------------

class Embeds : public MarkupLoads {
protected:
    // A panel in a dialog, wrapped the way a page hands it to LoadInto.
    void SetUp() override
    {
        MarkupLoads::SetUp();
        m_dialog = MakeDialog(300, 200);
        // Once prepared under the dialog, the panel belongs to it, so TearDown resets the dialog
        // and does not delete the panel.
        m_panel = new CxSkinPanel;
        kx::skintest::Prepare(m_panel, m_dialog.get(), RECT{0, 0, 300, 200}, u"Host");
        m_panel->Create();
    }
    void TearDown() override
    {
        m_dialog.reset();  // its handlers write to the host's log
        MarkupLoads::TearDown();
    }
    // Builds file into the host panel; the new root's control.
    CxSkinCtrl* LoadIntoPanel(const char16_t* file, RECT rect = RECT{0, 0, 300, 200})
    {
        // The element is a short-lived wrapper around the panel. Releasing it after the load
        // leaves both the panel and the controls built under it in place.
        ICmlObject* host = CCmlCanvas::Create(m_panel);
        IxSkinObject* built = m_controller->LoadInto((u"C:\\Skin\\" + std::u16string(file)).c_str(), host, rect);
        host->Release();
        // LoadInto may build nothing, so null is passed on for the caller to check.
        return built ? ControlOf(AsSkinObject(built)) : nullptr;
    }

    std::unique_ptr<CxSkinDialog> m_dialog;
    CxSkinPanel* m_panel = nullptr;
};

TEST_F(Embeds, PanelVolumeLoadsAsASiblingAtItsRectangle)
{
    Picture("play", 40, 24, 0xFF30A050);
    PutSkinFile(u"PanelVolume.cml", kPanelVolume);
    PutSkinFile(u"Page.cml", R"(<Canvas Name="Page">
  <Image Name="First" Width="5" Height="5"/>
  <Embed Name="PanelVolume" Left="20" Top="30" Width="100" Height="50"/>
  <Embed Name="PanelVolume" Left="40" Top="90" Width="60" Height="20" Visibility="Hidden"/>
  <Embed Name="NoSuchFile" Width="60" Height="20"/>
</Canvas>)");
    // The page is put at 10,10 on purpose: the rectangles read below are relative to the page, so
    // this offset must not show in them.
    CxSkinCtrl* page = LoadIntoPanel(u"Page.cml", RECT{10, 10, 290, 190});
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetParentElement(), m_panel);
    // The Embed elements leave no layer of their own: what they load stands directly under the
    // page, beside the image and in markup order.
    ASSERT_EQ(page->GetChildCount(), 3) << "the image and the two panels; the missing file built nothing";
    auto* shown = static_cast<CxSkinCtrl*>(page->GetChild(1));
    auto* hidden = static_cast<CxSkinCtrl*>(page->GetChild(2));
    RECT rc;
    shown->GetRect(&rc);
    EXPECT_EQ(rc.left, 20);
    EXPECT_EQ(rc.top, 30);
    // Markup gives a position and a size, the control holds edges: 20 + 100 = 120, and 30 + 50 =
    // 80 below.
    EXPECT_EQ(rc.right, 120);
    EXPECT_EQ(rc.bottom, 80);
    EXPECT_EQ(shown->GetName(), u"PanelVolume");
    EXPECT_TRUE(shown->IsVisible());
    EXPECT_EQ(shown->GetChildCount(), 2);
    hidden->GetRect(&rc);
    EXPECT_EQ(rc.left, 40);
    EXPECT_EQ(rc.bottom, 110);
    // Visibility is written on the Embed but has to arrive at the root control its file built.
    EXPECT_FALSE(hidden->IsVisible());
    // An Embed whose file does not exist is passed over without an entry in the report.
    EXPECT_EQ(Report(), std::vector<std::string>{});
}

TEST_F(Embeds, AFileThatEmbedsItselfStopsAtDepthEight)
{
    PutSkinFile(u"Loop.cml", R"(<Canvas Name="Loop"><Embed Name="Loop" Width="10" Height="10"/></Canvas>)");
    // Two files that embed each other show that the limit counts nesting and not a repeated name.
    // Even depths hold Ping and odd ones Pong, so depth eight is Ping.
    PutSkinFile(u"Ping.cml", R"(<Canvas Name="Ping"><Embed Name="Pong" Width="10" Height="10"/></Canvas>)");
    PutSkinFile(u"Pong.cml", R"(<Canvas Name="Pong"><Embed Name="Ping" Width="10" Height="10"/></Canvas>)");
    for (const char16_t* file : {u"Loop.cml", u"Ping.cml"}) {
        CxSkinCtrl* root = LoadIntoPanel(file);
        // The report has to be read inside the loop, because the load of Ping.cml replaces it.
        if (file == std::u16string(u"Loop.cml")) {
            EXPECT_EQ(Report(), std::vector<std::string>{"element: Embed Loop: nested too deeply"});
        }
        ASSERT_NE(root, nullptr);
        int depth = 0;
        // Each copy has the next one as its single child, so following the first child counts the
        // embedded copies. The innermost has none, as its Embed was refused.
        for (CLayerWnd* e = root; e->GetChildCount() > 0; e = e->GetChild(0))
            ++depth;
        EXPECT_EQ(depth, CCmlEmbed::kMaxDepth) << "the file itself, then eight embedded copies";
    }
    // The last file Ping.cml brought in at depth eight is Ping.cml, whose Embed names Pong.
    EXPECT_EQ(Report(), std::vector<std::string>{"element: Embed Pong: nested too deeply"});
}

// FrameContent reaches the main window's handler, PanelProfileListContent
// the handler found above the embed; the host acts only for their classes.
TEST_F(Embeds, SpecialEmbedsReachTheHostOnlyWithTheRightHandler)
{
    // Declared before the dialog, whose handlers write to it; keeping their entries apart leaves
    // the host's log with what the loads caused.
    CallLog handlerLog;
    auto main = NewWindow();
    main->SetHandler(new CFakeHandler(&handlerLog, u"MainWindow"));
    // FrameContent looks for its handler on this dialog and not above the embed, so the host has
    // to know it before the load.
    m_host->mainDialog = main.get();
    PutSkinFile(u"Profile.cml", R"(<Canvas Name="PanelProfile">
  <Embed Name="FrameContent" Left="1" Top="2" Width="30" Height="40"/>
  <Canvas Name="List" Width="50" Height="50"><Embed Name="PanelProfileListContent" Left="5" Top="6" Width="7" Height="8"/></Canvas>
</Canvas>)");
    PutSkinFile(u"Volume.cml", R"(<Canvas Name="SpeakerVol">
  <Embed Name="PanelProfileListContent" Width="7" Height="8"/>
</Canvas>)");

    // Both files are loaded before any check, so the one expected log below covers them in turn.
    CxSkinCtrl* profile = LoadIntoPanel(u"Profile.cml");
    CxSkinCtrl* volume = LoadIntoPanel(u"Volume.cml");
    ASSERT_TRUE(profile && volume);
    // The rectangles are edges again: 1,2 with size 30 by 40 gives 1,2,31,42, and 5,6 with 7 by 8
    // gives 5,6,12,14. Both calls come before PanelProfile's refresh, so the embedded content is
    // there when the handler refreshes. SpeakerVol is the wrong class of handler, so the host
    // refuses the list.
    EXPECT_EQ(m_host->log, (CallLog{"made PanelProfile", "PanelProfile: window", "ShowStartPanel 1,2,31,42",
                                    "LoadProfileList 5,6,12,14", "PanelProfile: refresh", "made SpeakerVol",
                                    "SpeakerVol: window", "refused LoadProfileList SpeakerVol", "SpeakerVol: refresh"}));
    ASSERT_EQ(m_host->embedHosts.size(), 2u);
    // The host is given the canvas directly around the embed. For the list that is List, although
    // the handler was found further up, on PanelProfile. The casts go through CxSkinObject so that
    // the interface pointers compared are of the same base.
    EXPECT_EQ(m_host->embedHosts[0], static_cast<IxSkinObject*>(static_cast<CxSkinObject*>(profile)));
    EXPECT_EQ(m_host->embedHosts[1], static_cast<IxSkinObject*>(FindNamed(profile, u"List")));

    // A main window whose handler is another's class, then none.
    m_host->log.clear();
    main->SetHandler(new CFakeHandler(&handlerLog, u"SystemTray"));
    // The canvas has no name, so it gets no handler and adds no lines of its own to the log.
    PutSkinFile(u"Frame.cml", R"(<Canvas><Embed Name="FrameContent" Width="3" Height="3"/></Canvas>)");
    LoadIntoPanel(u"Frame.cml");
    // With no handler on the main window the host is not called at all, so the second load adds
    // nothing and the single refusal comes from the first.
    main->ReleaseHandler();
    LoadIntoPanel(u"Frame.cml");
    EXPECT_EQ(m_host->log, CallLog{"refused ShowStartPanel SystemTray"});
}

// ---- Handlers and left-out elements -----------------------------------------------------------

TEST_F(MarkupLoads, MainWindowMarkupLeavesTheDialogsOwnHandlerAttached)
{
    CallLog handlerLog;
    auto dialog = NewWindow();
    // Has the same name as the handler the markup would attach, so the pointer comparison below,
    // not the name, tells the two apart.
    auto* own = new CFakeHandler(&handlerLog, u"MainWindow");
    dialog->SetHandler(own);
    PutSkinFile(u"MainWindow.cml", R"(<Window Name="MainWindow" Width="80" Height="60"><Canvas Name="Body" Width="80" Height="60"/></Window>)");
    ASSERT_EQ(m_controller->LoadWindow(u"C:\\Skin\\MainWindow.cml", dialog.get(), nullptr), 1);
    EXPECT_EQ(dialog->GetHandler(), own);
    EXPECT_EQ(dialog->GetName(), u"MainWindow");
    EXPECT_EQ(m_host->log, CallLog{}) << "no second handler was made";
    EXPECT_EQ(handlerLog, CallLog{}) << "the own handler was neither replaced nor released";
    EXPECT_EQ(dialog->GetSurfaceSize().cx, 80) << "with a handler attached the dialog was built";
}

TEST_F(MarkupLoads, ControlsOnlyStandUnderPanelsOrTheDialog)
{
    auto dialog = NewWindow();
    // Each line puts an element where it may not stand, except Room, Pic and Fine themselves,
    // which must survive their neighbours. Deep and Item are fine in themselves but go with the
    // parent that was refused.
    PutSkinFile(u"Odd.cml", R"(<Window Name="Odd" Width="100" Height="100">
  <Button Name="B"><Canvas Name="InButton"><Button Name="Deep"/></Canvas><Embed Name="Part" Width="5" Height="5"/></Button>
  <PanelVS Name="Room" Width="90" Height="90"><Image Name="InRoom"/></PanelVS>
  <Image Name="Pic"><TextBlock Name="InImage"/></Image>
  <SkinMenu Name="Lost"><SkinMenuItem Name="Item"/></SkinMenu>
  <SkinMenuItem Name="Stray"/>
  <Canvas Name="Fine"><Image Name="InCanvas"/></Canvas>
</Window>)");
    // The Embed under button B is itself let through; the image its file brings in is what gets
    // refused, as it would stand under a button.
    PutSkinFile(u"Part.cml", R"(<Image Name="Embedded"/>)");
    ASSERT_EQ(m_controller->LoadWindow(u"C:\\Skin\\Odd.cml", dialog.get(), nullptr), 1);
    std::vector<std::u16string> names;
    for (CxSkinCtrl* control : ControlsOf(dialog->GetRoot()))
        names.push_back(control->GetName());
    // Room comes first because the room panel sends itself to the back of its parent's children.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Room", u"B", u"Pic", u"Fine", u"InCanvas"}));
    // Entries follow the markup, with the content of an embed at the embed's place: the first
    // Image is Embedded from Part.cml, the second is InRoom. Deep and Item get no entry, since
    // their parents were already reported.
    EXPECT_EQ(Report(), (std::vector<std::string>{
                            "element: Canvas: not allowed under its parent",
                            "element: Image: not allowed under its parent",
                            "element: Image: not allowed under its parent",
                            "element: TextBlock: not allowed under its parent",
                            "element: SkinMenu: not allowed under its parent",
                            "element: SkinMenuItem: its parent is no menu",
                        }));
}

// After the counter's wrap an id a control of the window still holds is
// passed over.
TEST_F(MarkupLoads, IdsHeldInTheWindowArePassedOverAfterTheWrap)
{
    auto dialog = MakeDialog(100, 100);
    auto* old = new CxSkinStatic;
    kx::skintest::Prepare(old, dialog.get(), RECT{0, 0, 5, 5}, u"Old");
    // The id is set before the control is created, and it is the first one the counter gives after
    // its wrap.
    old->SetId(30001);
    ASSERT_TRUE(old->Create());
    // Runs the counter up to its last value before the wrap. The next would be 30001, which Old
    // holds, so A gets 30002 and B 30003.
    while (m_ids.Next() != 60001) {
    }
    PutSkinFile(u"Two.cml", R"(<Window><Image Name="A"/><Image Name="B"/></Window>)");
    ASSERT_EQ(m_controller->LoadWindow(u"C:\\Skin\\Two.cml", dialog.get(), nullptr), 1);
    EXPECT_EQ(FindNamed(dialog->GetRoot(), u"A")->GetId(), 30002);
    EXPECT_EQ(FindNamed(dialog->GetRoot(), u"B")->GetId(), 30003);
}

}  // namespace
