// Brushes, pens, fonts, string formats, image attributes and bitmaps.
#include "GdipCore.h"

#include "base/wstring.h"
#include "win32/sim.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kx::draw {

double Dpi()
{
    const int dpi = kx::win32::SystemDpi();
    return dpi > 0 ? dpi : 96.0;
}

FontFace FaceOf(const Gdiplus::Font& font)
{
    FontFace s;
    s.family = WideToUtf8(font.m_family);
    s.pixelSize = std::clamp(font.PixelSize(Dpi()), 0.5, 2000.0);
    s.bold = (font.m_style & Gdiplus::FontStyleBold) != 0;
    s.italic = (font.m_style & Gdiplus::FontStyleItalic) != 0;
    s.underline = (font.m_style & Gdiplus::FontStyleUnderline) != 0;
    s.strikeout = (font.m_style & Gdiplus::FontStyleStrikeout) != 0;
    return s;
}

TextBox BoxOf(const Gdiplus::RectF& rect, const Gdiplus::StringFormat* format, const FontFace& font)
{
    using namespace Gdiplus;
    TextBox box;
    box.x = rect.X;
    box.y = rect.Y;
    box.width = std::max(0.0f, rect.Width);
    box.height = std::max(0.0f, rect.Height);
    const INT flags = format ? format->m_flags : 0;
    box.wrap = !(flags & StringFormatFlagsNoWrap);
    box.measureTrailingSpaces = (flags & StringFormatFlagsMeasureTrailingSpaces) != 0;
    box.lineLimit = (flags & StringFormatFlagsLineLimit) != 0;
    box.clip = !(flags & StringFormatFlagsNoClip);
    box.hAlign = format ? format->m_align : 0;
    box.vAlign = format ? format->m_lineAlign : 0;
    switch (format ? format->m_trimming : StringTrimmingCharacter) {
    case StringTrimmingNone: box.trim = Trim::None; break;
    case StringTrimmingCharacter: box.trim = Trim::Character; break;
    case StringTrimmingWord: box.trim = Trim::Word; break;
    case StringTrimmingEllipsisCharacter: box.trim = Trim::EllipsisCharacter; break;
    case StringTrimmingEllipsisWord: box.trim = Trim::EllipsisWord; break;
    case StringTrimmingEllipsisPath: box.trim = Trim::EllipsisPath; break;
    }
    // Lines keep a sixth of the em free on both sides unless typographic.
    box.padding = format && format->m_typographic ? 0.0 : font.pixelSize / 6.0;
    return box;
}

namespace {

void AddStops(cairo_pattern_t* p, const Gdiplus::LinearGradientBrush& b)
{
    for (const auto& [pos, argb] : b.m_stops)
        cairo_pattern_add_color_stop_rgba(p, pos, ((argb >> 16) & 0xff) / 255.0, ((argb >> 8) & 0xff) / 255.0, (argb & 0xff) / 255.0,
                                          (argb >> 24) / 255.0);
}

cairo_extend_t ExtendOf(Gdiplus::WrapMode mode)
{
    switch (mode) {
    case Gdiplus::WrapModeTile: return CAIRO_EXTEND_REPEAT;
    case Gdiplus::WrapModeClamp: return CAIRO_EXTEND_PAD;
    default: return CAIRO_EXTEND_REFLECT;
    }
}

}  // namespace

cairo_pattern_t* MakePattern(const Gdiplus::Brush* brush)
{
    using namespace Gdiplus;
    if (auto* s = dynamic_cast<const SolidBrush*>(brush)) {
        const ARGB c = s->m_color.GetValue();
        return cairo_pattern_create_rgba(((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0, (c >> 24) / 255.0);
    }
    if (auto* g = dynamic_cast<const LinearGradientBrush*>(brush)) {
        cairo_pattern_t* p = cairo_pattern_create_linear(g->m_start.X, g->m_start.Y, g->m_end.X, g->m_end.Y);
        AddStops(p, *g);
        cairo_pattern_set_extend(p, ExtendOf(g->m_wrap));
        if (!g->m_transform.IsIdentity()) {
            Matrix inv = g->m_transform;
            if (inv.Invert() == Ok) {
                cairo_matrix_t m = ToCairo(inv);
                cairo_pattern_set_matrix(p, &m);
            }
        }
        return p;
    }
    if (auto* t = dynamic_cast<const TextureBrush*>(brush)) {
        if (!t->m_surface)
            return nullptr;
        cairo_pattern_t* p = cairo_pattern_create_for_surface(t->m_surface->Cairo());
        cairo_pattern_set_extend(p, t->m_wrap == WrapModeClamp ? CAIRO_EXTEND_NONE : ExtendOf(t->m_wrap));
        return p;
    }
    return nullptr;
}

}  // namespace kx::draw

namespace Gdiplus {

using kx::draw::Surface;

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput*)
{
    if (!token || !input)
        return InvalidParameter;
    if (input->GdiplusVersion != 1)
        return UnsupportedGdiplusVersion;
    static ULONG_PTR next = 1;
    *token = next++;
    return Ok;
}

void GdiplusShutdown(ULONG_PTR) {}

// ---- Brushes ------------------------------------------------------------------------

Status SolidBrush::GetColor(Color* color) const
{
    if (!color)
        return m_status = InvalidParameter;
    *color = m_color;
    return Ok;
}

Status SolidBrush::SetColor(const Color& color)
{
    m_color = color;
    return Ok;
}

LinearGradientBrush::LinearGradientBrush(const PointF& p1, const PointF& p2, const Color& c1, const Color& c2)
    : m_start(p1), m_end(p2)
{
    m_rect = RectF(std::min(p1.X, p2.X), std::min(p1.Y, p2.Y), std::fabs(p2.X - p1.X), std::fabs(p2.Y - p1.Y));
    m_stops = {{0.0f, c1.GetValue()}, {1.0f, c2.GetValue()}};
    if (p1.X == p2.X && p1.Y == p2.Y)
        m_status = OutOfMemory;  // as the system answers a degenerate gradient
}

LinearGradientBrush::LinearGradientBrush(const Point& p1, const Point& p2, const Color& c1, const Color& c2)
    : LinearGradientBrush(PointF(REAL(p1.X), REAL(p1.Y)), PointF(REAL(p2.X), REAL(p2.Y)), c1, c2)
{
}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& c1, const Color& c2, LinearGradientMode mode) : m_rect(rect)
{
    m_stops = {{0.0f, c1.GetValue()}, {1.0f, c2.GetValue()}};
    if (rect.Width == 0 || rect.Height == 0)
        m_status = OutOfMemory;
    const REAL l = rect.X, t = rect.Y, r = rect.X + rect.Width, b = rect.Y + rect.Height;
    switch (mode) {
    case LinearGradientModeVertical: m_start = PointF(l, t); m_end = PointF(l, b); break;
    case LinearGradientModeForwardDiagonal: m_start = PointF(l, t); m_end = PointF(r, b); break;
    case LinearGradientModeBackwardDiagonal: m_start = PointF(r, t); m_end = PointF(l, b); break;
    default: m_start = PointF(l, t); m_end = PointF(r, t); break;
    }
}

LinearGradientBrush::LinearGradientBrush(const Rect& rect, const Color& c1, const Color& c2, LinearGradientMode mode)
    : LinearGradientBrush(RectF(REAL(rect.X), REAL(rect.Y), REAL(rect.Width), REAL(rect.Height)), c1, c2, mode)
{
}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& c1, const Color& c2, REAL angle, BOOL) : m_rect(rect)
{
    m_stops = {{0.0f, c1.GetValue()}, {1.0f, c2.GetValue()}};
    const double a = angle * M_PI / 180.0;
    const double cx = rect.X + rect.Width / 2.0, cy = rect.Y + rect.Height / 2.0;
    const double half = (std::fabs(rect.Width * std::cos(a)) + std::fabs(rect.Height * std::sin(a))) / 2.0;
    m_start = PointF(static_cast<REAL>(cx - half * std::cos(a)), static_cast<REAL>(cy - half * std::sin(a)));
    m_end = PointF(static_cast<REAL>(cx + half * std::cos(a)), static_cast<REAL>(cy + half * std::sin(a)));
}

Status LinearGradientBrush::SetWrapMode(WrapMode mode)
{
    if (mode == WrapModeClamp)
        return m_status = InvalidParameter;
    m_wrap = mode;
    return Ok;
}

Status LinearGradientBrush::SetLinearColors(const Color& c1, const Color& c2)
{
    m_stops = {{0.0f, c1.GetValue()}, {1.0f, c2.GetValue()}};
    return Ok;
}

Status LinearGradientBrush::GetLinearColors(Color* colors) const
{
    if (!colors)
        return m_status = InvalidParameter;
    colors[0] = Color(m_stops.front().second);
    colors[1] = Color(m_stops.back().second);
    return Ok;
}

Status LinearGradientBrush::GetRectangle(RectF* rect) const
{
    if (!rect)
        return m_status = InvalidParameter;
    *rect = m_rect;
    return Ok;
}

Status LinearGradientBrush::SetInterpolationColors(const Color* colors, const REAL* positions, INT count)
{
    if (!colors || !positions || count < 2 || positions[0] != 0.0f || positions[count - 1] != 1.0f)
        return m_status = InvalidParameter;
    m_stops.clear();
    for (INT i = 0; i < count; ++i)
        m_stops.emplace_back(positions[i], colors[i].GetValue());
    return Ok;
}

Status LinearGradientBrush::SetTransform(const Matrix* matrix)
{
    if (!matrix)
        return m_status = InvalidParameter;
    m_transform = *matrix;
    return Ok;
}

Status LinearGradientBrush::ResetTransform() { return m_transform.Reset(); }

TextureBrush::TextureBrush(Image* image, WrapMode mode) : m_wrap(mode)
{
    if (!image || !image->m_surface)
        m_status = InvalidParameter;
    else
        m_surface = image->m_surface->Clone();
}

TextureBrush::~TextureBrush() = default;

Brush* TextureBrush::Clone() const
{
    auto* t = new TextureBrush(nullptr, m_wrap);
    t->m_surface = m_surface;
    t->m_status = m_surface ? Ok : InvalidParameter;
    t->m_transform = m_transform;
    return t;
}

// ---- Pen ------------------------------------------------------------------------------

Pen::Pen(const Color& color, REAL width) : m_brush(new SolidBrush(color)), m_width(width) {}
Pen::Pen(const Brush* brush, REAL width) : m_brush(brush ? brush->Clone() : new SolidBrush(Color())), m_width(width)
{
    if (!brush)
        m_status = InvalidParameter;
}
Pen::~Pen() { delete m_brush; }

Pen* Pen::Clone() const
{
    Pen* p = new Pen(m_brush, m_width);
    p->m_dash = m_dash;
    p->m_join = m_join;
    p->m_startCap = m_startCap;
    p->m_endCap = m_endCap;
    p->m_alignment = m_alignment;
    return p;
}

Status Pen::SetWidth(REAL width)
{
    m_width = width;
    return Ok;
}

Status Pen::SetColor(const Color& color)
{
    delete m_brush;
    m_brush = new SolidBrush(color);
    return Ok;
}

Status Pen::GetColor(Color* color) const
{
    auto* s = dynamic_cast<const SolidBrush*>(m_brush);
    if (!color || !s)
        return m_status = InvalidParameter;
    *color = s->m_color;
    return Ok;
}

Status Pen::SetBrush(const Brush* brush)
{
    if (!brush)
        return m_status = InvalidParameter;
    delete m_brush;
    m_brush = brush->Clone();
    return Ok;
}

Status Pen::SetDashStyle(DashStyle style) { m_dash = style; return Ok; }
Status Pen::SetLineJoin(LineJoin join) { m_join = join; return Ok; }
Status Pen::SetStartCap(LineCap cap) { m_startCap = cap; return Ok; }
Status Pen::SetEndCap(LineCap cap) { m_endCap = cap; return Ok; }
Status Pen::SetLineCap(LineCap startCap, LineCap endCap, int) { m_startCap = startCap; m_endCap = endCap; return Ok; }
Status Pen::SetAlignment(PenAlignment alignment) { m_alignment = alignment; return Ok; }

// ---- Fonts ------------------------------------------------------------------------------

FontFamily::FontFamily() { m_status = InvalidParameter; }

FontFamily::FontFamily(const WCHAR* name, const FontCollection*)
{
    if (!name) {
        m_status = InvalidParameter;
        return;
    }
    m_name = std::u16string(name, kx::WideLengthBounded(name, LF_FACESIZE));
    m_available = kx::draw::FontFaceInstalled(kx::WideToUtf8(m_name));
    if (!m_available)
        m_status = FontFamilyNotFound;
}

FontFamily* FontFamily::Clone() const { return new FontFamily(*this); }

const FontFamily* FontFamily::GenericSansSerif()
{
    static const FontFamily* f = new FontFamily(u"DejaVu Sans");
    return f;
}
const FontFamily* FontFamily::GenericSerif()
{
    static const FontFamily* f = new FontFamily(u"DejaVu Serif");
    return f;
}
const FontFamily* FontFamily::GenericMonospace()
{
    static const FontFamily* f = new FontFamily(u"DejaVu Sans Mono");
    return f;
}

Status FontFamily::GetFamilyName(WCHAR name[LF_FACESIZE], LANGID) const
{
    if (!name)
        return m_status = InvalidParameter;
    kx::WideCopy(name, LF_FACESIZE, m_name.c_str());
    return Ok;
}

namespace {
kx::draw::FontMetricsPx DesignMetrics(const std::u16string& family, INT style)
{
    kx::draw::FontFace s;
    s.family = kx::WideToUtf8(family);
    s.pixelSize = 2048;
    s.bold = style & FontStyleBold;
    s.italic = style & FontStyleItalic;
    return kx::draw::MeasureFont(s);
}
}  // namespace

WORD FontFamily::GetEmHeight(INT) const { return 2048; }
WORD FontFamily::GetCellAscent(INT style) const { return static_cast<WORD>(std::lround(DesignMetrics(m_name, style).ascent)); }
WORD FontFamily::GetCellDescent(INT style) const { return static_cast<WORD>(std::lround(DesignMetrics(m_name, style).descent)); }
WORD FontFamily::GetLineSpacing(INT style) const { return static_cast<WORD>(std::lround(DesignMetrics(m_name, style).lineHeight)); }

Font::Font(const WCHAR* familyName, REAL emSize, INT style, Unit unit, const FontCollection*)
    : m_size(emSize), m_style(style), m_unit(unit)
{
    if (!familyName || emSize <= 0 || unit == UnitDisplay) {
        m_status = InvalidParameter;
        return;
    }
    m_family = std::u16string(familyName, kx::WideLengthBounded(familyName, LF_FACESIZE));
    if (!kx::draw::FontFaceInstalled(kx::WideToUtf8(m_family)))
        m_family = u"DejaVu Sans";
}

Font::Font(const FontFamily* family, REAL emSize, INT style, Unit unit) : m_size(emSize), m_style(style), m_unit(unit)
{
    if (!family || emSize <= 0 || unit == UnitDisplay) {
        m_status = InvalidParameter;
        return;
    }
    m_family = family->m_available ? family->m_name : u"DejaVu Sans";
}

Font::Font(HDC, const LOGFONTW* lf) : m_size(11), m_style(FontStyleRegular), m_unit(UnitPixel)
{
    if (!lf) {
        m_status = InvalidParameter;
        return;
    }
    const kx::draw::FontFace s = kx::draw::FontFaceFromLogFont(*lf);
    m_size = static_cast<REAL>(s.pixelSize);
    m_style = (s.bold ? FontStyleBold : 0) | (s.italic ? FontStyleItalic : 0) | (s.underline ? FontStyleUnderline : 0) |
              (s.strikeout ? FontStyleStrikeout : 0);
    WCHAR face[LF_FACESIZE + 1] = {};
    std::memcpy(face, lf->lfFaceName, sizeof lf->lfFaceName);
    m_family = face;
    if (!kx::draw::FontFaceInstalled(kx::WideToUtf8(m_family)))
        m_family = u"DejaVu Sans";
}

Font::Font(HDC hdc, HFONT hfont) : Font(hdc, kx::draw::LookupFont(hfont) ? &kx::draw::LookupFont(hfont)->logFont : nullptr) {}

Font::Font(HDC hdc) : Font(hdc, static_cast<HFONT>(GetCurrentObject(hdc, OBJ_FONT))) {}

Font* Font::Clone() const { return new Font(*this); }

Status Font::GetFamily(FontFamily* family) const
{
    if (!family)
        return m_status = InvalidParameter;
    *family = FontFamily(m_family.c_str());
    return Ok;
}

double Font::PixelSize(double dpi) const
{
    switch (m_unit) {
    case UnitPoint: return m_size * dpi / 72.0;
    case UnitInch: return m_size * dpi;
    case UnitDocument: return m_size * dpi / 300.0;
    case UnitMillimeter: return m_size * dpi / 25.4;
    default: return m_size;
    }
}

REAL Font::GetHeight(REAL dpi) const
{
    kx::draw::FontFace s = kx::draw::FaceOf(*this);
    s.pixelSize = PixelSize(dpi > 0 ? dpi : 96.0);
    return static_cast<REAL>(kx::draw::MeasureFont(s).lineHeight);
}

REAL Font::GetHeight(const Graphics*) const { return GetHeight(static_cast<REAL>(kx::draw::Dpi())); }

Status Font::GetLogFontW(const Graphics*, LOGFONTW* lf) const
{
    if (!lf)
        return m_status = InvalidParameter;
    *lf = LOGFONTW{};
    lf->lfHeight = -static_cast<LONG>(std::lround(PixelSize(kx::draw::Dpi())));
    lf->lfWeight = (m_style & FontStyleBold) ? FW_BOLD : FW_NORMAL;
    lf->lfItalic = (m_style & FontStyleItalic) ? 1 : 0;
    lf->lfUnderline = (m_style & FontStyleUnderline) ? 1 : 0;
    lf->lfStrikeOut = (m_style & FontStyleStrikeout) ? 1 : 0;
    lf->lfCharSet = DEFAULT_CHARSET;
    kx::WideCopy(lf->lfFaceName, LF_FACESIZE, m_family.c_str());
    return Ok;
}

// ---- StringFormat -------------------------------------------------------------------------

StringFormat::StringFormat(INT flags, LANGID) : m_flags(flags) {}

StringFormat::StringFormat(const StringFormat* format) : m_flags(0)
{
    if (!format) {
        m_status = InvalidParameter;
        return;
    }
    m_flags = format->m_flags;
    m_align = format->m_align;
    m_lineAlign = format->m_lineAlign;
    m_trimming = format->m_trimming;
    m_hotkey = format->m_hotkey;
    m_typographic = format->m_typographic;
}

const StringFormat* StringFormat::GenericDefault()
{
    static const StringFormat* f = new StringFormat(0);
    return f;
}

const StringFormat* StringFormat::GenericTypographic()
{
    static const StringFormat* f = [] {
        auto* s = new StringFormat(StringFormatFlagsLineLimit | StringFormatFlagsNoClip | StringFormatFlagsNoFitBlackBox);
        s->m_trimming = StringTrimmingNone;
        s->m_typographic = true;
        return s;
    }();
    return f;
}

Status StringFormat::SetFormatFlags(INT flags) { m_flags = flags; return Ok; }
Status StringFormat::SetAlignment(StringAlignment align)
{
    if (align < StringAlignmentNear || align > StringAlignmentFar)
        return m_status = InvalidParameter;
    m_align = align;
    return Ok;
}
Status StringFormat::SetLineAlignment(StringAlignment align)
{
    if (align < StringAlignmentNear || align > StringAlignmentFar)
        return m_status = InvalidParameter;
    m_lineAlign = align;
    return Ok;
}
Status StringFormat::SetTrimming(StringTrimming trimming)
{
    if (trimming < StringTrimmingNone || trimming > StringTrimmingEllipsisPath)
        return m_status = InvalidParameter;
    m_trimming = trimming;
    return Ok;
}
Status StringFormat::SetHotkeyPrefix(HotkeyPrefix prefix) { m_hotkey = prefix; return Ok; }

// ---- ImageAttributes ------------------------------------------------------------------------

Status ImageAttributes::SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags, ColorAdjustType type)
{
    if (!matrix)
        return m_status = InvalidParameter;
    if (type != ColorAdjustTypeDefault && type != ColorAdjustTypeBitmap)
        return Ok;  // only pictures are adjusted here
    m_matrix = *matrix;
    m_hasMatrix = true;
    return Ok;
}

Status ImageAttributes::ClearColorMatrix(ColorAdjustType)
{
    m_hasMatrix = false;
    return Ok;
}

Status ImageAttributes::SetWrapMode(WrapMode wrap, const Color&, BOOL)
{
    m_wrap = wrap;
    return Ok;
}

Status ImageAttributes::Reset(ColorAdjustType)
{
    m_hasMatrix = false;
    m_wrap = WrapModeClamp;
    return Ok;
}

// ---- Image and Bitmap -------------------------------------------------------------------------

namespace {

std::shared_ptr<Surface> LoadPicture(const WCHAR* filename, Status& status)
{
    if (!filename || !*filename) {
        status = InvalidParameter;
        return nullptr;
    }
    std::string host;
    if (!kx::win32::HostPathFor(filename, &host)) {
        status = InvalidParameter;
        return nullptr;
    }
    auto surface = kx::draw::ReadImageFile(host);
    if (!surface) {
        FILE* f = std::fopen(host.c_str(), "rb");
        status = f ? UnknownImageFormat : FileNotFound;
        if (f)
            std::fclose(f);
        return nullptr;
    }
    status = Ok;
    return surface;
}

}  // namespace

Image::Image(const WCHAR* filename, BOOL) { m_surface = LoadPicture(filename, m_status); }
Image::~Image() = default;

Image* Image::FromFile(const WCHAR* filename, BOOL icm) { return new Bitmap(filename, icm); }

Image* Image::Clone() const
{
    if (!m_surface)
        return nullptr;
    return static_cast<const Bitmap*>(this)->Clone(0, 0, static_cast<INT>(GetWidth()), static_cast<INT>(GetHeight()), m_format);
}

UINT Image::GetWidth() const { return m_surface ? static_cast<UINT>(m_surface->Width()) : 0; }
UINT Image::GetHeight() const { return m_surface ? static_cast<UINT>(m_surface->Height()) : 0; }

Bitmap::Bitmap(const WCHAR* filename, BOOL) { m_surface = LoadPicture(filename, m_status); }

Bitmap::Bitmap(INT width, INT height, PixelFormat format)
{
    m_format = format;
    m_surface = Surface::Create(width, height);
    if (!m_surface)
        m_status = InvalidParameter;
    else if (format == PixelFormat24bppRGB || format == PixelFormat32bppRGB)
        m_surface->Clear(0xFF000000u);
}

Bitmap::Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0)
{
    m_format = format;
    if (!scan0) {
        m_surface = Surface::Create(width, height);
        if (!m_surface)
            m_status = InvalidParameter;
        return;
    }
    if (width <= 0 || height <= 0 || width > Surface::kMaxSide || height > Surface::kMaxSide) {
        m_status = InvalidParameter;
        return;
    }
    const INT minStride = format == PixelFormat24bppRGB ? width * 3 : width * 4;
    if (std::abs(stride) < minStride || (format != PixelFormat24bppRGB && stride % 4 != 0)) {
        m_status = InvalidParameter;
        return;
    }
    if (format == PixelFormat32bppPARGB) {
        BYTE* lowest = stride < 0 ? scan0 + static_cast<ptrdiff_t>(stride) * (height - 1) : scan0;
        m_surface = Surface::Wrap(lowest, width, height, std::abs(stride), stride < 0);
        if (!m_surface)
            m_status = InvalidParameter;
        return;
    }
    m_surface = Surface::Create(width, height);
    if (!m_surface) {
        m_status = OutOfMemory;
        return;
    }
    for (INT y = 0; y < height; ++y) {
        const BYTE* row = scan0 + static_cast<ptrdiff_t>(stride) * y;
        uint32_t* dst = m_surface->Row(y);
        for (INT x = 0; x < width; ++x) {
            if (format == PixelFormat24bppRGB) {
                const BYTE* p = row + x * 3;
                dst[x] = 0xFF000000u | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
            } else {
                uint32_t v;
                std::memcpy(&v, row + x * 4, 4);
                dst[x] = format == PixelFormat32bppARGB ? kx::draw::Premultiply(v) : (v | 0xFF000000u);
            }
        }
    }
    m_surface->MarkDirty();
}

Bitmap::Bitmap(INT width, INT height, Graphics*) : Bitmap(width, height, PixelFormat32bppPARGB) {}

Bitmap::Bitmap(HBITMAP hbm, HPALETTE)
{
    HBITMAP_tag* b = kx::draw::LookupBitmap(hbm);
    if (!b || !b->surface) {
        m_status = InvalidParameter;
        return;
    }
    // The bitmap's alpha is kept: GDI output here is opaque, and layered
    // pictures keep their transparency.
    m_surface = b->surface->Clone();
    if (m_surface && m_surface->BottomUp()) {
        auto plain = Surface::Create(m_surface->Width(), m_surface->Height());
        plain->CopyFrom(*m_surface, 0, 0, 0, 0, m_surface->Width(), m_surface->Height());
        m_surface = plain;
    }
    m_format = PixelFormat32bppARGB;
}

Bitmap* Bitmap::FromFile(const WCHAR* filename, BOOL icm) { return new Bitmap(filename, icm); }
Bitmap* Bitmap::FromHBITMAP(HBITMAP hbm, HPALETTE hpal) { return new Bitmap(hbm, hpal); }

Bitmap* Bitmap::Clone(const Rect& rect, PixelFormat format) const { return Clone(rect.X, rect.Y, rect.Width, rect.Height, format); }

Bitmap* Bitmap::Clone(INT x, INT y, INT width, INT height, PixelFormat format) const
{
    if (!m_surface || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > m_surface->Width() || y + height > m_surface->Height())
        return nullptr;
    auto* copy = new Bitmap(width, height, format);
    if (copy->m_surface)
        copy->m_surface->CopyFrom(*m_surface, x, y, 0, 0, width, height);
    return copy;
}

Status Bitmap::GetPixel(INT x, INT y, Color* color) const
{
    if (!color || !m_surface || !m_surface->Contains(x, y))
        return m_status = InvalidParameter;
    *color = Color(kx::draw::Unpremultiply(m_surface->Pixel(x, y)));
    return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& color)
{
    if (!m_surface || !m_surface->Contains(x, y))
        return m_status = InvalidParameter;
    m_surface->SetPixel(x, y, kx::draw::Premultiply(color.GetValue()));
    return Ok;
}

Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* data)
{
    if (!m_surface || !data || m_lock)
        return m_status = m_lock ? WrongState : InvalidParameter;
    const Rect r = rect ? *rect : Rect(0, 0, m_surface->Width(), m_surface->Height());
    if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || r.X + r.Width > m_surface->Width() || r.Y + r.Height > m_surface->Height())
        return m_status = InvalidParameter;
    if (format != PixelFormat32bppARGB && format != PixelFormat32bppPARGB && format != PixelFormat32bppRGB && format != PixelFormat24bppRGB)
        return m_status = NotImplemented;
    auto lock = std::make_unique<Lock>();
    lock->rect = r;
    lock->flags = flags;
    lock->format = format;
    const INT bpp = format == PixelFormat24bppRGB ? 3 : 4;
    if (flags & ImageLockModeUserInputBuf) {
        if (!data->Scan0 || std::abs(data->Stride) < r.Width * bpp)
            return m_status = InvalidParameter;
        lock->scan0 = data->Scan0;
        lock->stride = data->Stride;
    } else {
        lock->stride = (r.Width * bpp + 3) & ~3;
        lock->buffer.assign(static_cast<size_t>(lock->stride) * r.Height, 0);
        lock->scan0 = lock->buffer.data();
    }
    if (flags & ImageLockModeRead) {
        m_surface->Flush();
        for (INT y = 0; y < r.Height; ++y) {
            BYTE* row = static_cast<BYTE*>(lock->scan0) + static_cast<ptrdiff_t>(lock->stride) * y;
            const uint32_t* src = m_surface->Row(r.Y + y) + r.X;
            for (INT x = 0; x < r.Width; ++x) {
                const uint32_t p = src[x];
                if (bpp == 3) {
                    const uint32_t s = kx::draw::Unpremultiply(p);
                    row[x * 3] = static_cast<BYTE>(s);
                    row[x * 3 + 1] = static_cast<BYTE>(s >> 8);
                    row[x * 3 + 2] = static_cast<BYTE>(s >> 16);
                } else {
                    const uint32_t v = format == PixelFormat32bppPARGB ? p : format == PixelFormat32bppRGB ? (kx::draw::Unpremultiply(p) | 0xFF000000u)
                                                                                                    : kx::draw::Unpremultiply(p);
                    std::memcpy(row + x * 4, &v, 4);
                }
            }
        }
    }
    data->Width = static_cast<UINT>(r.Width);
    data->Height = static_cast<UINT>(r.Height);
    data->Stride = lock->stride;
    data->PixelFormat = format;
    data->Scan0 = lock->scan0;
    data->Reserved = 0;
    m_lock = std::move(lock);
    return Ok;
}

Status Bitmap::UnlockBits(BitmapData* data)
{
    if (!m_lock || !data)
        return m_status = m_lock ? InvalidParameter : WrongState;
    Lock& l = *m_lock;
    if (l.flags & ImageLockModeWrite) {
        const INT bpp = l.format == PixelFormat24bppRGB ? 3 : 4;
        m_surface->Flush();
        for (INT y = 0; y < l.rect.Height; ++y) {
            const BYTE* row = static_cast<const BYTE*>(l.scan0) + static_cast<ptrdiff_t>(l.stride) * y;
            uint32_t* dst = m_surface->Row(l.rect.Y + y) + l.rect.X;
            for (INT x = 0; x < l.rect.Width; ++x) {
                if (bpp == 3) {
                    dst[x] = 0xFF000000u | (static_cast<uint32_t>(row[x * 3 + 2]) << 16) | (static_cast<uint32_t>(row[x * 3 + 1]) << 8) | row[x * 3];
                } else {
                    uint32_t v;
                    std::memcpy(&v, row + x * 4, 4);
                    dst[x] = l.format == PixelFormat32bppPARGB ? v : l.format == PixelFormat32bppRGB ? (v | 0xFF000000u) : kx::draw::Premultiply(v);
                }
            }
        }
        m_surface->MarkDirty();
    }
    m_lock.reset();
    return Ok;
}

Status Bitmap::GetHBITMAP(const Color& background, HBITMAP* out) const
{
    if (!out || !m_surface)
        return m_status = InvalidParameter;
    auto dib = Surface::Create(m_surface->Width(), m_surface->Height(), true);
    if (!dib)
        return m_status = OutOfMemory;
    cairo_t* cr = cairo_create(dib->Cairo());
    const ARGB bg = background.GetValue();
    if (bg >> 24) {
        cairo_set_source_rgba(cr, ((bg >> 16) & 0xff) / 255.0, ((bg >> 8) & 0xff) / 255.0, (bg & 0xff) / 255.0, (bg >> 24) / 255.0);
        cairo_paint(cr);
    }
    cairo_set_source_surface(cr, m_surface->Cairo(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    dib->Flush();
    *out = kx::draw::CreateBitmapForSurface(dib, true);
    return *out ? Ok : OutOfMemory;
}

}  // namespace Gdiplus
