// Per-window pixels and their composition onto the virtual desktop.
#pragma once

#include "Surface.h"
#include "win32/windef.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace kx::draw {

struct WindowPixels {
    std::shared_ptr<Surface> paint;      // what GetDC/BeginPaint draw into
    std::shared_ptr<Surface> presented;  // what UpdateLayeredWindow handed over
    bool updateLayered = false;
    bool perPixelAlpha = true;
    BYTE constantAlpha = 255;
    bool attributeAlpha = false;  // SetLayeredWindowAttributes with LWA_ALPHA
    bool colorKeyed = false;
    COLORREF colorKey = 0;
    unsigned presentCount = 0;
    RECT screenRect{0, 0, 0, 0};  // window rectangle, kept for hit tests
};

class Compositor {
public:
    static Compositor& Instance();

    // The paint surface of a top-level window, at least its window size.
    std::shared_ptr<Surface> PaintSurface(HWND root);
    void Forget(HWND hwnd);
    void Resized(HWND hwnd);
    // Whether the pointer passes through the layered window at a screen
    // point; answers from recorded state only (called under the window
    // manager's lock).
    bool PassesThrough(HWND hwnd, POINT screen);
    bool Present(HWND hwnd, const Surface* src, int sx, int sy, int w, int h, BYTE alpha, bool perPixel, bool opaque);
    bool SetAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);
    bool GetAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags);
    bool Snapshot(HWND hwnd, WindowPixels& out);

    // The window as presented: premultiplied, constant alpha applied.
    std::shared_ptr<Surface> ComposeWindow(HWND hwnd);
    std::shared_ptr<Surface> ComposeDesktop();
    void SetDesktopColor(COLORREF c) { m_desktopColor = c; Touch(); }

    void Touch() { ++m_generation; }
    unsigned Generation() const { return m_generation; }

private:
    std::mutex m_lock;
    std::map<HWND, WindowPixels> m_windows;
    std::atomic<COLORREF> m_desktopColor{0xA56E3A};  // RGB(58, 110, 165)
    std::atomic<unsigned> m_generation{1};
};

// Registers the drawing entry points with the window manager (once).
void EnsureDrawHooks();
// Visible top-level windows from the bottom of the z-order to the top.
std::vector<HWND> TopLevelWindowsBottomUp();

}  // namespace kx::draw
