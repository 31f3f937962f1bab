/*
 * Draws the gallery's glowing labels and its rounded tiles, and handles the mouse for the tiles.
 * Moving over a tile sets its lit flag and leaving clears it; each change asks for a repaint, and
 * Draw picks fill and outline from the flag. A button release inside a tile counts as a click.
 */
#include "GalleryControls.h"

#include "mfc/Dialog.h"
#include "skin/SkinDraw.h"

#include <memory>

using namespace Gdiplus;

namespace {

// The arcs run clockwise from the top right corner; GDI+ joins each to the next with a straight
// edge, and CloseFigure adds the top one. Twice r must fit into both w and h.
std::unique_ptr<GraphicsPath> RoundedBox(REAL w, REAL h, REAL r)
{
    auto path = std::make_unique<GraphicsPath>();
    const REAL d = 2 * r;
    path->AddArc(RectF(w - d, 0, d, d), 270, 90);
    path->AddArc(RectF(w - d, h - d, d, d), 0, 90);
    path->AddArc(RectF(0, h - d, d, d), 90, 90);
    path->AddArc(RectF(0, 0, d, d), 180, 90);
    path->CloseFigure();
    return path;
}

// The colour a fraction of the way towards white.
ARGB Lighter(ARGB c, int percent)
{
    // Adds a share of the distance to 255, rounded down, so 0 to 100 percent never spills into the
    // next channel. At 35 percent 0xFF2E6DB4 becomes 0xFF77A0CE: 46 gains 73, 109 gains 51, 180
    // gains 26.
    auto mix = [percent](ARGB v) { return v + (255 - v) * static_cast<ARGB>(percent) / 100; };
    return (c & 0xFF000000u) | (mix((c >> 16) & 0xFF) << 16) | (mix((c >> 8) & 0xFF) << 8) | mix(c & 0xFF);
}

StringFormat Centred()
{
    StringFormat format;
    format.SetAlignment(StringAlignmentCenter);
    format.SetLineAlignment(StringAlignmentCenter);
    return format;
}

}  // namespace

void CGalleryLabel::Draw(CDC* dc, const RECT*)
{
    Graphics g(dc->GetSafeHdc());
    ApplyTransform(&g);
    // The glow lays its text out from (0, height / 5) at its size + 3
    // pixels; the text goes on top of it at the same place and size.
    const RECT box{0, 0, GetWidth(), GetHeight()};
    // Points to pixels at 96 dpi: size 16 gives about 21, so the glow is passed 18 and adds its 3
    // back.
    const REAL pixels = static_cast<REAL>(GetFontSize() * 4 / 3);
    DrawGlowText(&g, &box, GetText().c_str(), GetFontFamily().c_str(), static_cast<int>(pixels) - 3, glow, 4);
    Font font(GetFontFamily().c_str(), pixels, FontStyleBold, UnitPixel);
    SolidBrush brush{Color(GetForeground())};
    g.SetTextRenderingHint(TextRenderingHintAntiAlias);
    g.DrawString(GetText().c_str(), -1, &font, PointF(0, static_cast<REAL>(GetHeight() / 5)), &brush);
}

void CGalleryTile::Draw(CDC* dc, const RECT*)
{
    Graphics g(dc->GetSafeHdc());
    ApplyTransform(&g);
    // Disabled wins over lit for the fill, but the outline below follows the lit flag alone.
    const ARGB fill = !IsEnabled(TRUE) ? 0xFF707070 : m_bLit ? Lighter(m_fill, 35) : m_fill;
    SolidBrush brush{Color(fill)};
    // One pixel short each way, so the outline along the right and bottom edges stays inside the
    // control.
    auto box = RoundedBox(static_cast<REAL>(GetWidth() - 1), static_cast<REAL>(GetHeight() - 1), 8);
    g.FillPath(&brush, box.get());
    Pen edge(Color(m_bLit ? 0xFFFFFFFF : 0x80FFFFFF), 1);
    g.DrawPath(&edge, box.get());
    Font font(GetFontFamily().c_str(), static_cast<REAL>(GetFontSize()), GetFontStyle(), UnitPoint);
    SolidBrush text{Color(IsEnabled(TRUE) ? GetForeground() : GetDisabledForeground())};
    const StringFormat format = Centred();
    g.DrawString(GetText().c_str(), -1, &font,
                 RectF(0, 0, static_cast<REAL>(GetWidth()), static_cast<REAL>(GetHeight())), &format, &text);
}

void CGalleryTile::OnMouseMove(UINT flags, POINT pt)
{
    CxSkinCtrl::OnMouseMove(flags, pt);
    // Only the first move over the tile repaints it; later ones change nothing.
    if (!m_bLit) {
        m_bLit = TRUE;
        Invalidate(FALSE);
    }
}

LRESULT CGalleryTile::OnMouseLeave(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CxSkinCtrl::OnMouseLeave(wParam, lParam);
    if (m_bLit) {
        m_bLit = FALSE;
        Invalidate(FALSE);
    }
    return result;
}

void CGalleryTile::OnLButtonUp(UINT flags, POINT pt)
{
    CxSkinCtrl::OnLButtonUp(flags, pt);
    RECT client;
    GetClientRect(&client);
    // A release outside the tile is no click; PtInRect leaves out the right and bottom edges, so x
    // = 160 misses a tile 160 wide.
    if (!::PtInRect(&client, pt))
        return;
    ++clicks;
    // The "Close" tile ends the gallery's dialog.
    if (GetName() == u"Close")
        if (auto* dialog = DYNAMIC_DOWNCAST(CDialog, GetOwnerDialog()))
            dialog->EndDialog(IDOK);
}
