/*
 * Keeps one drop list row: its text, its place and a look for each state. The list sets the place
 * with SetRect, and Draw, HitTest and TrackHover work from it. NaturalTextWidth serves both
 * Measure, which tells how wide a row would need to be, and Draw, which uses it to decide whether
 * the text was cut.
 */
#include "skin/DropListItem.h"

#include "skin/SkinDraw.h"

#include <algorithm>

using namespace Gdiplus;

namespace {

// No wrapping, cut with an ellipsis, from the left, vertically centred.
void SetRowFormat(StringFormat& format)
{
    format.SetFormatFlags(StringFormatFlagsNoWrap);
    format.SetTrimming(StringTrimmingEllipsisCharacter);
    format.SetAlignment(StringAlignmentNear);
    format.SetLineAlignment(StringAlignmentCenter);
}

}  // namespace

float NaturalTextWidth(Graphics& graphics, const std::u16string& text, const Font* font)
{
    if (font == nullptr || text.empty())
        return 0;
    StringFormat format;
    SetRowFormat(format);
    RectF box;
    // An empty layout rectangle sets no bounds, so neither the ellipsis nor the width limits the
    // result.
    graphics.MeasureString(text.c_str(), static_cast<INT>(text.size()), font, RectF(0, 0, 0, 0), &format, &box);
    return box.Width;
}

CDropListItem::CDropListItem(std::u16string text, const std::array<DropListStyle, kDropListStates>& styles)
    : m_text(std::move(text))
{
    for (int state = 0; state < kDropListStates; ++state) {
        const DropListStyle& style = styles[static_cast<size_t>(state)];
        Look& look = m_looks[static_cast<size_t>(state)];
        // Shares ownership with the style, so the row's font and picture outlive a change of the
        // style.
        look.font = style.font;
        look.picture = style.picture;
        look.textColour = style.textColour;
        // Only the highlighted state takes the style's back colour; no
        // drawing uses it.
        if (state == kDropListSelected)
            look.backColour = style.backColour;
    }
}

void CDropListItem::SetRect(POINT position, SIZE size)
{
    m_position = position;
    m_size = size;
}

RECT CDropListItem::GetRect() const
{
    return RECT{m_position.x, m_position.y, m_position.x + m_size.cx, m_position.y + m_size.cy};
}

BOOL CDropListItem::HitTest(POINT pt) const
{
    const RECT rect = GetRect();
    // A row out of view has size (0,0) and cannot be hit, so TrackHover also forgets that the
    // pointer was inside.
    return m_size.cy > 0 && ::PtInRect(&rect, pt) ? TRUE : FALSE;
}

BOOL CDropListItem::TrackHover(POINT pt)
{
    const BOOL inside = HitTest(pt);
    // Compared before m_bInside is updated; further moves within the row give FALSE until the
    // pointer has left and come back.
    const BOOL entered = inside && !m_bInside;
    m_bInside = inside;
    return entered;
}

void CDropListItem::Draw(Graphics& graphics, BOOL highlighted)
{
    const Look& look = m_looks[highlighted ? kDropListSelected : kDropListNormal];
    const RECT rect = GetRect();
    if (look.picture != nullptr)
        graphics.DrawImage(look.picture.get(), Rect(rect.left, rect.top, m_size.cx, m_size.cy));
    // Returning here leaves m_bTruncated as the last drawing of the text set it.
    if (look.font == nullptr || m_text.empty())
        return;
    StringFormat format;
    SetRowFormat(format);
    const SolidBrush brush{Color(look.textColour)};
    const RectF box(static_cast<REAL>(rect.left), static_cast<REAL>(rect.top), static_cast<REAL>(m_size.cx),
                    static_cast<REAL>(m_size.cy));
    graphics.DrawString(m_text.c_str(), static_cast<INT>(m_text.size()), look.font.get(), box, &format, &brush);
    // Measured in the row's box the cut text always fits: the whole text's
    // natural width tells.
    m_bTruncated = NaturalTextWidth(graphics, m_text, look.font.get()) > static_cast<float>(m_size.cx) ? TRUE : FALSE;
}

int CDropListItem::Measure(Graphics& graphics) const
{
    const float normal = NaturalTextWidth(graphics, m_text, m_looks[kDropListNormal].font.get());
    const float selected = NaturalTextWidth(graphics, m_text, m_looks[kDropListSelected].font.get());
    // Adding 1 before the cast rounds up past any fraction: 120.4 becomes 121, so a row of that
    // width does not count as truncated in Draw.
    return static_cast<int>(std::max(normal, selected) + 1);
}
