// The objects behind GDI handles and device contexts. Every handle is
// registered in one table, so a stale or foreign handle is refused rather
// than followed.
#pragma once

#include "RectSet.h"
#include "Surface.h"
#include "Text.h"
#include "win32/gdi.h"

#include <memory>
#include <mutex>
#include <vector>

namespace kx::draw {

enum class ObjKind { Bitmap, Brush, Pen, Font, Region };

struct GdiObject {
    explicit GdiObject(ObjKind k) : kind(k) {}
    virtual ~GdiObject() = default;
    ObjKind kind;
    bool stock = false;
};

}  // namespace kx::draw

struct HBITMAP_tag : kx::draw::GdiObject {
    HBITMAP_tag() : GdiObject(kx::draw::ObjKind::Bitmap) {}
    std::shared_ptr<kx::draw::Surface> surface;  // null for the 1 x 1 stock bitmap
    bool dib = false;
    HDC selectedInto = nullptr;
};

struct HBRUSH_tag : kx::draw::GdiObject {
    HBRUSH_tag() : GdiObject(kx::draw::ObjKind::Brush) {}
    bool hollow = false;
    COLORREF color = 0;
};

struct HPEN_tag : kx::draw::GdiObject {
    HPEN_tag() : GdiObject(kx::draw::ObjKind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct HFONT_tag : kx::draw::GdiObject {
    HFONT_tag() : GdiObject(kx::draw::ObjKind::Font) {}
    LOGFONTW logFont{};
};

struct HRGN_tag : kx::draw::GdiObject {
    HRGN_tag() : GdiObject(kx::draw::ObjKind::Region) {}
    kx::draw::RectSet area;
};

struct HDC_tag {
    enum class Kind { Memory, Window, Screen };
    struct State {
        HBITMAP bitmap;
        HBRUSH brush;
        HPEN pen;
        HFONT font;
        POINT viewportOrg, windowOrg;
        bool hasClip;
        kx::draw::RectSet clip;
        COLORREF textColor, bkColor;
        int bkMode;
        UINT textAlign;
        POINT position;
    };
    Kind kind = Kind::Memory;
    HWND hwnd = nullptr;
    // Window DCs draw into the window's surface at origin, limited to
    // bounds (device space of the surface).
    std::shared_ptr<kx::draw::Surface> windowSurface;
    POINT origin{0, 0};
    bool hasBounds = false;
    RECT bounds{0, 0, 0, 0};

    HBITMAP bitmap = nullptr;
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;
    HFONT font = nullptr;
    POINT viewportOrg{0, 0};
    POINT windowOrg{0, 0};
    bool hasClip = false;
    kx::draw::RectSet clip;  // relative to origin
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    POINT position{0, 0};
    int stretchMode = BLACKONWHITE;
    std::vector<State> saved;
};

namespace kx::draw {

// Handle table. Lookups answer null for anything not registered or of
// another kind.
void RegisterObject(GdiObject* object);
GdiObject* LookupObject(HGDIOBJ handle);
template <typename T>
T* Lookup(HGDIOBJ handle, ObjKind kind)
{
    GdiObject* o = LookupObject(handle);
    return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
inline HBITMAP_tag* LookupBitmap(HGDIOBJ h) { return Lookup<HBITMAP_tag>(h, ObjKind::Bitmap); }
inline HBRUSH_tag* LookupBrush(HGDIOBJ h) { return Lookup<HBRUSH_tag>(h, ObjKind::Brush); }
inline HPEN_tag* LookupPen(HGDIOBJ h) { return Lookup<HPEN_tag>(h, ObjKind::Pen); }
inline HFONT_tag* LookupFont(HGDIOBJ h) { return Lookup<HFONT_tag>(h, ObjKind::Font); }
inline HRGN_tag* LookupRegion(HGDIOBJ h) { return Lookup<HRGN_tag>(h, ObjKind::Region); }
bool IsDC(HDC hdc);

// A bitmap handle over an existing surface (GDI+ and Direct3D hand out
// bitmaps and DCs of their own pixels this way).
HBITMAP CreateBitmapForSurface(std::shared_ptr<Surface> surface, bool dib);
// A memory DC with the given surface selected (freed with DeleteDC).
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface);

// Pixels a DC draws into and the translation from logical coordinates to
// that surface's pixels; the clip is the DC's clip and bounds combined in
// surface pixels (hasClip false: whole surface).
struct DCTarget {
    std::shared_ptr<Surface> surface;
    double dx = 0, dy = 0;
    bool hasClip = false;
    RectSet clip;
};
bool ResolveDC(HDC hdc, DCTarget& out);

// Window DCs, created for the window manager's hooks.
HDC CreateWindowDC(HWND hwnd, std::shared_ptr<Surface> surface, POINT origin, const RECT* bounds);
HDC CreateScreenDC();

FontFace FontFaceFromLogFont(const LOGFONTW& lf);
LOGFONTW DefaultGuiLogFont();

// A cairo context on the DC's surface with the clip and the logical-to-pixel
// translation applied; null when the DC draws nowhere.
cairo_t* BeginCairo(HDC hdc, DCTarget* target = nullptr);
void SetCairoColor(cairo_t* cr, COLORREF color, double alpha = 1.0);

}  // namespace kx::draw
