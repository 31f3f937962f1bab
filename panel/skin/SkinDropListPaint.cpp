// The drop list's paint (background in columns and bands, scroll parts,
// the rows in view with the tips of those cut short) and its measure.
#include "skin/LayerBuffer.h"
#include "skin/SkinDropList.h"
#include "skin/SkinToolTip.h"

#include <algorithm>

using namespace Gdiplus;

namespace {

// Draws nothing when either rectangle has a width or height of zero or less. DrawBand counts on
// this: in a narrow list the middle part's width goes negative.
void DrawPart(Graphics& graphics, Bitmap* picture, const Rect& dst, const Rect& src)
{
    if (dst.IsEmptyArea() || src.IsEmptyArea())
        return;
    graphics.DrawImage(picture, dst, src.X, src.Y, src.Width, src.Height, UnitPixel);
}

// One horizontal band of the background: its left column, the stretched
// middle and the right column of width right.
void DrawBand(Graphics& graphics, Bitmap* picture, int width, int right, int dstTop, int dstHeight, int srcTop,
              int srcHeight)
{
    // The side columns keep their width and stretch only in height, so the frame's edges and
    // corners are not smeared sideways. The middle takes up whatever width is left.
    const int side = CxSkinDropList::kBackgroundSide;
    const int pictureWidth = static_cast<int>(picture->GetWidth());
    DrawPart(graphics, picture, Rect(0, dstTop, side, dstHeight), Rect(0, srcTop, side, srcHeight));
    DrawPart(graphics, picture, Rect(side, dstTop, width - right - side, dstHeight),
             Rect(side, srcTop, pictureWidth - right - side, srcHeight));
    DrawPart(graphics, picture, Rect(width - right, dstTop, right, dstHeight),
             Rect(pictureWidth - right, srcTop, right, srcHeight));
}

}  // namespace

void CxSkinDropList::Draw(CDC* dc, const RECT* clip)
{
    if (dc == nullptr)
        return;
    RECT client;
    CWnd::GetClientRect(&client);
    const int width = client.right, height = client.bottom;
    CLayerBuffer buffer;
    // On this return the tips and the rows' rectangles stay as the last full paint left them.
    if (width <= 0 || height <= 0 || !buffer.Create(dc, width, height))
        return;
    CDC* offscreen = buffer.GetDC();
    {
        // The scope ends the Graphics before the BitBlt below reads the same DC, so that GDI+ has
        // finished its drawing by then.
        Graphics graphics(offscreen->GetSafeHdc());
        if (m_pBackground != nullptr) {
            const int pictureHeight = static_cast<int>(m_pBackground->GetHeight());
            // The right column spans everything from kBackgroundSide inside m_area's right edge to
            // the window's edge, so the strip beside the rows is never stretched sideways.
            const int right = width - m_area.right + kBackgroundSide, bottom = m_nBottomHeight;
            // A picture taller than the list is cropped, not squeezed. With picture 300, list 200
            // and bottom 10, source rows 0 to 190 are copied one to one and the last 10 follow
            // below. A picture of height 100 has its first 90 rows stretched over 190.
            DrawBand(graphics, m_pBackground, width, right, 0, height - bottom, 0,
                     std::min(pictureHeight, height) - bottom);
            if (bottom > 0)
                DrawBand(graphics, m_pBackground, width, right, height - bottom, bottom, pictureHeight - bottom, bottom);
        } else {
            const SolidBrush fill{Color(m_styles[kDropListNormal].backColour)};
            graphics.FillRectangle(&fill, 0, 0, width, height);
        }
    }
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&client);
    const RECT& copy = clip != nullptr ? *clip : client;
    // The background must reach dc before the base class draws the scroll parts over it. The
    // offscreen copy stays free of them and serves as the backdrop for the rows.
    dc->BitBlt(copy.left, copy.top, copy.right - copy.left, copy.bottom - copy.top, offscreen, copy.left, copy.top,
               SRCCOPY);
    // The scroll bar and its buttons.
    CLayerWnd::Draw(dc, clip);

    // The rows in view, with a tip for each one cut short.
    CxSkinToolTip* tip = GetToolTip();
    CLayerWnd* root = GetRoot();
    if (tip != nullptr) {
        // Tool ids run from 1 to m_nToolCount without gaps, so this loop finds every tip the
        // previous paint added.
        for (int id = m_nToolCount; id >= 1; --id)
            tip->RemoveTool(root, static_cast<UINT>(id));
    }
    m_nToolCount = 0;
    {
        Graphics graphics(offscreen->GetSafeHdc());
        graphics.SetTextRenderingHint(TextRenderingHintAntiAlias);
        // With m_area.top 10, row height 20 and offset 30, row 0 starts at -20 and is skipped,
        // while row 1 starts at 0 and is drawn. Its part above 10 is cut off by the final copy,
        // which begins at m_area.top.
        int y = m_area.top - m_nScrollOffset;
        for (int i = 0; i < GetCount(); ++i) {
            CDropListItem& item = *m_items[static_cast<size_t>(i)];
            if (m_area.top - m_nItemHeight < y && y < m_area.bottom) {
                item.SetRect(POINT{m_area.left, y}, SIZE{m_nItemWidth, m_nItemHeight});
                item.Draw(graphics, i == m_nHotIndex);
                if (item.IsTruncated() && tip != nullptr) {
                    const RECT area = item.GetRect();
                    // The count rises only when the tool was added, which keeps the ids gapless
                    // for the removal loop.
                    if (tip->AddTool(root, item.GetText().c_str(), &area, static_cast<UINT>(m_nToolCount + 1)))
                        ++m_nToolCount;
                }
            } else {
                // A row out of view gets an empty rectangle, so it does not keep the one from
                // before a scroll.
                item.SetRect(POINT{m_area.left, y}, SIZE{0, 0});
            }
            y += m_nItemHeight;
        }
    }
    // Copies the whole row area whatever clip says, covering anything the base class drew inside
    // it.
    dc->BitBlt(m_area.left, m_area.top, m_area.right - m_area.left, m_area.bottom - m_area.top, offscreen, m_area.left,
               m_area.top, SRCCOPY);
    dc->RestoreDC(saved);
}

// The height always counts at least the rows of an empty list; three rows of 20 with margins of 4
// above and below give 68. The width is that of the widest item plus margins, or 0 without a font,
// a window or a measurable item.
SIZE CxSkinDropList::Measure()
{
    const int rows = GetCount() > 0 ? GetCount() : kEmptyRows;
    const int height = rows * m_nItemHeight + m_margins.top + m_margins.bottom;
    int width = 0;
    if (m_styles[kDropListNormal].font != nullptr && m_hWnd != nullptr) {
        CDC* dc = GetDC();
        if (dc != nullptr) {
            Graphics graphics(dc->GetSafeHdc());
            for (const auto& item : m_items)
                width = std::max(width, item->Measure(graphics));
            ReleaseDC(dc);
        }
        if (width > 0)
            width += m_margins.left + m_margins.right;
    }
    return SIZE{width, height};
}
