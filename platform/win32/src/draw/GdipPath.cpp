// Matrices, paths and regions.
#include "GdipCore.h"

#include "base/wstring.h"

#include <algorithm>
#include <cmath>

namespace Gdiplus {

using kx::draw::ToCairo;

// ---- Matrix --------------------------------------------------------------------

Matrix::Matrix() : e{1, 0, 0, 1, 0, 0} {}
Matrix::Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) : e{m11, m12, m21, m22, dx, dy} {}

// The defaults matter on failure: with null points or a rect of zero width or height, the matrix
// stays the identity and only m_status tells of the error.
Matrix::Matrix(const RectF& rect, const PointF* dstplg) : e{1, 0, 0, 1, 0, 0}
{
    if (!dstplg || rect.Width == 0 || rect.Height == 0) {
        m_status = InvalidParameter;
        return;
    }
    // Maps rect's top-left, top-right and bottom-left onto the three points.
    const double m11 = (dstplg[1].X - dstplg[0].X) / rect.Width, m12 = (dstplg[1].Y - dstplg[0].Y) / rect.Width;
    // For rect (10, 10, 100, 50) and points (0,0), (200,0), (0,50) this gives m11 = 2, m12 = 0,
    // m21 = 0, m22 = 1.
    const double m21 = (dstplg[2].X - dstplg[0].X) / rect.Height, m22 = (dstplg[2].Y - dstplg[0].Y) / rect.Height;
    e[0] = m11;
    e[1] = m12;
    e[2] = m21;
    e[3] = m22;
    // The offset makes up for rect not starting at the origin. In the example above e[4] = 0 -
    // 10*2 - 10*0 = -20, so the corner x = 10 lands on 10*2 - 20 = 0.
    e[4] = dstplg[0].X - rect.X * m11 - rect.Y * m21;
    e[5] = dstplg[0].Y - rect.X * m12 - rect.Y * m22;
}

Matrix* Matrix::Clone() const { return new Matrix(*this); }

// Elements are kept as doubles and narrowed to REAL here, so feeding the result back through
// SetElements can lose precision. The caller's array needs room for six values.
Status Matrix::GetElements(REAL* m) const
{
    if (!m)
        return m_status = InvalidParameter;
    for (int i = 0; i < 6; ++i)
        m[i] = static_cast<REAL>(e[i]);
    return Ok;
}

Status Matrix::SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy)
{
    e[0] = m11;
    e[1] = m12;
    e[2] = m21;
    e[3] = m22;
    e[4] = dx;
    e[5] = dy;
    return Ok;
}

REAL Matrix::OffsetX() const { return static_cast<REAL>(e[4]); }
REAL Matrix::OffsetY() const { return static_cast<REAL>(e[5]); }
Status Matrix::Reset() { return SetElements(1, 0, 0, 1, 0, 0); }

// Shared step behind Multiply, Translate, Scale, Rotate and Shear. The order decides which
// operation a point meets first. With a translation by (10, 0) in place, prepending a scale by 2
// sends x = 1 to 1*2 + 10 = 12, while appending it gives (1 + 10)*2 = 22.
void Matrix::Combine(const double* op, MatrixOrder order)
{
    // Row vectors: prepend gives op * this, append gives this * op.
    const double* a = order == MatrixOrderPrepend ? op : e;
    const double* b = order == MatrixOrderPrepend ? e : op;
    // One operand is e itself, so the product is built in a temporary; writing straight into e
    // would feed new values into the later terms.
    const double r[6] = {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
                         a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
                         a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
    std::copy(r, r + 6, e);
}

Status Matrix::Multiply(const Matrix* matrix, MatrixOrder order)
{
    if (!matrix)
        return m_status = InvalidParameter;
    const double op[6] = {matrix->e[0], matrix->e[1], matrix->e[2], matrix->e[3], matrix->e[4], matrix->e[5]};
    Combine(op, order);
    return Ok;
}

Status Matrix::Translate(REAL dx, REAL dy, MatrixOrder order)
{
    const double op[6] = {1, 0, 0, 1, dx, dy};
    Combine(op, order);
    return Ok;
}

Status Matrix::Scale(REAL sx, REAL sy, MatrixOrder order)
{
    const double op[6] = {sx, 0, 0, sy, 0, 0};
    Combine(op, order);
    return Ok;
}

// The angle is in degrees. A positive one turns (1, 0) towards (0, 1), which looks clockwise where
// y grows downwards.
Status Matrix::Rotate(REAL angle, MatrixOrder order)
{
    const double r = angle * M_PI / 180.0;
    double c = std::cos(r), s = std::sin(r);
    // Exact values for quarter turns keep rectangles rectangular.
    if (std::fmod(std::fabs(angle), 90.0f) == 0) {
        // cos(90 degrees) comes out as about 6e-17 in floating point. Rounding makes it exactly 0,
        // so repeated quarter turns build up no skew.
        c = std::round(c);
        s = std::round(s);
    }
    const double op[6] = {c, s, -s, c, 0, 0};
    Combine(op, order);
    return Ok;
}

// Both branches give the same local effect: move center to the origin, rotate, move it back. They
// differ in whether that happens before or after the existing transform.
Status Matrix::RotateAt(REAL angle, const PointF& center, MatrixOrder order)
{
    if (order == MatrixOrderPrepend) {
        // Prepended operations reach a point in the reverse of the call order, so the move back
        // from the origin has to be issued first and the move to the origin last.
        Translate(center.X, center.Y, MatrixOrderPrepend);
        Rotate(angle, MatrixOrderPrepend);
        Translate(-center.X, -center.Y, MatrixOrderPrepend);
    } else {
        Translate(-center.X, -center.Y, MatrixOrderAppend);
        Rotate(angle, MatrixOrderAppend);
        Translate(center.X, center.Y, MatrixOrderAppend);
    }
    return Ok;
}

// Applied to a point, this gives x + y*shearX and y + x*shearY, which is why shearY sits in the
// m12 slot and shearX in m21.
Status Matrix::Shear(REAL shearX, REAL shearY, MatrixOrder order)
{
    const double op[6] = {1, shearY, shearX, 1, 0, 0};
    Combine(op, order);
    return Ok;
}

// On failure the elements are left as they were. The determinant limit is absolute, so a uniform
// scale of 1e-7 (determinant 1e-14) is refused. IsInvertible uses the same limit; change the two
// together.
Status Matrix::Invert()
{
    const double det = e[0] * e[3] - e[1] * e[2];
    if (std::fabs(det) < 1e-12)
        return m_status = InvalidParameter;
    // The last two terms undo the translation in the inverted axes. For a scale of 2 with offset
    // (10, 0) the new x offset is (0*0 - 2*10)/4 = -5, and 12 maps back to 12*0.5 - 5 = 1.
    const double r[6] = {e[3] / det, -e[1] / det, -e[2] / det, e[0] / det, (e[2] * e[5] - e[3] * e[4]) / det,
                         (e[1] * e[4] - e[0] * e[5]) / det};
    // Copied only once all six terms are done, since each of them reads the old elements.
    std::copy(r, r + 6, e);
    return Ok;
}

Status Matrix::TransformPoints(PointF* points, INT count) const
{
    if (!points || count < 0)
        return m_status = InvalidParameter;
    for (INT i = 0; i < count; ++i) {
        // Both coordinates are read before either is written, because the new Y also depends on
        // the old X.
        const double x = points[i].X, y = points[i].Y;
        points[i].X = static_cast<REAL>(x * e[0] + y * e[2] + e[4]);
        points[i].Y = static_cast<REAL>(x * e[1] + y * e[3] + e[5]);
    }
    return Ok;
}

Status Matrix::TransformPoints(Point* points, INT count) const
{
    if (!points || count < 0)
        return m_status = InvalidParameter;
    for (INT i = 0; i < count; ++i) {
        const double x = points[i].X, y = points[i].Y;
        // lround takes halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
        points[i].X = static_cast<INT>(std::lround(x * e[0] + y * e[2] + e[4]));
        points[i].Y = static_cast<INT>(std::lround(x * e[1] + y * e[3] + e[5]));
    }
    return Ok;
}

// Vectors are directions or distances, so the offset elements are left out; a pure translation
// leaves them unchanged.
Status Matrix::TransformVectors(PointF* points, INT count) const
{
    if (!points || count < 0)
        return m_status = InvalidParameter;
    for (INT i = 0; i < count; ++i) {
        const double x = points[i].X, y = points[i].Y;
        points[i].X = static_cast<REAL>(x * e[0] + y * e[2]);
        points[i].Y = static_cast<REAL>(x * e[1] + y * e[3]);
    }
    return Ok;
}

BOOL Matrix::IsInvertible() const { return std::fabs(e[0] * e[3] - e[1] * e[2]) >= 1e-12 ? TRUE : FALSE; }
// An exact comparison, unlike Equals. A matrix rotated by 30 degrees and back may carry rounding
// residue and fail here while still passing Equals against an identity.
BOOL Matrix::IsIdentity() const
{
    return e[0] == 1 && e[1] == 0 && e[2] == 0 && e[3] == 1 && e[4] == 0 && e[5] == 0 ? TRUE : FALSE;
}
// Elements may differ by up to 1e-6 each. The tolerance is absolute, for offsets as well as for
// scale terms.
BOOL Matrix::Equals(const Matrix* m) const
{
    if (!m)
        return FALSE;
    for (int i = 0; i < 6; ++i)
        if (std::fabs(e[i] - m->e[i]) > 1e-6)
            return FALSE;
    return TRUE;
}

// ---- GraphicsPath ----------------------------------------------------------------

GraphicsPath::GraphicsPath(FillMode fillMode) : m_fillMode(fillMode) {}

// Takes point and type arrays of equal length as they are, without checking that the types form
// well-ordered figures. A count of 0 is valid even with null arrays.
GraphicsPath::GraphicsPath(const PointF* points, const BYTE* types, INT count, FillMode fillMode) : m_fillMode(fillMode)
{
    if (count < 0 || (count > 0 && (!points || !types))) {
        m_status = InvalidParameter;
        return;
    }
    m_points.assign(points, points + count);
    m_types.assign(types, types + count);
    // Whatever is added next begins its own figure instead of extending the last one given.
    m_newFigure = true;
}

GraphicsPath* GraphicsPath::Clone() const { return new GraphicsPath(*this); }

// Also puts the fill mode back to alternate, so a caller that wants winding must set it again.
Status GraphicsPath::Reset()
{
    m_points.clear();
    m_types.clear();
    m_newFigure = true;
    m_fillMode = FillModeAlternate;
    return Ok;
}

Status GraphicsPath::SetFillMode(FillMode mode)
{
    m_fillMode = mode;
    return Ok;
}

// Only marks that the next point opens a figure. The previous figure stays open, without a closing
// edge.
Status GraphicsPath::StartFigure()
{
    m_newFigure = true;
    return Ok;
}

// Closing is a flag on the figure's last point, not an extra point. The pending new figure keeps
// later points from being joined to the closed one.
Status GraphicsPath::CloseFigure()
{
    if (!m_types.empty())
        m_types.back() |= PathPointTypeCloseSubpath;
    m_newFigure = true;
    return Ok;
}

Status GraphicsPath::CloseAllFigures()
{
    // A point ends its figure if it is the last of all or if the next one is a start point. The
    // low three bits hold the point type, so the mask keeps flags such as the close bit out of the
    // comparison.
    for (size_t i = 0; i < m_types.size(); ++i)
        if (i + 1 == m_types.size() || (m_types[i + 1] & 7) == PathPointTypeStart)
            m_types[i] |= PathPointTypeCloseSubpath;
    m_newFigure = true;
    return Ok;
}

// Keeps m_points and m_types the same length. If a new figure is pending, the requested type is
// replaced by a start point, so callers can pass line for their first point and let this method
// decide.
void GraphicsPath::Append(REAL x, REAL y, BYTE type)
{
    if (m_newFigure) {
        type = PathPointTypeStart;
        m_newFigure = false;
    }
    m_points.emplace_back(x, y);
    m_types.push_back(type);
}

// The first point is skipped only if it equals the last point exactly. Otherwise it is added as a
// line point, which draws a connecting edge from the open figure: after (0,0)-(10,0), adding
// (20,0)-(30,0) also joins 10 to 20.
Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2)
{
    // A line continues the open figure from its last point.
    if (m_newFigure || m_points.empty() || m_points.back().X != x1 || m_points.back().Y != y1)
        Append(x1, y1, PathPointTypeLine);
    Append(x2, y2, PathPointTypeLine);
    return Ok;
}

Status GraphicsPath::AddLines(const PointF* points, INT count)
{
    if (!points || count < 2)
        return m_status = InvalidParameter;
    // The first point becomes a start point or a connecting line, depending on whether a figure is
    // open. Unlike AddLine, this does not drop a first point that repeats the last one.
    for (INT i = 0; i < count; ++i)
        Append(points[i].X, points[i].Y, PathPointTypeLine);
    return Ok;
}

Status GraphicsPath::AddLines(const Point* points, INT count)
{
    if (!points || count < 2)
        return m_status = InvalidParameter;
    for (INT i = 0; i < count; ++i)
        Append(REAL(points[i].X), REAL(points[i].Y), PathPointTypeLine);
    return Ok;
}

// Follows the joining rule of AddLine, then adds the two control points and the end point.
// AppendPath relies on curve points coming in such groups of three.
Status GraphicsPath::AddBezier(REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4)
{
    if (m_newFigure || m_points.empty() || m_points.back().X != x1 || m_points.back().Y != y1)
        Append(x1, y1, PathPointTypeLine);
    Append(x2, y2, PathPointTypeBezier);
    Append(x3, y3, PathPointTypeBezier);
    Append(x4, y4, PathPointTypeBezier);
    return Ok;
}

// Approximates the arc with cubic curves of at most 90 degrees each, joined to an open figure by a
// line if the arc starts elsewhere. Angles are in degrees; a negative sweep runs the other way.
Status GraphicsPath::AddArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
{
    if (width <= 0 || height <= 0)
        return m_status = InvalidParameter;
    sweepAngle = std::clamp(sweepAngle, -360.0f, 360.0f);
    const double rx = width / 2.0, ry = height / 2.0, cx = x + rx, cy = y + ry;
    // Angles are measured on the ellipse as on a circle stretched to it.
    auto at = [&](double deg) {
        const double a = deg * M_PI / 180.0;
        // Turns the angle of a ray from the centre into the ellipse parameter where that ray meets
        // the curve. For width 200, height 100 and 45 degrees, atan2 sees a ratio of 2 and gives
        // about 63.4 degrees; the point is then (44.7, 44.7) from the centre, which lies on the 45
        // degree ray.
        const double t = std::atan2(std::sin(a) / ry, std::cos(a) / rx);
        return t;
    };
    // The small subtraction keeps rounding from adding a segment at exact multiples of 90. A sweep
    // of 360 gives 4 segments, 100 gives 2 of 50 degrees, and 0 still gives 1.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(sweepAngle) / 90.0 - 1e-9)));
    const double step = sweepAngle / segments;
    double a0 = at(startAngle);
    const auto px = [&](double t) { return cx + rx * std::cos(t); };
    const auto py = [&](double t) { return cy + ry * std::sin(t); };
    bool first = true;
    for (int i = 0; i < segments; ++i) {
        double a1 = at(startAngle + step * (i + 1));
        // Keep the parametric sweep in the direction of the angular sweep.
        double d = a1 - a0;
        // atan2 returns values between -pi and pi, so the parameter jumps partway round. From 180
        // to 270 degrees it goes from pi to -pi/2, a difference of -3pi/2; adding 2pi restores the
        // quarter turn pi/2.
        if (step > 0)
            while (d <= 0) d += 2 * M_PI;
        else
            while (d >= 0) d -= 2 * M_PI;
        // A zero sweep has no direction, and the loop above would have turned it into a full turn
        // back. Resetting it leaves a curve that stays on one point.
        if (std::fabs(step) < 1e-9)
            d = 0;
        a1 = a0 + d;
        // Standard handle length for a cubic that follows a circular arc, about 0.5523 for a
        // quarter turn. It takes the sign of d, so the handles point the right way for negative
        // sweeps too.
        const double k = 4.0 / 3.0 * std::tan(d / 4.0);
        const REAL x0 = static_cast<REAL>(px(a0)), y0 = static_cast<REAL>(py(a0));
        if (first) {
            if (m_newFigure || m_points.empty() || m_points.back().X != x0 || m_points.back().Y != y0)
                Append(x0, y0, PathPointTypeLine);
            first = false;
        }
        // The control points lie along the tangents at the two ends, scaled separately by rx and
        // ry, so neighbouring segments meet smoothly.
        Append(static_cast<REAL>(px(a0) - k * rx * std::sin(a0)), static_cast<REAL>(py(a0) + k * ry * std::cos(a0)), PathPointTypeBezier);
        Append(static_cast<REAL>(px(a1) + k * rx * std::sin(a1)), static_cast<REAL>(py(a1) - k * ry * std::cos(a1)), PathPointTypeBezier);
        Append(static_cast<REAL>(px(a1)), static_cast<REAL>(py(a1)), PathPointTypeBezier);
        // Carries the unwrapped parameter forward, so the next difference is taken from where this
        // segment really ended.
        a0 = a1;
    }
    return Ok;
}

// Four corners as a separate closed figure. The last edge comes from the close flag, so the first
// corner is not repeated.
Status GraphicsPath::AddRectangle(const RectF& r)
{
    StartFigure();
    Append(r.X, r.Y, PathPointTypeStart);
    Append(r.X + r.Width, r.Y, PathPointTypeLine);
    Append(r.X + r.Width, r.Y + r.Height, PathPointTypeLine);
    Append(r.X, r.Y + r.Height, PathPointTypeLine);
    return CloseFigure();
}

Status GraphicsPath::AddRectangles(const RectF* rects, INT count)
{
    if (!rects || count <= 0)
        return m_status = InvalidParameter;
    for (INT i = 0; i < count; ++i)
        AddRectangle(rects[i]);
    return Ok;
}

Status GraphicsPath::AddEllipse(REAL x, REAL y, REAL width, REAL height)
{
    StartFigure();
    // Starting a figure first keeps the arc from being joined to earlier points. A full sweep
    // gives a start point at the right-hand end of the horizontal axis and four curves, 13 points
    // in all.
    const Status s = AddArc(x, y, width, height, 0, 360);
    CloseFigure();
    return s;
}

Status GraphicsPath::AddPolygon(const PointF* points, INT count)
{
    if (!points || count < 3)
        return m_status = InvalidParameter;
    StartFigure();
    for (INT i = 0; i < count; ++i)
        Append(points[i].X, points[i].Y, PathPointTypeLine);
    return CloseFigure();
}

Status GraphicsPath::AddPolygon(const Point* points, INT count)
{
    if (!points || count < 3)
        return m_status = InvalidParameter;
    std::vector<PointF> f;
    for (INT i = 0; i < count; ++i)
        f.emplace_back(REAL(points[i].X), REAL(points[i].Y));
    return AddPolygon(f.data(), count);
}

// Copies the other path's points and types but not its fill mode. With connect set and a figure
// open here, the other path's first figure continues it; its later figures stay separate.
Status GraphicsPath::AddPath(const GraphicsPath* path, BOOL connect)
{
    if (!path)
        return m_status = InvalidParameter;
    for (size_t i = 0; i < path->m_points.size(); ++i) {
        BYTE t = path->m_types[i];
        // Only the type bits change from start to line; flags in the higher bits are kept.
        if (i == 0 && connect && !m_newFigure)
            t = (t & ~7) | PathPointTypeLine;
        else if ((t & 7) == PathPointTypeStart)
            m_newFigure = true;
        Append(path->m_points[i].X, path->m_points[i].Y, t);
    }
    // The last copied figure can still be extended, unless its last point carries the close flag.
    m_newFigure = !m_types.empty() && (m_types.back() & PathPointTypeCloseSubpath);
    return Ok;
}

namespace {

// Lets cairo lay out the text outline on a throwaway context, then copies the result into path
// point by point. emSize is used in pixels. Bad arguments are reported through the return value,
// which AddString stores in m_status.
Status AddStringPath(GraphicsPath& path, const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                     const RectF& layout, const StringFormat* format)
{
    if (!string || !family || emSize <= 0)
        return InvalidParameter;
    // A negative length means the string is terminated and has to be measured, with 1u << 20
    // passed as the limit. Otherwise length characters are read, terminator or not.
    const std::u16string text(string, length < 0 ? kx::WideLengthBounded(string, 1u << 20) : static_cast<size_t>(length));
    Font font(family, emSize, style, UnitPixel);
    const kx::draw::FontFace face = kx::draw::FaceOf(font);
    const kx::draw::TextBox box = kx::draw::BoxOf(layout, format, face);
    // An unbounded surface: the text renderer leaves out glyphs that lie
    // outside the surface it draws on, so a tiny one would cut the path.
    cairo_surface_t* scratch = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
    cairo_t* cr = cairo_create(scratch);
    kx::draw::AppendTextPath(cr, text, face, box);
    // The flat copy has curves already turned into short lines, so only move, line and close
    // elements need converting.
    cairo_path_t* cp = cairo_copy_path_flat(cr);
    path.StartFigure();
    // A header's length counts itself and the points after it, so adding it reaches the next
    // header, and d[1] is the element's first point.
    for (int i = 0; i < cp->num_data; i += cp->data[i].header.length) {
        const cairo_path_data_t* d = &cp->data[i];
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
            path.StartFigure();
            // AddLine on a new figure stores a start point and then a line to the same place.
            // Removing that second point leaves just the start, and the figure stays open for the
            // line elements that follow.
            path.AddLine(REAL(d[1].point.x), REAL(d[1].point.y), REAL(d[1].point.x), REAL(d[1].point.y));
            path.m_points.pop_back();
            path.m_types.pop_back();
            break;
        case CAIRO_PATH_LINE_TO:
            path.m_points.emplace_back(REAL(d[1].point.x), REAL(d[1].point.y));
            path.m_types.push_back(PathPointTypeLine);
            break;
        case CAIRO_PATH_CURVE_TO:
            break;  // flattened above
        case CAIRO_PATH_CLOSE_PATH:
            path.CloseFigure();
            break;
        }
    }
    // Keeps shapes added after the text from being joined to the last glyph.
    path.StartFigure();
    cairo_path_destroy(cp);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    return Ok;
}

}  // namespace

Status GraphicsPath::AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize, const PointF& origin,
                               const StringFormat* format)
{
    // The origin becomes a layout rectangle of zero width and height.
    return m_status = AddStringPath(*this, string, length, family, style, emSize, RectF(origin.X, origin.Y, 0, 0), format);
}

Status GraphicsPath::AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize, const RectF& layoutRect,
                               const StringFormat* format)
{
    return m_status = AddStringPath(*this, string, length, family, style, emSize, layoutRect, format);
}

// Changes the stored points in place. A null matrix means no change and returns Ok, whereas
// Region::Transform rejects null.
Status GraphicsPath::Transform(const Matrix* matrix)
{
    if (!matrix)
        return Ok;
    return matrix->TransformPoints(m_points.data(), static_cast<INT>(m_points.size()));
}

// Boxes the stored points, curve control points included, so the result can be larger than the
// drawn shape. The curve (0,0), (0,100), (100,100), (100,0) gets height 100 though it reaches only
// 75. The third argument is ignored.
Status GraphicsPath::GetBounds(RectF* bounds, const Matrix* matrix, const void*) const
{
    if (!bounds)
        return m_status = InvalidParameter;
    if (m_points.empty()) {
        *bounds = RectF();
        return Ok;
    }
    // Works on a copy, so the matrix affects the measurement and not the path.
    std::vector<PointF> pts = m_points;
    if (matrix)
        matrix->TransformPoints(pts.data(), static_cast<INT>(pts.size()));
    REAL l = pts[0].X, t = pts[0].Y, r = l, b = t;
    for (const PointF& p : pts) {
        l = std::min(l, p.X);
        t = std::min(t, p.Y);
        r = std::max(r, p.X);
        b = std::max(b, p.Y);
    }
    *bounds = RectF(l, t, r - l, b - t);
    return Ok;
}

Status GraphicsPath::GetBounds(Rect* bounds, const Matrix* matrix, const void* pen) const
{
    if (!bounds)
        return m_status = InvalidParameter;
    RectF f;
    GetBounds(&f, matrix, pen);
    // Rounds outwards so that the integer box covers the float one. X = 0.5 with width 1 spans 0.5
    // to 1.5 and gives left 0 and width 2.
    const INT l = static_cast<INT>(std::floor(f.X)), t = static_cast<INT>(std::floor(f.Y));
    *bounds = Rect(l, t, static_cast<INT>(std::ceil(f.X + f.Width)) - l, static_cast<INT>(std::ceil(f.Y + f.Height)) - t);
    return Ok;
}

// count is the room in the caller's array. If it is too small nothing is copied, and a null array
// gets the same InsufficientBuffer status. Entries past the path's own points are left untouched.
Status GraphicsPath::GetPathPoints(PointF* points, INT count) const
{
    if (!points || count < GetPointCount())
        return m_status = InsufficientBuffer;
    std::copy(m_points.begin(), m_points.end(), points);
    return Ok;
}

Status GraphicsPath::GetPathTypes(BYTE* types, INT count) const
{
    if (!types || count < GetPointCount())
        return m_status = InsufficientBuffer;
    std::copy(m_types.begin(), m_types.end(), types);
    return Ok;
}

BOOL GraphicsPath::IsVisible(REAL x, REAL y) const
{
    // An unbounded surface: the text renderer leaves out glyphs that lie
    // outside the surface it draws on, so a tiny one would cut the path.
    cairo_surface_t* scratch = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
    cairo_t* cr = cairo_create(scratch);
    kx::draw::AppendPath(cr, *this);
    cairo_set_fill_rule(cr, m_fillMode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    // Tests against the filled interior, so the fill mode decides about overlaps: with alternate
    // fill, a point inside two nested figures counts as outside.
    const bool inside = cairo_in_fill(cr, x, y);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    return inside ? TRUE : FALSE;
}

// ---- Region ------------------------------------------------------------------------

Region::Region() { m_steps.push_back(Step{CombineModeReplace, true, GraphicsPath()}); }

Region::Region(const RectF& rect)
{
    GraphicsPath p;
    p.AddRectangle(rect);
    m_steps.push_back(Step{CombineModeReplace, false, p});
}

Region::Region(const Rect& rect) : Region(RectF(REAL(rect.X), REAL(rect.Y), REAL(rect.Width), REAL(rect.Height))) {}

// A null path gives an empty region, not an infinite one.
Region::Region(const GraphicsPath* path)
{
    m_steps.push_back(Step{CombineModeReplace, false, path ? *path : GraphicsPath()});
}

// Each rectangle of the handle's area becomes its own closed figure in a single path. An unknown
// handle sets InvalidParameter and leaves the region empty.
Region::Region(HRGN hrgn)
{
    GraphicsPath p;
    if (HRGN_tag* r = kx::draw::LookupRegion(hrgn))
        for (const RECT& rc : r->area.Rects())
            p.AddRectangle(RectF(REAL(rc.left), REAL(rc.top), REAL(rc.right - rc.left), REAL(rc.bottom - rc.top)));
    else
        m_status = InvalidParameter;
    m_steps.push_back(Step{CombineModeReplace, false, p});
}

Region* Region::Clone() const { return new Region(*this); }

// Dropping the earlier steps loses nothing, as a replace step ignores whatever came before it.
Status Region::MakeInfinite()
{
    m_steps.assign(1, Step{CombineModeReplace, true, GraphicsPath()});
    return Ok;
}

Status Region::MakeEmpty()
{
    m_steps.assign(1, Step{CombineModeReplace, false, GraphicsPath()});
    return Ok;
}

// Records the operation without computing any geometry; IsVisible, GetBounds and RasterRegion
// replay the steps in order. A replace clears the list first, so a replace step stands only at the
// front. A null path with infinite false counts as an empty area, so intersecting with it leaves
// nothing.
Status Region::Combine(CombineMode mode, const GraphicsPath* path, bool infinite)
{
    if (mode == CombineModeReplace)
        m_steps.clear();
    m_steps.push_back(Step{mode, infinite, path ? *path : GraphicsPath()});
    return Ok;
}

Status Region::CombineRegion(CombineMode mode, const Region* region)
{
    if (!region)
        return m_status = InvalidParameter;
    if (mode == CombineModeReplace) {
        m_steps = region->m_steps;
        return Ok;
    }
    // A region of one plain step is just a path or the infinite area, so it can be added directly
    // and needs no nesting.
    if (region->m_steps.size() == 1 && !region->m_steps[0].sub)
        return Combine(mode, &region->m_steps[0].path, region->m_steps[0].infinite);
    // A region of several steps must act as one operand: A minus (B union C) differs from A minus
    // B, then union C. The nested copy is a snapshot, so later changes to the argument do not
    // reach this region.
    m_steps.push_back(Step{mode, false, GraphicsPath(), std::make_shared<Region>(*region)});
    return Ok;
}

Status Region::Intersect(const RectF& rect) { Region r(rect); return CombineRegion(CombineModeIntersect, &r); }
Status Region::Intersect(const GraphicsPath* path) { return Combine(CombineModeIntersect, path, false); }
Status Region::Intersect(const Region* region) { return CombineRegion(CombineModeIntersect, region); }
Status Region::Union(const RectF& rect) { Region r(rect); return CombineRegion(CombineModeUnion, &r); }
Status Region::Union(const GraphicsPath* path) { return Combine(CombineModeUnion, path, false); }
Status Region::Union(const Region* region) { return CombineRegion(CombineModeUnion, region); }
Status Region::Exclude(const RectF& rect) { Region r(rect); return CombineRegion(CombineModeExclude, &r); }
Status Region::Exclude(const GraphicsPath* path) { return Combine(CombineModeExclude, path, false); }
Status Region::Exclude(const Region* region) { return CombineRegion(CombineModeExclude, region); }
Status Region::Xor(const Region* region) { return CombineRegion(CombineModeXor, region); }
Status Region::Complement(const Region* region) { return CombineRegion(CombineModeComplement, region); }

Status Region::Translate(REAL dx, REAL dy)
{
    Matrix m(1, 0, 0, 1, dx, dy);
    return Transform(&m);
}

// Transforms the operands and leaves the modes alone. Infinite steps stay infinite, since their
// flag is not touched.
Status Region::Transform(const Matrix* matrix)
{
    if (!matrix)
        return m_status = InvalidParameter;
    for (Step& s : m_steps) {
        s.path.Transform(matrix);
        if (s.sub) {
            // Copying a step shares its nested region, for example in a replace by CombineRegion.
            // Taking a private copy before transforming keeps other regions that hold the same one
            // unchanged.
            s.sub = std::make_shared<Region>(*s.sub);
            s.sub->Transform(matrix);
        }
    }
    return Ok;
}

// Recognises only a region made of a single infinite step. An infinite area combined with anything
// further returns FALSE here, even where GetBounds still reports the infinite box.
BOOL Region::IsInfinite(const void*) const
{
    return m_steps.size() == 1 && m_steps[0].infinite ? TRUE : FALSE;
}

// Decides by the bounding box from GetBounds, so it shares that method's conservative results.
BOOL Region::IsEmpty(const void*) const
{
    RectF b;
    GetBounds(&b);
    return b.Width <= 0 || b.Height <= 0 ? TRUE : FALSE;
}

// Replays the steps for one point, with nested regions answering recursively. For a replace by A
// and an exclude of B, a point in both goes from true to false.
BOOL Region::IsVisible(REAL x, REAL y, const void*) const
{
    bool inside = false;
    for (const Step& s : m_steps) {
        const bool in = s.infinite || (s.sub ? s.sub->IsVisible(x, y) == TRUE : s.path.IsVisible(x, y) == TRUE);
        switch (s.mode) {
        case CombineModeReplace: inside = in; break;
        case CombineModeIntersect: inside = inside && in; break;
        case CombineModeUnion: inside = inside || in; break;
        case CombineModeXor: inside = inside != in; break;
        case CombineModeExclude: inside = inside && !in; break;
        case CombineModeComplement: inside = in && !inside; break;
        }
    }
    return inside ? TRUE : FALSE;
}

// Replays the steps on boxes instead of shapes. The l, t, r, b values mean something only while
// any is true and infinite is false; infinite wins over any at the end.
Status Region::GetBounds(RectF* rect, const void*) const
{
    if (!rect)
        return m_status = InvalidParameter;
    // Bounds of the combined area, kept conservative for union and xor.
    bool any = false, infinite = false;
    REAL l = 0, t = 0, r = 0, b = 0;
    auto boundsOf = [](const Step& s, RectF& out) {
        if (s.sub)
            s.sub->GetBounds(&out);
        else
            s.path.GetBounds(&out);
    };
    for (const Step& s : m_steps) {
        RectF sb;
        const bool inf = s.infinite || (s.sub && s.sub->IsInfinite());
        if (!inf)
            boundsOf(s, sb);
        const bool empty = !inf && (sb.Width <= 0 || sb.Height <= 0);
        switch (s.mode) {
        // Complement keeps only parts of the new area, so the new area's box is enough to contain
        // the result.
        case CombineModeReplace: case CombineModeComplement:
            infinite = inf;
            any = !empty;
            if (any && !inf) { l = sb.X; t = sb.Y; r = sb.X + sb.Width; b = sb.Y + sb.Height; }
            break;
        case CombineModeIntersect:
            if (empty) { any = false; infinite = false; break; }
            if (inf) break;
            // Cutting an infinite area down to a finite one gives exactly the finite box; there
            // are no earlier edges to compare with.
            if (infinite) { infinite = false; any = true; l = sb.X; t = sb.Y; r = sb.X + sb.Width; b = sb.Y + sb.Height; break; }
            l = std::max(l, sb.X); t = std::max(t, sb.Y); r = std::min(r, sb.X + sb.Width); b = std::min(b, sb.Y + sb.Height);
            // Boxes that do not overlap leave crossed edges, for example 0..10 with 20..30 gives l
            // = 20 and r = 10. Clearing any marks the result as empty and makes a later union
            // start from its own box.
            any = any && r > l && b > t;
            break;
        case CombineModeUnion: case CombineModeXor:
            if (inf) { infinite = true; break; }
            if (empty) break;
            // An empty result so far has no valid edges, so the new box is taken whole; a min
            // against leftover values would stretch it.
            if (!any && !infinite) { any = true; l = sb.X; t = sb.Y; r = sb.X + sb.Width; b = sb.Y + sb.Height; break; }
            l = std::min(l, sb.X); t = std::min(t, sb.Y); r = std::max(r, sb.X + sb.Width); b = std::max(b, sb.Y + sb.Height);
            break;
        // Removing a finite area leaves the box as it is, since the box only has to contain what
        // remains. Removing an infinite one empties it.
        case CombineModeExclude:
            if (inf) { any = false; infinite = false; }
            break;
        }
    }
    // An infinite area is reported as a fixed box running from -4194304 to 4194304 on both axes.
    if (infinite)
        *rect = RectF(-4194304.0f, -4194304.0f, 8388608.0f, 8388608.0f);
    else if (any)
        *rect = RectF(l, t, r - l, b - t);
    else
        *rect = RectF();
    return Ok;
}

Status Region::GetBounds(Rect* rect, const void* g) const
{
    if (!rect)
        return m_status = InvalidParameter;
    RectF f;
    GetBounds(&f, g);
    const INT l = static_cast<INT>(std::floor(f.X)), t = static_cast<INT>(std::floor(f.Y));
    *rect = Rect(l, t, static_cast<INT>(std::ceil(f.X + f.Width)) - l, static_cast<INT>(std::ceil(f.Y + f.Height)) - t);
    return Ok;
}

}  // namespace Gdiplus

namespace kx::draw {

// The elements go over in the same order: cairo's xx, yx, xy, yy, x0, y0 match m11, m12, m21, m22,
// dx, dy.
cairo_matrix_t ToCairo(const Gdiplus::Matrix& m)
{
    cairo_matrix_t c;
    cairo_matrix_init(&c, m.e[0], m.e[1], m.e[2], m.e[3], m.e[4], m.e[5]);
    return c;
}

// Adds to the current path of cr without clearing it, so a caller that wants only this path must
// call cairo_new_path first. Points pass through the context's current matrix.
void AppendPath(cairo_t* cr, const Gdiplus::GraphicsPath& path)
{
    const auto& pts = path.m_points;
    const auto& types = path.m_types;
    for (size_t i = 0; i < pts.size(); ++i) {
        const BYTE t = types[i] & 7;
        if (t == Gdiplus::PathPointTypeStart) {
            // A move leaves the previous figure open in cairo too; filling closes it implicitly.
            cairo_move_to(cr, pts[i].X, pts[i].Y);
        } else if (t == Gdiplus::PathPointTypeBezier && i + 2 < pts.size()) {
            // One curve uses this point and the next two. A curve point with fewer than two points
            // after it falls through to a line, which keeps the reads in range.
            cairo_curve_to(cr, pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y, pts[i + 2].X, pts[i + 2].Y);
            // Moves on to the curve's end point, so the close flag below is read from there.
            i += 2;
        } else {
            cairo_line_to(cr, pts[i].X, pts[i].Y);
        }
        if (types[i] & Gdiplus::PathPointTypeCloseSubpath)
            cairo_close_path(cr);
    }
}

// Gives one of two results: a list of clip paths when clipping alone can express the region, or
// else a w by h alpha mask. The clip paths point into region's own steps, so region must stay
// alive and unchanged while out is in use.
void RasterRegion(const Gdiplus::Region& region, int w, int h, RegionRaster& out)
{
    using namespace Gdiplus;
    bool simple = true;
    for (size_t i = 0; i < region.m_steps.size(); ++i) {
        const auto mode = region.m_steps[i].mode;
        // A leading replace followed by intersections is the same as clipping to each path in
        // turn. Other modes and nested regions need the mask.
        if ((!(mode == CombineModeReplace && i == 0) && mode != CombineModeIntersect) || region.m_steps[i].sub)
            simple = false;
    }
    if (simple) {
        bool all = true;
        for (const auto& s : region.m_steps) {
            if (!s.infinite) {
                all = false;
                out.clipPaths.emplace_back(&s.path, false);
            }
        }
        // Infinite steps do not restrict anything and add no path. If every step is infinite, all
        // is set and the list gets no entries.
        out.all = all;
        return;
    }
    // Each side is at least 1 pixel, even for a zero or negative w or h.
    out.mask = cairo_image_surface_create(CAIRO_FORMAT_A8, std::max(1, w), std::max(1, h));
    cairo_t* cr = cairo_create(out.mask);
    // Paints the step's area with the current operator.
    auto area = [&](const Region::Step& s) {
        cairo_new_path(cr);
        if (s.sub) {
            RegionRaster inner;
            RasterRegion(*s.sub, w, h, inner);
            // A nested region that came back as clip paths is turned into a mask here, because the
            // outer operator has to see it as a single shape. Successive clips intersect, and the
            // paint fills what is left.
            if (!inner.mask) {
                inner.mask = cairo_image_surface_create(CAIRO_FORMAT_A8, std::max(1, w), std::max(1, h));
                cairo_t* ic = cairo_create(inner.mask);
                for (const auto& [path, infinite] : inner.clipPaths) {
                    (void)infinite;
                    AppendPath(ic, *path);
                    cairo_set_fill_rule(ic, path->GetFillMode() == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
                    cairo_clip(ic);
                }
                if (!inner.none)
                    cairo_paint(ic);
                cairo_destroy(ic);
            }
            // Draws the opaque source through the nested mask, so the operator set by the caller
            // applies to the nested area just as it does to a filled path.
            cairo_mask_surface(cr, inner.mask, 0, 0);
            return;
        }
        if (s.infinite)
            cairo_rectangle(cr, 0, 0, w, h);
        else
            AppendPath(cr, s.path);
        cairo_set_fill_rule(cr, s.path.GetFillMode() == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    };
    for (const auto& s : region.m_steps) {
        switch (s.mode) {
        case CombineModeReplace:
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr);
            // The clear operator would make the fill erase as well, so the area has to be drawn
            // with over.
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            area(s);
            break;
        case CombineModeIntersect:
            // This operator also affects pixels outside the drawn shape: cairo clears them, which
            // is what removes the rest of the old area, even when the new path is empty.
            cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
            area(s);
            break;
        case CombineModeUnion:
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            area(s);
            break;
        case CombineModeXor:
            cairo_set_operator(cr, CAIRO_OPERATOR_XOR);
            area(s);
            break;
        // Scales the existing alpha by one minus the new coverage, so a pixel half covered by the
        // excluded shape keeps half of its value.
        case CombineModeExclude:
            cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
            area(s);
            break;
        case CombineModeComplement: {
            // New area minus the old one.
            cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            area(s);
            cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
            cairo_set_source_surface(cr, out.mask, 0, 0);
            cairo_paint(cr);
            cairo_pattern_t* p = cairo_pop_group(cr);
            // Source replaces the old alpha; over would leave the old area in the mask.
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source(cr, p);
            cairo_paint(cr);
            cairo_pattern_destroy(p);
            // The later steps draw with the current source, so it must be opaque again and no
            // longer the group pattern.
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            break;
        }
        }
    }
    cairo_destroy(cr);
    // Finishes pending drawing so that the mask's pixels can be read directly.
    cairo_surface_flush(out.mask);
}

}  // namespace kx::draw
