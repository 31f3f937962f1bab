/*
 * Paints one GDI+ figure over the control's area, outlined, in one colour or as gradient bands.
 * Draw works out the figure's box and, by the fill mode, fills it solid or passes it to
 * DrawOutline or DrawGradient. Solid fills and gradient bands share FillFigure, so a new figure
 * needs a case there and in DrawOutline. The gradient's two points decide only its direction; the
 * stops, kept in rising order, decide where each colour lies.
 */
#include "skin/SkinShape.h"

#include <algorithm>

using namespace Gdiplus;

IMPLEMENT_DYNAMIC(CxSkinShape, CxSkinCtrl)

namespace {

// Start and end points closer than this in x make a vertical gradient.
constexpr int kVerticalSpan = 2;
// The outline's pen, in world units.
constexpr REAL kOutlineWidth = 2.0f;
// The figure is drawn this much smaller than the control, so that the
// outline's far edges stay inside it.
constexpr int kFigureInset = 2;

POINT FractionOf(int width, int height, double fx, double fy)
{
    return POINT{static_cast<LONG>(width * fx), static_cast<LONG>(height * fy)};
}

}  // namespace

CxSkinShape::~CxSkinShape() { LeaveTree(); }

// ---- IxSkinShape --------------------------------------------------------------------

void CxSkinShape::SetGradientStart(double fx, double fy) { m_gradientStart = FractionOf(m_nWidth, m_nHeight, fx, fy); }

// Both points are pixels taken from the size at the time of the call, so a later resize leaves
// them as they were. On a width of 100, a start at 0.5 and an end at 0.515 become 50 and 51, close
// enough for a vertical gradient.
void CxSkinShape::SetGradientEnd(double fx, double fy) { m_gradientEnd = FractionOf(m_nWidth, m_nHeight, fx, fy); }

BOOL CxSkinShape::AddGradientStop(double position, ARGB colour)
{
    // An equal position is refused as well, since each band in DrawGradient runs from one stop to
    // the next.
    for (const auto& stop : m_stops)
        if (stop->GetPosition() >= position)
            return FALSE;
    m_stops.push_back(std::make_unique<CGradientStop>(position, colour));
    return TRUE;
}

void CxSkinShape::SetHighlight(double x)
{
    if (m_stops.size() != 3)
        return;
    // A value past either end (a slider above its maximum) would put the
    // middle stop beyond an outer one.
    x = std::clamp(x, 0.0, 1.0);
    // With x at 0.75 the stops go to 0.35, 0.75 and 1; with x at 0 the first two meet at 0 and the
    // first band is empty.
    m_stops[0]->SetPosition(std::max(0.0, x - kHighlightSpread));
    m_stops[1]->SetPosition(x);
    m_stops[2]->SetPosition(std::min(1.0, x + kHighlightSpread));
}

const CGradientStop* CxSkinShape::GetStop(int index) const
{
    return index >= 0 && index < GetStopCount() ? m_stops[static_cast<size_t>(index)].get() : nullptr;
}

BOOL CxSkinShape::IsGradientVertical() const
{
    return std::abs(m_gradientStart.x - m_gradientEnd.x) < kVerticalSpan ? TRUE : FALSE;
}

// ---- Paint ------------------------------------------------------------------------------

void CxSkinShape::Draw(CDC* dc, const RECT*)
{
    if (dc == nullptr)
        return;
    Graphics graphics(dc->GetSafeHdc());
    ApplyTransform(&graphics);
    RECT client;
    GetClientRect(&client);
    // A transformed control's element rectangle is its turned bounding box.
    const int width = IsTransformed() ? m_nWidth : client.right, height = IsTransformed() ? m_nHeight : client.bottom;
    // A control of 100 by 50 gets a box of 98 by 48; the pen, centred on the edge, then reaches 99
    // and 49.
    const RectF box(0, 0, static_cast<REAL>(width - kFigureInset), static_cast<REAL>(height - kFigureInset));
    switch (m_nFill) {
    case kFillGradient:
        DrawGradient(&graphics, box);
        break;
    case kFillSolid: {
        const SolidBrush brush{Color(m_colour)};
        FillFigure(&graphics, &brush, box);
        break;
    }
    case kFillOutline:
        DrawOutline(&graphics, box);
        break;
    // An unknown fill mode draws nothing, whereas an unknown figure is drawn as a rectangle.
    default:
        break;
    }
    ResetTransform(&graphics);
}

BOOL CxSkinShape::Paint(CDC* dc, const RECT* clip)
{
    Draw(dc, clip);
    return TRUE;
}

void CxSkinShape::FillFigure(Graphics* graphics, const Brush* brush, const RectF& box) const
{
    switch (m_nKind) {
    case kShapeEllipse:
        graphics->FillEllipse(brush, box);
        break;
    case kShapeTriangle: {
        const PointF corners[3] = {PointF(box.X + box.Width * 0.5f, box.Y), PointF(box.X + box.Width, box.Y + box.Height),
                                   PointF(box.X, box.Y + box.Height)};
        GraphicsPath path;
        path.AddPolygon(corners, 3);
        const Region region(&path);
        graphics->FillRegion(brush, &region);
        break;
    }
    default:
        graphics->FillRectangle(brush, box);
        break;
    }
}

void CxSkinShape::DrawOutline(Graphics* graphics, const RectF& box) const
{
    const Pen pen(Color(m_colour), kOutlineWidth);
    switch (m_nKind) {
    case kShapeEllipse:
        graphics->DrawEllipse(&pen, box);
        break;
    case kShapeTriangle: {
        const int w = static_cast<int>(box.Width), h = static_cast<int>(box.Height);
        const Point corners[4] = {Point(static_cast<int>(box.Width * 0.5f), 0), Point(w, h), Point(0, h),
                                  Point(static_cast<int>(box.Width * 0.5f), 0)};
        graphics->DrawPolygon(&pen, corners, 4);
        break;
    }
    default:
        graphics->DrawRectangle(&pen, box);
        break;
    }
}

void CxSkinShape::DrawGradient(Graphics* graphics, const RectF& box) const
{
    if (m_stops.size() < 2)
        return;
    // Each band replaces the clip, so the one in force is kept here and put back after the last
    // band.
    Region saved;
    graphics->GetClip(&saved);
    const bool vertical = IsGradientVertical() != FALSE;
    const REAL w = box.Width, h = box.Height;
    for (size_t i = 0; i + 1 < m_stops.size(); ++i) {
        const CGradientStop& a = *m_stops[i];
        const CGradientStop& b = *m_stops[i + 1];
        const auto from = static_cast<REAL>(a.GetPosition()), to = static_cast<REAL>(b.GetPosition());
        // In a height of 48, stops at 0.25 and 0.75 give a band from 12 to 36. What lies before
        // the first stop or after the last is in no band and stays unpainted.
        const RectF band = vertical ? RectF(0, h * from, w, h * to - h * from) : RectF(w * from, 0, w * to - w * from, h);
        graphics->SetClip(band, CombineModeReplace);
        // A pixel more at either end, so that the band's edges take the
        // stops' own colours.
        const RectF span = vertical ? RectF(band.X, band.Y - 1, band.Width, band.Height + 2)
                                    : RectF(band.X - 1, band.Y, band.Width + 2, band.Height);
        // The extra pixels also keep the brush's rectangle from being empty when two stops meet,
        // which a linear gradient brush does not accept.
        LinearGradientBrush brush(span, Color(a.GetColor()), Color(b.GetColor()),
                                  vertical ? LinearGradientModeVertical : LinearGradientModeHorizontal);
        brush.SetWrapMode(WrapModeTile);
        // The whole figure is filled each time; the clip lets through only this band.
        FillFigure(graphics, &brush, box);
    }
    graphics->SetClip(&saved, CombineModeReplace);
}
