// The text box: its edit rules as one table (length, number rules, keys,
// clipboard and input method), the hint, the mouse, menu commands, a
// password, the clipboard read no further than its block, the caret's
// ticks on the user-interface thread and a focused box destroyed.
#include "support/SkinTestSupport.h"

#include "base/wstring.h"
#include "skin/SkinTextBox.h"
#include "win32/draw_text.h"
#include "win32/imm.h"

#include <cstring>

using namespace kx::skintest;

namespace {

std::string Utf8(const std::u16string& text) { return kx::WideToUtf8(text); }

// Notes what a text box tells: "enter NAME TEXT", "killfocus NAME TEXT",
// "menu NAME", "caret NAME" (off the UI thread marked).
class CTextHandler : public CRecordingHandler {
public:
    // Takes the id of the thread that makes the handler. The fixture makes it in SetUp, on the
    // thread that pumps the messages, so later calls can be compared with it.
    explicit CTextHandler(std::vector<std::string>* log) : CRecordingHandler(log), m_uiThread(::GetCurrentThreadId()) {}
    BOOL OnTextEnter(const std::u16string& name, const std::u16string& text) override
    {
        // The text is the one the box passes, which may differ from what it shows: a natural box
        // holding 007 passes 7, and a password box passes its real text and not the masks.
        Note("enter " + Utf8(name) + " " + Utf8(text));
        return TRUE;
    }
    void OnContextMenu(const std::u16string& name) override { Note("menu " + Utf8(name)); }
    void OnCaretTimer(const std::u16string& name) override
    {
        // A tick on another thread gets a suffix instead of failing at once, so an exact
        // comparison of the log catches both a missing tick and one from the wrong thread.
        Note("caret " + Utf8(name) + (::GetCurrentThreadId() == m_uiThread ? "" : " off the UI thread"));
    }
    BOOL OnTextKillFocus(const std::u16string& name, const std::u16string& text) override
    {
        Note("killfocus " + Utf8(name) + " " + Utf8(text));
        return TRUE;
    }

private:
    DWORD m_uiThread;
};

// The box: 120 x 24 at (20, 20), left-aligned text in 12 points (16
// pixels, so 8 pixels a character with the fixed-advance engine) from
// x 3 of the box.
constexpr RECT kBox{20, 20, 140, 44};
constexpr int kTextLeft = 3;
// Boundary n of the text lies at dialog x 20 + 3 + 8n, so boundary 2 is at 39. The middle of a
// character is 4 pixels past its left boundary.
constexpr int kAdvance = 8;

// Fixture for one dialog whose handler writes into log. Tests make boxes with MakeBox, feed
// simulated input through the helpers, which pump afterwards, and then look at the box and the
// log.
class SkinTextBoxTest : public SkinDesktop {
public:
    void SetUp() override
    {
        // The base comes first: it registers the dialog template and starts the simulated clock
        // that MakeDialog and the caret's ticks depend on.
        SkinDesktop::SetUp();
        // Set before any box exists, so that each character measures the same and click positions
        // can be computed. The picture test switches to the other engine for itself.
        kx::draw::SetTextEngine(kx::draw::TextEngineKind::FixedAdvance);
        // Fixes the tick counts below: 2000 simulated milliseconds give four ticks.
        kx::win32::SetCaretBlinkTime(500);
        dialog = MakeDialog(260, 120);
        // The fixture must not delete this pointer: the handler's Release deletes the object
        // itself.
        handler = new CTextHandler(&log);
        dialog->SetHandler(handler);
    }
    void TearDown() override
    {
        // The dialog goes while the log, the text engine and the simulated clock are still as the
        // test had them, since its handler and controls may still write to the log.
        dialog.reset();
        kx::draw::SetTextEngine(kx::draw::TextEngineKind::Pango);
        SkinDesktop::TearDown();
    }
    // Makes a box on the dialog. Every box is named Level, so log lines from two boxes look alike.
    // The pointer is bare; the table test deletes its boxes itself.
    CxSkinTextBox* MakeBox(const std::function<void(CxSkinTextBox&)>& setup = nullptr, RECT box = kBox)
    {
        auto* text = new CxSkinTextBox;
        Prepare(text, dialog.get(), box, u"Level");
        text->SetFontSize(12);
        text->SetTextHAlign(0);
        // Runs after the defaults and before Create, so a setup can override them, as the picture
        // test does with font size 10.
        if (setup)
            setup(*text);
        EXPECT_TRUE(text->Create());
        return text;
    }
    // A click at character boundary n of the box's text.
    void ClickAt(int n) { Click(*dialog, kBox.left + kTextLeft + n * kAdvance, kBox.top + 12); }
    // A key with modifiers held.
    void Chord(std::initializer_list<UINT> held, UINT vk)
    {
        // Modifiers, key and releases are all fed in before the single pump, so the box handles
        // the whole chord in one go. An empty list makes it a plain key press.
        for (UINT m : held)
            kx::win32::InputKey(m, true);
        kx::win32::InputKeyPress(vk);
        for (UINT m : held)
            kx::win32::InputKey(m, false);
        PumpUi();
    }
    void Type(const char16_t* text)
    {
        kx::win32::InputText(text);
        PumpUi();
    }
    void Ime(const char16_t* text)
    {
        kx::win32::InputImeResult(text);
        PumpUi();
    }
    void Paste(const std::u16string& text)
    {
        // Overwrites the clipboard and then goes through Ctrl+V, so it tests the key path; the
        // menu's paste is tested apart.
        kx::win32::SetClipboardText(text);
        Chord({VK_CONTROL}, 'V');
    }

    // Declared before the dialog, so it is destroyed after it and outlives whatever writes to it.
    std::vector<std::string> log;
    std::unique_ptr<CxSkinDialog> dialog;
    CTextHandler* handler = nullptr;
};

TEST_F(SkinTextBoxTest, EditRulesForTypingPastingKeysAndTheInputMethod)
{
    using Steps = std::function<void(SkinTextBoxTest&, CxSkinTextBox&)>;
    // One row: setup runs before Create, start is the text put in before the focus, and steps is
    // the input. The log must equal heard exactly, so an empty list means that nothing was told.
    // Caret 3 with anchor 0 means three characters selected, with the caret at their end.
    struct Case {
        const char* name;
        std::function<void(CxSkinTextBox&)> setup;
        const char16_t* start;
        Steps steps;
        const char* text;
        std::vector<std::string> heard;
        int caret, anchor;
    } cases[] = {
        {"a fourth digit over three selected is refused", [](CxSkinTextBox& b) { b.SetMaxLength(3); }, u"123",
         [](SkinTextBoxTest& t, CxSkinTextBox&) {
             // Ctrl+A sets anchor 0 and caret 3. Replacing the selection would leave one
             // character, yet the limit is held against the present length of 3, so the key and
             // the paste are both refused and the selection stays.
             t.Chord({VK_CONTROL}, 'A');
             t.Type(u"4");
             t.Paste(u"5");
         },
         "123", {}, 3, 0},
        {"number only swallows letters and pastes 1.5", [](CxSkinTextBox& b) { b.SetNumberOnly(TRUE); }, u"",
         [](SkinTextBoxTest& t, CxSkinTextBox&) {
             // The letter is dropped, while the paste is judged as a whole and its decimal point
             // is accepted.
             t.Type(u"a");
             t.Paste(u"1.5");
         },
         "1.5", {}, 3, 3},
        {"number only refuses a blank in a paste", [](CxSkinTextBox& b) { b.SetNumberOnly(TRUE); }, u"",
         [](SkinTextBoxTest& t, CxSkinTextBox&) { t.Paste(u"1 5"); }, "", {}, 0, 0},
        {"number only takes -2 from the program", [](CxSkinTextBox& b) { b.SetNumberOnly(TRUE); }, u"",
         [](SkinTextBoxTest&, CxSkinTextBox& b) { b.SetEditText(u"-2", TRUE); }, "-2", {}, 0, 0},
        {"a natural 007 enters as 7", [](CxSkinTextBox& b) { b.SetNatural(TRUE); }, u"007",
         [](SkinTextBoxTest& t, CxSkinTextBox&) { t.Chord({}, VK_RETURN); }, "007", {"enter Level 7"}, 0, 0},
        {"a natural 000 enters as 0", [](CxSkinTextBox& b) { b.SetNatural(TRUE); }, u"000",
         [](SkinTextBoxTest& t, CxSkinTextBox&) { t.Chord({}, VK_RETURN); }, "000", {"enter Level 0"}, 0, 0},
        {"a natural 100 enters as 100", [](CxSkinTextBox& b) { b.SetNatural(TRUE); }, u"100",
         [](SkinTextBoxTest& t, CxSkinTextBox&) { t.Chord({}, VK_RETURN); }, "100", {"enter Level 100"}, 0, 0},
        {"Shift+Left three times selects the last three", nullptr, u"abcd",
         [](SkinTextBoxTest& t, CxSkinTextBox&) {
             // End puts caret and anchor at 4. Each Shift+Left then moves only the caret, to 3, 2
             // and 1, so "bcd" is selected.
             t.Chord({}, VK_END);
             for (int i = 0; i < 3; ++i)
                 t.Chord({VK_SHIFT}, VK_LEFT);
         },
         "abcd", {}, 1, 4},
        {"then Home collapses to the start", nullptr, u"abcd",
         [](SkinTextBoxTest& t, CxSkinTextBox&) {
             t.Chord({}, VK_END);
             for (int i = 0; i < 3; ++i)
                 t.Chord({VK_SHIFT}, VK_LEFT);
             // Without Shift the anchor follows the caret, so both end at 0 and the selection is
             // gone.
             t.Chord({}, VK_HOME);
         },
         "abcd", {}, 0, 0},
        {"Ctrl+Left goes to the start, not a word back", nullptr, u"one two",
         [](SkinTextBoxTest& t, CxSkinTextBox&) {
             t.Chord({}, VK_END);
             // A move by words would stop at 4, before "two"; the row expects 0.
             t.Chord({VK_CONTROL}, VK_LEFT);
         },
         "one two", {}, 0, 0},
        {"Delete and Backspace edit at the caret", nullptr, u"abcd",
         [](SkinTextBoxTest& t, CxSkinTextBox&) {
             // The caret starts at 0 and goes to 1. Delete removes "b", Backspace removes "a" and
             // takes the caret back to 0, and typing "xy" gives "xycd" with the caret at 2.
             t.Chord({}, VK_RIGHT);
             t.Chord({}, VK_DELETE);
             t.Chord({}, VK_BACK);
             t.Type(u"xy");
         },
         "xycd", {}, 2, 2},
        {"a read-only box swallows every key", [](CxSkinTextBox& b) { b.SetReadOnly(TRUE); }, u"abc",
         [](SkinTextBoxTest& t, CxSkinTextBox&) {
             t.Type(u"x");
             t.Chord({}, VK_DELETE);
             t.Chord({}, VK_BACK);
             // Enter counts too: the expected log is empty, so a read-only box does not report its
             // text.
             t.Chord({}, VK_RETURN);
             t.Paste(u"z");
         },
         "abc", {}, 0, 0},
        {"an input-method result of 5 with room for 2 inserts 2", [](CxSkinTextBox& b) { b.SetMaxLength(5); }, u"abc",
         [](SkinTextBoxTest& t, CxSkinTextBox&) {
             // Three of five characters are used, so "12" goes in and the rest of the result is
             // cut off. The caret ends at 3 + 2 = 5.
             t.Chord({}, VK_END);
             t.Ime(u"12345");
         },
         "abc12", {}, 5, 5},
        {"with no room it inserts nothing", [](CxSkinTextBox& b) { b.SetMaxLength(3); }, u"abc",
         [](SkinTextBoxTest& t, CxSkinTextBox&) {
             // The selected characters do not count as room: 3 - 3 leaves none, so nothing is
             // replaced and the selection stays.
             t.Chord({VK_CONTROL}, 'A');
             t.Ime(u"1");
         },
         "abc", {}, 3, 0},
        {"an input-method result replaces the selection", nullptr, u"abcd",
         [](SkinTextBoxTest& t, CxSkinTextBox&) {
             // Caret 2 and anchor 4 select "cd". The result takes its place, and the caret lands
             // at 2 + 3 = 5 with no selection left.
             t.Chord({}, VK_END);
             t.Chord({VK_SHIFT}, VK_LEFT);
             t.Chord({VK_SHIFT}, VK_LEFT);
             t.Ime(u"XYZ");
         },
         "abXYZ", {}, 5, 5},
        {"a natural box refuses a result with a letter", [](CxSkinTextBox& b) { b.SetNatural(TRUE); }, u"1",
         [](SkinTextBoxTest& t, CxSkinTextBox&) { t.Ime(u"2a"); }, "1", {}, 0, 0},
        {"a paste with a tab is refused", nullptr, u"", [](SkinTextBoxTest& t, CxSkinTextBox&) { t.Paste(u"a\tb"); },
         "", {}, 0, 0},
        {"Ctrl+X cuts to the clipboard", nullptr, u"abcd",
         [](SkinTextBoxTest& t, CxSkinTextBox&) {
             // Selects and cuts "d", leaving "abc". Pasting it at the start proves both that it
             // reached the clipboard and that the cut removed it.
             t.Chord({}, VK_END);
             t.Chord({VK_SHIFT}, VK_LEFT);
             t.Chord({VK_CONTROL}, 'X');
             t.Chord({}, VK_HOME);
             t.Chord({VK_CONTROL}, 'V');
         },
         "dabc", {}, 1, 1},
    };
    for (const Case& c : cases) {
        // The rows share one dialog, log and clipboard, so each row starts by emptying what the
        // row before left.
        log.clear();
        kx::win32::SetClipboardText(u"");
        CxSkinTextBox* box = MakeBox(c.setup);
        // Text first, then focus. Rows that never move the caret expect it at 0, so neither step
        // may move it.
        box->SetEditText(c.start, FALSE);
        box->SetFocus();
        c.steps(*this, *box);
        EXPECT_EQ(Utf8(box->GetEditText()), c.text) << c.name;
        EXPECT_EQ(log, c.heard) << c.name;
        // Caret first and anchor second here; the mouse test compares them the other way round.
        EXPECT_EQ(std::make_pair(box->GetCaret(), box->GetAnchor()), std::make_pair(c.caret, c.anchor)) << c.name;
        // Deleted after the checks, so that the next box, which has the same place and name, is
        // alone in the dialog.
        delete box;
    }
}

TEST_F(SkinTextBoxTest, ShiftInsertPastesAndLetsTheDialogGoOn)
{
    CxSkinTextBox* box = MakeBox();
    box->SetFocus();
    kx::win32::SetClipboardText(u"42");
    // Shift is pressed and pumped first, because the message below is handed over directly and
    // carries no modifier of its own.
    kx::win32::InputKey(VK_SHIFT, true);
    PumpUi();
    MSG insert{dialog->GetSafeHwnd(), WM_KEYDOWN, VK_INSERT, 0, 0, {}};
    // Called directly to see the result: FALSE lets the message go on to the dialog, although the
    // paste has already been made by then.
    EXPECT_FALSE(box->PreTranslateMessage(&insert));
    kx::win32::InputKey(VK_SHIFT, false);
    PumpUi();
    EXPECT_EQ(Utf8(box->GetEditText()), "42");
}

TEST_F(SkinTextBoxTest, LengthLimitsOfTheTextItself)
{
    CxSkinTextBox* box = MakeBox();
    // An overlong text is refused whole and not cut to fit, so the box stays empty.
    box->SetEditText(std::u16string(65534, u'1'), FALSE);
    EXPECT_EQ(box->GetEditText(), u"") << "65534 characters are refused";
    // One character fewer is accepted. The box's maximum length holds back typing, as the "3"
    // below shows, but not SetEditText.
    box->SetEditText(std::u16string(65533, u'2'), FALSE);
    EXPECT_EQ(box->GetEditText().size(), 65533u) << "the maximum length does not bind the program";
    box->SetFocus();
    Type(u"3");
    EXPECT_EQ(box->GetEditText().size(), 65533u) << "typing stops at the maximum length";

    // The buffer alone takes one character more than SetEditText does: 65533 + 1 = 65534 fits, and
    // the next insert fails whether it is a character or a string.
    CTextBuffer text;
    EXPECT_TRUE(text.InsertString(0, std::u16string(65533, u'a')));
    EXPECT_TRUE(text.InsertChar(0, u'b'));
    EXPECT_FALSE(text.InsertChar(0, u'c')) << "65534 characters at most";
    EXPECT_FALSE(text.InsertString(0, u"d"));
    EXPECT_EQ(text.GetCapacity(), CTextBuffer::kMaxCapacity);
    // Positions out of range are refused, not clamped. With 65534 characters the last valid index
    // is 65533.
    EXPECT_FALSE(text.InsertChar(-1, u'e'));
    EXPECT_FALSE(text.DeleteChar(65534));
}

TEST_F(SkinTextBoxTest, TheHintShowsInItalicsWhileTheBoxIsEmptyAndUnfocused)
{
    CxSkinTextBox* box = MakeBox([](CxSkinTextBox& b) { b.SetInputHintText(u"Level"); });
    // A second box, lower down, gives the focus somewhere to go.
    MakeBox(nullptr, RECT{20, 60, 140, 84});
    EXPECT_TRUE(box->IsHintShown());
    EXPECT_NE(box->GetTextFont()->GetStyle() & Gdiplus::FontStyleItalic, 0);
    // While the hint shows, GetEditText returns the hint itself, so only HasText tells it from
    // text the user typed.
    EXPECT_EQ(box->GetEditText(), u"Level");
    EXPECT_FALSE(box->HasText());
    ClickAt(2);
    EXPECT_EQ(box->GetEditText(), u"") << "a click empties it";
    EXPECT_FALSE(box->IsHintShown());
    EXPECT_EQ(box->GetTextFont()->GetStyle() & Gdiplus::FontStyleItalic, 0);
    EXPECT_TRUE(box->IsFocused());
    // This point lies in the second box, so the first one loses the focus.
    Click(*dialog, 30, 70);
    EXPECT_EQ(box->GetEditText(), u"Level") << "left empty, the hint comes back";
    EXPECT_TRUE(box->IsHintShown());
    // The second "Level" is the hint, not the name: it is back in place before the handler hears
    // of the lost focus.
    EXPECT_EQ(log, std::vector<std::string>{"killfocus Level Level"});
    ClickAt(0);
    Type(u"7");
    EXPECT_TRUE(box->HasText());
}

TEST_F(SkinTextBoxTest, TheMousePlacesTheCaretAndSelects)
{
    CxSkinTextBox* box = MakeBox();
    box->SetEditText(u"abcdef", FALSE);
    // Left of a character's middle: before it; right of it: after it.
    Click(*dialog, kBox.left + kTextLeft + 2 * kAdvance + 3, kBox.top + 12);
    // The click is 3 pixels into "c", short of its middle at 4, so the caret goes before it.
    EXPECT_EQ(box->GetCaret(), 2);
    // (Past the double-click time: a second click there selects all.)
    AdvanceAndPump(600);
    Click(*dialog, kBox.left + kTextLeft + 2 * kAdvance + 5, kBox.top + 12);
    EXPECT_EQ(box->GetCaret(), 3);
    // The clock has not moved since the last click at the same place, so this one counts as a
    // double click and selects all six characters.
    Click(*dialog, kBox.left + kTextLeft + 2 * kAdvance + 5, kBox.top + 12);
    EXPECT_EQ(std::make_pair(box->GetAnchor(), box->GetCaret()), std::make_pair(0, 6)) << "a double click";
    AdvanceAndPump(600);
    // A drag from 1 to 4 selects three.
    Press(*dialog, kBox.left + kTextLeft + 1 * kAdvance, kBox.top + 12);
    // The press has fixed the anchor at boundary 1; moving with the button down carries only the
    // caret.
    MoveTo(*dialog, kBox.left + kTextLeft + 4 * kAdvance, kBox.top + 12);
    Release(*dialog, kBox.left + kTextLeft + 4 * kAdvance, kBox.top + 12);
    EXPECT_EQ(std::make_pair(box->GetAnchor(), box->GetCaret()), std::make_pair(1, 4));
    EXPECT_TRUE(box->HasSelection());
    // A click beyond the text puts the caret at its end.
    AdvanceAndPump(600);
    // Boundary 12 is at dialog x 119, still inside the box but past its six characters.
    ClickAt(12);
    EXPECT_EQ(box->GetCaret(), 6);
    // A right click asks for the menu where it was, keeping the selection.
    Chord({VK_SHIFT}, VK_LEFT);
    log.clear();
    // The click lies near boundary 3, and the caret must not go there. The menu position is
    // measured from the box's corner, so it is 30, 10 and not a dialog position.
    Press(*dialog, kBox.left + 30, kBox.top + 10, kx::win32::MouseButton::Right);
    Release(*dialog, kBox.left + 30, kBox.top + 10, kx::win32::MouseButton::Right);
    EXPECT_EQ(log, std::vector<std::string>{"menu Level"});
    EXPECT_EQ(box->GetMenuPosition().x, 30);
    EXPECT_EQ(box->GetMenuPosition().y, 10);
    EXPECT_EQ(std::make_pair(box->GetAnchor(), box->GetCaret()), std::make_pair(6, 5));
}

TEST_F(SkinTextBoxTest, LongTextScrollsToKeepTheCaretInView)
{
    CxSkinTextBox* box = MakeBox();
    // 114 pixels of text rectangle hold 14 characters.
    box->SetEditText(u"abcdefghijklmnopqrstuvwxyz", FALSE);
    box->SetFocus();
    Chord({}, VK_END);
    EXPECT_EQ(box->GetCaret(), 26);
    EXPECT_GT(box->GetFirstVisible(), 0);
    // At most 114 / 8, or 14 whole characters, may lie between the first visible one and the
    // caret, so with the caret at 26 the first visible is at least 12.
    EXPECT_LE(box->CaretX(26) - box->CaretX(box->GetFirstVisible()), 114.0f);
    Chord({}, VK_HOME);
    EXPECT_EQ(box->GetFirstVisible(), 0);
}

TEST_F(SkinTextBoxTest, MenuCommandsEditAndTakeTheFocusBackWithoutClearing)
{
    CxSkinTextBox* box = MakeBox([](CxSkinTextBox& b) { b.SetClearText(TRUE); });
    box->SetEditText(u"abc", FALSE);
    ClickAt(1);
    EXPECT_EQ(box->GetEditText(), u"") << "a clear-on-focus box empties on the click";
    Type(u"hello");
    // A command returns TRUE when it did something and FALSE when it had nothing to do or is not
    // one of the box's own.
    EXPECT_TRUE(box->OnMenuCommand(kTextBoxSelectAll));
    EXPECT_TRUE(box->OnMenuCommand(kTextBoxCopy));
    EXPECT_EQ(kx::win32::ClipboardText(), u"hello");
    EXPECT_TRUE(box->OnMenuCommand(kTextBoxCut));
    EXPECT_EQ(box->GetEditText(), u"");
    EXPECT_FALSE(box->OnMenuCommand(kTextBoxDelete)) << "nothing selected";
    // Drops the focus so that the paste has to take it back. This box clears on focus, so a clear
    // after the paste would lose the text.
    box->KillFocus();
    EXPECT_TRUE(box->OnMenuCommand(kTextBoxPaste));
    EXPECT_EQ(box->GetEditText(), u"hello") << "taking the focus from the menu does not clear";
    EXPECT_TRUE(box->IsFocused());
    EXPECT_FALSE(box->OnMenuCommand(u"TextBox_Other"));
    // The Applications key asks for the menu at the middle.
    Chord({}, VK_APPS);
    // Only the last entry is compared, since the lost focus above is in the log too. The middle of
    // a 120 x 24 box is 60, 12.
    EXPECT_EQ(log.back(), "menu Level");
    EXPECT_EQ(box->GetMenuPosition().x, 60);
    EXPECT_EQ(box->GetMenuPosition().y, 12);
}

TEST_F(SkinTextBoxTest, APasswordShowsMasksStaysOffTheClipboardAndEntersItsText)
{
    CxSkinTextBox* box = MakeBox([](CxSkinTextBox& b) { b.SetPassword(TRUE); });
    box->SetFocus();
    Type(u"s3cret");
    // One mask stands for each character, so caret positions keep matching the text: boundary 6 is
    // at 3 + 6 * 8 = 51.
    EXPECT_EQ(box->DisplayText(), std::u16string(6, CxSkinTextBox::kPasswordMask));
    EXPECT_EQ(box->CaretX(6), static_cast<float>(kTextLeft + 6 * kAdvance)) << "measured as masks";
    // A known text on the clipboard shows whether any of the copy and cut attempts below wrote to
    // it.
    kx::win32::SetClipboardText(u"before");
    Chord({VK_CONTROL}, 'A');
    Chord({VK_CONTROL}, 'C');
    Chord({VK_CONTROL}, VK_INSERT);
    EXPECT_FALSE(box->OnMenuCommand(kTextBoxCopy));
    EXPECT_FALSE(box->OnMenuCommand(kTextBoxCut));
    // The cut has to be refused before anything is deleted, or the text would be lost without a
    // copy.
    Chord({VK_CONTROL}, 'X');
    EXPECT_EQ(kx::win32::ClipboardText(), u"before");
    EXPECT_EQ(box->GetEditText(), u"s3cret") << "a refused cut deletes nothing";
    Chord({}, VK_RETURN);
    EXPECT_EQ(log, std::vector<std::string>{"enter Level s3cret"});
}

TEST_F(SkinTextBoxTest, AClipboardBlockWithoutTerminatorIsReadToItsEnd)
{
    CxSkinTextBox* box = MakeBox();
    box->SetFocus();
    // Three characters and no terminator; then a block with one inside.
    const struct {
        // The second text is built from two literals because "\067" in one would be read as a
        // single octal escape. Its length of 5 is passed because the terminator inside would
        // otherwise end it after "45".
        std::u16string units;
        const char* pasted;
    } blocks[] = {{u"123", "123"}, {std::u16string(u"45\0" "67", 5), "12345"}};
    for (const auto& block : blocks) {
        // The block is exactly as long as the text, with nothing added for a terminator, so the
        // reader has to stop by the block's size.
        HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, block.units.size() * sizeof(WCHAR));
        std::memcpy(::GlobalLock(memory), block.units.data(), block.units.size() * sizeof(WCHAR));
        ::GlobalUnlock(memory);
        ASSERT_TRUE(::OpenClipboard(nullptr));
        ::EmptyClipboard();
        // After this succeeds the clipboard owns the memory, so the test does not free it.
        ASSERT_NE(::SetClipboardData(CF_UNICODETEXT, memory), nullptr);
        ::CloseClipboard();
        Chord({VK_CONTROL}, 'V');
        // The second paste goes in behind the first and stops at the terminator inside the block:
        // "123" and "45", without "67".
        EXPECT_EQ(Utf8(box->GetEditText()), block.pasted);
    }
}

TEST_F(SkinTextBoxTest, CompositionCountsAreCheckedBeforeUse)
{
    // The count comes in bytes, two to a character. Negative and odd counts give -1, 10 bytes give
    // 5 characters, and 512 bytes would be 256 but are held to 255, one less than the buffer.
    struct Case {
        long bytes;
        int chars;
    } cases[] = {{IMM_ERROR_GENERAL, -1}, {IMM_ERROR_NODATA, -1}, {3, -1}, {0, 0}, {10, 5}, {512, 255}, {510, 255}};
    for (const Case& c : cases)
        EXPECT_EQ(CompositionResultChars(c.bytes, 256), c.chars) << c.bytes << " bytes";
}

TEST_F(SkinTextBoxTest, CaretTicksComeOnTheUserInterfaceThreadEachBlink)
{
    CxSkinTextBox* box = MakeBox();
    ClickAt(0);
    ASSERT_TRUE(box->IsCaretTimerRunning());
    // Small steps let each tick be handled before the next is due: 2000 / 500 gives four.
    AdvanceAndPump(2000, 10);
    EXPECT_EQ(log, std::vector<std::string>(4, "caret Level")) << "every 500 ms, none off the UI thread";
    // Unfocused, no more ticks.
    log.clear();
    // The qualified name calls the base class's version without virtual dispatch; the timer has to
    // stop on this path too.
    box->CLayerWnd::KillFocus();
    EXPECT_FALSE(box->IsCaretTimerRunning());
    AdvanceAndPump(1000, 10);
    // The blank at the end is followed by the box's empty text. An exact match also proves that no
    // tick came in 1000 ms.
    EXPECT_EQ(log, std::vector<std::string>{"killfocus Level "});
}

TEST_F(SkinTextBoxTest, AFocusedBoxDestroyedHearsNoTickAfter)
{
    CxSkinTextBox* box = MakeBox();
    ClickAt(0);
    AdvanceAndPump(1000, 10);
    const size_t ticks = log.size();
    ASSERT_EQ(ticks, 2u);
    // A tick posted and not yet handled when the box goes.
    kx::win32::AdvanceClock(500);
    // The clock was moved without pumping, so the third tick is still waiting here. It must not
    // reach the handler once the box is gone.
    delete box;
    AdvanceAndPump(1000, 10);
    // An equal count also means that destroying the focused box reported no lost focus.
    EXPECT_EQ(log.size(), ticks);
}

TEST_F(SkinTextBoxTest, BoxesPaintHintSelectionCaretAndMasks)
{
    kx::draw::SetTextEngine(kx::draw::TextEngineKind::Pango);
    // The frame is as big as the boxes, 120 x 24, with a border two pixels wide: columns 0, 1, 118
    // and 119, and the same for the rows.
    const std::u16string frame = WritePicture("text-frame", 120, 24, [](int x, int y) -> uint32_t {
        return x < 2 || y < 2 || x > 117 || y > 21 ? 0xFF303030 : 0xFFF8F8F8;
    });
    const auto look = [&](CxSkinTextBox& b) {
        b.SetBackgroundImage(frame);
        b.SetForeground(0xFF202020);
        b.SetFontSize(10);
    };
    CxSkinTextBox* hinted = MakeBox([&](CxSkinTextBox& b) {
        look(b);
        b.SetInputHintText(u"Profile name");
    }, RECT{10, 10, 130, 34});
    CxSkinTextBox* selected = MakeBox(look, RECT{10, 44, 130, 68});
    selected->SetEditText(u"Headphones", FALSE);
    CxSkinTextBox* password = MakeBox([&](CxSkinTextBox& b) {
        look(b);
        b.SetPassword(TRUE);
    }, RECT{10, 78, 130, 102});
    password->SetEditText(u"secret", FALSE);
    // Only the middle box gets the focus, so the first keeps showing its hint.
    selected->SetFocus();
    // The caret goes from 10 back to 6, which selects "ones". The clock stands still throughout,
    // so the caret's blinking cannot change the picture.
    Chord({}, VK_END);
    Chord({VK_SHIFT}, VK_LEFT);
    Chord({VK_SHIFT}, VK_LEFT);
    Chord({VK_SHIFT}, VK_LEFT);
    Chord({VK_SHIFT}, VK_LEFT);
    (void)hinted;
    dialog->Redraw(TRUE);
    EXPECT_TRUE(kx::drawtest::MatchesGolden(PresentedPicture(dialog->GetSafeHwnd()), "skin_text_boxes", 10, 60));
}

}  // namespace
