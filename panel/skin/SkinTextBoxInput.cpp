// The text box's input: keys, characters and input-method results as the
// owner dialog offers them before dispatch, the clipboard, the edit
// commands of its context menu and Enter.
#include "base/wstring.h"
#include "mfc/Wnd.h"
#include "skin/SkinTextBox.h"
#include "win32/imm.h"
#include "win32/winuser.h"

#include <algorithm>
#include <cstring>

namespace {

// Character codes of WM_CHAR that edit rather than type.
constexpr WCHAR kCtrlA = 1;
constexpr WCHAR kCtrlC = 3;
constexpr WCHAR kBackspace = 8;
constexpr WCHAR kCarriageReturn = 13;
constexpr WCHAR kCtrlV = 22;
constexpr WCHAR kCtrlX = 24;
constexpr WCHAR kLastControlCode = 29;

// What pasted text may not hold.
constexpr char16_t kRefusedInPaste[] = {u'\t', u'\n', u'\r', u'\a', u'\b', u'\f', u'\v', u'\'', u'\\'};

// GetKeyState answers for the moment the current message was queued; its high bit means held down,
// while the low bit is merely the toggle state and is masked away.
bool IsDown(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }
// ASCII digits only, so a full-width digit from an input method is refused when typed into a
// number or natural box.
bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// Halves the byte count and caps it one below the buffer size. With a 256-character buffer, 10
// bytes give 5, 600 bytes give 255 and 7 bytes give -1; a buffer size of 0 gives 0 rather than a
// negative count.
int CompositionResultChars(long byteCount, int bufferChars)
{
    if (byteCount < 0 || byteCount % 2 != 0)
        return -1;
    return static_cast<int>(std::min<long>(byteCount / 2, std::max(0, bufferChars - 1)));
}

// ---- Pretranslation ------------------------------------------------------------------------

BOOL CxSkinTextBox::PreTranslateMessage(MSG* msg)
{
    if (msg == nullptr)
        return FALSE;
    if (m_bReadOnly)
        return TRUE;
    // The timer rests while the message is handled and starts again below, so no blink tick is due
    // halfway through an edit.
    if (!m_bCaretSuppressed)
        StopCaretTimer();
    // Key-down handling comes first. When it answers FALSE the message still goes through
    // HandleChar, which ignores WM_KEYDOWN, so an unhandled key ends as FALSE and stays with the
    // dialog.
    BOOL handled = HandleKeyDown(msg);
    if (handled)
        Invalidate(FALSE);
    else
        handled = HandleChar(msg);
    if (!m_bCaretSuppressed) {
        // The caret is shown at once after a key instead of staying in a dark blink phase. Focus
        // is tested after the handling, so a handler that took the focus away does not get the
        // timer started again.
        ResetBlink();
        if (m_bFocused)
            StartCaretTimer();
    }
    return handled;
}

// Call it after SetCaret: the anchor follows the caret unless Shift is held, which is how the
// movement keys extend a selection. From caret and anchor 3, Shift+Right gives caret 4 and anchor
// 3, one selected character; without Shift both become 4.
void CxSkinTextBox::Collapse()
{
    if (!IsDown(VK_SHIFT))
        m_nAnchor = m_nCaret;
    ResetBlink();
}

BOOL CxSkinTextBox::HandleKeyDown(const MSG* msg)
{
    if (msg->message != WM_KEYDOWN || !IsVisibleAndEnabled())
        return FALSE;
    const int length = m_text.GetLength();
    const bool ctrl = IsDown(VK_CONTROL);
    switch (msg->wParam) {
    case VK_HOME:
        SetCaret(0);
        Collapse();
        return TRUE;
    case VK_END:
        SetCaret(length);
        Collapse();
        return TRUE;
    case VK_LEFT:
        if (ctrl)
            SetCaret(0);
        else if (m_nCaret > 0)
            SetCaret(m_nCaret - 1);
        Collapse();
        return TRUE;
    case VK_RIGHT:
        if (ctrl)
            SetCaret(length);
        else if (m_nCaret < length)
            SetCaret(m_nCaret + 1);
        Collapse();
        return TRUE;
    // Consumed without moving anything, as a single line has nowhere to go; the dialog does not
    // get these keys.
    case VK_UP:
    case VK_DOWN:
        return TRUE;
    // The caret index stays, since the character after it goes. The text gets shorter, so a
    // scrolled box moves its first visible character back by one and shows one more on the left.
    case VK_DELETE:
        if (HasSelection())
            DeleteSelection();
        else if (m_text.DeleteChar(m_nCaret))
            m_nFirstVisible = std::max(0, m_nFirstVisible - 1);
        ResetBlink();
        return TRUE;
    // Ctrl copies and Shift pastes. Because the answer is FALSE, PreTranslateMessage does not
    // redraw for this key, so a successful paste has to ask for its own redraw.
    case VK_INSERT:
        // Answers FALSE: the dialog goes on with the key.
        if (ctrl)
            Copy();
        else if (IsDown(VK_SHIFT) && Paste())
            Invalidate(FALSE);
        return FALSE;
    // Without a listener Enter is left to the dialog; this test also meets OnEnter's need for a
    // non-null m_pListener.
    case VK_RETURN:
        if (m_pListener == nullptr)
            return FALSE;
        OnEnter();
        return TRUE;
    // The menu key has no mouse point, so the middle of the client area stands in: a 200 by 24 box
    // asks for its menu at (100, 12).
    case VK_APPS: {
        RECT client;
        GetClientRect(&client);
        RequestContextMenu(POINT{client.right / 2, client.bottom / 2});
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL CxSkinTextBox::HandleChar(const MSG* msg)
{
    switch (msg->message) {
    case WM_CHAR:
        break;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
        return FALSE;
    case WM_IME_COMPOSITION:
        return HandleComposition(msg);
    default:
        return FALSE;
    }
    if (!IsVisibleAndEnabled())
        return FALSE;
    const auto c = static_cast<WCHAR>(msg->wParam);
    // Control codes 1 to 29 are consumed here even when no case matches, so Tab (9) or Escape (27)
    // never lands in the text.
    if (c >= 1 && c <= kLastControlCode) {
        switch (c) {
        case kCtrlA:
            m_nAnchor = 0;
            SetCaret(m_text.GetLength());
            break;
        case kCtrlC:
            Copy();
            break;
        case kCtrlX:
            // CanCopy guards the deletion as well as the copy, so Ctrl+X leaves a password box
            // untouched.
            if (CanCopy()) {
                Copy();
                DeleteSelection();
                Invalidate(FALSE);
            }
            break;
        case kBackspace:
            if (HasSelection()) {
                DeleteSelection();
                Invalidate(FALSE);
            } else if (m_nCaret > 0) {
                // The caret steps back first, so that DeleteChar takes the character that stood
                // before it: in "abc" with the caret at 2, the caret becomes 1 and "b" goes. The
                // anchor must follow, or the step would leave a selection behind.
                SetCaret(m_nCaret - 1);
                m_nAnchor = m_nCaret;
                m_text.DeleteChar(m_nCaret);
                m_nFirstVisible = std::max(0, m_nFirstVisible - 1);
                Invalidate(FALSE);
            }
            ResetBlink();
            break;
        case kCarriageReturn:
            if (m_pListener != nullptr)
                OnEnter();
            break;
        case kCtrlV:
            if (Paste())
                Invalidate(FALSE);
            break;
        default:
            break;
        }
        return TRUE;
    }
    // The length check counts a selection as kept.
    const bool refused = (m_bNumberOnly && !IsDigit(c) && c != u'-' && c != u'.') || (m_bNatural && !IsDigit(c)) ||
                         m_bReadOnly || m_text.GetLength() + 1 > m_nMaxLength;
    // A refused character is still consumed. With a maximum of 5 and "abcde" in the box, typing is
    // refused even while "bc" is selected, because 5 + 1 exceeds 5.
    if (refused)
        return TRUE;
    if (HasSelection())
        DeleteSelection();
    if (m_text.InsertChar(m_nCaret, c)) {
        SetCaret(m_nCaret + 1);
        m_nAnchor = m_nCaret;
    }
    ResetBlink();
    Invalidate(FALSE);
    return TRUE;
}

BOOL CxSkinTextBox::HandleComposition(const MSG* msg)
{
    // Only a finished result is taken; messages about text still being composed are left to the
    // dialog.
    if ((msg->lParam & GCS_RESULTSTR) == 0)
        return FALSE;
    // The box has no window of its own, so the input context is that of the owner dialog's window.
    CWnd* owner = GetOwnerDialog();
    HWND hwnd = owner != nullptr ? owner->GetSafeHwnd() : nullptr;
    HIMC context = hwnd != nullptr ? ::ImmGetContext(hwnd) : nullptr;
    if (context == nullptr)
        return FALSE;
    WCHAR buffer[kCompositionChars] = {};
    const LONG bytes = ::ImmGetCompositionStringW(context, GCS_RESULTSTR, buffer, kCompositionBytes);
    ::ImmReleaseContext(hwnd, context);
    // An error or a broken count inserts nothing.
    const int count = CompositionResultChars(bytes, kCompositionChars);
    if (count < 0)
        return TRUE;
    std::u16string result(buffer, static_cast<size_t>(count));
    // One character against the rules drops the whole result, whereas a result that is merely too
    // long is cut below.
    if (m_bReadOnly || !PassesRules(result))
        return TRUE;
    // As for typing and pasting, the room counts a selection as kept; the
    // result then replaces the selection.
    const int room = std::max(0, m_nMaxLength - m_text.GetLength());
    // With a maximum of 10 and 8 characters in the box, a result of 5 keeps its first 2. With no
    // room left the result becomes empty, and the return below comes before the selection would be
    // deleted.
    if (static_cast<int>(result.size()) > room)
        result.resize(static_cast<size_t>(room));
    if (result.empty())
        return TRUE;
    if (HasSelection())
        DeleteSelection();
    if (m_text.InsertString(m_nCaret, result)) {
        SetCaret(m_nCaret + static_cast<int>(result.size()));
        m_nAnchor = m_nCaret;
    }
    Invalidate(FALSE);
    return TRUE;
}

// Both ends are taken before SetCaret changes m_nCaret, and the caret and anchor move to the lower
// end before the text shrinks, so neither is left past its end. Anchor 4 and caret 1 become 1 and
// 1, and DeleteRange gets 1 and 4. Without a selection both bounds are equal, which Paste relies
// on.
void CxSkinTextBox::DeleteSelection()
{
    const int from = std::min(m_nAnchor, m_nCaret), to = std::max(m_nAnchor, m_nCaret);
    SetCaret(from);
    m_nAnchor = m_nCaret;
    m_text.DeleteRange(from, to);
}

// Needs a non-null m_pListener, which the callers test. The zeros are stripped from a copy, so the
// box keeps showing what was typed; "000" is reported as "0" and an empty text stays empty.
void CxSkinTextBox::OnEnter()
{
    std::u16string text = m_text.GetText();
    // A natural number goes without its leading zeros ("007" is "7").
    if (m_bNatural)
        while (text.size() > 1 && text[0] == u'0')
            text.erase(0, 1);
    m_pListener->OnTextEnter(GetName(), text);
}

void CxSkinTextBox::RequestContextMenu(POINT at)
{
    // A hint standing in the buffer is removed first, so the menu does not offer it as text to
    // copy.
    if (!m_strHint.empty() && (!m_text.HasArray() || m_text.GetText() == m_strHint))
        SetEditText(u"", FALSE);
    // The flag holds only while the listener's call runs. The position is stored before that call,
    // so the listener can already ask GetMenuPosition for it.
    m_bKeepSelection = TRUE;
    if (m_pListener != nullptr) {
        m_menuPosition = at;
        m_pListener->OnContextMenu(GetName());
    }
    m_bKeepSelection = FALSE;
}

// ---- Clipboard --------------------------------------------------------------------------------

BOOL CxSkinTextBox::CanCopy() const
{
    // A password stays off the clipboard.
    return m_nAnchor != m_nCaret && !m_bPassword ? TRUE : FALSE;
}

void CxSkinTextBox::Copy()
{
    // The selection is tested before the clipboard is opened and emptied, so copying with nothing
    // selected leaves the earlier clipboard content in place.
    if (!CanCopy() || !::OpenClipboard(nullptr))
        return;
    ::EmptyClipboard();
    const std::u16string selected = m_text.GetRange(std::min(m_nAnchor, m_nCaret), std::max(m_nAnchor, m_nCaret));
    // CF_UNICODETEXT is a movable block ending in a terminator: three characters take 4 units, 8
    // bytes.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (selected.size() + 1) * sizeof(WCHAR));
    if (memory != nullptr) {
        if (auto* data = static_cast<WCHAR*>(::GlobalLock(memory))) {
            std::memcpy(data, selected.c_str(), (selected.size() + 1) * sizeof(WCHAR));
            ::GlobalUnlock(memory);
        }
        // The clipboard owns the memory once it took it.
        if (::SetClipboardData(CF_UNICODETEXT, memory) == nullptr)
            ::GlobalFree(memory);
    }
    ::CloseClipboard();
}

// Copies the text out and closes the clipboard before judging it. Unlike an input-method result, a
// paste is taken whole or not at all: 98 characters plus 3 exceed a maximum of 100, so nothing is
// inserted.
BOOL CxSkinTextBox::Paste()
{
    if (!::OpenClipboard(nullptr))
        return FALSE;
    std::u16string pasted;
    bool found = false;
    if (HANDLE memory = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* data = static_cast<const WCHAR*>(::GlobalLock(memory))) {
            // No further than the block, and up to its first terminator.
            const size_t units = ::GlobalSize(memory) / sizeof(WCHAR);
            pasted.assign(data, kx::WideLengthBounded(data, units));
            found = true;
            ::GlobalUnlock(memory);
        }
    }
    ::CloseClipboard();
    if (!found)
        return FALSE;
    const bool refused = std::any_of(pasted.begin(), pasted.end(), [](char16_t c) {
        return std::find(std::begin(kRefusedInPaste), std::end(kRefusedInPaste), c) != std::end(kRefusedInPaste);
    });
    // The sum is made in 64 bits, so a huge clipboard text cannot overflow it and slip under the
    // limits.
    const auto length = static_cast<long long>(m_text.GetLength()), count = static_cast<long long>(pasted.size());
    if (refused || !PassesRules(pasted) || m_bReadOnly || m_nMaxLength < length + count ||
        length + count >= CTextBuffer::kMaxCapacity)
        return FALSE;
    // Deleted only after the checks above, so a refused paste keeps the selection.
    DeleteSelection();
    if (!m_text.InsertString(m_nCaret, pasted))
        return FALSE;
    SetCaret(m_nCaret + static_cast<int>(count));
    m_nAnchor = m_nCaret;
    return TRUE;
}

// ---- Menu commands ----------------------------------------------------------------------------

BOOL CxSkinTextBox::OnMenuCommand(const std::u16string& command)
{
    BOOL done = FALSE;
    if (command == kTextBoxCut) {
        if (CanCopy()) {
            Copy();
            DeleteSelection();
            done = TRUE;
        }
    } else if (command == kTextBoxCopy) {
        if (CanCopy()) {
            Copy();
            done = TRUE;
        }
    } else if (command == kTextBoxPaste) {
        done = Paste();
    } else if (command == kTextBoxDelete) {
        if (HasSelection()) {
            DeleteSelection();
            done = TRUE;
        }
    } else if (command == kTextBoxSelectAll) {
        // Counts as done even in an empty box, where anchor and caret both end at 0.
        m_nAnchor = 0;
        SetCaret(m_text.GetLength());
        done = TRUE;
    }
    // These steps run after an unknown command or one that did nothing, too; only the answer
    // differs. TRUE marks the focus as coming back from the menu, so the text is not cleared.
    GainFocus(TRUE);
    ResetBlink();
    Invalidate(FALSE);
    return done;
}
