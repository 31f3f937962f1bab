#include "Compositor.h"

#include "GdiObjects.h"
#include "win32/screen.h"
#include "win32/winhooks.h"
#include "win32/winuser.h"

#include <algorithm>

namespace kx::draw {
namespace {

RECT WindowRect(HWND hwnd)
{
    RECT rc{0, 0, 0, 0};
    GetWindowRect(hwnd, &rc);
    return rc;
}

HDC AcquireDC(HWND hwnd, bool whole, const RECT* clip)
{
    if (!hwnd)
        return CreateScreenDC();
    if (!IsWindow(hwnd))
        return nullptr;
    HWND root = GetAncestor(hwnd, GA_ROOT);
    if (!root)
        root = hwnd;
    auto surface = Compositor::Instance().PaintSurface(root);
    const RECT rootRect = WindowRect(root);
    POINT origin{0, 0};
    RECT area{0, 0, 0, 0};
    if (whole) {
        const RECT rc = WindowRect(hwnd);
        origin = POINT{rc.left - rootRect.left, rc.top - rootRect.top};
        area = RECT{0, 0, rc.right - rc.left, rc.bottom - rc.top};
    } else {
        POINT client{0, 0};
        ClientToScreen(hwnd, &client);
        origin = POINT{client.x - rootRect.left, client.y - rootRect.top};
        GetClientRect(hwnd, &area);
    }
    if (clip)
        area = RectIntersection(area, *clip);
    RECT bounds{area.left + origin.x, area.top + origin.y, area.right + origin.x, area.bottom + origin.y};
    if (!surface)
        return CreateScreenDC();
    return CreateWindowDC(hwnd, surface, origin, &bounds);
}

int ReleaseDCHook(HWND, HDC dc)
{
    if (!IsDC(dc))
        return 0;
    DeleteDC(dc);
    Compositor::Instance().Touch();
    return 1;
}

void FillRectHook(HDC dc, const RECT* rect, HBRUSH brush) { FillRect(dc, rect, brush); }

bool HitTransparent(HWND hwnd, POINT screen) { return Compositor::Instance().PassesThrough(hwnd, screen); }

void WindowChanged(HWND hwnd, kx::win32::WindowChange change)
{
    using kx::win32::WindowChange;
    switch (change) {
    case WindowChange::Destroyed: Compositor::Instance().Forget(hwnd); break;
    case WindowChange::Moved: Compositor::Instance().Resized(hwnd); break;
    default: Compositor::Instance().Touch(); break;
    }
}

// Makes the drawing half known to the window manager before main runs.
const bool g_hooksAtStart = [] {
    EnsureDrawHooks();
    return true;
}();

}  // namespace

void EnsureDrawHooks()
{
    static const bool installed = [] {
        static const kx::win32::DrawHooks hooks{&AcquireDC, &ReleaseDCHook, &FillRectHook, &HitTransparent, &WindowChanged};
        kx::win32::SetDrawHooks(&hooks);
        return true;
    }();
    (void)installed;
    (void)g_hooksAtStart;
}

Compositor& Compositor::Instance()
{
    static Compositor* instance = new Compositor();
    return *instance;
}

std::shared_ptr<Surface> Compositor::PaintSurface(HWND root)
{
    const RECT rc = WindowRect(root);
    const int w = std::max<LONG>(1, rc.right - rc.left);
    const int h = std::max<LONG>(1, rc.bottom - rc.top);
    std::lock_guard<std::mutex> guard(m_lock);
    WindowPixels& p = m_windows[root];
    if (!p.paint || p.paint->Width() < w || p.paint->Height() < h) {
        auto bigger = Surface::Create(std::min(w, Surface::kMaxSide), std::min(h, Surface::kMaxSide));
        if (bigger && p.paint)
            bigger->CopyFrom(*p.paint, 0, 0, 0, 0, p.paint->Width(), p.paint->Height());
        p.paint = bigger;
    }
    return p.paint;
}

void Compositor::Forget(HWND hwnd)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_windows.erase(hwnd);
    }
    Touch();
}

void Compositor::Resized(HWND hwnd)
{
    const RECT rc = WindowRect(hwnd);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_windows.find(hwnd);
        if (it != m_windows.end())
            it->second.screenRect = rc;
    }
    Touch();
}

bool Compositor::PassesThrough(HWND hwnd, POINT screen)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_windows.find(hwnd);
    if (it == m_windows.end() || !it->second.updateLayered || !it->second.presented)
        return false;
    const WindowPixels& p = it->second;
    const int x = screen.x - p.screenRect.left, y = screen.y - p.screenRect.top;
    if (!p.presented->Contains(x, y))
        return true;
    return p.constantAlpha == 0 || (p.perPixelAlpha && (p.presented->Pixel(x, y) >> 24) == 0);
}

bool Compositor::Present(HWND hwnd, const Surface* src, int sx, int sy, int w, int h, BYTE alpha, bool perPixel, bool opaque)
{
    const RECT screenRect = WindowRect(hwnd);
    std::shared_ptr<Surface> copy;
    if (src) {
        copy = Surface::Create(w, h);
        if (!copy)
            return false;
        copy->CopyFrom(*src, sx, sy, 0, 0, w, h);
        if (!perPixel || opaque) {
            copy->Flush();
            for (int y = 0; y < h; ++y) {
                uint32_t* row = copy->Row(y);
                for (int x = 0; x < w; ++x)
                    row[x] |= 0xFF000000u;
            }
            copy->MarkDirty();
        }
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        WindowPixels& p = m_windows[hwnd];
        if (copy)
            p.presented = copy;
        p.updateLayered = true;
        p.perPixelAlpha = perPixel && !opaque;
        p.constantAlpha = opaque ? 255 : alpha;
        p.screenRect = screenRect;
        ++p.presentCount;
    }
    Touch();
    return true;
}

bool Compositor::SetAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        WindowPixels& p = m_windows[hwnd];
        p.attributeAlpha = (flags & 2) != 0;  // LWA_ALPHA
        p.colorKeyed = (flags & 1) != 0;      // LWA_COLORKEY
        p.colorKey = key & 0xFFFFFF;
        p.constantAlpha = p.attributeAlpha ? alpha : 255;
        p.updateLayered = false;
    }
    Touch();
    return true;
}

bool Compositor::GetAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_windows.find(hwnd);
    if (it == m_windows.end() || it->second.updateLayered)
        return false;
    if (key)
        *key = it->second.colorKey;
    if (alpha)
        *alpha = it->second.constantAlpha;
    if (flags)
        *flags = (it->second.attributeAlpha ? 2u : 0u) | (it->second.colorKeyed ? 1u : 0u);
    return true;
}

bool Compositor::Snapshot(HWND hwnd, WindowPixels& out)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_windows.find(hwnd);
    if (it == m_windows.end())
        return false;
    out = it->second;
    return true;
}

std::shared_ptr<Surface> Compositor::ComposeWindow(HWND hwnd)
{
    WindowPixels p;
    if (!Snapshot(hwnd, p))
        return nullptr;
    const RECT rc = WindowRect(hwnd);
    const int w = std::max<LONG>(1, rc.right - rc.left);
    const int h = std::max<LONG>(1, rc.bottom - rc.top);
    auto out = Surface::Create(w, h);
    if (!out)
        return nullptr;
    const bool layered = (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
    // A layered window shows nothing until it is presented or given
    // attributes.
    if (layered && !p.updateLayered && !p.attributeAlpha && !p.colorKeyed)
        return out;
    cairo_t* cr = cairo_create(out->Cairo());
    if (layered && p.updateLayered) {
        if (p.presented) {
            cairo_set_source_surface(cr, p.presented->Cairo(), 0, 0);
            cairo_paint_with_alpha(cr, p.constantAlpha / 255.0);
        }
    } else if (p.paint) {
        // Ordinary windows are opaque; unpainted pixels show the window colour.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_surface(cr, p.paint->Cairo(), 0, 0);
        cairo_paint(cr);
        if (layered && p.colorKeyed) {
            cairo_destroy(cr);
            out->Flush();
            const uint32_t key = 0xFF000000u | (GetRValue(p.colorKey) << 16) | (GetGValue(p.colorKey) << 8) | GetBValue(p.colorKey);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (out->Row(y)[x] == key)
                        out->Row(y)[x] = 0;
            out->MarkDirty();
            cr = cairo_create(out->Cairo());
        }
        if (layered && p.attributeAlpha) {
            auto faded = Surface::Create(w, h);
            cairo_t* fc = cairo_create(faded->Cairo());
            cairo_set_source_surface(fc, out->Cairo(), 0, 0);
            cairo_paint_with_alpha(fc, p.constantAlpha / 255.0);
            cairo_destroy(fc);
            cairo_destroy(cr);
            return faded;
        }
    }
    cairo_destroy(cr);
    out->Flush();
    return out;
}

std::vector<HWND> TopLevelWindowsBottomUp()
{
    std::vector<HWND> topDown;
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            if (IsWindowVisible(hwnd))
                reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&topDown));
    std::reverse(topDown.begin(), topDown.end());
    return topDown;
}

std::shared_ptr<Surface> Compositor::ComposeDesktop()
{
    const int w = std::clamp(GetSystemMetrics(SM_CXSCREEN), 1, Surface::kMaxSide);
    const int h = std::clamp(GetSystemMetrics(SM_CYSCREEN), 1, Surface::kMaxSide);
    auto desktop = Surface::Create(w, h);
    if (!desktop)
        return nullptr;
    cairo_t* cr = cairo_create(desktop->Cairo());
    SetCairoColor(cr, m_desktopColor);
    cairo_paint(cr);
    for (HWND hwnd : TopLevelWindowsBottomUp()) {
        auto pixels = ComposeWindow(hwnd);
        if (!pixels)
            continue;
        const RECT rc = WindowRect(hwnd);
        cairo_set_source_surface(cr, pixels->Cairo(), rc.left, rc.top);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    desktop->Flush();
    return desktop;
}

}  // namespace kx::draw

using kx::draw::Compositor;

BOOL UpdateLayeredWindow(HWND hwnd, HDC, POINT* pptDst, SIZE* psize, HDC hdcSrc, POINT* pptSrc, COLORREF, BLENDFUNCTION* pblend,
                         DWORD flags)
{
    if (!IsWindow(hwnd) || !(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED))
        return FALSE;
    if ((flags & ULW_ALPHA) && (!pblend || pblend->BlendOp != AC_SRC_OVER))
        return FALSE;
    if (psize && (psize->cx <= 0 || psize->cy <= 0 || psize->cx > kx::draw::Surface::kMaxSide || psize->cy > kx::draw::Surface::kMaxSide))
        return FALSE;
    RECT rc{0, 0, 0, 0};
    GetWindowRect(hwnd, &rc);
    if (pptDst || psize) {
        const int x = pptDst ? pptDst->x : rc.left;
        const int y = pptDst ? pptDst->y : rc.top;
        const int cx = psize ? psize->cx : rc.right - rc.left;
        const int cy = psize ? psize->cy : rc.bottom - rc.top;
        if (x != rc.left || y != rc.top || cx != rc.right - rc.left || cy != rc.bottom - rc.top)
            SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
        rc = RECT{x, y, x + cx, y + cy};
    }
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    const bool alpha = (flags & ULW_ALPHA) != 0;
    const BYTE constant = alpha ? pblend->SourceConstantAlpha : 255;
    const bool perPixel = alpha && (pblend->AlphaFormat & AC_SRC_ALPHA);
    if (!hdcSrc)
        return Compositor::Instance().Present(hwnd, nullptr, 0, 0, w, h, constant, perPixel, (flags & ULW_OPAQUE) != 0) ? TRUE : FALSE;
    kx::draw::DCTarget src;
    if (!kx::draw::ResolveDC(hdcSrc, src))
        return FALSE;
    const int sx = (pptSrc ? pptSrc->x : 0) + static_cast<int>(src.dx);
    const int sy = (pptSrc ? pptSrc->y : 0) + static_cast<int>(src.dy);
    if (sx < 0 || sy < 0 || sx + w > src.surface->Width() || sy + h > src.surface->Height())
        return FALSE;  // the source must cover the whole window
    return Compositor::Instance().Present(hwnd, src.surface.get(), sx, sy, w, h, constant, perPixel, (flags & ULW_OPAQUE) != 0) ? TRUE : FALSE;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE alpha, DWORD flags)
{
    if (!IsWindow(hwnd) || !(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED))
        return FALSE;
    return Compositor::Instance().SetAttributes(hwnd, crKey, alpha, flags) ? TRUE : FALSE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* crKey, BYTE* alpha, DWORD* flags)
{
    if (!IsWindow(hwnd))
        return FALSE;
    return Compositor::Instance().GetAttributes(hwnd, crKey, alpha, flags) ? TRUE : FALSE;
}

namespace kx::screen {

bool WriteDesktopPng(const char* path)
{
    auto desktop = Compositor::Instance().ComposeDesktop();
    return path && desktop && kx::draw::WritePng(*desktop, path);
}

bool WriteWindowPng(HWND hwnd, const char* path)
{
    auto pixels = Compositor::Instance().ComposeWindow(hwnd);
    return path && pixels && kx::draw::WritePng(*pixels, path);
}

DWORD GetDesktopPixel(int x, int y)
{
    auto desktop = Compositor::Instance().ComposeDesktop();
    return desktop ? kx::draw::Unpremultiply(desktop->Pixel(x, y)) : 0;
}

DWORD GetPresentedPixel(HWND hwnd, int x, int y)
{
    auto pixels = Compositor::Instance().ComposeWindow(hwnd);
    return pixels ? kx::draw::Unpremultiply(pixels->Pixel(x, y)) : 0;
}

BYTE GetPresentedConstantAlpha(HWND hwnd)
{
    kx::draw::WindowPixels p;
    return Compositor::Instance().Snapshot(hwnd, p) ? p.constantAlpha : 255;
}

unsigned GetPresentCount(HWND hwnd)
{
    kx::draw::WindowPixels p;
    return Compositor::Instance().Snapshot(hwnd, p) ? p.presentCount : 0;
}

void SetDesktopColor(COLORREF color) { Compositor::Instance().SetDesktopColor(color & 0xFFFFFF); }

HWND WindowAtPoint(POINT pt)
{
    auto windows = kx::draw::TopLevelWindowsBottomUp();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        HWND hwnd = *it;
        RECT rc{0, 0, 0, 0};
        GetWindowRect(hwnd, &rc);
        if (pt.x < rc.left || pt.x >= rc.right || pt.y < rc.top || pt.y >= rc.bottom)
            continue;
        const LONG ex = GetWindowLongW(hwnd, GWL_EXSTYLE);
        if (ex & WS_EX_TRANSPARENT)
            continue;
        if ((ex & WS_EX_LAYERED) && (GetPresentedPixel(hwnd, pt.x - rc.left, pt.y - rc.top) >> 24) == 0)
            continue;
        return hwnd;
    }
    return nullptr;
}

}  // namespace kx::screen
