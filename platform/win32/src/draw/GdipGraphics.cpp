// Graphics: drawing on device contexts and bitmaps.
#include "GdipCore.h"

#include "base/wstring.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace kx::draw {

cairo_matrix_t GraphicsCore::DeviceMatrix() const
{
    cairo_matrix_t world = ToCairo(this->world);
    cairo_matrix_t base;
    cairo_matrix_init_translate(&base, baseX, baseY);
    cairo_matrix_t result;
    cairo_matrix_multiply(&result, &world, &base);
    return result;
}

Gdiplus::Status GraphicsCore::Paint(const std::function<void(cairo_t*)>& draw)
{
    if (!surface)
        return Gdiplus::Ok;
    cairo_t* cr = cairo_create(surface->Cairo());
    if (hasBaseClip) {
        for (const RECT& r : baseClip.Rects())
            cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_clip(cr);
    }
    RegionRaster raster;
    if (hasClip) {
        RasterRegion(clip, surface->Width(), surface->Height(), raster);
        for (const auto& [path, infinite] : raster.clipPaths) {
            (void)infinite;
            cairo_new_path(cr);
            AppendPath(cr, *path);
            cairo_set_fill_rule(cr, path->GetFillMode() == Gdiplus::FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
            cairo_clip(cr);
        }
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    }
    const bool aa = smoothing == Gdiplus::SmoothingModeAntiAlias || smoothing == Gdiplus::SmoothingModeAntiAlias8x8 ||
                    smoothing == Gdiplus::SmoothingModeHighQuality;
    cairo_set_antialias(cr, aa ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    if (compositing == Gdiplus::CompositingModeSourceCopy)
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    const cairo_matrix_t m = DeviceMatrix();
    cairo_set_matrix(cr, &m);
    if (raster.mask) {
        cairo_push_group(cr);
        cairo_set_matrix(cr, &m);
        draw(cr);
        cairo_pop_group_to_source(cr);
        cairo_identity_matrix(cr);
        cairo_mask_surface(cr, raster.mask, 0, 0);
    } else if (!raster.none) {
        draw(cr);
    }
    cairo_destroy(cr);
    return Gdiplus::Ok;
}

}  // namespace kx::draw

namespace Gdiplus {

using kx::draw::GraphicsCore;
using kx::draw::Surface;

namespace {

std::u16string TextOf(const WCHAR* s, INT length)
{
    if (!s)
        return {};
    if (length < 0)
        return std::u16string(s, kx::WideLengthBounded(s, 1u << 20));
    return std::u16string(s, static_cast<size_t>(length));
}

std::u16string StripHotkeys(const std::u16string& s, const StringFormat* format)
{
    if (!format || format->m_hotkey == HotkeyPrefixNone)
        return s;
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'&') {
            if (i + 1 < s.size())
                out.push_back(s[++i]);
            continue;
        }
        out.push_back(s[i]);
    }
    return out;
}

GraphicsPath RectPath(const RectF& r)
{
    GraphicsPath p;
    p.AddRectangle(r);
    return p;
}

cairo_filter_t FilterOf(InterpolationMode mode)
{
    switch (mode) {
    case InterpolationModeNearestNeighbor: return CAIRO_FILTER_NEAREST;
    case InterpolationModeBilinear: case InterpolationModeHighQualityBilinear: case InterpolationModeLowQuality: return CAIRO_FILTER_BILINEAR;
    default: return CAIRO_FILTER_GOOD;
    }
}

// The source rectangle of a picture with the colour matrix applied.
std::shared_ptr<Surface> ApplyColorMatrix(const Surface& src, int sx, int sy, int sw, int sh, const ColorMatrix& m)
{
    auto out = Surface::Create(sw, sh);
    if (!out)
        return nullptr;
    src.Flush();
    for (int y = 0; y < sh; ++y) {
        const uint32_t* in = src.Row(sy + y) + sx;
        uint32_t* o = out->Row(y);
        for (int x = 0; x < sw; ++x) {
            const uint32_t p = kx::draw::Unpremultiply(in[x]);
            const double c[4] = {((p >> 16) & 0xff) / 255.0, ((p >> 8) & 0xff) / 255.0, (p & 0xff) / 255.0, (p >> 24) / 255.0};
            double r[4];
            for (int j = 0; j < 4; ++j)
                r[j] = c[0] * m.m[0][j] + c[1] * m.m[1][j] + c[2] * m.m[2][j] + c[3] * m.m[3][j] + m.m[4][j];
            auto to8 = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
            o[x] = kx::draw::Premultiply((to8(r[3]) << 24) | (to8(r[0]) << 16) | (to8(r[1]) << 8) | to8(r[2]));
        }
    }
    out->MarkDirty();
    return out;
}

void SetPen(cairo_t* cr, const Pen* pen)
{
    cairo_pattern_t* p = kx::draw::MakePattern(pen->m_brush);
    if (p) {
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
    }
    double w = pen->m_width;
    if (w <= 0) {
        double dx = 1, dy = 0;
        cairo_device_to_user_distance(cr, &dx, &dy);
        w = std::hypot(dx, dy);
    }
    cairo_set_line_width(cr, w);
    switch (pen->m_join) {
    case LineJoinBevel: cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL); break;
    case LineJoinRound: cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND); break;
    default: cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER); break;
    }
    switch (pen->m_startCap) {
    case LineCapSquare: cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE); break;
    case LineCapRound: cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND); break;
    default: cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT); break;
    }
    std::vector<double> dashes;
    switch (pen->m_dash) {
    case DashStyleDash: dashes = {3, 1}; break;
    case DashStyleDot: dashes = {1, 1}; break;
    case DashStyleDashDot: dashes = {3, 1, 1, 1}; break;
    case DashStyleDashDotDot: dashes = {3, 1, 1, 1, 1, 1}; break;
    default: break;
    }
    for (double& d : dashes)
        d *= w;
    cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
}

}  // namespace

// ---- Construction -------------------------------------------------------------

Graphics::Graphics(HDC hdc) : m_core(std::make_unique<GraphicsCore>())
{
    if (!kx::draw::IsDC(hdc)) {
        m_status = InvalidParameter;
        return;
    }
    kx::draw::DCTarget t;
    if (kx::draw::ResolveDC(hdc, t)) {
        m_core->surface = t.surface;
        m_core->baseX = t.dx;
        m_core->baseY = t.dy;
        m_core->hasBaseClip = t.hasClip;
        m_core->baseClip = t.clip;
    }
}

Graphics::Graphics(HDC hdc, HANDLE) : Graphics(hdc) {}

Graphics::Graphics(Image* image) : m_core(std::make_unique<GraphicsCore>())
{
    if (!image || !image->m_surface) {
        m_status = InvalidParameter;
        return;
    }
    m_core->surface = image->m_surface;
}

Graphics::~Graphics()
{
    for (HDC dc : m_core->lentDCs) {
        HGDIOBJ b = GetCurrentObject(dc, OBJ_BITMAP);
        DeleteDC(dc);
        DeleteObject(b);
    }
}

Graphics* Graphics::FromHDC(HDC hdc) { return new Graphics(hdc); }
Graphics* Graphics::FromImage(Image* image) { return new Graphics(image); }

HDC Graphics::GetHDC()
{
    if (!m_core->surface)
        return nullptr;
    HDC dc = kx::draw::CreateSurfaceDC(m_core->surface);
    SetViewportOrgEx(dc, static_cast<int>(m_core->baseX + m_core->world.e[4]), static_cast<int>(m_core->baseY + m_core->world.e[5]), nullptr);
    m_core->lentDCs.push_back(dc);
    return dc;
}

void Graphics::ReleaseHDC(HDC hdc)
{
    auto& lent = m_core->lentDCs;
    auto it = std::find(lent.begin(), lent.end(), hdc);
    if (it == lent.end())
        return;
    lent.erase(it);
    HGDIOBJ b = GetCurrentObject(hdc, OBJ_BITMAP);
    DeleteDC(hdc);
    DeleteObject(b);
}

// ---- Modes ----------------------------------------------------------------------

Status Graphics::SetSmoothingMode(SmoothingMode mode)
{
    if (mode == SmoothingModeInvalid)
        return m_status = InvalidParameter;
    m_core->smoothing = mode;
    return Ok;
}
SmoothingMode Graphics::GetSmoothingMode() const { return m_core->smoothing; }
Status Graphics::SetInterpolationMode(InterpolationMode mode)
{
    if (mode == InterpolationModeInvalid)
        return m_status = InvalidParameter;
    m_core->interpolation = mode;
    return Ok;
}
InterpolationMode Graphics::GetInterpolationMode() const { return m_core->interpolation; }
Status Graphics::SetTextRenderingHint(TextRenderingHint hint) { m_core->textHint = hint; return Ok; }
TextRenderingHint Graphics::GetTextRenderingHint() const { return m_core->textHint; }
Status Graphics::SetCompositingMode(CompositingMode mode) { m_core->compositing = mode; return Ok; }
CompositingMode Graphics::GetCompositingMode() const { return m_core->compositing; }
Status Graphics::SetCompositingQuality(CompositingQuality) { return Ok; }
Status Graphics::SetPixelOffsetMode(PixelOffsetMode mode) { m_core->pixelOffset = mode; return Ok; }
PixelOffsetMode Graphics::GetPixelOffsetMode() const { return m_core->pixelOffset; }
Status Graphics::SetPageUnit(Unit unit)
{
    if (unit != UnitPixel && unit != UnitDisplay && unit != UnitWorld)
        return m_status = NotImplemented;  // drawing is in pixels
    m_core->pageUnit = unit;
    return Ok;
}
Unit Graphics::GetPageUnit() const { return m_core->pageUnit; }
REAL Graphics::GetDpiX() const { return static_cast<REAL>(kx::draw::Dpi()); }
REAL Graphics::GetDpiY() const { return static_cast<REAL>(kx::draw::Dpi()); }

// ---- Transform -------------------------------------------------------------------

Status Graphics::SetTransform(const Matrix* matrix)
{
    if (!matrix)
        return m_status = InvalidParameter;
    m_core->world = *matrix;
    return Ok;
}
Status Graphics::GetTransform(Matrix* matrix) const
{
    if (!matrix)
        return m_status = InvalidParameter;
    *matrix = m_core->world;
    return Ok;
}
Status Graphics::ResetTransform() { return m_core->world.Reset(); }
Status Graphics::MultiplyTransform(const Matrix* matrix, MatrixOrder order) { return m_core->world.Multiply(matrix, order); }
Status Graphics::TranslateTransform(REAL dx, REAL dy, MatrixOrder order) { return m_core->world.Translate(dx, dy, order); }
Status Graphics::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) { return m_core->world.Scale(sx, sy, order); }
Status Graphics::RotateTransform(REAL angle, MatrixOrder order) { return m_core->world.Rotate(angle, order); }

// ---- Clip ---------------------------------------------------------------------------

namespace {

// World-space region into device space.
Region ToDevice(const GraphicsCore& core, const Region& r)
{
    Region d = r;
    const cairo_matrix_t m = core.DeviceMatrix();
    Matrix dm(static_cast<REAL>(m.xx), static_cast<REAL>(m.yx), static_cast<REAL>(m.xy), static_cast<REAL>(m.yy), static_cast<REAL>(m.x0),
              static_cast<REAL>(m.y0));
    d.Transform(&dm);
    return d;
}

Status CombineClip(GraphicsCore& core, const Region& deviceRegion, CombineMode mode)
{
    if (mode == CombineModeReplace || !core.hasClip) {
        if (mode == CombineModeReplace) {
            core.clip = deviceRegion;
            core.hasClip = true;
            return Ok;
        }
        core.clip.MakeInfinite();
    }
    core.hasClip = true;
    return core.clip.CombineRegion(mode, &deviceRegion);
}

}  // namespace

Status Graphics::SetClip(const Graphics* graphics, CombineMode mode)
{
    if (!graphics)
        return m_status = InvalidParameter;
    if (!graphics->m_core->hasClip) {
        Region all;
        return CombineClip(*m_core, all, mode);
    }
    return CombineClip(*m_core, graphics->m_core->clip, mode);
}

Status Graphics::SetClip(const RectF& rect, CombineMode mode)
{
    const GraphicsPath p = RectPath(rect);
    Region r(&p);
    return CombineClip(*m_core, ToDevice(*m_core, r), mode);
}

Status Graphics::SetClip(const Rect& rect, CombineMode mode)
{
    return SetClip(RectF(REAL(rect.X), REAL(rect.Y), REAL(rect.Width), REAL(rect.Height)), mode);
}

Status Graphics::SetClip(const GraphicsPath* path, CombineMode mode)
{
    if (!path)
        return m_status = InvalidParameter;
    Region r(path);
    return CombineClip(*m_core, ToDevice(*m_core, r), mode);
}

Status Graphics::SetClip(const Region* region, CombineMode mode)
{
    if (!region)
        return m_status = InvalidParameter;
    return CombineClip(*m_core, ToDevice(*m_core, *region), mode);
}

Status Graphics::SetClip(HRGN hrgn, CombineMode mode)
{
    // Device coordinates of the DC, not affected by the world transform.
    Region r(hrgn);
    if (r.GetLastStatus() != Ok)
        return m_status = InvalidParameter;
    r.Translate(static_cast<REAL>(m_core->baseX), static_cast<REAL>(m_core->baseY));
    return CombineClip(*m_core, r, mode);
}

Status Graphics::IntersectClip(const RectF& rect) { return SetClip(rect, CombineModeIntersect); }
Status Graphics::IntersectClip(const Region* region) { return SetClip(region, CombineModeIntersect); }
Status Graphics::ExcludeClip(const RectF& rect) { return SetClip(rect, CombineModeExclude); }

Status Graphics::ResetClip()
{
    m_core->hasClip = false;
    m_core->clip.MakeInfinite();
    return Ok;
}

Status Graphics::GetClip(Region* region) const
{
    if (!region)
        return m_status = InvalidParameter;
    if (!m_core->hasClip) {
        region->MakeInfinite();
        return Ok;
    }
    *region = m_core->clip;
    const cairo_matrix_t m = m_core->DeviceMatrix();
    Matrix dm(static_cast<REAL>(m.xx), static_cast<REAL>(m.yx), static_cast<REAL>(m.xy), static_cast<REAL>(m.yy), static_cast<REAL>(m.x0),
              static_cast<REAL>(m.y0));
    if (dm.Invert() != Ok)
        return m_status = InvalidParameter;
    return region->Transform(&dm);
}

Status Graphics::GetClipBounds(RectF* rect) const
{
    if (!rect)
        return m_status = InvalidParameter;
    Region r;
    GetClip(&r);
    if (r.IsInfinite() && m_core->surface) {
        *rect = RectF(static_cast<REAL>(-m_core->baseX), static_cast<REAL>(-m_core->baseY), static_cast<REAL>(m_core->surface->Width()),
                      static_cast<REAL>(m_core->surface->Height()));
        return Ok;
    }
    return r.GetBounds(rect);
}

BOOL Graphics::IsClipEmpty() const
{
    if (!m_core->hasClip)
        return FALSE;
    return m_core->clip.IsEmpty();
}

BOOL Graphics::IsVisible(REAL x, REAL y) const
{
    if (!m_core->hasClip)
        return TRUE;
    PointF p(x, y);
    const cairo_matrix_t m = m_core->DeviceMatrix();
    Matrix dm(static_cast<REAL>(m.xx), static_cast<REAL>(m.yx), static_cast<REAL>(m.xy), static_cast<REAL>(m.yy), static_cast<REAL>(m.x0),
              static_cast<REAL>(m.y0));
    dm.TransformPoints(&p, 1);
    return m_core->clip.IsVisible(p.X, p.Y);
}

GraphicsState Graphics::Save()
{
    m_core->saved.push_back(GraphicsCore::Saved{m_core->world, m_core->hasClip, m_core->clip, m_core->smoothing, m_core->interpolation,
                                                m_core->textHint, m_core->compositing});
    return static_cast<GraphicsState>(m_core->saved.size());
}

Status Graphics::Restore(GraphicsState state)
{
    if (state == 0 || state > m_core->saved.size())
        return m_status = InvalidParameter;
    const GraphicsCore::Saved s = m_core->saved[state - 1];
    m_core->saved.resize(state - 1);
    m_core->world = s.world;
    m_core->hasClip = s.hasClip;
    m_core->clip = s.clip;
    m_core->smoothing = s.smoothing;
    m_core->interpolation = s.interpolation;
    m_core->textHint = s.textHint;
    m_core->compositing = s.compositing;
    return Ok;
}

// ---- Fills ----------------------------------------------------------------------

namespace {

Status FillWith(GraphicsCore& core, const Brush* brush, const std::function<void(cairo_t*)>& shape, bool winding = true)
{
    if (!brush)
        return InvalidParameter;
    cairo_pattern_t* pattern = kx::draw::MakePattern(brush);
    if (!pattern)
        return InvalidParameter;
    const Status s = core.Paint([&](cairo_t* cr) {
        cairo_set_source(cr, pattern);
        cairo_new_path(cr);
        shape(cr);
        cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    });
    cairo_pattern_destroy(pattern);
    return s;
}

Status StrokeWith(GraphicsCore& core, const Pen* pen, const std::function<void(cairo_t*)>& shape)
{
    if (!pen || !pen->m_brush)
        return InvalidParameter;
    return core.Paint([&](cairo_t* cr) {
        // Pixel centres lie on whole coordinates, so 1-pixel lines are crisp.
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        cairo_matrix_t shift;
        cairo_matrix_init_translate(&shift, 0.5, 0.5);
        cairo_matrix_t shifted;
        cairo_matrix_multiply(&shifted, &m, &shift);
        cairo_set_matrix(cr, &shifted);
        SetPen(cr, pen);
        cairo_new_path(cr);
        shape(cr);
        cairo_stroke(cr);
    });
}

}  // namespace

Status Graphics::Clear(const Color& color)
{
    const ARGB c = color.GetValue();
    return m_core->Paint([&](cairo_t* cr) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0, (c >> 24) / 255.0);
        cairo_paint(cr);
    });
}

Status Graphics::FillRectangle(const Brush* brush, const RectF& r)
{
    return m_status = FillWith(*m_core, brush, [&](cairo_t* cr) { cairo_rectangle(cr, r.X, r.Y, r.Width, r.Height); });
}
Status Graphics::FillRectangle(const Brush* brush, const Rect& r)
{
    return FillRectangle(brush, RectF(REAL(r.X), REAL(r.Y), REAL(r.Width), REAL(r.Height)));
}
Status Graphics::FillRectangle(const Brush* brush, REAL x, REAL y, REAL w, REAL h) { return FillRectangle(brush, RectF(x, y, w, h)); }
Status Graphics::FillRectangle(const Brush* brush, INT x, INT y, INT w, INT h) { return FillRectangle(brush, RectF(REAL(x), REAL(y), REAL(w), REAL(h))); }
Status Graphics::FillRectangles(const Brush* brush, const RectF* rects, INT count)
{
    if (!rects || count <= 0)
        return m_status = InvalidParameter;
    return m_status = FillWith(*m_core, brush, [&](cairo_t* cr) {
        for (INT i = 0; i < count; ++i)
            cairo_rectangle(cr, rects[i].X, rects[i].Y, rects[i].Width, rects[i].Height);
    });
}

Status Graphics::FillEllipse(const Brush* brush, const RectF& r)
{
    GraphicsPath p;
    p.AddEllipse(r);
    return FillPath(brush, &p);
}
Status Graphics::FillEllipse(const Brush* brush, REAL x, REAL y, REAL w, REAL h) { return FillEllipse(brush, RectF(x, y, w, h)); }
Status Graphics::FillEllipse(const Brush* brush, INT x, INT y, INT w, INT h) { return FillEllipse(brush, RectF(REAL(x), REAL(y), REAL(w), REAL(h))); }

Status Graphics::FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode mode)
{
    if (!points || count < 3)
        return m_status = InvalidParameter;
    GraphicsPath p(mode);
    p.AddPolygon(points, count);
    return FillPath(brush, &p);
}

Status Graphics::FillPolygon(const Brush* brush, const Point* points, INT count, FillMode mode)
{
    if (!points || count < 3)
        return m_status = InvalidParameter;
    GraphicsPath p(mode);
    p.AddPolygon(points, count);
    return FillPath(brush, &p);
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path)
{
    if (!path)
        return m_status = InvalidParameter;
    return m_status = FillWith(*m_core, brush, [&](cairo_t* cr) { kx::draw::AppendPath(cr, *path); }, path->GetFillMode() == FillModeWinding);
}

Status Graphics::FillRegion(const Brush* brush, const Region* region)
{
    if (!region || !brush)
        return m_status = InvalidParameter;
    // Paint the brush through the region as an extra clip.
    const Region device = ToDevice(*m_core, *region);
    const bool hadClip = m_core->hasClip;
    const Region saved = m_core->clip;
    CombineClip(*m_core, device, CombineModeIntersect);
    cairo_pattern_t* pattern = kx::draw::MakePattern(brush);
    Status s = InvalidParameter;
    if (pattern) {
        s = m_core->Paint([&](cairo_t* cr) {
            cairo_set_source(cr, pattern);
            cairo_paint(cr);
        });
        cairo_pattern_destroy(pattern);
    }
    m_core->hasClip = hadClip;
    m_core->clip = saved;
    return m_status = s;
}

// ---- Lines ------------------------------------------------------------------------

Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2)
{
    return m_status = StrokeWith(*m_core, pen, [&](cairo_t* cr) {
        cairo_move_to(cr, x1, y1);
        cairo_line_to(cr, x2, y2);
    });
}
Status Graphics::DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2) { return DrawLine(pen, REAL(x1), REAL(y1), REAL(x2), REAL(y2)); }
Status Graphics::DrawLine(const Pen* pen, const PointF& a, const PointF& b) { return DrawLine(pen, a.X, a.Y, b.X, b.Y); }

Status Graphics::DrawLines(const Pen* pen, const PointF* points, INT count)
{
    if (!points || count < 2)
        return m_status = InvalidParameter;
    return m_status = StrokeWith(*m_core, pen, [&](cairo_t* cr) {
        cairo_move_to(cr, points[0].X, points[0].Y);
        for (INT i = 1; i < count; ++i)
            cairo_line_to(cr, points[i].X, points[i].Y);
    });
}

Status Graphics::DrawLines(const Pen* pen, const Point* points, INT count)
{
    if (!points || count < 2)
        return m_status = InvalidParameter;
    std::vector<PointF> f;
    for (INT i = 0; i < count; ++i)
        f.emplace_back(REAL(points[i].X), REAL(points[i].Y));
    return DrawLines(pen, f.data(), count);
}

Status Graphics::DrawRectangle(const Pen* pen, const RectF& r)
{
    return m_status = StrokeWith(*m_core, pen, [&](cairo_t* cr) { cairo_rectangle(cr, r.X, r.Y, r.Width, r.Height); });
}
Status Graphics::DrawRectangle(const Pen* pen, const Rect& r) { return DrawRectangle(pen, RectF(REAL(r.X), REAL(r.Y), REAL(r.Width), REAL(r.Height))); }
Status Graphics::DrawRectangle(const Pen* pen, REAL x, REAL y, REAL w, REAL h) { return DrawRectangle(pen, RectF(x, y, w, h)); }
Status Graphics::DrawRectangle(const Pen* pen, INT x, INT y, INT w, INT h) { return DrawRectangle(pen, RectF(REAL(x), REAL(y), REAL(w), REAL(h))); }

Status Graphics::DrawEllipse(const Pen* pen, const RectF& r)
{
    GraphicsPath p;
    p.AddEllipse(r);
    return DrawPath(pen, &p);
}
Status Graphics::DrawEllipse(const Pen* pen, REAL x, REAL y, REAL w, REAL h) { return DrawEllipse(pen, RectF(x, y, w, h)); }
Status Graphics::DrawEllipse(const Pen* pen, INT x, INT y, INT w, INT h) { return DrawEllipse(pen, RectF(REAL(x), REAL(y), REAL(w), REAL(h))); }

Status Graphics::DrawArc(const Pen* pen, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep)
{
    GraphicsPath p;
    if (p.AddArc(x, y, w, h, start, sweep) != Ok)
        return m_status = InvalidParameter;
    return DrawPath(pen, &p);
}

Status Graphics::DrawPolygon(const Pen* pen, const PointF* points, INT count)
{
    if (!points || count < 2)
        return m_status = InvalidParameter;
    return m_status = StrokeWith(*m_core, pen, [&](cairo_t* cr) {
        cairo_move_to(cr, points[0].X, points[0].Y);
        for (INT i = 1; i < count; ++i)
            cairo_line_to(cr, points[i].X, points[i].Y);
        cairo_close_path(cr);
    });
}

Status Graphics::DrawPolygon(const Pen* pen, const Point* points, INT count)
{
    if (!points || count < 2)
        return m_status = InvalidParameter;
    std::vector<PointF> f;
    for (INT i = 0; i < count; ++i)
        f.emplace_back(REAL(points[i].X), REAL(points[i].Y));
    return DrawPolygon(pen, f.data(), count);
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path)
{
    if (!path)
        return m_status = InvalidParameter;
    return m_status = StrokeWith(*m_core, pen, [&](cairo_t* cr) { kx::draw::AppendPath(cr, *path); });
}

// ---- Images ---------------------------------------------------------------------

Status Graphics::DrawImage(Image* image, const RectF& dst, REAL srcx, REAL srcy, REAL srcw, REAL srch, Unit srcUnit,
                           const ImageAttributes* attributes, void*, void*)
{
    if (!image || !image->m_surface)
        return m_status = InvalidParameter;
    if (srcUnit != UnitPixel && srcUnit != UnitWorld)
        return m_status = NotImplemented;
    const Surface& pic = *image->m_surface;
    // Clip the source to the picture, moving the destination with it.
    double sx = srcx, sy = srcy, sw = srcw, sh = srch;
    double dx = dst.X, dy = dst.Y, dw = dst.Width, dh = dst.Height;
    if (sw <= 0 || sh <= 0 || dw == 0 || dh == 0)
        return m_status = sw < 0 || sh < 0 ? InvalidParameter : Ok;
    const double kx = dw / sw, ky = dh / sh;
    if (sx < 0) { dx -= sx * kx; dw += sx * kx; sw += sx; sx = 0; }
    if (sy < 0) { dy -= sy * ky; dh += sy * ky; sh += sy; sy = 0; }
    if (sx + sw > pic.Width()) { const double cut = sx + sw - pic.Width(); sw -= cut; dw -= cut * kx; }
    if (sy + sh > pic.Height()) { const double cut = sy + sh - pic.Height(); sh -= cut; dh -= cut * ky; }
    if (sw <= 0 || sh <= 0)
        return Ok;
    std::shared_ptr<Surface> adjusted;
    cairo_surface_t* source;
    if (attributes && attributes->m_hasMatrix) {
        const int ix = static_cast<int>(std::floor(sx)), iy = static_cast<int>(std::floor(sy));
        const int iw = std::max(1, std::min(pic.Width() - ix, static_cast<int>(std::ceil(sx + sw)) - ix));
        const int ih = std::max(1, std::min(pic.Height() - iy, static_cast<int>(std::ceil(sy + sh)) - iy));
        adjusted = ApplyColorMatrix(pic, ix, iy, iw, ih, attributes->m_matrix);
        if (!adjusted)
            return m_status = OutOfMemory;
        source = cairo_surface_create_for_rectangle(adjusted->Cairo(), sx - ix, sy - iy, sw, sh);
    } else {
        pic.Flush();
        source = cairo_surface_create_for_rectangle(pic.Cairo(), sx, sy, sw, sh);
    }
    const cairo_filter_t filter = FilterOf(m_core->interpolation);
    const Status s = m_core->Paint([&](cairo_t* cr) {
        cairo_pattern_t* p = cairo_pattern_create_for_surface(source);
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, sw / dw, sh / dh);
        cairo_matrix_translate(&m, -dx, -dy);
        cairo_pattern_set_matrix(p, &m);
        cairo_pattern_set_filter(p, filter);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, p);
        cairo_rectangle(cr, dx, dy, dw, dh);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    });
    cairo_surface_destroy(source);
    return m_status = s;
}

Status Graphics::DrawImage(Image* image, const Rect& dst, INT srcx, INT srcy, INT srcw, INT srch, Unit srcUnit,
                           const ImageAttributes* attributes, void* cb, void* data)
{
    return DrawImage(image, RectF(REAL(dst.X), REAL(dst.Y), REAL(dst.Width), REAL(dst.Height)), REAL(srcx), REAL(srcy), REAL(srcw),
                     REAL(srch), srcUnit, attributes, cb, data);
}

Status Graphics::DrawImage(Image* image, const RectF& dst)
{
    if (!image || !image->m_surface)
        return m_status = InvalidParameter;
    return DrawImage(image, dst, 0, 0, REAL(image->GetWidth()), REAL(image->GetHeight()), UnitPixel);
}
Status Graphics::DrawImage(Image* image, const Rect& dst) { return DrawImage(image, RectF(REAL(dst.X), REAL(dst.Y), REAL(dst.Width), REAL(dst.Height))); }
Status Graphics::DrawImage(Image* image, INT x, INT y, INT w, INT h) { return DrawImage(image, RectF(REAL(x), REAL(y), REAL(w), REAL(h))); }
Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL w, REAL h) { return DrawImage(image, RectF(x, y, w, h)); }
Status Graphics::DrawImage(Image* image, INT x, INT y)
{
    if (!image || !image->m_surface)
        return m_status = InvalidParameter;
    return DrawImage(image, RectF(REAL(x), REAL(y), REAL(image->GetWidth()), REAL(image->GetHeight())));
}
Status Graphics::DrawImage(Image* image, REAL x, REAL y)
{
    if (!image || !image->m_surface)
        return m_status = InvalidParameter;
    return DrawImage(image, RectF(x, y, REAL(image->GetWidth()), REAL(image->GetHeight())));
}
Status Graphics::DrawImage(Image* image, INT x, INT y, INT srcx, INT srcy, INT srcw, INT srch, Unit srcUnit)
{
    return DrawImage(image, RectF(REAL(x), REAL(y), REAL(srcw), REAL(srch)), REAL(srcx), REAL(srcy), REAL(srcw), REAL(srch), srcUnit);
}

// ---- Text ----------------------------------------------------------------------------

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect, const StringFormat* format,
                            const Brush* brush)
{
    if (!string || !font || !brush || font->GetLastStatus() != Ok)
        return m_status = InvalidParameter;
    const std::u16string text = StripHotkeys(TextOf(string, length), format);
    const kx::draw::FontFace face = kx::draw::FaceOf(*font);
    const kx::draw::TextBox box = kx::draw::BoxOf(layoutRect, format, face);
    cairo_pattern_t* pattern = kx::draw::MakePattern(brush);
    if (!pattern)
        return m_status = InvalidParameter;
    const Status s = m_core->Paint([&](cairo_t* cr) {
        cairo_set_source(cr, pattern);
        kx::draw::DrawText(cr, text, face, box);
    });
    cairo_pattern_destroy(pattern);
    return m_status = s;
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin, const Brush* brush)
{
    return DrawString(string, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, brush);
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin, const StringFormat* format,
                            const Brush* brush)
{
    return DrawString(string, length, font, RectF(origin.X, origin.Y, 0, 0), format, brush);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect, const StringFormat* format,
                               RectF* boundingBox, INT* codepointsFitted, INT* linesFilled) const
{
    if (!string || !font || !boundingBox || font->GetLastStatus() != Ok)
        return m_status = InvalidParameter;
    const std::u16string text = StripHotkeys(TextOf(string, length), format);
    const kx::draw::FontFace face = kx::draw::FaceOf(*font);
    const kx::draw::TextBox box = kx::draw::BoxOf(layoutRect, format, face);
    const kx::draw::TextExtent e = kx::draw::MeasureText(text, face, box);
    REAL x = layoutRect.X, y = layoutRect.Y;
    if (box.width > 0)
        x += static_cast<REAL>((box.width - e.width) * box.hAlign / 2.0);
    else
        x -= static_cast<REAL>(e.width * box.hAlign / 2.0);
    if (box.height > 0)
        y += static_cast<REAL>((box.height - e.height) * box.vAlign / 2.0);
    else
        y -= static_cast<REAL>(e.height * box.vAlign / 2.0);
    *boundingBox = RectF(x, y, static_cast<REAL>(e.width), static_cast<REAL>(e.height));
    if (codepointsFitted)
        *codepointsFitted = e.charsFitted;
    if (linesFilled)
        *linesFilled = e.lines;
    return Ok;
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const SizeF& layoutRectSize, const StringFormat* format,
                               SizeF* size, INT* codepointsFitted, INT* linesFilled) const
{
    if (!size)
        return m_status = InvalidParameter;
    RectF box;
    const Status s = MeasureString(string, length, font, RectF(0, 0, layoutRectSize.Width, layoutRectSize.Height), format, &box,
                                   codepointsFitted, linesFilled);
    *size = SizeF(box.Width, box.Height);
    return s;
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin, const StringFormat* format,
                               RectF* boundingBox) const
{
    return MeasureString(string, length, font, RectF(origin.X, origin.Y, 0, 0), format, boundingBox);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect, RectF* boundingBox) const
{
    return MeasureString(string, length, font, layoutRect, nullptr, boundingBox);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin, RectF* boundingBox) const
{
    return MeasureString(string, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, boundingBox);
}

}  // namespace Gdiplus
