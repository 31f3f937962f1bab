// The text box's measures (caret positions, the character under a point,
// keeping the caret in view) and its paint.
#include "skin/CriticalSection.h"
#include "skin/SkinDraw.h"
#include "skin/SkinTextBox.h"

#include <algorithm>

using namespace Gdiplus;

namespace {

constexpr int kAlignLeft = 0;
constexpr int kAlignCentre = 1;
constexpr int kAlignRight = 2;
// The caret is a bar this wide, drawn half a pixel left of its position.
constexpr REAL kCaretWidth = 1.0f;
constexpr REAL kCaretOffset = 0.5f;
// How far a right-aligned caret sits from the right edge, past the offset.
constexpr REAL kRightCaretInset = 2.0f;

REAL Left(const RECT& r) { return static_cast<REAL>(r.left); }
REAL Right(const RECT& r) { return static_cast<REAL>(r.right); }

}  // namespace

std::u16string CxSkinTextBox::DisplayText() const
{
    // One mask per stored character keeps caret, anchor and scroll indices valid for the shown
    // text as well as for the real one.
    if (m_bPassword && !m_bHintFontActive)
        return std::u16string(static_cast<size_t>(m_text.GetLength()), kPasswordMask);
    return m_text.GetText();
}

void CxSkinTextBox::SetFormatAlignment(int align)
{
    // Any value other than left or right centres.
    if (m_pFormat != nullptr)
        m_pFormat->SetAlignment(align == kAlignRight ? StringAlignmentFar
                                : align == kAlignLeft ? StringAlignmentNear
                                                      : StringAlignmentCenter);
}

RectF CxSkinTextBox::Measure(Graphics& graphics, const std::u16string& text, BOOL bounded) const
{
    // GDI+ takes a layout width of 0 as no limit. An empty text is not measured and gives a box of
    // no width at the rectangle's top left.
    const RectF layout(Left(m_textRect), static_cast<REAL>(m_textRect.top),
                       bounded ? static_cast<REAL>(m_textRect.right - m_textRect.left) : 0.0f,
                       static_cast<REAL>(m_textRect.bottom - m_textRect.top));
    RectF box(layout.X, layout.Y, 0, 0);
    if (!text.empty())
        graphics.MeasureString(text.c_str(), static_cast<INT>(text.size()), m_pFont.get(), layout, m_pFormat.get(), &box);
    return box;
}

// Gives the position before scrolling: callers subtract CaretX(m_nFirstVisible) themselves. It
// also has side effects they depend on, refreshing m_bOverflow and leaving m_pFormat with the
// alignment that suits the text.
float CxSkinTextBox::CaretX(int index)
{
    const int align = GetTextHAlign();
    if (!m_text.HasArray()) {
        m_bOverflow = FALSE;
        if (align == kAlignCentre)
            return static_cast<float>((m_textRect.left + m_textRect.right) / 2);
        return align == kAlignRight ? Right(m_textRect) : Left(m_textRect);
    }
    if (m_measureDC.GetSafeHdc() == nullptr || m_pFont == nullptr || m_pFormat == nullptr)
        return 0;
    Graphics graphics(m_measureDC.GetSafeHdc());
    // The same transform as in Draw, so measured widths agree with what is painted.
    ApplyTransform(&graphics);
    const std::u16string text = DisplayText();
    index = std::clamp(index, 0, static_cast<int>(text.size()));
    // Prefixes are measured from the left without a bound, so a caret past
    // the right edge lies past it and the text can scroll.
    SetFormatAlignment(kAlignLeft);
    const REAL whole = Measure(graphics, text, FALSE).Width;
    m_bOverflow = whole >= static_cast<REAL>(m_textRect.right - m_textRect.left) ? TRUE : FALSE;
    const auto prefixWidth = [&] {
        return index > 0 ? Measure(graphics, text.substr(0, static_cast<size_t>(index)), FALSE).Width : 0.0f;
    };
    if (m_bOverflow || align == kAlignLeft)
        return Left(m_textRect) + prefixWidth();
    if (text.empty())
        return align == kAlignCentre ? (Left(m_textRect) + Right(m_textRect)) / 2 : Right(m_textRect);
    const REAL prefix = prefixWidth();
    SetFormatAlignment(align);
    // The aligned box gives the start of the text and the prefix is added to it. In a rectangle
    // from 10 to 110, a centred text 40 wide starts at 40, so a prefix of 15 puts the caret at 55.
    // A text 120 wide has already returned 10 plus the prefix above.
    return Measure(graphics, text, TRUE).X + prefix;
}

int CxSkinTextBox::IndexFromX(float x, BOOL* trailing)
{
    *trailing = FALSE;
    const int length = m_text.GetLength();
    if (length == 0)
        return 0;
    // Measured first because CaretX also refreshes m_bOverflow, which the next test reads.
    const float end = CaretX(length);
    if (!m_bOverflow && GetTextHAlign() != kAlignLeft) {
        if (x < CaretX(0))
            return 0;
        if (x > end)
            return length;
    }
    // Walks the caret positions until one reaches x. With positions 10, 18 and 26, x = 23 falls in
    // character 1, and trailing is TRUE as 23 lies past the middle, 22. An x before the text gives
    // 0, one past its end gives the length.
    float start = CaretX(0);
    for (int i = 0; i < length; ++i) {
        const float next = CaretX(i + 1);
        if (next >= x) {
            *trailing = x > (start + next) / 2 ? TRUE : FALSE;
            return i;
        }
        start = next;
    }
    return length;
}

// Moves the caret and scrolls it into view but leaves the anchor alone; callers set that
// themselves when no selection should remain. The text should already be in its new state, since
// the positions are measured from it.
void CxSkinTextBox::SetCaret(int index)
{
    m_nCaret = index;
    const float first = CaretX(m_nFirstVisible), at = CaretX(index);
    const auto width = static_cast<float>(m_textRect.right - m_textRect.left);
    if (at < first) {
        m_nFirstVisible = index;
    } else if (at > first + width) {
        const float target = at - width;
        BOOL trailing = FALSE;
        const int i = IndexFromX(target, &trailing);
        // Rounds up to a whole character so the caret really fits. With characters 8 wide from x =
        // 10, a width of 100 and the caret at 170, the target is 70; character 7 starts at 66, so
        // 8 becomes the first visible one and the caret stands 96 from the left edge.
        m_nFirstVisible = CaretX(i) < target ? i + 1 : i;
    }
}

// ---- Paint -----------------------------------------------------------------------------------

void CxSkinTextBox::Draw(CDC* dc, const RECT*)
{
    if (dc == nullptr)
        return;
    CriticalSectionScope lock(&m_textLock);
    Graphics graphics(dc->GetSafeHdc());
    ApplyTransform(&graphics);
    graphics.SetTextRenderingHint(TextRenderingHintAntiAlias);
    RECT client;
    GetClientRect(&client);
    const BOOL disabled = !CLayerWnd::IsEnabled(TRUE);
    if (m_pBackground != nullptr)
        DrawImageStretched(&graphics, m_pBackground.get(), &client, kStretchFill, GetTransparency(), disabled);

    // Setting the caret to where it is repeats the scrolling and the overflow test against the
    // current text, font and rectangle, before the positions below are read.
    SetCaret(m_nCaret);
    const float first = CaretX(m_nFirstVisible), caret = CaretX(m_nCaret), anchor = CaretX(m_nAnchor);
    const REAL left = Left(m_textRect), right = Right(m_textRect);
    const auto top = static_cast<REAL>(m_textRect.top), height = static_cast<REAL>(m_textRect.bottom - m_textRect.top);
    const int align = GetTextHAlign();
    const bool fromLeft = m_bOverflow || align == kAlignLeft;
    if (m_nAnchor != m_nCaret) {
        // Text laid out from the left is moved by the scrolled-off width: with left 10 and first
        // 50, a selection from 60 to 90 is filled from 20 to 50. Parts outside the text rectangle
        // are then cut off.
        const REAL shift = fromLeft ? left - first : -1.0f;
        REAL from = std::min(caret, anchor) + shift, to = std::max(caret, anchor) + shift;
        from = std::max(from, left);
        to = std::min(to, right);
        if (to > from) {
            const SolidBrush selection{Color(m_selectionColour)};
            graphics.FillRectangle(&selection, RectF(from, top, to - from, height));
        }
    }
    // Drawing starts at the first visible character, with the alignment the CaretX calls above
    // left in m_pFormat. The bounds test keeps substr from throwing when the scroll offset lies
    // past the text.
    const std::u16string text = DisplayText();
    if (m_pFont != nullptr && m_pTextBrush != nullptr && m_nFirstVisible < static_cast<int>(text.size()))
        DrawStringViaBitmap(&graphics, text.substr(static_cast<size_t>(std::max(0, m_nFirstVisible))), &m_textRect,
                            m_pFont.get(), m_pTextBrush.get(), m_pFormat.get(), nullptr);

    // The blink flips here, not in the timer tick, and only once a full period has passed, so
    // extra redraws in between do not disturb its rhythm.
    if (m_caretTimer.IsRunning() && Now() - m_lastToggle >= m_blinkPeriod) {
        m_bCaretShown = !m_bCaretShown;
        m_lastToggle = Now();
    }
    if (m_bFocused && m_bCaretShown && !m_bCaretSuppressed) {
        REAL x = 0;
        // An empty text has no measured box to start from. Centred in a rectangle from 10 to 110,
        // caret and first are equal and cancel out, which puts the bar at 10 + 50 - 0.5 = 59.5.
        const bool scrolled = text.empty() || m_nFirstVisible > 0;
        if (fromLeft)
            x = caret + left - first - kCaretOffset;
        else if (align == kAlignCentre)
            x = scrolled ? (caret - first + left) + (right - left) * 0.5f - kCaretOffset : caret - kCaretOffset;
        else
            x = scrolled ? (left - first) - kCaretOffset + caret + right - kRightCaretInset : caret - kCaretOffset;
        const SolidBrush bar{Color(m_caretColour)};
        graphics.FillRectangle(&bar, RectF(x, top, kCaretWidth, height));
    }
    ResetTransform(&graphics);
}

// Answers TRUE whatever Draw did, even for a null dc, where Draw returns at once.
BOOL CxSkinTextBox::Paint(CDC* dc, const RECT* clip)
{
    Draw(dc, clip);
    return TRUE;
}
