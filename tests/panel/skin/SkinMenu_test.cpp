// The popup menu on the desktop: layout from its items, its place in the
// work area and its balloon, what a click inside or outside reports, the
// ten-frame light on the hovered item, submenus, disabled and separator
// items, truncation tooltips, removing and enabling items, and a golden.
#include "support/SkinTestSupport.h"

#include "skin/SkinMenu.h"
#include "skin/SkinMenuItem.h"
#include "skin/SkinToolTip.h"

#include <functional>

using namespace kx::skintest;

namespace {

// A popup that starts hidden, as a creator's menu template.
constexpr UINT kMenuTemplate = 3502;
// The default work area: 1920 x 1080 with a 40-pixel taskbar.
constexpr int kWorkBottom = 1040;

// Runs hook on OnMenuShown before logging it.
class CHookedHandler : public CRecordingHandler {
public:
    // The hook is called without a test for emptiness, so it must hold a function: an empty
    // std::function would throw.
    CHookedHandler(std::vector<std::string>* log, std::function<void(BOOL)> hook)
        : CRecordingHandler(log), m_hook(std::move(hook))
    {
    }
    // The hook runs inside the menu's own notification, so a test can change the menu while it is
    // still being shown or hidden, and the log entry follows whatever the hook did.
    void OnMenuShown(const std::u16string& menu, BOOL shown) override
    {
        m_hook(shown);
        CRecordingHandler::OnMenuShown(menu, shown);
    }

private:
    std::function<void(BOOL)> m_hook;
};

class SkinMenuTest : public SkinDesktop {
protected:
    // The desktop comes first, then the template the menus are created from, then the dialog that
    // owns them.
    void SetUp() override
    {
        SkinDesktop::SetUp();
        DialogTemplate hidden;
        hidden.style = WS_POPUP;
        ASSERT_TRUE(AfxRegisterDialogTemplate(kMenuTemplate, hidden));
        main = MakeDialog(300, 200);
    }
    // Menus go before the dialog that owns their windows: destroying an owner takes its owned
    // windows along, which would pull them from under the menu objects. The desktop goes last.
    void TearDown() override
    {
        menus.clear();
        main.reset();
        SkinDesktop::TearDown();
    }

    // A menu window owned by the main dialog, reporting to a recording
    // handler (or to handler).
    CxSkinMenu* NewMenu(const char16_t* name, IHandler* handler = nullptr)
    {
        auto menu = std::make_unique<CxSkinMenu>(kMenuTemplate, main.get());
        EXPECT_TRUE(menu->Create(kMenuTemplate, main.get()));
        // The menu takes the handler over, so a caller passes a newly allocated one and doesn't
        // delete it.
        menu->SetHandler(handler != nullptr ? handler : new CRecordingHandler(&log));
        menu->SetName(std::u16string(name));
        // Four on every side adds 8 to the width and height, which the sizes expected in the tests
        // count on.
        menu->SetItemMargin(4, 4, 4, 4);
        menus.push_back(std::move(menu));
        // The plain pointer stays good when `menus` grows, since the vector moves the owners and
        // not the menus themselves.
        return menus.back().get();
    }
    // A menu for an item to own (SetSubMenu); it reports to that item's menu.
    CxSkinMenu* NewSubMenu(const char16_t* name)
    {
        // Kept out of `menus`, because the item will own it and a second owner would delete it
        // again. It gets no handler, so its reports go through the menu it hangs from.
        auto* sub = new CxSkinMenu(kMenuTemplate, main.get());
        EXPECT_TRUE(sub->Create(kMenuTemplate, main.get()));
        sub->SetName(std::u16string(name));
        sub->SetItemMargin(4, 4, 4, 4);
        return sub;
    }
    // The menu takes the item over. The returned pointer serves for further settings and holds
    // until the item is removed or its menu goes.
    static CxSkinMenuItem* AddItem(CxSkinMenu* menu, int id, const char16_t* name, const char16_t* text = u"",
                                   int height = 24, int flags = 0)
    {
        auto* item = new CxSkinMenuItem;
        item->SetId(id);
        item->SetName(name);
        item->SetText(text);
        item->SetHeight(height);
        item->SetFlags(flags);
        menu->AddItem(item);
        return item;
    }
    // A screen point in the menu's client area.
    static POINT OnMenu(CxSkinMenu* menu, int x, int y)
    {
        POINT pt{x, y};
        menu->ClientToScreen(&pt);
        return pt;
    }
    void MoveOnMenu(CxSkinMenu* menu, int x, int y)
    {
        // The input calls take screen points, while the tests think in client points.
        const POINT pt = OnMenu(menu, x, y);
        kx::win32::InputMouseMove(pt.x, pt.y);
        PumpUi();
    }
    void ClickOnMenu(CxSkinMenu* menu, int x, int y)
    {
        // The click carries no position and lands wherever the pointer is, so the move has to come
        // first. That move also sets the hover, as a real one would.
        MoveOnMenu(menu, x, y);
        kx::win32::InputMouseClick(kx::win32::MouseButton::Left);
        PumpUi();
    }
    static RECT WindowRect(CWnd* wnd)
    {
        RECT r;
        wnd->GetWindowRect(&r);
        return r;
    }
    // The centre of item index in client coordinates.
    static POINT ItemCentre(CxSkinMenu* menu, unsigned index)
    {
        // The tests call this after TrackPopup, once the items have their places. It has to be
        // asked again after an item is removed.
        RECT r;
        menu->GetItem(index)->GetRect(&r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // Declared ahead of the dialog and the menus, so it is still there when their handlers write
    // to it during destruction.
    std::vector<std::string> log;
    std::unique_ptr<CxSkinDialog> main;
    std::vector<std::unique_ptr<CxSkinMenu>> menus;
};

TEST_F(SkinMenuTest, ItsSizeComesFromTheItemsMarginsAndTheWidthRule)
{
    // The items ask for 70 + 10 = 80 and 110 + 10 = 120, and the margins add 8: 128 wide. A fixed
    // width takes the maximum, 200 + 8 = 208, and a maximum of 100 caps the widest item at 108.
    // The height is 30 + 24 + 8 = 62 throughout.
    struct Case {
        const char* name;
        BOOL dynamic;
        int maxWidth;
        SIZE want;
    } cases[] = {
        {"dynamic: the widest item", TRUE, 200, {128, 62}},
        {"fixed: the maximum", FALSE, 200, {208, 62}},
        {"dynamic, an item above the maximum takes the maximum", TRUE, 100, {108, 62}},
        {"no maximum set: the widest item serves", FALSE, CxSkinMenu::kNoMaxWidth, {128, 62}},
    };
    for (const Case& c : cases) {
        CxSkinMenu* menu = NewMenu(u"Menu");
        // Empty captions: an item asks for its title width + 10.
        AddItem(menu, 1, u"a", u"", 30)->SetTitleWidth(70);
        AddItem(menu, 2, u"b", u"", 24)->SetTitleWidth(110);
        menu->SetDynamicWidth(c.dynamic);
        menu->SetMaxWidth(c.maxWidth);
        // The width rule and the maximum are set before this call, which works out the size.
        ASSERT_TRUE(menu->TrackPopup(100, 100)) << c.name;
        EXPECT_EQ(menu->GetMenuSize().cx, c.want.cx) << c.name;
        EXPECT_EQ(menu->GetMenuSize().cy, c.want.cy) << c.name;
        const RECT window = WindowRect(menu);
        EXPECT_EQ(window.right - window.left, c.want.cx) << c.name;
        EXPECT_EQ(menu->GetItemWidth(), c.want.cx - 8) << c.name;
        // The menu object stays in `menus` until TearDown, so it is hidden here to leave the
        // screen free for the next case.
        menu->CWnd::ShowWindow(SW_HIDE);
    }
    // Without items TrackPopup refuses and the window stays hidden.
    CxSkinMenu* empty = NewMenu(u"Empty");
    EXPECT_FALSE(empty->TrackPopup(100, 100));
    EXPECT_FALSE(empty->IsWindowVisible());
}

TEST_F(SkinMenuTest, NearTheWorkAreasBottomItMovesUpAndItsPointerDown)
{
    // 8 + 4 x 28 = 120 high, a 6-pixel pointer: the pointer may go down to
    // 120 - 12 - 12 = 96.
    struct Case {
        int y;
        int top;
        int pointerTop;  // u
    } cases[] = {
        {100, 100, 12},
        {kWorkBottom - 120, kWorkBottom - 120, 12},
        {kWorkBottom - 100, kWorkBottom - 120, 32},
        {kWorkBottom - 10, kWorkBottom - 120, 96},
    };
    // At y = 940 the menu would end at 1060, so it moves up 20 and its pointer down 20, to 32. At
    // y = 1030 it moves up 110; 12 + 110 = 122 is past the limit, so the pointer stops at 96. At y
    // = 920 it fits exactly and nothing moves.
    for (const Case& c : cases) {
        CxSkinMenu* menu = NewMenu(u"Menu");
        for (int i = 0; i < 4; ++i)
            AddItem(menu, i + 1, u"i", u"", 28);
        // The left background margin makes the pointer: 6 pixels deep and 12 high.
        menu->SetBackgroundMargin(6, 0, 0, 0);
        ASSERT_TRUE(menu->TrackPopup(200, c.y));
        EXPECT_EQ(WindowRect(menu).top, c.top) << c.y;
        EXPECT_EQ(WindowRect(menu).left, 200) << c.y;
        const auto& outline = menu->GetOutline();
        // Point 6 of the outline is the pointer's upper corner and point 5 its tip, half of 12
        // lower.
        EXPECT_EQ(outline[6].Y, c.pointerTop) << c.y;
        EXPECT_EQ(outline[5].X, 0) << "the tip on the left edge";
        EXPECT_EQ(outline[5].Y, c.pointerTop + 6) << c.y;
        menu->CWnd::ShowWindow(SW_HIDE);
    }
}

TEST_F(SkinMenuTest, AlignedOneItOpensAboveWithItsTipOnTheBottomEdge)
{
    struct Case {
        int x;
        int left;
        int tipX;
    } cases[] = {
        {300, 300, 12 + 5},
        // Past the right edge it moves left and the tip right (up to w - m - 12).
        {1920 - 60, 1920 - 100, 12 + 40 + 5},
        {1920 - 10, 1920 - 100, 100 - 2 * 5 - 12 + 5},
    };
    // With x = 1860 the menu would end at 1960, so it moves left 40 and the tip right 40, to 57.
    // With x = 1910 it moves 90, but the pointer's start is held at 100 - 10 - 12 = 78, which puts
    // the tip at 83.
    for (const Case& c : cases) {
        CxSkinMenu* menu = NewMenu(u"Menu");
        AddItem(menu, 1, u"a", u"", 30)->SetTitleWidth(82);  // 92 + 8 = 100 wide
        menu->SetBackgroundMargin(0, 0, 0, 5);
        // The bottom margin of 9 is the usual 4 plus 5 for the pointer, which here points down.
        menu->SetItemMargin(4, 4, 4, 9);
        menu->SetTrackingAlign(1);
        ASSERT_TRUE(menu->TrackPopup(c.x, 500));
        const RECT window = WindowRect(menu);
        EXPECT_EQ(window.bottom, 500) << "above the point";
        EXPECT_EQ(window.left, c.left) << c.x;
        const auto& outline = menu->GetOutline();
        EXPECT_EQ(outline[4].X, c.tipX) << c.x;
        // The tip touches the last row of the window, which is its height less one.
        EXPECT_EQ(outline[4].Y, window.bottom - window.top - 1);
        menu->CWnd::ShowWindow(SW_HIDE);
    }
    // Align 2 puts the room of the top margin below and the pointer on top.
    CxSkinMenu* top = NewMenu(u"Top");
    top->SetItemMargin(4, 9, 4, 4);
    top->SetTrackingAlign(2);
    EXPECT_EQ(top->GetItemMargin().top, 4);
    EXPECT_EQ(top->GetItemMargin().bottom, 9);
    // Back at 0 the top margin is 9 again, so changing the alignment back and forth doesn't lose
    // the margins first set.
    top->SetTrackingAlign(0);
    EXPECT_EQ(top->GetItemMargin().top, 9);
}

TEST_F(SkinMenuTest, EveryHideReportsShownThenTheCommand)
{
    CxSkinMenu* menu = NewMenu(u"Jack");
    AddItem(menu, 3, u"Line", u"Line in");
    AddItem(menu, 7, u"Mic", u"Microphone");
    ASSERT_TRUE(menu->TrackPopup(100, 100));
    EXPECT_EQ(log, (std::vector<std::string>{"shown Jack 1"}));
    // A click elsewhere takes the activation away.
    Click(*main, 150, 100);
    EXPECT_FALSE(menu->IsWindowVisible());
    // A hide without a choice still reports a command, with id 0 and an empty name. Handlers tell
    // a cancelled menu by that 0.
    EXPECT_EQ(log, (std::vector<std::string>{"shown Jack 1", "shown Jack 0", "command Jack 0 "}));
    log.clear();
    // A parent that is no menu stays shown when an item is chosen.
    menu->SetParent(main.get());
    EXPECT_EQ(menu->GetParentDialog(), main.get());
    ASSERT_TRUE(menu->TrackPopup(100, 100));
    EXPECT_TRUE(::GetWindowLongW(menu->GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    // Index 1 is the second item added, whose id is 7: the command carries the id and the name,
    // not the position.
    const POINT mic = ItemCentre(menu, 1);
    ClickOnMenu(menu, mic.x, mic.y);
    EXPECT_FALSE(menu->IsWindowVisible());
    EXPECT_TRUE(main->IsWindowVisible());
    EXPECT_EQ(log, (std::vector<std::string>{"shown Jack 1", "shown Jack 0", "command Jack 7 Mic"}));
    log.clear();
    // A click on the margin inside the window does nothing.
    ASSERT_TRUE(menu->TrackPopup(100, 100));
    // Client (1, 1) lies in the 4-pixel margin, so the window gets the click but no item does.
    ClickOnMenu(menu, 1, 1);
    EXPECT_TRUE(menu->IsWindowVisible());
    // Without a handler the direct listener hears it.
    std::vector<std::string> direct;
    CRecordingHandler listener(&direct);
    // The handler has to go first, as the listener is heard when there is none. Its separate
    // vector shows which of the two got the reports.
    menu->ReleaseHandler();
    menu->SetListener(&listener);
    menu->CWnd::ShowWindow(SW_HIDE);
    EXPECT_EQ(direct, (std::vector<std::string>{"shown Jack 0", "command Jack 0 "}));
}

TEST_F(SkinMenuTest, TheHoveredItemLightsUpOverTenFramesFiftyMillisecondsApart)
{
    CxSkinMenu* menu = NewMenu(u"Menu");
    for (int i = 0; i < 3; ++i)
        AddItem(menu, i + 1, u"i", u"Item")->SetEffect(kLightEffect);
    ASSERT_TRUE(menu->TrackPopup(100, 100));
    // Taken before the pointer touches the menu, as the reference for the plain look.
    const kx::drawtest::Picture idle = PresentedPicture(menu->GetSafeHwnd());
    const POINT first = ItemCentre(menu, 0), second = ItemCentre(menu, 1);
    // The second round begins while the first item is fully lit, so the step of 0 checked next
    // shows that the light starts over for a new item.
    for (const POINT& item : {first, second}) {
        MoveOnMenu(menu, item.x, item.y);
        EXPECT_EQ(menu->GetHoverStep(), 0);
        std::vector<uint64_t> frames;
        int step = 0;
        const uint64_t start = kx::win32::ClockNowMicros() / 1000;
        // The clock moves 1 ms per turn, so a frame is timed to the millisecond. 700 ms goes well
        // past the tenth frame at 500, and an eleventh step would add an entry.
        for (int ms = 0; ms < 700; ++ms) {
            AdvanceAndPump(1, 1);
            if (menu->GetHoverStep() != step) {
                step = menu->GetHoverStep();
                frames.push_back(kx::win32::ClockNowMicros() / 1000 - start);
            }
        }
        EXPECT_EQ(frames, (std::vector<uint64_t>{50, 100, 150, 200, 250, 300, 350, 400, 450, 500}));
    }
    // Off every item: the last one is drawn plain at once.
    EXPECT_NE(PresentedPicture(menu->GetSafeHwnd()).pixels, idle.pixels);
    // No time is advanced after this move, so the return to the idle picture can't be a gradual
    // fade.
    MoveOnMenu(menu, 1, 1);
    EXPECT_EQ(menu->GetHoverIndex(), -1);
    EXPECT_EQ(PresentedPicture(menu->GetSafeHwnd()).pixels, idle.pixels);
}

TEST_F(SkinMenuTest, TheCursorIsAHandOverAnItemOnly)
{
    CxSkinMenu* menu = NewMenu(u"Menu");
    AddItem(menu, 1, u"a", u"Item");
    ASSERT_TRUE(menu->TrackPopup(100, 100));
    const POINT item = ItemCentre(menu, 0);
    MoveOnMenu(menu, item.x, item.y);
    // 32649 is the id of IDC_HAND, and 32512 below that of IDC_ARROW.
    EXPECT_EQ(kx::win32::CurrentCursorId(), 32649u);
    MoveOnMenu(menu, 1, 1);
    EXPECT_EQ(kx::win32::CurrentCursorId(), 32512u);
}

TEST_F(SkinMenuTest, ASubmenuOpensBesideItsItemCentredAndClosesWithIt)
{
    CxSkinMenu* menu = NewMenu(u"Main");
    AddItem(menu, 1, u"Plain", u"Plain");
    CxSkinMenuItem* more = AddItem(menu, 2, u"More", u"More");
    CxSkinMenu* sub = NewSubMenu(u"Sub");
    sub->SetBackgroundMargin(6, 0, 0, 0);
    // The tip lies 12 + 6 = 18 below the submenu's top. Moving the window up by the same amount
    // brings the tip level with the point it opens for.
    sub->SetTrackingOffset(0, -(12 + 6));
    AddItem(sub, 21, u"Deep", u"Deep");
    AddItem(sub, 22, u"Deeper", u"Deeper");  // tall enough for its pointer at 12
    more->SetSubMenu(sub);
    EXPECT_EQ(more->GetSubMenu(), sub);
    ASSERT_TRUE(menu->TrackPopup(100, 100));
    log.clear();
    // Straight from the margin onto the item.
    MoveOnMenu(menu, 1, 1);
    const POINT centre = ItemCentre(menu, 1);
    MoveOnMenu(menu, centre.x, centre.y);
    ASSERT_TRUE(sub->IsWindowVisible());
    EXPECT_TRUE(menu->IsWindowVisible()) << "the menu stays open beside its submenu";
    EXPECT_EQ(menu->GetOpenSubMenu(), sub);
    EXPECT_EQ(kx::win32::CurrentCursorId(), 32512u) << "the arrow while a submenu is open";
    RECT item;
    more->GetRect(&item);
    menu->ClientToScreen(&item);
    const RECT subWindow = WindowRect(sub);
    // Both sides are screen coordinates: the item's rectangle was converted just above.
    EXPECT_EQ(subWindow.left, item.right);
    EXPECT_EQ(subWindow.top + sub->GetOutline()[5].Y, (item.top + item.bottom) / 2) << "its tip on the item's middle";
    EXPECT_EQ(log, (std::vector<std::string>{"shown Sub 1"}));
    // Back onto the plain item: the submenu goes.
    const POINT plain = ItemCentre(menu, 0);
    MoveOnMenu(menu, plain.x, plain.y);
    EXPECT_FALSE(sub->IsWindowVisible());
    // Leaving the item closes its submenu and clears the menu's record of it, while the menu
    // itself stays open.
    EXPECT_EQ(menu->GetOpenSubMenu(), nullptr);
    // Open it again; a click elsewhere deactivates the submenu: both close.
    MoveOnMenu(menu, centre.x, centre.y);
    ASSERT_TRUE(sub->IsWindowVisible());
    log.clear();
    Click(*main, 150, 100);
    EXPECT_FALSE(sub->IsWindowVisible());
    EXPECT_FALSE(menu->IsWindowVisible());
    // The submenu goes first and completes both its reports before its menu starts. Nothing was
    // chosen, so both commands are 0.
    EXPECT_EQ(log, (std::vector<std::string>{"shown Sub 0", "command Sub 0 ", "shown Main 0", "command Main 0 "}));
    // Open both again and choose in the submenu: both close, each reports.
    ASSERT_TRUE(menu->TrackPopup(100, 100));
    // The pointer is brought back through the margin, so that moving to the item is again a change
    // of hover.
    MoveOnMenu(menu, 1, 1);
    MoveOnMenu(menu, centre.x, centre.y);
    ASSERT_TRUE(sub->IsWindowVisible());
    log.clear();
    const POINT deep = ItemCentre(sub, 0);
    ClickOnMenu(sub, deep.x, deep.y);
    EXPECT_FALSE(sub->IsWindowVisible());
    EXPECT_FALSE(menu->IsWindowVisible());
    // The choice is reported once, by the submenu that owns the item. Its menu closes as well, but
    // with command 0.
    EXPECT_EQ(log, (std::vector<std::string>{"shown Sub 0", "command Sub 21 Deep", "shown Main 0", "command Main 0 "}));
}

TEST_F(SkinMenuTest, DisabledAndSeparatorItemsAreNeverHoveredOrChosen)
{
    CxSkinMenu* menu = NewMenu(u"Menu");
    AddItem(menu, 1, u"Off", u"Unavailable", 24, kDisabledItem);
    AddItem(menu, 2, u"Sep", u"", 24, kSeparatorItem);
    AddItem(menu, 3, u"Dim", u"Greyed", 24, kGreyedItem);
    AddItem(menu, 4, u"On", u"Fine");
    ASSERT_TRUE(menu->TrackPopup(100, 100));
    // 8 for the margins and three items of 24 make 80; the separator's own height of 24 is
    // overridden because it has no picture.
    EXPECT_EQ(menu->GetMenuSize().cy, 8 + 24 + 0 + 24 + 24) << "the separator without picture takes no room";
    log.clear();
    // Index 1 is left out: the separator is 0 high and has no area to click.
    for (unsigned i : {0u, 2u}) {
        const POINT pt = ItemCentre(menu, i);
        ClickOnMenu(menu, pt.x, pt.y);
        EXPECT_EQ(menu->GetHoverIndex(), -1) << i;
    }
    EXPECT_TRUE(menu->IsWindowVisible());
    // Clicks on items that can't be chosen neither hide the menu nor report anything, unlike a
    // click outside it.
    EXPECT_TRUE(log.empty());
}

TEST_F(SkinMenuTest, ACaptionThatDoesNotFitGetsATooltip)
{
    CxSkinMenu* menu = NewMenu(u"Menu");
    AddItem(menu, 1, u"Long", u"A caption far too long for this menu");
    AddItem(menu, 2, u"Short", u"Ok");
    // A fixed width of 90 keeps the menu from growing to the long caption, which is what makes it
    // truncated.
    menu->SetDynamicWidth(FALSE);
    menu->SetMaxWidth(90);
    ASSERT_TRUE(menu->TrackPopup(100, 100));
    // Just the item whose caption was cut has a tool; "Ok" fits and gets none.
    EXPECT_EQ(menu->GetToolTipCount(), 1);
    const POINT item = ItemCentre(menu, 0);
    MoveOnMenu(menu, item.x, item.y);
    // Outlasts the light's 500 ms, so no further frame redraws the items while the tip is waiting
    // to appear.
    AdvanceAndPump(600);
    // The frames of the light redrew the items: the next move starts the tip.
    MoveOnMenu(menu, item.x + 1, item.y);
    AdvanceAndPump(520);
    CxSkinToolTip* tip = menu->GetToolTip();
    ASSERT_TRUE(tip->IsWindowVisible());
    EXPECT_EQ(tip->GetCurrentTool()->text, u"A caption far too long for this menu");
    EXPECT_TRUE(menu->IsWindowVisible()) << "the tip does not take the activation";
}

TEST_F(SkinMenuTest, EnablingKeepsASeparatorAndDropsACheckMark)
{
    CxSkinMenu* menu = NewMenu(u"Menu");
    // The two items share the name "Same" on purpose: EnableItem goes by name and has to reach
    // both.
    CxSkinMenuItem* checked = AddItem(menu, 1, u"Same", u"Checked", 24, kCheckedItem);
    CxSkinMenuItem* separator = AddItem(menu, 2, u"Same", u"", 24, kSeparatorItem);
    separator->SetSeparatorImage(WriteSolidPicture("line", 40, 2, 0xFF808080));
    menu->EnableItem(u"Same", TRUE);
    // Enabling resets the flags to 0 and the check mark goes with them, so a caller who wants it
    // must set it again. The separator bit is the exception.
    EXPECT_EQ(checked->GetFlags(), 0);
    EXPECT_EQ(separator->GetFlags(), kSeparatorItem);
    EXPECT_FALSE(separator->IsClickable(POINT{0, 0}));
    menu->EnableItem(u"Same", FALSE);
    EXPECT_EQ(checked->GetFlags(), kDisabledItem);
    // Disabling adds to a separator but replaces the flags of an ordinary item.
    EXPECT_EQ(separator->GetFlags(), kSeparatorItem | kDisabledItem);
    // A name that no item has leaves the flags as they were.
    menu->EnableItem(u"Nobody", TRUE);
    EXPECT_EQ(checked->GetFlags(), kDisabledItem);
}

TEST_F(SkinMenuTest, RemovingAnItemForgetsTheHoverTheChoiceAndItsSubmenu)
{
    CxSkinMenu* menu = nullptr;
    // Armed, the handler removes the chosen item while the hide is reported.
    bool armed = false;
    // The hook captures `menu` by reference, since the pointer is assigned after the hook has been
    // built.
    menu = NewMenu(u"Menu", new CHookedHandler(&log, [&](BOOL shown) {
        if (!shown && armed) {
            // Disarmed before the removal, so a further hide can't remove a second item.
            armed = false;
            menu->RemoveItem(1);
        }
    }));
    AddItem(menu, 1, u"a", u"A");
    CxSkinMenuItem* withSub = AddItem(menu, 2, u"b", u"B");
    AddItem(menu, 3, u"c", u"C");
    CxSkinMenu* sub = NewSubMenu(u"Sub");
    AddItem(sub, 9, u"z", u"Z");
    withSub->SetSubMenu(sub);
    ASSERT_TRUE(menu->TrackPopup(100, 100));
    // Hover the last item, then remove an earlier one: the hover follows it.
    const POINT last = ItemCentre(menu, 2);
    MoveOnMenu(menu, last.x, last.y);
    ASSERT_EQ(menu->GetHoverIndex(), 2);
    // The hovered item moves from index 2 to 1 when index 0 goes. The hover has to follow the
    // item, or it would name the wrong one or run past the end.
    menu->RemoveItem(0);
    EXPECT_EQ(menu->GetHoverIndex(), 1);
    menu->RemoveItem(1);
    EXPECT_EQ(menu->GetHoverIndex(), -1) << "the hovered item itself";
    // Lets the light's remaining time pass with its item gone; no frame may touch the removed
    // item.
    AdvanceAndPump(600);
    // Open the submenu, then remove its item: the open submenu is forgotten.
    menu->CWnd::ShowWindow(SW_HIDE);
    // One item is left at this point, the one with the submenu, now at index 0.
    AddItem(menu, 3, u"c", u"C");
    ASSERT_TRUE(menu->TrackPopup(100, 100));
    const POINT b = ItemCentre(menu, 0);
    MoveOnMenu(menu, b.x, b.y);
    ASSERT_EQ(menu->GetOpenSubMenu(), sub);
    // The item owns its submenu, so `sub` isn't used again after this line.
    menu->RemoveItem(0);
    EXPECT_EQ(menu->GetOpenSubMenu(), nullptr);
    const POINT c = ItemCentre(menu, 0);
    MoveOnMenu(menu, c.x, c.y);
    // Chosen, then removed by the handler before the command is reported.
    AddItem(menu, 4, u"d", u"D");
    AddItem(menu, 5, u"e", u"E");
    menu->CWnd::ShowWindow(SW_HIDE);
    ASSERT_TRUE(menu->TrackPopup(100, 100));
    log.clear();
    armed = true;
    // The menu now holds c, d and e, so index 1 is d, the same index the armed hook removes.
    const POINT d = ItemCentre(menu, 1);
    ClickOnMenu(menu, d.x, d.y);
    // The chosen item is gone when the command is due, so the menu reports 0 and an empty name, as
    // if nothing had been chosen.
    EXPECT_EQ(log, (std::vector<std::string>{"shown Menu 0", "command Menu 0 "}));
}

TEST_F(SkinMenuTest, ASubmenuOnAnItemInNoMenuIsRefused)
{
    CxSkinMenuItem loose;
    CxSkinMenu sub;
    // Both objects are on the stack, and an item deletes the submenu it accepts, so the refusal
    // also matters for the end of this test. Outside a menu there is also nobody for the submenu
    // to report to.
    loose.SetSubMenu(&sub);
    EXPECT_EQ(loose.GetSubMenu(), nullptr);
    // Nor may a menu be its own item's submenu.
    CxSkinMenu* menu = NewMenu(u"Menu");
    CxSkinMenuItem* item = AddItem(menu, 1, u"a", u"A");
    // Accepting this would make the menu own itself through its item.
    item->SetSubMenu(menu);
    EXPECT_EQ(item->GetSubMenu(), nullptr);
}

TEST_F(SkinMenuTest, AMenuWithCheckSubmenuArrowAndFullLightMatchesItsGolden)
{
    CxSkinMenu* menu = NewMenu(u"Menu");
    menu->SetBackgroundMargin(6, 0, 0, 0);
    // The left margin of 10 is 6 for the pointer and the usual 4.
    menu->SetItemMargin(10, 4, 4, 4);
    menu->SetBorderColor(0xFF7080A0);
    // A tick in two strokes: from (0, 6) down to (5, 7), then from (6, 10) up to (11, 5).
    const std::u16string check = WritePicture("check", 12, 12, [](int x, int y) {
        return (y == 6 + x / 3 && x < 6) || (y == 10 - (x - 6) && x >= 6) ? 0xFF208020u : 0u;
    });
    // A triangle pointing right: row 0 has one pixel, row 6 the longest run of seven, and then the
    // rows shorten again.
    const std::u16string arrow = WritePicture("arrow", 8, 12, [](int x, int y) {
        return x <= 6 - (y < 6 ? 6 - y : y - 6) ? 0xFF404040u : 0u;
    });
    const std::u16string line = WriteSolidPicture("line", 100, 2, 0xFFC0C0C0);
    auto style = [&](CxSkinMenuItem* item) {
        item->SetEffect(kLightEffect);
        item->SetTextColor(kOverState, 0xFF1040A0);
        item->SetFontBold(kOverState, TRUE);
        item->SetCheckImage(check);
        item->SetSubMenuImage(arrow);
    };
    style(AddItem(menu, 1, u"Speakers", u"Speakers", 24, kCheckedItem));
    style(AddItem(menu, 2, u"Headphones", u"Headphones"));
    AddItem(menu, 0, u"sep", u"", 24, kSeparatorItem)->SetSeparatorImage(line);
    CxSkinMenuItem* more = AddItem(menu, 3, u"More", u"More");
    style(more);
    style(AddItem(menu, 4, u"Off", u"Unavailable", 24, kDisabledItem));
    // Gives "More" a real submenu. The pointer rests on another item, so it stays closed and out
    // of the picture.
    CxSkinMenu* sub = NewSubMenu(u"Sub");
    AddItem(sub, 31, u"x", u"x");
    more->SetSubMenu(sub);
    ASSERT_TRUE(menu->TrackPopup(100, 100));
    const POINT headphones = ItemCentre(menu, 1);
    MoveOnMenu(menu, headphones.x, headphones.y);
    // Past the tenth frame at 500 ms, so the light has come to rest and the picture doesn't depend
    // on timing.
    AdvanceAndPump(600);
    ASSERT_EQ(menu->GetHoverStep(), CxSkinMenu::kHoverFrames);
    EXPECT_TRUE(kx::drawtest::MatchesGolden(PresentedPicture(menu->GetSafeHwnd()), "skin_menu_light", 10, 80));
}

}  // namespace
