// The popup menu's layout: sizes from its items, the place in the work
// area, the balloon outline, the surface, and the paint of the items.
#include "skin/SkinMenu.h"

#include "skin/SkinMenuItem.h"
#include "skin/SkinToolTip.h"

#include <algorithm>

using namespace Gdiplus;

namespace {

// Where the pointer sits along its edge before any shift.
constexpr int kPointerOffset = 12;

}  // namespace

// The outline is in window coordinates, and shift is how far the window was moved along the
// pointer's edge to fit the screen. Subtracting shift moves the pointer the opposite way, so its
// tip keeps its place on the screen. With align 1, width 200, pointerSize 10 and shift -30, u is
// min(42, 168) = 42 and the tip is at x = 52, against 22 unshifted.
std::array<Point, 8> BalloonOutline(int align, int width, int height, int pointerSize, int shift)
{
    const int w = width, h = height, m = pointerSize;
    if (align == 1) {
        // The upper bound ends the pointer's base at least kPointerOffset before the right edge.
        const int u = std::min(kPointerOffset - shift, w - 2 * m - kPointerOffset);
        return {Point(0, 0), Point(w - 1, 0), Point(w - 1, h - m), Point(u + 2 * m, h - m), Point(u + m, h - 1),
                Point(u, h - m), Point(0, h - m), Point(0, 0)};
    }
    if (align == 2) {
        const int u = std::min(kPointerOffset - shift, w - 2 * m - kPointerOffset);
        return {Point(0, h - 1), Point(w - 1, h - 1), Point(w - 1, m), Point(u + 2 * m, m), Point(u + m, -1),
                Point(u, m), Point(0, m), Point(0, h - 1)};
    }
    // Any other align puts the pointer on the left edge, so here shift and the bound work on the
    // height.
    const int u = std::min(kPointerOffset - shift, h - 2 * m - kPointerOffset);
    return {Point(m, 0), Point(w - 1, 0), Point(w - 1, h - 1), Point(m, h - 1), Point(m, 2 * m + u), Point(0, u + m),
            Point(m, u), Point(m, 0)};
}

void CxSkinMenu::LayOut()
{
    const RECT& margin = m_itemMargin;
    int width = margin.left + margin.right, height = margin.top + margin.bottom;
    std::vector<int> wanted;
    for (const auto& item : m_items) {
        height += item->GetHeight();
        wanted.push_back(item->MeasureWidth(nullptr));
    }
    // Until a maximum is set, the widest item's width serves.
    const int widest = wanted.empty() ? 0 : *std::max_element(wanted.begin(), wanted.end());
    const int maxWidth = m_nMaxWidth != kNoMaxWidth ? m_nMaxWidth : widest;
    // All rows share one width, the largest accepted here. With side margins of 4 each, a maximum
    // of 100, dynamic width on and items wanting 80 and 120, the second is held to 100: the menu
    // is 108 wide and m_nItemWidth is 100. With dynamic width off, each item counts as maxWidth.
    for (int w : wanted) {
        const int itemWidth = m_bDynamicWidth && w <= maxWidth ? w : maxWidth;
        width = std::max(width, itemWidth + margin.left + margin.right);
    }
    m_menuSize = SIZE{width, height};
    m_itemsArea = RECT{margin.left, margin.top, width - margin.right, height - margin.bottom};
    m_nItemWidth = m_itemsArea.right - m_itemsArea.left;
}

BOOL CxSkinMenu::TrackPopup(int x, int y)
{
    if (m_items.empty())
        return FALSE;
    LayOut();
    const int width = m_menuSize.cx, height = m_menuSize.cy;
    RECT work{0, 0, 0, 0};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT rect{x + m_trackingOffset.x, y + m_trackingOffset.y, x + m_trackingOffset.x + width,
              y + m_trackingOffset.y + height};
    int shift = 0;
    if (m_nTrackingAlign == 1 || m_nTrackingAlign == 2) {
        // Align 1 has the pointer at the bottom, so the menu is lifted to end at the tracking
        // point.
        if (m_nTrackingAlign == 1)
            ::OffsetRect(&rect, 0, -height);
        // The right edge is tested first, and the left only if the right fits. A right edge of
        // 1950 in a work area ending at 1920 gives -30, which BalloonOutline then takes back out
        // of the pointer's place.
        shift = rect.right > work.right ? work.right - rect.right : rect.left < 0 ? -rect.left : 0;
        ::OffsetRect(&rect, shift, 0);
    } else {
        shift = rect.bottom > work.bottom ? work.bottom - rect.bottom : 0;
        ::OffsetRect(&rect, 0, shift);
    }
    const int pointer = m_nTrackingAlign == 1 || m_nTrackingAlign == 2 ? m_backgroundMargin.bottom
                                                                       : m_backgroundMargin.left;
    // The outline needs the final shift, and BuildSurface needs the outline as clip and border, so
    // both wait until the rectangle is settled.
    m_outline = BalloonOutline(m_nTrackingAlign, width, height, pointer, shift);
    GraphicsPath balloon;
    balloon.AddPolygon(m_outline.data(), static_cast<INT>(m_outline.size()));
    BuildSurface(width, height, &balloon, m_nBorderWidth, m_borderColour);
    MoveWindow(&rect, FALSE);
    CWnd::ShowWindow(SW_SHOW);
    // Raises the menu above other windows without activating it, so the active window stays
    // active.
    SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    CLayerWnd::Redraw(TRUE);
    return TRUE;
}

void CxSkinMenu::BuildSurface(int width, int height, GraphicsPath* clip, int borderWidth, ARGB borderColor)
{
    if (Bitmap* composed = NewComposed(&width, &height)) {
        Graphics g(composed);
        g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        // Confines the background to the balloon; with a null clip the whole rectangle is painted
        // and no border is drawn.
        if (clip != nullptr)
            g.SetClip(clip);
        if (m_pBackground != nullptr) {
            g.DrawImage(m_pBackground, 0, 0, width, height);
        } else {
            const SolidBrush fill{Color(m_background)};
            g.FillRectangle(&fill, 0, 0, width, height);
        }
        if (borderWidth > 0 && clip != nullptr) {
            // The pen is centred on the path, so a clip still in force would cut off the outer
            // half of the border.
            g.ResetClip();
            const Pen border(Color(borderColor), static_cast<REAL>(borderWidth));
            g.DrawPath(&border, clip);
        }
    }
    InstallComposedSurface(width, height);
}

void CxSkinMenu::Draw(CDC* dc, const RECT* clip)
{
    if (dc == nullptr)
        return;
    // The composed background (a menu has no elements).
    CxSkinDialog::DrawTo(dc, clip);
    CxSkinToolTip* tip = GetToolTip();
    CLayerWnd* root = GetRoot();
    if (tip != nullptr) {
        // Tool ids run from 1 to m_nToolTipCount without gaps, so counting down removes each one
        // registered by the previous paint. The loop below registers them afresh at the current
        // item places.
        for (int id = m_nToolTipCount; id >= 1; --id)
            tip->RemoveTool(root, static_cast<UINT>(id));
        m_nToolTipCount = 0;
    }
    int y = m_itemsArea.top;
    for (size_t i = 0; i < m_items.size(); ++i) {
        CxSkinMenuItem* item = m_items[i].get();
        const int height = item->GetHeight();
        item->SetBounds(POINT{m_itemsArea.left, y}, SIZE{m_nItemWidth, height});
        item->Draw(dc, static_cast<int>(i) == m_nHoverIndex);
        if (tip != nullptr && item->HasToolTip()) {
            const RECT area{m_itemsArea.left, y, m_itemsArea.left + m_nItemWidth, y + height};
            // Only items with a tooltip use up an id: if the second of three has none, the others
            // get 1 and 2.
            tip->AddTool(root, item->GetToolTipText().c_str(), &area, static_cast<UINT>(++m_nToolTipCount));
        }
        y += height;
    }
}
