// The menu item's measure, paint and light effect.
#include "mfc/Wnd.h"
#include "skin/SkinDraw.h"
#include "skin/SkinMenuItem.h"

#include <algorithm>

using namespace Gdiplus;

namespace {

// What the measured width adds for the content picture's room (with its
// width) or for no picture.
constexpr int kContentPadding = 14;
constexpr int kNoContentPadding = 10;
// The box a caption is measured in.
constexpr REAL kMeasureWidth = 10000.0f;
// The box is far larger than a usual caption, so the ellipsis trimming does not shorten the
// measured text.
constexpr REAL kMeasureHeight = 100.0f;
// A disabled item's caption.
constexpr ARGB kGreyText = 0xFF808080;
// The light effect: the picture's glow box is moved left and made lower
// by these, and the two pens.
constexpr int kGlowPictureLeft = 2;
constexpr int kGlowPictureShorter = 4;
constexpr int kGlowPicturePen = 4;
constexpr int kGlowTextPen = 6;
constexpr int kBaseDpi = 96;

// One line, cut with an ellipsis, from the left, centred vertically.
void SetCaptionFormat(StringFormat& format)
{
    format.SetFormatFlags(StringFormatFlagsNoWrap);
    format.SetTrimming(StringTrimmingEllipsisCharacter);
    format.SetAlignment(StringAlignmentNear);
    format.SetLineAlignment(StringAlignmentCenter);
}

// Uses the same format as the paint, so that Draw can compare this width with the room it has.
REAL CaptionWidth(const Graphics& graphics, const std::u16string& text, const Font* font)
{
    StringFormat format;
    SetCaptionFormat(format);
    RectF box;
    graphics.MeasureString(text.c_str(), static_cast<INT>(text.size()), font, RectF(0, 0, kMeasureWidth, kMeasureHeight),
                           &format, &box);
    return box.Width;
}

int ScreenDpi()
{
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    // The fallback keeps the glow's font height from becoming zero when the device reports no
    // resolution.
    return dpi > 0 ? dpi : kBaseDpi;
}

}  // namespace

// Example: a caption 80.6 wide counts as 80; with a title column of 24 and no picture the result
// is 80 + 24 + 10 = 114, and with a picture 16 wide it is 80 + 24 + 16 + 14 = 134. The padding
// also covers the fraction cut off by the cast.
int CxSkinMenuItem::MeasureWidth(CWnd* wnd)
{
    int textWidth = 0;
    if (!m_strText.empty()) {
        CDC* dc = wnd != nullptr ? wnd->GetDC() : nullptr;
        HDC hdc = dc != nullptr ? dc->GetSafeHdc() : ::GetDC(nullptr);
        {
            // The inner block ends the Graphics before the device context it draws on is released
            // below.
            Graphics graphics(hdc);
            REAL widest = 0;
            // The wider of the two looks counts, so a bolder or larger over font still fits when
            // the item lights up. The fonts are made anew for each measure.
            for (Look& look : m_looks)
                widest = std::max(widest, CaptionWidth(graphics, m_strText, FontOf(look, true)));
            textWidth = static_cast<int>(widest);
        }
        if (dc != nullptr)
            wnd->ReleaseDC(dc);
        else
            ::ReleaseDC(nullptr, hdc);
    }
    const Bitmap* content = m_looks[kNormalState].content.get();
    const int room = content != nullptr ? static_cast<int>(content->GetWidth()) + kContentPadding : kNoContentPadding;
    return textWidth + m_nTitleWidth + room;
}

Bitmap* CxSkinMenuItem::ShownContent()
{
    Bitmap* over = m_looks[kOverState].content.get();
    // Without an over picture the normal one stays while the item is highlighted; the result is
    // null when neither is set.
    return m_bHover && over != nullptr ? over : m_looks[kNormalState].content.get();
}

void CxSkinMenuItem::Draw(CDC* dc, BOOL highlighted)
{
    if (dc == nullptr)
        return;
    Graphics graphics(dc->GetSafeHdc());
    const int x = m_position.x, y = m_position.y, w = m_size.cx, h = m_size.cy;
    if (m_nFlags & kSeparatorItem) {
        // The picture is stretched from the end of the title column to the right edge, and nothing
        // else is drawn for a separator.
        if (m_pSeparator != nullptr)
            graphics.DrawImage(m_pSeparator.get(), x + m_nTitleWidth, y, w - m_nTitleWidth, h);
        return;
    }
    // Must be set before DrawLight and ShownContent, which both read it: DrawLight draws nothing
    // while it is FALSE. The highlight comes first so that check mark, arrow, picture and caption
    // lie on top of it.
    m_bHover = highlighted;
    if (highlighted) {
        const int left = m_bSkipTitle ? x + m_nTitleWidth : x;
        if (m_nEffect == kOutlineEffect) {
            const Pen outline(Color(m_looks[kOverState].backgroundColour), 1.0f);
            // GDI+ takes a width, not a right edge, and the one-pixel pen needs the last column.
            // With x 0, w 100 and a skipped title of 24, left is 24 and the width 75, which puts
            // the right line at 99.
            graphics.DrawRectangle(&outline, left, y, x + w - 1 - left, h - 1);
        } else if (m_nEffect == kLightEffect) {
            DrawLight(graphics);
        }
    }
    if ((m_nFlags & kCheckedItem) && m_pCheck != nullptr) {
        const int cw = static_cast<int>(m_pCheck->GetWidth()), ch = static_cast<int>(m_pCheck->GetHeight());
        // Centred in the title column at its own size: a mark 16 wide in a column of 24 starts 4
        // in.
        graphics.DrawImage(m_pCheck.get(), x + (m_nTitleWidth - cw) / 2, y + (h - ch) / 2, cw, ch);
    }
    if (m_pSubMenu != nullptr && m_pArrow != nullptr) {
        const int aw = static_cast<int>(m_pArrow->GetWidth()), ah = static_cast<int>(m_pArrow->GetHeight());
        graphics.DrawImage(m_pArrow.get(), x + w - aw, y + (h - ah) / 2, aw, ah);
    }
    int textStart = x + m_nTitleWidth;
    if (Bitmap* content = ShownContent()) {
        const int cw = static_cast<int>(content->GetWidth()), ch = static_cast<int>(content->GetHeight());
        if (IsDisabled()) {
            // Grey by luminance, at half the alpha.
            const RECT at{textStart, y, textStart + cw, y + ch};
            DrawImageGrey(&graphics, content, &at, 0.5f);
        } else {
            graphics.DrawImage(content, textStart, y, cw, ch);
        }
        // The caption starts right after the picture; without one it starts at the end of the
        // title column.
        textStart += cw;
    }
    if (m_strText.empty() || !m_bDrawText)
        return;
    Look& look = m_looks[highlighted ? kOverState : kNormalState];
    const Font* font = FontOf(look);
    // Grey applies only while the item is not highlighted; a highlighted item takes the over
    // look's colour even when disabled.
    const ARGB colour = !highlighted && IsDisabled() ? kGreyText : look.textColour;
    const SolidBrush brush{Color(colour)};
    StringFormat format;
    SetCaptionFormat(format);
    const RECT box{textStart, y, x + w, y + h};
    DrawStringViaBitmap(&graphics, m_strText, &box, font, &brush, &format, nullptr);
    // The natural width against the room left for it.
    m_bTruncated = static_cast<REAL>(x + w - textStart) < CaptionWidth(graphics, m_strText, font);
}

// Draws the glow alone, over what the surface already holds. It relies on the hover mark left by
// the last Draw or TrackHover, and does nothing for an item with another effect.
void CxSkinMenuItem::DrawLightEffect(CDC* dc)
{
    if (dc == nullptr)
        return;
    Graphics graphics(dc->GetSafeHdc());
    DrawLight(graphics);
}

void CxSkinMenuItem::DrawLight(Graphics& graphics)
{
    if (m_nEffect != kLightEffect || !m_bHover)
        return;
    const int x = m_position.x, y = m_position.y, w = m_size.cx, h = m_size.cy;
    int textStart = x + m_nTitleWidth;
    if (Bitmap* content = ShownContent()) {
        const int left = x + m_nTitleWidth - kGlowPictureLeft;
        // Example: x 0, y 0, w 100, h 24 and a title of 24 give a box from 22 to 98 across and 0
        // to 20 down.
        const RECT box{left, y, left + w - m_nTitleWidth, y + h - kGlowPictureShorter};
        DrawGlowImage(&graphics, &box, content, m_lightColour, kGlowPicturePen);
        textStart += static_cast<int>(content->GetWidth());
    }
    if (!m_strText.empty() && m_bDrawText) {
        const Look& over = m_looks[kOverState];
        // The same box as the caption in Draw, so the glow lies around the text. Its start must
        // move past the picture in the same way in both places.
        const RECT box{textStart, y, x + w, y + h};
        DrawGlowText(&graphics, &box, m_strText.c_str(), over.fontName.c_str(), over.fontHeight * ScreenDpi() / kBaseDpi,
                     m_lightColour, kGlowTextPen);
    }
}
