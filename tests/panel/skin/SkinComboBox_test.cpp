// The combo box and its drop list: where and how large the list opens,
// closing by a click on the combo box, on no item, by keys and by Return,
// the highlighted item kept in view, scrolling, the choice when items
// go, the tip of an item cut short, and the setters' failures.
#include "support/SkinTestSupport.h"

#include "base/wstring.h"
#include "skin/SkinButton.h"
#include "skin/SkinComboBox.h"
#include "skin/SkinDropList.h"
#include "skin/SkinRepeatButton.h"
#include "skin/SkinSlider.h"
#include "skin/SkinToolTip.h"
#include "win32/draw_text.h"

using namespace kx::skintest;

namespace {

// Notes "select NAME INDEX".
class CComboHandler : public CRecordingHandler {
public:
    using CRecordingHandler::CRecordingHandler;
    void OnSelectionChanged(const std::u16string& name, int index) override
    {
        Note("select " + kx::WideToUtf8(name) + " " + std::to_string(index));
    }
};

// The combo box: 120 x 24 at (20, 20) of the dialog, its drop button the
// last 24 pixels; rows 20 high, the list at most 100.
constexpr RECT kCombo{20, 20, 140, 44};
// Row height handed to SetItemHeight; the expected heights and scroll offsets below are multiples
// of it, as in 3 * 20 + 4 = 64 for an empty list with margins of 2.
constexpr int kRow = 20;

// Each test gets a fresh dialog with a logging handler and a set of plain pictures. The handler
// writes into log through a pointer, so log is declared before dialog and outlives it.
class SkinComboBoxTest : public SkinDesktop {
protected:
    void SetUp() override
    {
        SkinDesktop::SetUp();
        // With a fixed advance for every character, text widths follow from the character count
        // and the font size alone, so the tests can expect exact pixels whatever fonts are
        // installed.
        kx::draw::SetTextEngine(kx::draw::TextEngineKind::FixedAdvance);
        dialog = MakeDialog(300, 200);
        dialog->SetHandler(new CComboHandler(&log));
        label = WriteSolidPicture("combo-label", 120, 24, 0xFFF0F0F0);
        arrow = WriteSolidPicture("combo-arrow", 16, 16, 0xFF305080);
        open = WriteSolidPicture("combo-open", 16, 16, 0xFF80A0D0);
        scrollBar = WriteSolidPicture("scroll-bar", 12, 60, 0xFFC0C0C0);
        scrollThumb = WriteSolidPicture("scroll-thumb", 12, 10, 0xFF606060);
        scrollUp = WriteSolidPicture("scroll-up", 12, 12, 0xFF909090);
    }
    void TearDown() override
    {
        // The dialog goes first, while the desktop set up by the base class is still there.
        dialog.reset();
        kx::draw::SetTextEngine(kx::draw::TextEngineKind::Pango);
        SkinDesktop::TearDown();
    }
    // Builds a combo box at kCombo with the shared pictures. The setup callback runs after the
    // defaults and before Create(), so it can override them; the items are added only once the
    // control exists. Tests that build several in a loop delete each one, since they would all lie
    // on the same rectangle.
    CxSkinComboBox* MakeCombo(const std::vector<std::u16string>& items,
                              const std::function<void(CxSkinComboBox&)>& setup = nullptr)
    {
        auto* combo = new CxSkinComboBox;
        Prepare(combo, dialog.get(), kCombo, u"Combo");
        combo->SetLabelBkImage(label);
        combo->SetLabelRect(4, 0, 88, 24);
        // In the combo box's own coordinates. In the dialog the button spans x 116 to 140, so a
        // click at x = 130 hits it and one at x = 60 hits the label.
        const RECT button{96, 0, 120, 24};
        combo->SetDropButtonRect(&button);
        combo->SetDropButtonNormalImage(arrow);
        combo->SetDropButtonSelectedImage(open);
        combo->SetItemHeight(kRow);
        combo->SetDropListHeight(100);
        combo->SetItemBackColor(0, 0xFFFFFFFF);
        if (setup)
            setup(*combo);
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void and
        // this one returns the combo box.
        EXPECT_TRUE(combo->Create());
        for (const auto& item : items)
            combo->AddString(item);
        return combo;
    }
    // Counts from 0, so the text of a row names its index: row 3 is "Item 3".
    static std::vector<std::u16string> Numbered(int count)
    {
        std::vector<std::u16string> items;
        for (int i = 0; i < count; ++i)
            items.push_back(u"Item " + kx::Utf8ToWide(std::to_string(i)));
        return items;
    }
    // Screen rectangle of the open list, empty when it is not shown.
    static RECT ListRect(CxSkinComboBox* combo)
    {
        // Stays all zero, and so empty, when the list has no window yet or its window is hidden.
        // The handle is tested first so that the window calls are made only on a window that
        // exists.
        RECT r{};
        CxSkinDropList* list = combo->GetDropList();
        if (list->GetSafeHwnd() != nullptr && list->IsWindowVisible())
            list->GetWindowRect(&r);
        return r;
    }
    static BOOL IsOpen(CxSkinComboBox* combo)
    {
        const RECT r = ListRect(combo);
        return !::IsRectEmpty(&r);
    }
    // Input at a client point of the open list.
    void MoveInList(CxSkinComboBox* combo, int x, int y)
    {
        // Simulated input is placed in screen coordinates, so the list's client point is converted
        // before the move; PumpUi() then lets the windows handle it.
        POINT pt{x, y};
        combo->GetDropList()->ClientToScreen(&pt);
        kx::win32::InputMouseMove(pt.x, pt.y);
        PumpUi();
    }
    void ClickInList(CxSkinComboBox* combo, int x, int y)
    {
        // The click carries no position of its own and lands where the cursor is, so the move has
        // to come first.
        MoveInList(combo, x, y);
        kx::win32::InputMouseClick(kx::win32::MouseButton::Left);
        PumpUi();
    }
    // The row's middle, in list coordinates.
    static POINT RowPoint(CxSkinComboBox* combo, int index)
    {
        const RECT r = combo->GetDropList()->GetItem(index)->GetRect();
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Dialog point (60, 32) is (40, 12) in the combo box: on the label, left of the drop button.
    void ClickCombo() { Click(*dialog, 60, 32); }

    std::vector<std::string> log;
    std::unique_ptr<CxSkinDialog> dialog;
    std::u16string label, arrow, open, scrollBar, scrollThumb, scrollUp;
};

TEST_F(SkinComboBoxTest, TheListOpensUnderTheComboBoxAtItsSize)
{
    // items is the total number of rows and texts gives the first of them; the rest are filled
    // with "x". want includes the margins of 2 on each side. A list width of 0 means the combo
    // box's 120. Thirty characters would need about 209 pixels and stop at 2 * 100 = 200. Ten rows
    // need 204 pixels of height and stop at the limit of 100, which is what brings in the scroll
    // bar.
    struct Case {
        const char* name;
        int items;
        int listWidth;
        BOOL dynamic;
        std::vector<std::u16string> texts;
        SIZE want;
    } cases[] = {
        {"an empty list is three rows high and the combo box wide", 0, 0, TRUE, {}, {120, 3 * kRow + 4}},
        {"the wanted width", 2, 150, TRUE, {}, {150, 2 * kRow + 4}},
        // 10 points are 13.3 pixels: 6.67 a character, 2.2 of padding at
        // either end, 1 more and the margins: 15 characters are 109 wide.
        {"a wide item widens it at most to twice", 1, 100, TRUE, {std::u16string(30, u'w')}, {200, kRow + 4}},
        {"an item a little wider widens it to its size", 1, 100, TRUE, {std::u16string(15, u'w')}, {109, kRow + 4}},
        {"narrow items keep the wanted width", 1, 100, TRUE, {u"ab"}, {100, kRow + 4}},
        {"fixed width", 1, 100, FALSE, {std::u16string(30, u'w')}, {100, kRow + 4}},
        // Rows to scroll: the scroll bar's width (12) is added to 102.
        {"ten rows to scroll", 10, 100, TRUE, {std::u16string(14, u'w')}, {114, 100}},
    };
    // A copy that can be changed, because ClientToScreen() converts the rectangle in place and
    // kCombo is constant.
    RECT combo{kCombo.left, kCombo.top, kCombo.right, kCombo.bottom};
    dialog->ClientToScreen(&combo);
    for (const Case& c : cases) {
        std::vector<std::u16string> items = c.texts;
        // One-character fillers are narrower than any wanted width here, so only the given texts
        // can widen the list.
        while (static_cast<int>(items.size()) < c.items)
            items.push_back(u"x");
        CxSkinComboBox* box = MakeCombo(items, [&](CxSkinComboBox& b) {
            b.SetDropListWidth(c.listWidth);
            b.SetDropListDynamicWidth(c.dynamic);
            b.SetDropListMargin(2, 2, 2, 2);
            b.SetScrollBackgroundImage(scrollBar);
            b.SetScrollThumbImage(scrollThumb);
        });
        ClickCombo();
        const RECT r = ListRect(box);
        // The list hangs from the bottom left corner of the combo box, both in screen coordinates.
        EXPECT_EQ(std::make_pair(r.left, r.top), std::make_pair(combo.left, combo.bottom)) << c.name;
        EXPECT_EQ(r.right - r.left, c.want.cx) << c.name;
        EXPECT_EQ(r.bottom - r.top, c.want.cy) << c.name;
        // The drop button stays checked for as long as the list is open; the tests below expect it
        // unchecked after closing.
        EXPECT_TRUE(box->GetDropButton()->GetCheck()) << c.name;
        // Closes the list before its combo box is deleted; the next case builds a new one in the
        // same place.
        Key(VK_ESCAPE);
        delete box;
    }
}

TEST_F(SkinComboBoxTest, ClickingTheOpenComboBoxClosesItForGood)
{
    CxSkinComboBox* combo = MakeCombo(Numbered(3));
    ClickCombo();
    ASSERT_TRUE(IsOpen(combo));
    // (Clicks apart by more than the double-click time.)
    AdvanceAndPump(600);
    // This press falls outside the open list, which closes it, and also on the control that opens
    // it. Were both effects to run, the list would be open again after a single click.
    ClickCombo();
    EXPECT_FALSE(IsOpen(combo)) << "closed, and not opened again by the same click";
    EXPECT_FALSE(combo->GetDropButton()->GetCheck());
    // Nothing of the suppression may outlast the closing click, or the next real click would be
    // lost; the last click of this test expects the list to open.
    EXPECT_FALSE(combo->IsClickSuppressed());
    AdvanceAndPump(600);
    // On the drop button too.
    Click(*dialog, 130, 32);
    EXPECT_TRUE(IsOpen(combo));
    AdvanceAndPump(600);
    Click(*dialog, 130, 32);
    EXPECT_FALSE(IsOpen(combo));
    AdvanceAndPump(600);
    ClickCombo();
    EXPECT_TRUE(IsOpen(combo)) << "the next click opens it";
    // Opening and closing alone are not a selection, so the handler hears of none of these clicks.
    EXPECT_TRUE(log.empty());
}

TEST_F(SkinComboBoxTest, AClickOnNoItemClosesWithoutAChange)
{
    // Without items the list still opens three rows high, 64 pixels with these margins, so the
    // point (50, 30) clicked below lies inside the list but on no row.
    CxSkinComboBox* combo = MakeCombo({}, [](CxSkinComboBox& b) { b.SetDropListMargin(2, 2, 2, 2); });
    ClickCombo();
    ASSERT_TRUE(IsOpen(combo));
    ClickInList(combo, 50, 30);
    EXPECT_FALSE(IsOpen(combo));
    // -1 stands for no choice, here the state the combo box started in.
    EXPECT_EQ(combo->GetCurSel(), -1);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(combo->GetDropButton()->GetCheck());
}

TEST_F(SkinComboBoxTest, AClickOnAnItemChoosesItEvenTheOneChosen)
{
    CxSkinComboBox* combo = MakeCombo(Numbered(3));
    // The second pass clicks the row that is already chosen. It is reported again, hence two equal
    // entries in the log.
    for (int pass = 0; pass < 2; ++pass) {
        // Longer than the usual double-click time of 500 ms, so the click of the second pass is
        // not paired with one of the first.
        AdvanceAndPump(600);
        ClickCombo();
        MoveInList(combo, 10, 5);
        const POINT row = RowPoint(combo, 1);
        ClickInList(combo, row.x, row.y);
        EXPECT_FALSE(IsOpen(combo));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"select Combo 1", "select Combo 1"}));
    EXPECT_EQ(combo->GetLabelText(), u"Item 1");
    EXPECT_EQ(combo->GetCurSel(), 1);
}

TEST_F(SkinComboBoxTest, EscapeOrALetterClosesAndKeepsTheChoice)
{
    // The casts give all three keys one type; a braced list in a range-for cannot be deduced from
    // mixed types.
    for (UINT key : {static_cast<UINT>(VK_ESCAPE), static_cast<UINT>('A'), static_cast<UINT>(VK_TAB)}) {
        CxSkinComboBox* combo = MakeCombo(Numbered(4));
        combo->SetCurSel(1, TRUE);
        ClickCombo();
        ASSERT_TRUE(IsOpen(combo));
        // Moves the highlight off the chosen row 1 onto row 2. If closing took over the highlight,
        // the choice and the label would show 2 instead of 1.
        Key(VK_DOWN);
        EXPECT_EQ(combo->GetDropList()->GetHotIndex(), 2);
        Key(key);
        EXPECT_FALSE(IsOpen(combo)) << key;
        EXPECT_EQ(combo->GetCurSel(), 1) << key;
        EXPECT_EQ(combo->GetLabelText(), u"Item 1") << key;
        // The list records a cancelled close with a value of its own, so it can be told from a
        // clicked row.
        EXPECT_EQ(combo->GetDropList()->GetClickedIndex(), CxSkinDropList::kCancelled);
        delete combo;
        AdvanceAndPump(600);
    }
    // Neither SetCurSel() from code nor moving the highlight is reported to the handler.
    EXPECT_TRUE(log.empty());
}

TEST_F(SkinComboBoxTest, UpAndDownKeepTheHighlightInViewAndReturnChoosesIt)
{
    // Ten rows of 20, five in view: 100 pixels to scroll.
    CxSkinComboBox* combo = MakeCombo(Numbered(10), [&](CxSkinComboBox& b) {
        b.SetScrollBackgroundImage(scrollBar);
        b.SetScrollThumbImage(scrollThumb);
        b.SetScrollButtonImage(scrollUp, TRUE, 0);
        b.SetScrollButtonImage(scrollUp, FALSE, 0);
    });
    combo->SetCurSel(7, FALSE);
    ClickCombo();
    CxSkinDropList* list = combo->GetDropList();
    ASSERT_TRUE(IsOpen(combo));
    // Ten rows of 20 are 200 pixels, less the 100 in view.
    EXPECT_EQ(list->GetOverflow(), 100);
    // Row 7 spans 140 to 160, so the smallest scroll that shows it whole is 160 - 100 = 60.
    EXPECT_EQ(list->GetScrollOffset(), 60) << "the chosen row 7 in view at the bottom";
    ASSERT_TRUE(list->IsScrollBarShown());
    // The bar runs opposite to the offset: position = overflow - offset, here 100 - 60 = 40.
    EXPECT_EQ(list->GetScrollBar()->GetPos(), 40.0f) << "the bar's maximum is at its top";
    // The offset changes only when the highlight would leave the view. Down to row 8 needs 180 -
    // 100 = 80, and to row 9 200 - 100 = 100; another Down stays on the last row without wrapping.
    // Going up, rows 8 to 5 begin at 100 or lower and are still in view at offset 100. Row 4
    // begins at 80 and row 3 at 60, and each of them becomes the new top.
    struct Step {
        UINT key;
        int hot, offset;
    } steps[] = {{VK_DOWN, 8, 80}, {VK_DOWN, 9, 100}, {VK_DOWN, 9, 100}, {VK_UP, 8, 100}, {VK_UP, 7, 100},
                 {VK_UP, 6, 100}, {VK_UP, 5, 100}, {VK_UP, 4, 80}, {VK_UP, 3, 60}};
    for (const Step& s : steps) {
        Key(s.key);
        EXPECT_EQ(std::make_pair(list->GetHotIndex(), list->GetScrollOffset()), std::make_pair(s.hot, s.offset));
        // The bar has to follow scrolling by keys as well, at every step.
        EXPECT_EQ(list->GetScrollBar()->GetPos(), static_cast<float>(100 - s.offset));
    }
    Key(VK_RETURN);
    EXPECT_FALSE(IsOpen(combo));
    // A single entry: the SetCurSel() before opening and the nine arrow keys left none.
    EXPECT_EQ(log, std::vector<std::string>{"select Combo 3"}) << "Return chooses as a click does";
    EXPECT_EQ(combo->GetLabelText(), u"Item 3");
    EXPECT_EQ(combo->GetCurSel(), 3);
    // After the choice the dialog's own tip, not the one of the list, must have a tool for the
    // combo box.
    CxSkinToolTip* tip = dialog->GetToolTip();
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->HasTool(combo, 0));
}

TEST_F(SkinComboBoxTest, TheWheelTheScrollButtonsAndTheBarScrollTheRows)
{
    CxSkinComboBox* combo = MakeCombo(Numbered(10), [&](CxSkinComboBox& b) {
        b.SetScrollBackgroundImage(scrollBar);
        b.SetScrollThumbImage(scrollThumb);
        b.SetScrollButtonImage(scrollUp, TRUE, 0);
        b.SetScrollButtonImage(scrollUp, FALSE, 0);
    });
    ClickCombo();
    CxSkinDropList* list = combo->GetDropList();
    // With nothing chosen the list opens at its first row; the offsets below count from there.
    ASSERT_EQ(list->GetScrollOffset(), 0);
    // The wheel input has no position either, so the cursor is put over the list first.
    MoveInList(combo, 20, 50);
    // 120 is one wheel notch in Windows; a negative turn scrolls down, by one row of 20.
    kx::win32::InputMouseWheel(-120);
    PumpUi();
    EXPECT_EQ(list->GetScrollOffset(), kRow);
    // Two notches up from offset 20: the first reaches 0 and the second has to be held there.
    kx::win32::InputMouseWheel(120);
    kx::win32::InputMouseWheel(120);
    PumpUi();
    EXPECT_EQ(list->GetScrollOffset(), 0) << "not above the top";
    // The down button, at the bottom right.
    RECT down;
    // The button's rectangle is in the list's client coordinates, the ones ClickInList() takes.
    list->GetScrollButton(FALSE)->GetRect(&down);
    ClickInList(combo, (down.left + down.right) / 2, (down.top + down.bottom) / 2);
    EXPECT_EQ(list->GetScrollOffset(), kRow);
    // A scroll button is not a row, yet a click on it must not close the list as a click on empty
    // space does.
    EXPECT_TRUE(IsOpen(combo));
    EXPECT_EQ(list->GetScrollBar()->GetPos(), static_cast<float>(100 - kRow));
    // The bar at its bottom end: the last rows.
    list->GetScrollBar()->SetPos(0, FALSE);
    // The test makes the slider's callback by hand after moving the bar to 0. The list then turns
    // the position back into an offset: 100 - 0 = 100.
    list->OnSliderChanged(u"", 0, TRUE);
    EXPECT_EQ(list->GetScrollOffset(), 100);
    EXPECT_TRUE(log.empty());
}

TEST_F(SkinComboBoxTest, TheChoiceFollowsItsItemWhenItemsGo)
{
    // count is what DeleteString() returns: the 3 items left of 4, or -1 when the index does not
    // exist. choice is the index afterwards: with row 2 chosen, deleting row 0 moves "Item 2" to
    // index 1, so the choice drops by one while the text stays.
    struct Case {
        int chosen, deleted;
        int count, choice;
        const char16_t* text;
    } cases[] = {
        {2, 2, 3, -1, u""},         // the chosen item: the text goes
        {2, 0, 3, 1, u"Item 2"},    // before it: the same item
        {2, 3, 3, 2, u"Item 2"},    // after it
        {2, 9, -1, 2, u"Item 2"},   // no such item
        {-1, 1, 3, -1, u""},
    };
    for (const Case& c : cases) {
        CxSkinComboBox* combo = MakeCombo(Numbered(4));
        combo->SetCurSel(c.chosen, TRUE);
        EXPECT_EQ(combo->DeleteString(c.deleted), c.count);
        EXPECT_EQ(combo->GetCurSel(), c.choice) << "deleting " << c.deleted;
        EXPECT_EQ(combo->GetLabelText(), c.text) << "deleting " << c.deleted;
        delete combo;
    }
    CxSkinComboBox* combo = MakeCombo(Numbered(4));
    // Four items have the indexes 0 to 3, so 4 is refused with -1.
    EXPECT_EQ(combo->SetCurSel(4, TRUE), -1);
    EXPECT_EQ(combo->SetCurSel(1, TRUE), 1);
    // Clearing returns the new choice, which is also -1. The result alone therefore does not tell
    // clearing from a refused index.
    EXPECT_EQ(combo->SetCurSel(-1, TRUE), -1);
    EXPECT_EQ(combo->GetLabelText(), u"Item 1") << "-1 clears the choice, not the text";
    EXPECT_EQ(combo->SetItemValue(2, u"two"), 2);
    EXPECT_EQ(combo->GetItemValue(2), u"two");
    // A read past the last item gives an empty text, or -1 for the data, and does not throw.
    EXPECT_EQ(combo->GetItemValue(7), u"");
    EXPECT_EQ(combo->GetItemData(7), -1);
    combo->ResetContent();
    EXPECT_EQ(combo->GetCount(), 0);
    EXPECT_TRUE(log.empty()) << "no listener is told";
}

TEST_F(SkinComboBoxTest, AnItemCutShortShowsItsWholeTextAfterTheTipDelay)
{
    // 27 characters at 6.67 pixels need about 186 with padding. A list of 100 that may widen would
    // grow to hold them, being allowed up to 200, so the width is held fixed to have the row cut
    // short.
    const std::u16string text = u"Headphones with a long name";
    CxSkinComboBox* combo = MakeCombo({u"Short", text}, [](CxSkinComboBox& b) {
        b.SetDropListWidth(100);
        b.SetDropListDynamicWidth(FALSE);
    });
    ClickCombo();
    CxSkinDropList* list = combo->GetDropList();
    EXPECT_FALSE(list->GetItem(0)->IsTruncated());
    EXPECT_TRUE(list->GetItem(1)->IsTruncated());
    // Only the row that is cut short registers a tool; "Short" fits and needs none.
    EXPECT_EQ(list->GetToolCount(), 1);
    const POINT row = RowPoint(combo, 1);
    MoveInList(combo, row.x, row.y);
    // A second move, by one pixel, stays within the row the first move entered.
    MoveInList(combo, row.x + 1, row.y);
    CxSkinToolTip* tip = list->GetToolTip();
    ASSERT_NE(tip, nullptr);
    // The two waits bracket the delay: no tip after 490 ms, but a visible one by 520 ms.
    AdvanceAndPump(490);
    EXPECT_FALSE(tip->IsWindowVisible());
    AdvanceAndPump(30);
    ASSERT_TRUE(tip->IsWindowVisible());
    ASSERT_NE(tip->GetCurrentTool(), nullptr);
    EXPECT_EQ(tip->GetCurrentTool()->text, text);
}

TEST_F(SkinComboBoxTest, PicturesThatDoNotLoadThrowTheirMessages)
{
    // Neither parented nor created: the setters load their pictures at the call, so a failure
    // shows at once and not at the first paint.
    CxSkinComboBox combo;
    // An empty path is an error for the drop button but gives an empty message for an item's
    // picture. The two scroll pictures report with the text of the slider that loads them.
    const struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { combo.SetDropButtonNormalImage(u""); }, "Drop Buttom Normal: Empty"},
        {[&] { combo.SetLabelBkImage(u"C:\\none.png"); }, "SetLabelBkImage: failed to load C:\\none.png"},
        {[&] { combo.SetDropListBackgroundImage(u"C:\\none.png"); }, "DropList background: failed to load C:\\none.png"},
        {[&] { combo.SetItemImage(1, u"C:\\none.png"); }, "DropList ItemNormal: failed to load C:\\none.png"},
        {[&] { combo.SetScrollBackgroundImage(u"C:\\none.png"); },
         "CxSkinSlider::SetSkinImage: failed to load skin (C:\\none.png)!"},
        {[&] { combo.SetScrollThumbImage(u"C:\\none.png"); },
         "CxSkinSlider::SetSkinImage: failed to load skin (C:\\none.png)!"},
        {[&] { combo.SetItemImage(0, u""); }, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThrownMessage(c.call), c.message);
}

TEST_F(SkinComboBoxTest, TheOpenListPaints)
{
    // Replaces the fixed advance chosen in SetUp(), because the stored picture shows real glyphs.
    kx::draw::SetTextEngine(kx::draw::TextEngineKind::Pango);
    // White with a dark line one pixel wide along the left, right and bottom edges: column 0,
    // column 139 and row 119. The top edge has none.
    const std::u16string background = WritePicture("list-back", 140, 120, [](int x, int y) -> uint32_t {
        return x < 1 || y > 118 || x > 138 ? 0xFF404040 : 0xFFFFFFFF;
    });
    const std::u16string hot = WriteSolidPicture("list-hot", 8, 8, 0xFF87CEFA);
    // Six rows of 20 exceed the limit of 100, so the picture includes the scroll bar, and the long
    // third text has to be cut at the fixed width of 140.
    CxSkinComboBox* combo = MakeCombo({u"Speakers", u"Headphones", u"Digital output with a long name", u"Line",
                                       u"Microphone", u"Stereo mix"},
                                      [&](CxSkinComboBox& b) {
                                          b.SetDropListBackgroundImage(background);
                                          b.SetDropListWidth(140);
                                          b.SetDropListDynamicWidth(FALSE);
                                          b.SetDropListMargin(4, 2, 4, 2);
                                          b.SetItemImage(1, hot);
                                          b.SetScrollBackgroundImage(scrollBar);
                                          b.SetScrollThumbImage(scrollThumb);
                                          b.SetItemFontHeight(0, 9);
                                          b.SetItemFontHeight(1, 9);
                                      });
    combo->SetCurSel(1, TRUE);
    ClickCombo();
    // Moves the highlight from the chosen row 1 to row 2, so the picture shows the highlight on
    // the long text and Return below chooses it.
    Key(VK_DOWN);
    EXPECT_TRUE(kx::drawtest::MatchesGolden(PresentedPicture(combo->GetDropList()->GetSafeHwnd()), "skin_drop_list",
                                            10, 60));
    Key(VK_RETURN);
    dialog->Redraw(TRUE);
    EXPECT_EQ(log, std::vector<std::string>{"select Combo 2"});
    EXPECT_EQ(combo->GetLabelText(), u"Digital output with a long name");
}

}  // namespace
