// Device contexts, GDI objects, transfers, shapes, regions and text.
#include "GdiObjects.h"

#include "base/wstring.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <functional>

#include "win32/winuser.h"
#include "win32/sim.h"

namespace kx::draw {
namespace {

std::recursive_mutex g_lock;
std::unordered_map<const void*, std::unique_ptr<GdiObject>>& Objects()
{
    static auto* table = new std::unordered_map<const void*, std::unique_ptr<GdiObject>>();
    return *table;
}
std::unordered_set<HDC>& DCs()
{
    static auto* set = new std::unordered_set<HDC>();
    return *set;
}

template <typename T>
T* NewObject()
{
    T* o = new T();
    RegisterObject(o);
    return o;
}

HBITMAP StockBitmap()
{
    static HBITMAP stock = [] {
        HBITMAP b = NewObject<HBITMAP_tag>();
        b->stock = true;
        return b;
    }();
    return stock;
}

HGDIOBJ MakeStock(int index)
{
    switch (index) {
    case WHITE_BRUSH: case LTGRAY_BRUSH: case GRAY_BRUSH: case DKGRAY_BRUSH: case BLACK_BRUSH: case NULL_BRUSH: {
        static const COLORREF colors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64), RGB(0, 0, 0), 0};
        HBRUSH b = NewObject<HBRUSH_tag>();
        b->stock = true;
        b->color = colors[index];
        b->hollow = index == NULL_BRUSH;
        return b;
    }
    case WHITE_PEN: case BLACK_PEN: case NULL_PEN: {
        HPEN p = NewObject<HPEN_tag>();
        p->stock = true;
        p->color = index == WHITE_PEN ? RGB(255, 255, 255) : 0;
        p->style = index == NULL_PEN ? PS_NULL : PS_SOLID;
        return p;
    }
    case SYSTEM_FONT: case DEFAULT_GUI_FONT: {
        HFONT f = NewObject<HFONT_tag>();
        f->stock = true;
        f->logFont = DefaultGuiLogFont();
        return f;
    }
    default:
        return nullptr;
    }
}

void InitDC(HDC dc)
{
    dc->bitmap = StockBitmap();
    dc->brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    dc->pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    dc->font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    DCs().insert(dc);
}

POINT ToDevice(HDC dc, int x, int y)
{
    return POINT{x - dc->windowOrg.x + dc->viewportOrg.x, y - dc->windowOrg.y + dc->viewportOrg.y};
}

uint32_t OpaqueFromColorRef(COLORREF c)
{
    return 0xFF000000u | (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

COLORREF ColorRefFromPixel(uint32_t premultiplied)
{
    const uint32_t p = Unpremultiply(premultiplied);
    return RGB(static_cast<BYTE>((p >> 16) & 0xff), static_cast<BYTE>((p >> 8) & 0xff), static_cast<BYTE>(p & 0xff));
}

void PathRect(cairo_t* cr, int l, int t, int r, int b)
{
    cairo_rectangle(cr, std::min(l, r), std::min(t, b), std::abs(r - l), std::abs(b - t));
}

// Strips '&' prefixes ("&&" keeps one).
std::u16string StripPrefixes(const std::u16string& s)
{
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'&' && i + 1 < s.size()) {
            out.push_back(s[++i]);
            continue;
        }
        if (s[i] != u'&')
            out.push_back(s[i]);
    }
    return out;
}

std::u16string TextArg(LPCWSTR text, int count)
{
    if (!text)
        return {};
    if (count < 0)
        return std::u16string(text, WideLengthBounded(text, 1u << 20));
    return std::u16string(text, static_cast<size_t>(count));
}

}  // namespace

void RegisterObject(GdiObject* object)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    Objects()[object] = std::unique_ptr<GdiObject>(object);
}

GdiObject* LookupObject(HGDIOBJ handle)
{
    if (!handle)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    auto it = Objects().find(handle);
    return it == Objects().end() ? nullptr : it->second.get();
}

bool IsDC(HDC hdc)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return hdc && DCs().count(hdc) != 0;
}

HBITMAP CreateBitmapForSurface(std::shared_ptr<Surface> surface, bool dib)
{
    if (!surface)
        return nullptr;
    HBITMAP b = NewObject<HBITMAP_tag>();
    b->surface = std::move(surface);
    b->dib = dib;
    return b;
}

HDC CreateSurfaceDC(std::shared_ptr<Surface> surface)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP b = CreateBitmapForSurface(std::move(surface), true);
    if (!dc || !b)
        return dc;
    SelectObject(dc, b);
    return dc;
}

HDC CreateWindowDC(HWND hwnd, std::shared_ptr<Surface> surface, POINT origin, const RECT* bounds)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    HDC dc = new HDC_tag();
    dc->kind = HDC_tag::Kind::Window;
    dc->hwnd = hwnd;
    dc->windowSurface = std::move(surface);
    dc->origin = origin;
    if (bounds) {
        dc->hasBounds = true;
        dc->bounds = *bounds;
    }
    InitDC(dc);
    return dc;
}

HDC CreateScreenDC()
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    HDC dc = new HDC_tag();
    dc->kind = HDC_tag::Kind::Screen;
    InitDC(dc);
    return dc;
}

bool ResolveDC(HDC hdc, DCTarget& out)
{
    if (!IsDC(hdc))
        return false;
    std::shared_ptr<Surface> surface;
    if (hdc->kind == HDC_tag::Kind::Window)
        surface = hdc->windowSurface;
    else if (HBITMAP_tag* b = LookupBitmap(hdc->bitmap))
        surface = b->surface;
    if (!surface)
        return false;
    out.surface = surface;
    out.dx = hdc->origin.x + hdc->viewportOrg.x - hdc->windowOrg.x;
    out.dy = hdc->origin.y + hdc->viewportOrg.y - hdc->windowOrg.y;
    out.hasClip = false;
    out.clip.Clear();
    if (hdc->hasClip) {
        out.hasClip = true;
        out.clip = hdc->clip;
        out.clip.Offset(hdc->origin.x, hdc->origin.y);
    }
    if (hdc->hasBounds) {
        RectSet b(hdc->bounds);
        if (out.hasClip)
            out.clip.Intersect(b);
        else
            out.clip = b;
        out.hasClip = true;
    }
    return true;
}

cairo_t* BeginCairo(HDC hdc, DCTarget* targetOut)
{
    DCTarget target;
    if (!ResolveDC(hdc, target))
        return nullptr;
    cairo_t* cr = cairo_create(target.surface->Cairo());
    if (target.hasClip) {
        for (const RECT& r : target.clip.Rects())
            cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_clip(cr);
    }
    cairo_translate(cr, target.dx, target.dy);
    if (targetOut)
        *targetOut = std::move(target);
    return cr;
}

void SetCairoColor(cairo_t* cr, COLORREF c, double alpha)
{
    cairo_set_source_rgba(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0, alpha);
}

LOGFONTW DefaultGuiLogFont()
{
    LOGFONTW lf{};
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    WideCopy(lf.lfFaceName, LF_FACESIZE, u"Tahoma");
    return lf;
}

FontFace FontFaceFromLogFont(const LOGFONTW& lf)
{
    FontFace f;
    WCHAR face[LF_FACESIZE + 1] = {};
    std::memcpy(face, lf.lfFaceName, sizeof lf.lfFaceName);
    f.family = WideToUtf8(face);
    if (lf.lfHeight < 0) {
        f.pixelSize = -static_cast<double>(lf.lfHeight);
    } else if (lf.lfHeight > 0) {
        // A positive height is the cell height (em plus internal leading).
        FontFace probe = f;
        probe.pixelSize = 100;
        const FontMetricsPx m = MeasureFont(probe);
        const double cell = m.ascent + m.descent;
        f.pixelSize = cell > 0 ? lf.lfHeight * 100.0 / cell : lf.lfHeight;
    } else {
        f.pixelSize = 11;
    }
    f.pixelSize = std::clamp(f.pixelSize, 1.0, 1000.0);
    f.bold = lf.lfWeight >= FW_SEMIBOLD;
    f.italic = lf.lfItalic != 0;
    f.underline = lf.lfUnderline != 0;
    f.strikeout = lf.lfStrikeOut != 0;
    return f;
}

}  // namespace kx::draw

using namespace kx;
using namespace kx::draw;

// ---- Device contexts -------------------------------------------------------

HDC CreateCompatibleDC(HDC)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    HDC dc = new HDC_tag();
    dc->kind = HDC_tag::Kind::Memory;
    InitDC(dc);
    return dc;
}

BOOL DeleteDC(HDC hdc)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!IsDC(hdc))
        return FALSE;
    if (HBITMAP_tag* b = LookupBitmap(hdc->bitmap))
        if (b->selectedInto == hdc)
            b->selectedInto = nullptr;
    DCs().erase(hdc);
    delete hdc;
    return TRUE;
}

HWND WindowFromDC(HDC hdc)
{
    return IsDC(hdc) ? hdc->hwnd : nullptr;
}

int SaveDC(HDC hdc)
{
    if (!IsDC(hdc))
        return 0;
    hdc->saved.push_back(HDC_tag::State{hdc->bitmap, hdc->brush, hdc->pen, hdc->font, hdc->viewportOrg, hdc->windowOrg,
                                        hdc->hasClip, hdc->clip, hdc->textColor, hdc->bkColor, hdc->bkMode,
                                        hdc->textAlign, hdc->position});
    return static_cast<int>(hdc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved)
{
    if (!IsDC(hdc) || hdc->saved.empty())
        return FALSE;
    const int count = static_cast<int>(hdc->saved.size());
    const int index = saved < 0 ? count + saved : saved - 1;
    if (index < 0 || index >= count)
        return FALSE;
    const HDC_tag::State s = hdc->saved[static_cast<size_t>(index)];
    hdc->saved.resize(static_cast<size_t>(index));
    if (s.bitmap != hdc->bitmap && LookupBitmap(s.bitmap))
        SelectObject(hdc, s.bitmap);
    hdc->brush = s.brush;
    hdc->pen = s.pen;
    hdc->font = s.font;
    hdc->viewportOrg = s.viewportOrg;
    hdc->windowOrg = s.windowOrg;
    hdc->hasClip = s.hasClip;
    hdc->clip = s.clip;
    hdc->textColor = s.textColor;
    hdc->bkColor = s.bkColor;
    hdc->bkMode = s.bkMode;
    hdc->textAlign = s.textAlign;
    hdc->position = s.position;
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index)
{
    switch (index) {
    case LOGPIXELSX: case LOGPIXELSY: return kx::win32::SystemDpi();
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case HORZRES: case VERTRES: {
        DCTarget t;
        if (IsDC(hdc) && hdc->kind != HDC_tag::Kind::Screen && ResolveDC(hdc, t))
            return index == HORZRES ? t.surface->Width() : t.surface->Height();
        return GetSystemMetrics(index == HORZRES ? SM_CXSCREEN : SM_CYSCREEN);
    }
    default: return 0;
    }
}

int GetObjectType(HGDIOBJ object)
{
    if (IsDC(static_cast<HDC>(object)))
        return static_cast<HDC>(object)->kind == HDC_tag::Kind::Memory ? OBJ_MEMDC : OBJ_DC;
    GdiObject* o = LookupObject(object);
    if (!o)
        return 0;
    switch (o->kind) {
    case ObjKind::Bitmap: return OBJ_BITMAP;
    case ObjKind::Brush: return OBJ_BRUSH;
    case ObjKind::Pen: return OBJ_PEN;
    case ObjKind::Font: return OBJ_FONT;
    case ObjKind::Region: return OBJ_REGION;
    }
    return 0;
}

// ---- Objects ---------------------------------------------------------------

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    GdiObject* o = LookupObject(object);
    if (!IsDC(hdc) || !o)
        return nullptr;
    switch (o->kind) {
    case ObjKind::Bitmap: {
        auto* b = static_cast<HBITMAP_tag*>(o);
        if (hdc->kind != HDC_tag::Kind::Memory)
            return nullptr;
        if (b->selectedInto && b->selectedInto != hdc && !b->stock)
            return nullptr;  // a bitmap lives in one DC at a time
        HBITMAP old = hdc->bitmap;
        if (HBITMAP_tag* ob = LookupBitmap(old))
            if (ob->selectedInto == hdc)
                ob->selectedInto = nullptr;
        if (!b->stock)
            b->selectedInto = hdc;
        hdc->bitmap = b;
        return old;
    }
    case ObjKind::Brush: { HGDIOBJ old = hdc->brush; hdc->brush = static_cast<HBRUSH>(object); return old; }
    case ObjKind::Pen: { HGDIOBJ old = hdc->pen; hdc->pen = static_cast<HPEN>(object); return old; }
    case ObjKind::Font: { HGDIOBJ old = hdc->font; hdc->font = static_cast<HFONT>(object); return old; }
    case ObjKind::Region: {
        const int kind = SelectClipRgn(hdc, static_cast<HRGN>(object));
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(kind));
    }
    }
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ object)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    GdiObject* o = LookupObject(object);
    if (!o)
        return FALSE;
    if (o->stock)
        return TRUE;
    if (o->kind == ObjKind::Bitmap && static_cast<HBITMAP_tag*>(o)->selectedInto)
        return FALSE;  // still selected
    Objects().erase(object);
    return TRUE;
}

int GetObjectW(HGDIOBJ object, int size, LPVOID out)
{
    GdiObject* o = LookupObject(object);
    if (!o || size < 0)
        return 0;
    switch (o->kind) {
    case ObjKind::Bitmap: {
        auto* b = static_cast<HBITMAP_tag*>(o);
        BITMAP bm{};
        bm.bmWidth = b->surface ? b->surface->Width() : 1;
        bm.bmHeight = b->surface ? b->surface->Height() : 1;
        bm.bmWidthBytes = b->surface ? b->surface->Stride() : 4;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = 32;
        bm.bmBits = b->dib && b->surface ? b->surface->Bits() : nullptr;
        if (!out)
            return b->dib ? static_cast<int>(sizeof(DIBSECTION)) : static_cast<int>(sizeof(BITMAP));
        if (b->dib && size >= static_cast<int>(sizeof(DIBSECTION))) {
            DIBSECTION ds{};
            ds.dsBm = bm;
            ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
            ds.dsBmih.biWidth = bm.bmWidth;
            ds.dsBmih.biHeight = b->surface->BottomUp() ? bm.bmHeight : -bm.bmHeight;
            ds.dsBmih.biPlanes = 1;
            ds.dsBmih.biBitCount = 32;
            ds.dsBmih.biSizeImage = static_cast<DWORD>(bm.bmWidthBytes * bm.bmHeight);
            std::memcpy(out, &ds, sizeof ds);
            return sizeof ds;
        }
        if (size < static_cast<int>(sizeof(BITMAP)))
            return 0;
        std::memcpy(out, &bm, sizeof bm);
        return sizeof bm;
    }
    case ObjKind::Font: {
        if (!out)
            return sizeof(LOGFONTW);
        if (size < static_cast<int>(sizeof(LOGFONTW)))
            return 0;
        std::memcpy(out, &static_cast<HFONT_tag*>(o)->logFont, sizeof(LOGFONTW));
        return sizeof(LOGFONTW);
    }
    case ObjKind::Brush: {
        auto* b = static_cast<HBRUSH_tag*>(o);
        if (!out)
            return sizeof(LOGBRUSH);
        if (size < static_cast<int>(sizeof(LOGBRUSH)))
            return 0;
        LOGBRUSH lb{static_cast<UINT>(b->hollow ? BS_NULL : BS_SOLID), b->color, 0};
        std::memcpy(out, &lb, sizeof lb);
        return sizeof lb;
    }
    case ObjKind::Pen: {
        auto* p = static_cast<HPEN_tag*>(o);
        if (!out)
            return sizeof(LOGPEN);
        if (size < static_cast<int>(sizeof(LOGPEN)))
            return 0;
        LOGPEN lp{static_cast<UINT>(p->style), POINT{p->width, 0}, p->color};
        std::memcpy(out, &lp, sizeof lp);
        return sizeof lp;
    }
    case ObjKind::Region:
        return 0;
    }
    return 0;
}

HGDIOBJ GetStockObject(int index)
{
    static HGDIOBJ stock[DEFAULT_GUI_FONT + 1] = {};
    if (index < 0 || index > DEFAULT_GUI_FONT)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!stock[index])
        stock[index] = MakeStock(index);
    return stock[index];
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    if (!IsDC(hdc))
        return nullptr;
    switch (type) {
    case OBJ_BITMAP: return hdc->bitmap;
    case OBJ_BRUSH: return hdc->brush;
    case OBJ_PEN: return hdc->pen;
    case OBJ_FONT: return hdc->font;
    default: return nullptr;
    }
}

HBITMAP CreateCompatibleBitmap(HDC, int cx, int cy)
{
    if (cx == 0 || cy == 0)
        return StockBitmap();
    auto surface = Surface::Create(cx, cy);
    return surface ? CreateBitmapForSurface(surface, false) : nullptr;
}

HBITMAP CreateBitmap(int cx, int cy, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (planes != 1 || bitsPerPixel != 32)
        return nullptr;  // only 32-bit bitmaps are kept
    auto surface = Surface::Create(cx, cy);
    if (!surface)
        return nullptr;
    if (bits) {
        const auto* src = static_cast<const uint32_t*>(bits);
        for (int y = 0; y < cy; ++y)
            std::memcpy(surface->Row(y), src + static_cast<size_t>(y) * cx, static_cast<size_t>(cx) * 4);
        surface->MarkDirty();
    }
    return CreateBitmapForSurface(surface, false);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    if (bits)
        *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section)
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biBitCount != 32 ||
        (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS))
        return nullptr;
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
        return nullptr;
    const bool bottomUp = h.biHeight > 0;
    auto surface = Surface::Create(h.biWidth, bottomUp ? h.biHeight : -h.biHeight, bottomUp);
    if (!surface)
        return nullptr;
    if (bits)
        *bits = surface->Bits();
    return CreateBitmapForSurface(surface, true);
}

static bool DibTransferArgs(HBITMAP bitmap, UINT start, UINT lines, const BITMAPINFO* info, std::shared_ptr<Surface>& surface,
                            bool& bottomUp, UINT& rows)
{
    HBITMAP_tag* b = LookupBitmap(bitmap);
    if (!b || !b->surface || !info)
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount != 32 || h.biWidth != b->surface->Width())
        return false;
    surface = b->surface;
    bottomUp = h.biHeight > 0;
    const UINT height = static_cast<UINT>(surface->Height());
    if (start >= height)
        return false;
    rows = std::min(lines, height - start);
    return true;
}

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage)
{
    HBITMAP_tag* b = LookupBitmap(bitmap);
    if (!b || !b->surface || !info || usage != DIB_RGB_COLORS)
        return 0;
    if (!bits) {
        BITMAPINFOHEADER& h = info->bmiHeader;
        h.biWidth = b->surface->Width();
        h.biHeight = b->surface->Height();
        h.biPlanes = 1;
        h.biBitCount = 32;
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(b->surface->Width() * 4 * b->surface->Height());
        return 1;
    }
    std::shared_ptr<Surface> s;
    bool bottomUp;
    UINT rows;
    if (!DibTransferArgs(bitmap, start, lines, info, s, bottomUp, rows))
        return 0;
    s->Flush();
    auto* dst = static_cast<uint32_t*>(bits);
    const int h = s->Height();
    for (UINT i = 0; i < rows; ++i) {
        // Scan line start + i counted from the bottom for bottom-up output.
        const int y = bottomUp ? h - 1 - static_cast<int>(start + i) : static_cast<int>(start + i);
        std::memcpy(dst + static_cast<size_t>(i) * s->Width(), s->Row(y), static_cast<size_t>(s->Width()) * 4);
    }
    return static_cast<int>(rows);
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    std::shared_ptr<Surface> s;
    bool bottomUp;
    UINT rows;
    if (!bits || usage != DIB_RGB_COLORS || !DibTransferArgs(bitmap, start, lines, info, s, bottomUp, rows))
        return 0;
    s->Flush();
    const auto* src = static_cast<const uint32_t*>(bits);
    const int h = s->Height();
    for (UINT i = 0; i < rows; ++i) {
        const int y = bottomUp ? h - 1 - static_cast<int>(start + i) : static_cast<int>(start + i);
        std::memcpy(s->Row(y), src + static_cast<size_t>(i) * s->Width(), static_cast<size_t>(s->Width()) * 4);
    }
    s->MarkDirty();
    return static_cast<int>(rows);
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    HBRUSH b = NewObject<HBRUSH_tag>();
    b->color = color & 0xFFFFFF;
    return b;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush)
{
    if (!brush)
        return nullptr;
    HBRUSH b = CreateSolidBrush(brush->lbColor);
    b->hollow = brush->lbStyle == BS_NULL;
    return b;
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    HPEN p = NewObject<HPEN_tag>();
    p->style = style;
    p->width = std::max(1, width);
    p->color = color & 0xFFFFFF;
    return p;
}

HFONT CreateFontIndirectW(const LOGFONTW* font)
{
    if (!font)
        return nullptr;
    HFONT f = NewObject<HFONT_tag>();
    f->logFont = *font;
    f->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    return f;
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR faceName)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName)
        WideCopy(lf.lfFaceName, LF_FACESIZE, faceName);
    return CreateFontIndirectW(&lf);
}

HBRUSH GetSysColorBrush(int index)
{
    static HBRUSH brushes[32] = {};
    if (index < 0 || index >= 32)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!brushes[index]) {
        brushes[index] = CreateSolidBrush(GetSysColor(index));
        brushes[index]->stock = true;
    }
    return brushes[index];
}

// ---- Coordinates -----------------------------------------------------------

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous)
{
    if (!IsDC(hdc))
        return FALSE;
    if (previous)
        *previous = hdc->viewportOrg;
    hdc->viewportOrg = POINT{x, y};
    return TRUE;
}

BOOL GetViewportOrgEx(HDC hdc, LPPOINT origin)
{
    if (!IsDC(hdc) || !origin)
        return FALSE;
    *origin = hdc->viewportOrg;
    return TRUE;
}

BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT previous)
{
    if (!IsDC(hdc))
        return FALSE;
    if (previous)
        *previous = hdc->viewportOrg;
    hdc->viewportOrg.x += dx;
    hdc->viewportOrg.y += dy;
    return TRUE;
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT previous)
{
    if (!IsDC(hdc))
        return FALSE;
    if (previous)
        *previous = hdc->windowOrg;
    hdc->windowOrg = POINT{x, y};
    return TRUE;
}

BOOL GetWindowOrgEx(HDC hdc, LPPOINT origin)
{
    if (!IsDC(hdc) || !origin)
        return FALSE;
    *origin = hdc->windowOrg;
    return TRUE;
}

BOOL LPtoDP(HDC hdc, LPPOINT points, int count)
{
    if (!IsDC(hdc) || (!points && count > 0) || count < 0)
        return FALSE;
    for (int i = 0; i < count; ++i)
        points[i] = ToDevice(hdc, points[i].x, points[i].y);
    return TRUE;
}

BOOL DPtoLP(HDC hdc, LPPOINT points, int count)
{
    if (!IsDC(hdc) || (!points && count > 0) || count < 0)
        return FALSE;
    for (int i = 0; i < count; ++i) {
        points[i].x = points[i].x - hdc->viewportOrg.x + hdc->windowOrg.x;
        points[i].y = points[i].y - hdc->viewportOrg.y + hdc->windowOrg.y;
    }
    return TRUE;
}

// ---- Regions and clipping --------------------------------------------------

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    HRGN r = NewObject<HRGN_tag>();
    r->area.Add(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
    return r;
}

HRGN CreateRectRgnIndirect(const RECT* rc)
{
    return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom)
{
    HRGN_tag* r = LookupRegion(rgn);
    if (!r)
        return FALSE;
    r->area.Clear();
    r->area.Add(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
    return TRUE;
}

int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode)
{
    HRGN_tag* d = LookupRegion(dst);
    HRGN_tag* a = LookupRegion(src1);
    HRGN_tag* b = LookupRegion(src2);
    if (!d || !a || (mode != RGN_COPY && !b))
        return ERROR;
    RectSet result = a->area;
    switch (mode) {
    case RGN_COPY: break;
    case RGN_AND: result.Intersect(b->area); break;
    case RGN_OR: result.Unite(b->area); break;
    case RGN_XOR: result.Xor(b->area); break;
    case RGN_DIFF: result.Subtract(b->area); break;
    default: return ERROR;
    }
    d->area = std::move(result);
    return d->area.Kind();
}

int OffsetRgn(HRGN rgn, int dx, int dy)
{
    HRGN_tag* r = LookupRegion(rgn);
    if (!r)
        return ERROR;
    r->area.Offset(dx, dy);
    return r->area.Kind();
}

int GetRgnBox(HRGN rgn, LPRECT box)
{
    HRGN_tag* r = LookupRegion(rgn);
    if (!r || !box)
        return ERROR;
    *box = r->area.Bounds();
    return r->area.Kind();
}

BOOL PtInRegion(HRGN rgn, int x, int y)
{
    HRGN_tag* r = LookupRegion(rgn);
    return r && r->area.Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN rgn, const RECT* rc)
{
    HRGN_tag* r = LookupRegion(rgn);
    return r && rc && r->area.Intersects(*rc) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    HRGN_tag* ra = LookupRegion(a);
    HRGN_tag* rb = LookupRegion(b);
    return ra && rb && ra->area == rb->area ? TRUE : FALSE;
}

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush)
{
    HRGN_tag* r = LookupRegion(rgn);
    if (!r)
        return FALSE;
    for (const RECT& rc : r->area.Rects())
        if (!FillRect(hdc, &rc, brush))
            return FALSE;
    return TRUE;
}

int SelectClipRgn(HDC hdc, HRGN rgn)
{
    return ExtSelectClipRgn(hdc, rgn, RGN_COPY);
}

int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode)
{
    if (!IsDC(hdc))
        return ERROR;
    HRGN_tag* r = LookupRegion(rgn);
    if (!r) {
        if (mode != RGN_COPY || rgn)
            return ERROR;
        hdc->hasClip = false;
        hdc->clip.Clear();
        return SIMPLEREGION;
    }
    RectSet current;
    if (hdc->hasClip) {
        current = hdc->clip;
    } else {
        DCTarget t;
        if (ResolveDC(hdc, t))
            current.Add(RECT{-hdc->origin.x, -hdc->origin.y, t.surface->Width() - hdc->origin.x, t.surface->Height() - hdc->origin.y});
        else
            current.Add(RECT{-(1 << 28), -(1 << 28), 1 << 28, 1 << 28});
    }
    switch (mode) {
    case RGN_COPY: current = r->area; break;
    case RGN_AND: current.Intersect(r->area); break;
    case RGN_OR: current.Unite(r->area); break;
    case RGN_XOR: current.Xor(r->area); break;
    case RGN_DIFF: current.Subtract(r->area); break;
    default: return ERROR;
    }
    hdc->hasClip = true;
    hdc->clip = std::move(current);
    return hdc->clip.Kind();
}

int GetClipRgn(HDC hdc, HRGN rgn)
{
    HRGN_tag* r = LookupRegion(rgn);
    if (!IsDC(hdc) || !r)
        return -1;
    if (!hdc->hasClip)
        return 0;
    r->area = hdc->clip;
    return 1;
}

int GetClipBox(HDC hdc, LPRECT box)
{
    if (!IsDC(hdc) || !box)
        return ERROR;
    DCTarget t;
    RECT b{0, 0, 0, 0};
    int kind = NULLREGION;
    if (ResolveDC(hdc, t)) {
        RectSet area(RECT{0, 0, t.surface->Width(), t.surface->Height()});
        if (t.hasClip)
            area.Intersect(t.clip);
        b = area.Bounds();
        kind = area.Kind();
        // Back to logical coordinates.
        b.left -= static_cast<LONG>(t.dx);
        b.right -= static_cast<LONG>(t.dx);
        b.top -= static_cast<LONG>(t.dy);
        b.bottom -= static_cast<LONG>(t.dy);
    }
    *box = b;
    return kind;
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    if (!IsDC(hdc))
        return ERROR;
    const POINT a = ToDevice(hdc, left, top);
    const POINT b = ToDevice(hdc, right, bottom);
    HRGN r = CreateRectRgn(a.x, a.y, b.x, b.y);
    const int kind = ExtSelectClipRgn(hdc, r, RGN_AND);
    DeleteObject(r);
    return kind;
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    if (!IsDC(hdc))
        return ERROR;
    const POINT a = ToDevice(hdc, left, top);
    const POINT b = ToDevice(hdc, right, bottom);
    HRGN r = CreateRectRgn(a.x, a.y, b.x, b.y);
    const int kind = ExtSelectClipRgn(hdc, r, RGN_DIFF);
    DeleteObject(r);
    return kind;
}

int OffsetClipRgn(HDC hdc, int dx, int dy)
{
    if (!IsDC(hdc))
        return ERROR;
    if (!hdc->hasClip)
        return SIMPLEREGION;
    hdc->clip.Offset(dx, dy);
    return hdc->clip.Kind();
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int widthEllipse, int heightEllipse)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    HRGN r = NewObject<HRGN_tag>();
    const double rx = std::min(widthEllipse, right - left) / 2.0, ry = std::min(heightEllipse, bottom - top) / 2.0;
    if (rx <= 0 || ry <= 0) {
        r->area.Add(RECT{left, top, right, bottom});
        return r;
    }
    // One band per pixel row within the corners, the middle as one piece.
    const int corner = static_cast<int>(std::ceil(ry));
    for (int row = 0; row < corner && top + row < bottom - row; ++row) {
        const double dy = ry - (row + 0.5);
        const double inset = rx - rx * std::sqrt(std::max(0.0, 1.0 - (dy * dy) / (ry * ry)));
        const int in = static_cast<int>(std::lround(inset));
        r->area.Add(RECT{left + in, top + row, right - in, top + row + 1});
        r->area.Add(RECT{left + in, bottom - row - 1, right - in, bottom - row});
    }
    r->area.Add(RECT{left, top + corner, right, bottom - corner});
    return r;
}

BOOL PtVisible(HDC hdc, int x, int y)
{
    DCTarget t;
    if (!ResolveDC(hdc, t))
        return FALSE;
    const int px = x + static_cast<int>(t.dx);
    const int py = y + static_cast<int>(t.dy);
    if (!t.surface->Contains(px, py))
        return FALSE;
    return !t.hasClip || t.clip.Contains(px, py) ? TRUE : FALSE;
}

// ---- Pixels and transfers --------------------------------------------------

BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, DWORD rop)
{
    rop &= ~CAPTUREBLT;
    if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY)
        return PatBlt(dst, x, y, cx, cy, rop);
    return StretchBlt(dst, x, y, cx, cy, src, sx, sy, cx, cy, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, int scx, int scy, DWORD rop)
{
    rop &= ~CAPTUREBLT;
    if (rop != SRCCOPY)
        return rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY ? PatBlt(dst, x, y, cx, cy, rop) : FALSE;
    if (cx == 0 || cy == 0 || scx == 0 || scy == 0)
        return TRUE;
    DCTarget s;
    if (!ResolveDC(src, s))
        return IsDC(src) && IsDC(dst) ? TRUE : FALSE;  // a DC without pixels copies nothing
    DCTarget d;
    cairo_t* cr = BeginCairo(dst, &d);
    if (!cr)
        return IsDC(dst) ? TRUE : FALSE;
    // Source pixels under the source DC's own translation; the same surface
    // is copied through a snapshot.
    std::shared_ptr<Surface> from = s.surface;
    if (from == d.surface)
        from = s.surface->Clone();
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(from->Cairo());
    cairo_matrix_t m;
    // Destination logical (x + u * cx / scx) maps to source (sx + u).
    const double scaleX = static_cast<double>(scx) / cx;
    const double scaleY = static_cast<double>(scy) / cy;
    cairo_matrix_init_identity(&m);
    cairo_matrix_translate(&m, sx + s.dx, sy + s.dy);
    cairo_matrix_scale(&m, scaleX, scaleY);
    cairo_matrix_translate(&m, -x, -y);
    cairo_pattern_set_matrix(pattern, &m);
    const bool halftone = dst->stretchMode == HALFTONE && (scx != cx || scy != cy);
    cairo_pattern_set_filter(pattern, halftone ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    if (halftone)
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source(cr, pattern);
    PathRect(cr, x, y, x + cx, y + cy);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
    return TRUE;
}

int SetStretchBltMode(HDC hdc, int mode)
{
    if (!IsDC(hdc) || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    const int old = hdc->stretchMode;
    hdc->stretchMode = mode;
    return old;
}

int GetStretchBltMode(HDC hdc) { return IsDC(hdc) ? hdc->stretchMode : 0; }

BOOL PatBlt(HDC hdc, int x, int y, int cx, int cy, DWORD rop)
{
    cairo_t* cr = BeginCairo(hdc);
    if (!cr)
        return IsDC(hdc) ? TRUE : FALSE;
    COLORREF color = rop == WHITENESS ? RGB(255, 255, 255) : 0;
    if (rop == PATCOPY) {
        HBRUSH_tag* b = LookupBrush(hdc->brush);
        if (!b || b->hollow) {
            cairo_destroy(cr);
            return TRUE;
        }
        color = b->color;
    } else if (rop != BLACKNESS && rop != WHITENESS) {
        cairo_destroy(cr);
        return FALSE;
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    SetCairoColor(cr, color);
    PathRect(cr, x, y, x + cx, y + cy);
    cairo_fill(cr);
    cairo_destroy(cr);
    return TRUE;
}

BOOL AlphaBlend(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, int scx, int scy, BLENDFUNCTION blend)
{
    if (blend.BlendOp != AC_SRC_OVER || cx < 0 || cy < 0 || scx < 0 || scy < 0)
        return FALSE;
    if (cx == 0 || cy == 0 || scx == 0 || scy == 0)
        return TRUE;
    DCTarget s;
    if (!ResolveDC(src, s))
        return FALSE;
    if (sx + s.dx < 0 || sy + s.dy < 0 || sx + s.dx + scx > s.surface->Width() || sy + s.dy + scy > s.surface->Height())
        return FALSE;  // the source rectangle must lie within the source
    DCTarget d;
    cairo_t* cr = BeginCairo(dst, &d);
    if (!cr)
        return FALSE;
    std::shared_ptr<Surface> from = s.surface == d.surface ? s.surface->Clone() : s.surface;
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(from->Cairo());
    cairo_matrix_t m;
    cairo_matrix_init_identity(&m);
    cairo_matrix_translate(&m, sx + s.dx, sy + s.dy);
    cairo_matrix_scale(&m, static_cast<double>(scx) / cx, static_cast<double>(scy) / cy);
    cairo_matrix_translate(&m, -x, -y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern);
    PathRect(cr, x, y, x + cx, y + cy);
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, blend.SourceConstantAlpha / 255.0);
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
    return TRUE;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    DCTarget t;
    if (!ResolveDC(hdc, t))
        return CLR_INVALID;
    const int px = x + static_cast<int>(t.dx);
    const int py = y + static_cast<int>(t.dy);
    if (!t.surface->Contains(px, py) || (t.hasClip && !t.clip.Contains(px, py)))
        return CLR_INVALID;
    return ColorRefFromPixel(t.surface->Pixel(px, py));
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    DCTarget t;
    if (!ResolveDC(hdc, t))
        return CLR_INVALID;
    const int px = x + static_cast<int>(t.dx);
    const int py = y + static_cast<int>(t.dy);
    if (!t.surface->Contains(px, py) || (t.hasClip && !t.clip.Contains(px, py)))
        return CLR_INVALID;
    t.surface->SetPixel(px, py, OpaqueFromColorRef(color));
    return color & 0xFFFFFF;
}

// ---- Filled shapes and lines -----------------------------------------------

int FillRect(HDC hdc, const RECT* rc, HBRUSH brush)
{
    HBRUSH_tag* b = nullptr;
    // A brush may also be given as system colour index + 1.
    const auto raw = reinterpret_cast<uintptr_t>(brush);
    if (raw > 0 && raw <= 32)
        b = LookupBrush(GetSysColorBrush(static_cast<int>(raw) - 1));
    else
        b = LookupBrush(brush);
    if (!rc || !b)
        return 0;
    if (b->hollow)
        return 1;
    cairo_t* cr = BeginCairo(hdc);
    if (!cr)
        return IsDC(hdc) ? 1 : 0;
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    SetCairoColor(cr, b->color);
    if (rc->right > rc->left && rc->bottom > rc->top)
        cairo_rectangle(cr, rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top);
    cairo_fill(cr);
    cairo_destroy(cr);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush)
{
    if (!rc || rc->right <= rc->left || rc->bottom <= rc->top)
        return 0;
    const RECT sides[4] = {{rc->left, rc->top, rc->right, rc->top + 1},
                           {rc->left, rc->bottom - 1, rc->right, rc->bottom},
                           {rc->left, rc->top, rc->left + 1, rc->bottom},
                           {rc->right - 1, rc->top, rc->right, rc->bottom}};
    for (const RECT& s : sides)
        if (!FillRect(hdc, &s, brush))
            return 0;
    return 1;
}

namespace {

// Fills then outlines a closed figure with the DC's brush and pen.
BOOL FillAndStroke(HDC hdc, const std::function<void(cairo_t*)>& figure, bool fill)
{
    if (!IsDC(hdc))
        return FALSE;
    cairo_t* cr = BeginCairo(hdc);
    if (!cr)
        return TRUE;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    HBRUSH_tag* b = LookupBrush(hdc->brush);
    HPEN_tag* p = LookupPen(hdc->pen);
    if (fill && b && !b->hollow) {
        figure(cr);
        SetCairoColor(cr, b->color);
        cairo_fill(cr);
    }
    if (p && p->style != PS_NULL) {
        figure(cr);
        SetCairoColor(cr, p->color);
        cairo_set_line_width(cr, p->width);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    return TRUE;
}

}  // namespace

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    // The outline runs along the inside of the rectangle.
    return FillAndStroke(hdc, [=](cairo_t* cr) {
        cairo_rectangle(cr, left + 0.5, top + 0.5, right - left - 1, bottom - top - 1);
    }, true);
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    return FillAndStroke(hdc, [=](cairo_t* cr) {
        const double w = right - left - 1, h = bottom - top - 1;
        if (w <= 0 || h <= 0)
            return;
        cairo_save(cr);
        cairo_translate(cr, left + 0.5 + w / 2, top + 0.5 + h / 2);
        cairo_scale(cr, w / 2, h / 2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
    }, true);
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height)
{
    return FillAndStroke(hdc, [=](cairo_t* cr) {
        const double l = left + 0.5, t = top + 0.5, w = right - left - 1, h = bottom - top - 1;
        const double rx = std::min<double>(width, w) / 2, ry = std::min<double>(height, h) / 2;
        if (w <= 0 || h <= 0)
            return;
        if (rx <= 0 || ry <= 0) {
            cairo_rectangle(cr, l, t, w, h);
            return;
        }
        auto corner = [&](double cx, double cy, double a0) {
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_scale(cr, rx, ry);
            cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
            cairo_restore(cr);
        };
        cairo_new_sub_path(cr);
        corner(l + w - rx, t + ry, -M_PI / 2);
        corner(l + w - rx, t + h - ry, 0);
        corner(l + rx, t + h - ry, M_PI / 2);
        corner(l + rx, t + ry, M_PI);
        cairo_close_path(cr);
    }, true);
}

BOOL Polygon(HDC hdc, const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    return FillAndStroke(hdc, [=](cairo_t* cr) {
        cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
        for (int i = 1; i < count; ++i)
            cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
        cairo_close_path(cr);
    }, true);
}

BOOL Polyline(HDC hdc, const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    return FillAndStroke(hdc, [=](cairo_t* cr) {
        cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
        for (int i = 1; i < count; ++i)
            cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
    }, false);
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous)
{
    if (!IsDC(hdc))
        return FALSE;
    if (previous)
        *previous = hdc->position;
    hdc->position = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    if (!IsDC(hdc))
        return FALSE;
    const POINT from = hdc->position;
    hdc->position = POINT{x, y};
    return FillAndStroke(hdc, [=](cairo_t* cr) {
        cairo_move_to(cr, from.x + 0.5, from.y + 0.5);
        cairo_line_to(cr, x + 0.5, y + 0.5);
    }, false);
}

// ---- Text ------------------------------------------------------------------

namespace {

FontFace DCFont(HDC hdc)
{
    HFONT_tag* f = LookupFont(hdc->font);
    return FontFaceFromLogFont(f ? f->logFont : DefaultGuiLogFont());
}

void PaintText(HDC hdc, const std::u16string& text, const FontFace& font, const TextBox& box, const RECT* opaqueRect)
{
    cairo_t* cr = BeginCairo(hdc);
    if (!cr)
        return;
    if (hdc->bkMode == OPAQUE && opaqueRect) {
        SetCairoColor(cr, hdc->bkColor);
        cairo_rectangle(cr, opaqueRect->left, opaqueRect->top, opaqueRect->right - opaqueRect->left, opaqueRect->bottom - opaqueRect->top);
        cairo_fill(cr);
    }
    SetCairoColor(cr, hdc->textColor);
    DrawText(cr, text, font, box);
    cairo_destroy(cr);
}

}  // namespace

int SetBkMode(HDC hdc, int mode)
{
    if (!IsDC(hdc) || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    const int old = hdc->bkMode;
    hdc->bkMode = mode;
    return old;
}

int GetBkMode(HDC hdc) { return IsDC(hdc) ? hdc->bkMode : 0; }

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    if (!IsDC(hdc))
        return CLR_INVALID;
    const COLORREF old = hdc->bkColor;
    hdc->bkColor = color & 0xFFFFFF;
    return old;
}

COLORREF GetBkColor(HDC hdc) { return IsDC(hdc) ? hdc->bkColor : CLR_INVALID; }

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    if (!IsDC(hdc))
        return CLR_INVALID;
    const COLORREF old = hdc->textColor;
    hdc->textColor = color & 0xFFFFFF;
    return old;
}

COLORREF GetTextColor(HDC hdc) { return IsDC(hdc) ? hdc->textColor : CLR_INVALID; }

UINT SetTextAlign(HDC hdc, UINT align)
{
    if (!IsDC(hdc))
        return 0xFFFFFFFFu;
    const UINT old = hdc->textAlign;
    hdc->textAlign = align;
    return old;
}

UINT GetTextAlign(HDC hdc) { return IsDC(hdc) ? hdc->textAlign : 0xFFFFFFFFu; }

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size)
{
    if (!IsDC(hdc) || !size || count < 0 || (!text && count > 0))
        return FALSE;
    const FontFace font = DCFont(hdc);
    const std::u16string s = TextArg(text, count);
    TextBox box;
    box.wrap = false;
    box.measureTrailingSpaces = true;
    const TextExtent e = MeasureText(s, font, box);
    const FontMetricsPx m = MeasureFont(font);
    size->cx = static_cast<LONG>(std::lround(e.width));
    size->cy = static_cast<LONG>(std::lround(m.ascent) + std::lround(m.descent));
    return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW tm)
{
    if (!IsDC(hdc) || !tm)
        return FALSE;
    HFONT_tag* f = LookupFont(hdc->font);
    const LOGFONTW lf = f ? f->logFont : DefaultGuiLogFont();
    const FontFace font = FontFaceFromLogFont(lf);
    const FontMetricsPx m = MeasureFont(font);
    *tm = TEXTMETRICW{};
    tm->tmAscent = static_cast<LONG>(std::lround(m.ascent));
    tm->tmDescent = static_cast<LONG>(std::lround(m.descent));
    tm->tmHeight = tm->tmAscent + tm->tmDescent;
    tm->tmInternalLeading = std::max<LONG>(0, tm->tmHeight - static_cast<LONG>(std::lround(font.pixelSize)));
    tm->tmExternalLeading = std::max<LONG>(0, static_cast<LONG>(std::lround(m.lineHeight)) - tm->tmHeight);
    tm->tmAveCharWidth = static_cast<LONG>(std::lround(m.averageCharWidth));
    tm->tmMaxCharWidth = static_cast<LONG>(std::lround(m.maxCharWidth));
    tm->tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFFFC;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = lf.lfItalic;
    tm->tmUnderlined = lf.lfUnderline;
    tm->tmStruckOut = lf.lfStrikeOut;
    tm->tmCharSet = lf.lfCharSet;
    return TRUE;
}

int GetTextFaceW(HDC hdc, int count, LPWSTR face)
{
    if (!IsDC(hdc))
        return 0;
    HFONT_tag* f = LookupFont(hdc->font);
    const LOGFONTW lf = f ? f->logFont : DefaultGuiLogFont();
    const size_t len = WideLengthBounded(lf.lfFaceName, LF_FACESIZE);
    if (!face)
        return static_cast<int>(len + 1);
    if (count <= 0)
        return 0;
    WideCopy(face, static_cast<size_t>(count), std::u16string(lf.lfFaceName, len).c_str());
    return static_cast<int>(WideLength(face));
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count)
{
    if (!IsDC(hdc) || count < 0 || (!text && count > 0))
        return FALSE;
    const std::u16string s = TextArg(text, count);
    const FontFace font = DCFont(hdc);
    SIZE extent{};
    GetTextExtentPoint32W(hdc, s.c_str(), static_cast<int>(s.size()), &extent);
    const FontMetricsPx m = MeasureFont(font);
    TextBox box;
    box.wrap = false;
    box.measureTrailingSpaces = true;
    box.clip = false;
    const UINT h = hdc->textAlign & (TA_CENTER | TA_RIGHT);
    const double left = h == TA_CENTER ? x - extent.cx / 2.0 : h == TA_RIGHT ? x - extent.cx : x;
    double top = y;
    if ((hdc->textAlign & TA_BASELINE) == TA_BASELINE)
        top = y - m.ascent;
    else if (hdc->textAlign & TA_BOTTOM)
        top = y - extent.cy;
    box.x = left;
    box.y = top;
    const RECT opaque{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left) + extent.cx, static_cast<LONG>(top) + extent.cy};
    PaintText(hdc, s, font, box, &opaque);
    return TRUE;
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count, const INT* dx)
{
    if (!IsDC(hdc) || dx || count > (1u << 20) || (!text && count > 0))
        return FALSE;
    if ((options & ETO_OPAQUE) && rc) {
        HBRUSH b = CreateSolidBrush(hdc->bkColor);
        FillRect(hdc, rc, b);
        DeleteObject(b);
    }
    const int saved = (options & ETO_CLIPPED) && rc ? SaveDC(hdc) : 0;
    if (saved)
        IntersectClipRect(hdc, rc->left, rc->top, rc->right, rc->bottom);
    const int mode = hdc->bkMode;
    if (options & ETO_OPAQUE)
        hdc->bkMode = TRANSPARENT;  // the rectangle was filled already
    const BOOL ok = TextOutW(hdc, x, y, text, static_cast<int>(count));
    hdc->bkMode = mode;
    if (saved)
        RestoreDC(hdc, saved);
    return ok;
}

BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size)
{
    if (!IsDC(hdc) || count < 0 || (!text && count > 0) || !size)
        return FALSE;
    if (!GetTextExtentPoint32W(hdc, text, count, size))
        return FALSE;
    if (!fit && !dx)
        return TRUE;
    int fitting = 0;
    for (int n = 1; n <= count; ++n) {
        SIZE part{};
        GetTextExtentPoint32W(hdc, text, n, &part);
        if (dx)
            dx[n - 1] = part.cx;
        if (part.cx <= maxExtent)
            fitting = n;
        else if (!dx)
            break;
    }
    if (fit)
        *fit = fitting;
    return TRUE;
}

int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rc, UINT format)
{
    if (!IsDC(hdc) || !rc || (!text && count != 0))
        return 0;
    std::u16string s = TextArg(text, count);
    if (!(format & DT_NOPREFIX))
        s = StripPrefixes(s);
    if (format & DT_EXPANDTABS)
        for (size_t i = s.find(u'\t'); i != std::u16string::npos; i = s.find(u'\t', i))
            s.replace(i, 1, u"        ");
    if (format & DT_SINGLELINE)
        std::replace(s.begin(), s.end(), u'\n', u' ');
    const FontFace font = DCFont(hdc);
    const FontMetricsPx m = MeasureFont(font);
    TextBox box;
    box.wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
    box.measureTrailingSpaces = true;
    box.width = box.wrap || (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) ? std::max<LONG>(1, rc->right - rc->left) : 0;
    box.trim = (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) ? Trim::EllipsisCharacter : Trim::None;
    const TextExtent e = MeasureText(s, font, box);
    const int lineHeight = static_cast<int>(std::lround(m.ascent) + std::lround(m.descent)) +
                           ((format & DT_EXTERNALLEADING) ? static_cast<int>(std::lround(std::max(0.0, m.lineHeight - m.ascent - m.descent))) : 0);
    const int height = std::max(1, e.lines) * lineHeight;
    const int width = static_cast<int>(std::ceil(e.width));
    if (format & DT_CALCRECT) {
        if (!box.wrap || width < rc->right - rc->left)
            rc->right = rc->left + width;
        rc->bottom = rc->top + (s.empty() ? 0 : height);
        return s.empty() ? 0 : height;
    }
    if (s.empty())
        return 0;
    box.x = rc->left;
    box.width = std::max<LONG>(1, rc->right - rc->left);
    box.hAlign = (format & DT_CENTER) ? 1 : (format & DT_RIGHT) ? 2 : 0;
    box.clip = !(format & DT_NOCLIP);
    box.y = rc->top;
    box.height = std::max<LONG>(1, rc->bottom - rc->top);
    if (format & DT_SINGLELINE)
        box.vAlign = (format & DT_VCENTER) ? 1 : (format & DT_BOTTOM) ? 2 : 0;
    else
        box.height = std::max(box.height, static_cast<double>(height));
    PaintText(hdc, s, font, box, nullptr);
    return height;
}
