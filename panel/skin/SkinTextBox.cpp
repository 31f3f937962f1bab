// The text box: construction and creation, its setters and SetEditText,
// the focus, the caret timer and the mouse. Keys, characters, the
// clipboard and the input method are in SkinTextBoxInput.cpp; measuring
// and paint in SkinTextBoxPaint.cpp.
#include "skin/SkinTextBox.h"

#include "skin/CriticalSection.h"
#include "skin/Handler.h"
#include "skin/SkinDraw.h"
#include "win32/winuser.h"

#include <algorithm>

using namespace Gdiplus;

IMPLEMENT_DYNAMIC(CxSkinTextBox, CxSkinCtrl)

namespace {

constexpr int kItalic = FontStyleItalic;

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }
bool IsNumberChar(WCHAR c) { return IsDigit(c) || c == u'-' || c == u'.'; }

}  // namespace

CxSkinTextBox::CxSkinTextBox() : m_caretTimer(this)
{
    m_nBlinkInterval = ::GetCaretBlinkTime();
    m_blinkPeriod = m_nBlinkInterval * 0.001;
    m_lastToggle = Now();
    CriticalSectionInit(&m_textLock);
}

CxSkinTextBox::~CxSkinTextBox()
{
    LeaveTree();
    // No tick may reach what goes next.
    StopCaretTimer();
    m_measureDC.DeleteDC();
    CriticalSectionDelete(&m_textLock);
}

double CxSkinTextBox::Now() const
{
    LARGE_INTEGER counter{}, frequency{};
    ::QueryPerformanceCounter(&counter);
    ::QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart > 0 ? static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart) : 0;
}

// ---- Skin object ---------------------------------------------------------------------

BOOL CxSkinTextBox::Create()
{
    if ((m_nWidth == 0 || m_nHeight == 0) && m_pBackground != nullptr) {
        m_nWidth = static_cast<int>(m_pBackground->GetWidth());
        m_nHeight = static_cast<int>(m_pBackground->GetHeight());
    }
    const RECT rect{m_nLeft, m_nTop, m_nLeft + m_nWidth, m_nTop + m_nHeight};
    const BOOL created = Create(&rect, m_pParentElement, m_nControlId);
    UpdateLayout();
    if (m_measureDC.GetSafeHdc() == nullptr)
        m_measureDC.CreateCompatibleDC(nullptr);
    SetForeground(GetForeground());
    if (m_pFont == nullptr) {
        MakeFont(FALSE);
        m_bHintFontActive = FALSE;
    }
    m_pTextBrush = std::make_unique<SolidBrush>(
        Color(CLayerWnd::IsEnabled(TRUE) ? GetForeground() : GetDisabledForeground()));
    if (m_pFormat == nullptr) {
        m_pFormat.reset(StringFormat::GenericTypographic()->Clone());
        m_pFormat->SetFormatFlags(m_pFormat->GetFormatFlags() | StringFormatFlagsNoWrap |
                                  StringFormatFlagsMeasureTrailingSpaces);
    }
    SetFormatAlignment(GetTextHAlign());
    m_pFormat->SetLineAlignment(static_cast<StringAlignment>(GetTextVAlign()));
    if (!m_strHint.empty())
        SetEditText(m_strHint, FALSE);
    if (!created)
        return FALSE;
    m_pListener = FindHandler();
    PostCreate();
    return TRUE;
}

void CxSkinTextBox::UpdateLayout()
{
    RECT client;
    GetClientRect(&client);
    m_textRect = client;
    ::InflateRect(&m_textRect, -m_nBorderInset, -m_nBorderInset);
    ::InflateRect(&m_textRect, -m_nInnerInset, -m_nInnerInset);
}

BOOL CxSkinTextBox::IsVisibleAndEnabled() { return IsVisible() && CLayerWnd::IsEnabled(TRUE) ? TRUE : FALSE; }

BOOL CxSkinTextBox::MakeFont(BOOL italic)
{
    const int style = italic ? (GetFontStyle() | kItalic) : GetFontStyle();
    auto font = std::make_unique<Font>(GetFontFamily().c_str(), static_cast<REAL>(GetFontSize()), style, UnitPoint);
    if (font->GetLastStatus() != Ok)
        return FALSE;
    m_pFont = std::move(font);
    return TRUE;
}

// ---- IxSkinTextBox ------------------------------------------------------------------------

BOOL CxSkinTextBox::PassesRules(const std::u16string& text) const
{
    if (m_bNumberOnly)
        return std::all_of(text.begin(), text.end(), IsNumberChar) ? TRUE : FALSE;
    if (m_bNatural)
        return std::all_of(text.begin(), text.end(), IsDigit) ? TRUE : FALSE;
    return TRUE;
}

void CxSkinTextBox::SetEditText(const std::u16string& text, BOOL redraw)
{
    if (text.size() >= static_cast<size_t>(CTextBuffer::kMaxLength) || !PassesRules(text))
        return;
    if (!m_strHint.empty() && text == m_strHint) {
        if (!m_bHintFontActive) {
            if (!MakeFont(TRUE))
                return;
            m_bHintFontActive = TRUE;
        }
    } else if (m_bHintFontActive) {
        if (!MakeFont(FALSE))
            return;
        m_bHintFontActive = FALSE;
    }
    m_text.Clear();
    m_nFirstVisible = 0;
    SetCaret(0);
    m_nAnchor = 0;
    if (!m_text.Reserve(static_cast<int>(text.size())))
        return;
    m_text.InsertString(0, text);
    m_nFirstVisible = 0;
    SetCaret(0);
    m_nAnchor = 0;
    if (redraw)
        Invalidate(FALSE);
}

BOOL CxSkinTextBox::SetBackgroundImage(const std::u16string& path)
{
    m_pBackground.reset(LoadBitmapFromFile(path));
    return m_pBackground != nullptr ? TRUE : FALSE;
}

void CxSkinTextBox::SetReadOnly(BOOL readOnly)
{
    m_bReadOnly = readOnly;
    m_bCaretSuppressed = readOnly != 0;
}

void CxSkinTextBox::SetNumberOnly(BOOL numberOnly)
{
    m_bNumberOnly = numberOnly;
    m_bCaretSuppressed = FALSE;
}

void CxSkinTextBox::SetNatural(BOOL natural)
{
    m_bNatural = natural;
    m_bCaretSuppressed = FALSE;
}

void CxSkinTextBox::SetPassword(BOOL password)
{
    m_bPassword = password;
    m_bCaretSuppressed = FALSE;
}

BOOL CxSkinTextBox::CanPaste() { return ::IsClipboardFormatAvailable(CF_UNICODETEXT); }

BOOL CxSkinTextBox::HasText()
{
    if (m_text.IsEmpty())
        return FALSE;
    if (m_strHint.empty())
        return TRUE;
    return m_text.GetText() != m_strHint ? TRUE : FALSE;
}

// ---- Focus ----------------------------------------------------------------------------------

void CxSkinTextBox::GainFocus(BOOL fromMenu)
{
    if (m_bFocused)
        return;
    CLayerWnd::SetFocus();
    // Only an element of a dialog's tree becomes its focus element.
    CLayerWnd* top = GetTopLayer();
    if (top == nullptr || top->GetFocusElement() != this)
        return;
    m_bFocused = TRUE;
    if (m_bClearOnFocus && !fromMenu)
        SetEditText(u"", FALSE);
    if (!m_strHint.empty() && (!m_text.HasArray() || m_text.GetText() == m_strHint))
        SetEditText(u"", FALSE);
    if (!m_bCaretSuppressed) {
        ResetBlink();
        StartCaretTimer();
    }
}

void CxSkinTextBox::KillFocus()
{
    StopCaretTimer();
    m_bCaretShown = FALSE;
    m_bFocused = FALSE;
    Invalidate(FALSE);
}

void CxSkinTextBox::OnKillFocus(CLayerWnd*)
{
    StopCaretTimer();
    m_bCaretShown = FALSE;
    m_bFocused = FALSE;
    if (!m_bKeepSelection) {
        m_nCaret = 0;
        m_nAnchor = 0;
        if (!m_strHint.empty() && m_text.IsEmpty())
            SetEditText(m_strHint, FALSE);
    }
    if (m_pListener != nullptr)
        m_pListener->OnTextKillFocus(GetName(), m_text.GetText());
    Invalidate(FALSE);
}

// ---- Caret ------------------------------------------------------------------------------------

void CxSkinTextBox::ResetBlink()
{
    m_bCaretShown = TRUE;
    m_lastToggle = Now();
}

void CxSkinTextBox::StartCaretTimer()
{
    if (!m_caretTimer.IsRunning() && !m_bCaretSuppressed && m_nBlinkInterval > 0)
        m_caretTimer.Start(m_nBlinkInterval);
}

void CxSkinTextBox::StopCaretTimer() { m_caretTimer.Stop(); }

LRESULT CxSkinTextBox::OnPrivateMessage(UINT msg, LPARAM lParam, int)
{
    if (m_caretTimer.IsTick(msg, lParam) && m_bFocused && m_pListener != nullptr)
        m_pListener->OnCaretTimer(GetName());
    return 0;
}

// ---- Mouse ------------------------------------------------------------------------------------

void CxSkinTextBox::MouseStep(UINT message, POINT pt)
{
    SetCursorActive(TRUE);
    if (!m_bCaretSuppressed)
        StopCaretTimer();
    HandleMouse(message, pt);
    Invalidate(FALSE);
    if (!m_bCaretSuppressed && m_bFocused) {
        ResetBlink();
        StartCaretTimer();
    }
}

void CxSkinTextBox::OnLButtonDown(UINT flags, POINT pt)
{
    if (m_bReadOnly)
        return;
    // The focus first, so the caret lands in the text a clearing box keeps.
    GainFocus(FALSE);
    MouseStep(WM_LBUTTONDOWN, pt);
    CxSkinCtrl::OnLButtonDown(flags, pt);
}

void CxSkinTextBox::OnMouseMove(UINT flags, POINT pt)
{
    if (m_bReadOnly)
        return;
    if (m_bSelecting)
        MouseStep(WM_MOUSEMOVE, pt);
    else
        SetCursorActive(TRUE);
    CLayerWnd::OnMouseMove(flags, pt);
}

void CxSkinTextBox::OnLButtonUp(UINT flags, POINT pt)
{
    if (m_bReadOnly)
        return;
    HandleMouse(WM_LBUTTONUP, pt);
    CLayerWnd::OnLButtonUp(flags, pt);
}

void CxSkinTextBox::OnLButtonDblClk(UINT flags, POINT pt)
{
    if (m_bReadOnly)
        return;
    MouseStep(WM_LBUTTONDBLCLK, pt);
    CLayerWnd::OnLButtonDblClk(flags, pt);
}

void CxSkinTextBox::HandleMouse(UINT message, POINT pt)
{
    if (!IsVisibleAndEnabled())
        return;
    const auto caretAt = [this](POINT p) {
        const float x = static_cast<float>(p.x - m_textRect.left) + CaretX(m_nFirstVisible);
        BOOL trailing = FALSE;
        const int index = IndexFromX(x, &trailing);
        SetCaret(trailing && index < m_text.GetLength() ? index + 1 : index);
    };
    switch (message) {
    case WM_LBUTTONDOWN:
        m_bSelecting = TRUE;
        caretAt(pt);
        m_nAnchor = m_nCaret;
        ResetBlink();
        break;
    case WM_MOUSEMOVE:
        if (m_bSelecting)
            caretAt(pt);
        break;
    case WM_LBUTTONUP:
        m_bSelecting = FALSE;
        break;
    case WM_LBUTTONDBLCLK:
        m_nAnchor = 0;
        SetCaret(m_text.GetLength());
        ResetBlink();
        break;
    default:
        break;
    }
}

void CxSkinTextBox::OnRButtonDown(UINT flags, POINT pt)
{
    if (m_bReadOnly)
        return;
    // The selection outlives the focus changes of the context menu.
    m_bKeepSelection = TRUE;
    CxSkinCtrl::OnRButtonDown(flags, pt);
}

void CxSkinTextBox::OnRButtonUp(UINT flags, POINT pt)
{
    if (m_bReadOnly)
        return;
    if (!m_strHint.empty() && (!m_text.HasArray() || m_text.GetText() == m_strHint)) {
        SetEditText(u"", FALSE);
        Invalidate(FALSE);
    }
    if (m_pListener != nullptr) {
        m_menuPosition = pt;
        m_pListener->OnContextMenu(GetName());
    }
    m_bKeepSelection = FALSE;
    CLayerWnd::OnRButtonUp(flags, pt);
}

LRESULT CxSkinTextBox::OnMouseLeave(WPARAM, LPARAM)
{
    ::SetCursor(StandardArrow());
    SetHovered(FALSE);
    return 0;
}
