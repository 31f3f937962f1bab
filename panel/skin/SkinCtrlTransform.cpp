// The control's 2D transform (rotation, scale and shear about an origin
// point) and its fan-shaped clip.
#include "skin/SkinCtrl.h"

#include <cmath>
#include <numbers>
#include <vector>

using namespace Gdiplus;

namespace {

// Scale and shear changes below this are no change.
constexpr double kTransformEpsilon = 0.001;

bool Differs(double a, double b) { return std::fabs(a - b) > kTransformEpsilon; }

double Radians(double degrees) { return degrees / 180.0 * std::numbers::pi; }

}  // namespace

BOOL CxSkinCtrl::HasOwnTransform() const
{
    return m_rotateAngle > 0 || Differs(m_scaleX, 1.0) || Differs(m_scaleY, 1.0) || Differs(m_skewX, 0.0) ||
                   Differs(m_skewY, 0.0)
               ? TRUE
               : FALSE;
}

BOOL CxSkinCtrl::IsTransformed() const
{
    if (m_pAnimation != nullptr && (m_pAnimMatrix != nullptr || m_nAnimLevel > 0))
        return TRUE;
    return HasOwnTransform();
}

void CxSkinCtrl::UpdateTransform(BOOL redraw)
{
    RECT current;
    GetRect(&current);
    const int cx = (current.left + current.right) / 2, cy = (current.top + current.bottom) / 2;
    RECT r{cx - m_nWidth / 2, cy - m_nHeight / 2, cx - m_nWidth / 2 + m_nWidth, cy - m_nHeight / 2 + m_nHeight};
    const float ox = static_cast<float>(r.left + m_nWidth * m_originX);
    const float oy = static_cast<float>(r.top + m_nHeight * m_originY);
    if (IsTransformed()) {
        if (m_pMatrix == nullptr)
            m_pMatrix = new Matrix();
        m_pMatrix->Reset();
        if (m_rotateAngle > 0)
            m_pMatrix->Rotate(static_cast<REAL>(m_rotateAngle), MatrixOrderPrepend);
        if (Differs(m_scaleX, 1.0) || Differs(m_scaleY, 1.0))
            m_pMatrix->Scale(static_cast<REAL>(m_scaleX), static_cast<REAL>(m_scaleY), MatrixOrderPrepend);
        if (Differs(m_skewX, 0.0) || Differs(m_skewY, 0.0))
            m_pMatrix->Shear(static_cast<REAL>(m_skewX), static_cast<REAL>(m_skewY), MatrixOrderPrepend);
        const int dx = static_cast<int>(ox), dy = static_cast<int>(oy);
        ::OffsetRect(&r, -dx, -dy);
        PointF corners[4] = {PointF(REAL(r.left), REAL(r.top)), PointF(REAL(r.right), REAL(r.top)),
                             PointF(REAL(r.right), REAL(r.bottom)), PointF(REAL(r.left), REAL(r.bottom))};
        m_pMatrix->TransformPoints(corners, 4);
        // The box grows from r's centre over the four turned corners.
        double left = (r.left + r.right) / 2.0, right = left;
        double top = (r.top + r.bottom) / 2.0, bottom = top;
        for (const PointF& p : corners) {
            left = std::min(left, double(p.X));
            right = std::max(right, double(p.X));
            top = std::min(top, double(p.Y));
            bottom = std::max(bottom, double(p.Y));
        }
        // Rounded, so that a quarter turn swaps the sides exactly.
        r = RECT{static_cast<LONG>(std::lround(left)) + dx, static_cast<LONG>(std::lround(top)) + dy,
                 static_cast<LONG>(std::lround(right)) + dx, static_cast<LONG>(std::lround(bottom)) + dy};
    }
    m_rect = r;
    if (redraw)
        Invalidate(FALSE);
}

void CxSkinCtrl::ApplyTransform(Graphics* graphics) const
{
    if (graphics == nullptr)
        return;
    graphics->SetInterpolationMode(InterpolationModeHighQualityBicubic);
    graphics->SetSmoothingMode(SmoothingModeAntiAlias);
    if (!m_strText.empty())
        graphics->SetTextRenderingHint(TextRenderingHintAntiAlias);
    if (!IsTransformed())
        return;
    if (m_pAnimation != nullptr && m_pAnimMatrix != nullptr) {
        graphics->SetTransform(m_pAnimMatrix);
        return;
    }
    const REAL ox = static_cast<REAL>(m_nWidth * m_originX), oy = static_cast<REAL>(m_nHeight * m_originY);
    graphics->TranslateTransform(ox, oy, MatrixOrderPrepend);
    if (m_pMatrix != nullptr)
        graphics->MultiplyTransform(m_pMatrix, MatrixOrderPrepend);
    graphics->TranslateTransform(-ox, -oy, MatrixOrderPrepend);
}

void CxSkinCtrl::ResetTransform(Graphics* graphics) const
{
    if (graphics != nullptr)
        graphics->ResetTransform();
}

void CxSkinCtrl::GetPaintRect(RECT* out) const
{
    if (out == nullptr)
        return;
    // A running animation's frame matrix applies at the place the
    // animation moves the element to; the own transform about the layout box.
    if (HasOwnTransform() && !(m_pAnimation != nullptr && m_pAnimMatrix != nullptr))
        *out = RECT{m_nLeft, m_nTop, m_nLeft + m_nWidth, m_nTop + m_nHeight};
    else
        GetRect(out);
}

void CxSkinCtrl::SetRotateAngle(double degrees, BOOL redraw)
{
    if (degrees == m_rotateAngle)
        return;
    m_rotateAngle = degrees;
    UpdateTransform(redraw);
}

void CxSkinCtrl::SetScale(double scaleX, double scaleY, BOOL redraw)
{
    if (!Differs(m_scaleX, scaleX) && !Differs(m_scaleY, scaleY))
        return;
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    UpdateTransform(redraw);
}

void CxSkinCtrl::SetClipAngle(int degrees, BOOL redraw)
{
    if (degrees == m_nClipAngle)
        return;
    m_nClipAngle = degrees;
    if (degrees >= 180) {
        delete m_pClipPath;
        m_pClipPath = nullptr;
    } else if (degrees >= 0) {
        BuildClipWedge(degrees);
    }
    if (redraw)
        Invalidate(FALSE);
}

const GraphicsPath* CxSkinCtrl::GetClipPath() const
{
    if (m_pClipPath != nullptr) {
        RECT client;
        GetClientRect(&client);
        if (client.right != m_wedgeSize.cx || client.bottom != m_wedgeSize.cy)
            BuildClipWedge(m_nWedgeAngle);
    }
    return m_pClipPath;
}

void CxSkinCtrl::BuildClipWedge(int degrees) const
{
    // One size for every point, the client area the pictures are drawn in.
    RECT client;
    GetClientRect(&client);
    const int w = client.right, h = client.bottom;
    m_wedgeSize = SIZE{w, h};
    m_nWedgeAngle = degrees;
    if (m_pClipPath == nullptr)
        m_pClipPath = new GraphicsPath();
    else
        m_pClipPath->Reset();
    // The wedge's sides leave the apex (the middle of the bottom edge)
    // at half the opening either side of the vertical: through the top
    // edge at w/2 -+ h * tan(opening / 2), or else through the left and
    // right edges h - (w / 2) / tan(opening / 2) above the bottom.
    const double cotHalf = std::tan(Radians((180.0 - degrees) * 0.5));
    const Point apex(w / 2, h);
    if (cotHalf * w / 2 > h) {
        const double half = h * std::tan(Radians(degrees * 0.5));
        const Point corners[3] = {Point(static_cast<INT>(w / 2.0 - half), 0), apex,
                                  Point(static_cast<INT>(w / 2.0 + half), 0)};
        m_pClipPath->AddPolygon(corners, 3);
    } else {
        const INT side = static_cast<INT>(h - cotHalf * w / 2);
        const Point corners[5] = {Point(0, 0), Point(0, side), apex, Point(w, side), Point(w, 0)};
        m_pClipPath->AddPolygon(corners, 5);
    }
}
