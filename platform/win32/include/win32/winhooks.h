// Meeting point of the window manager and the drawing half. The window
// manager owns windows, their geometry, z-order and update rectangles; the
// drawing half owns device contexts and pixels. The drawing half registers
// its entry points once (SetDrawHooks) and hears about every change that
// matters to a compositor through windowChanged. Any entry may be null: the
// window manager then behaves as if drawing did nothing (null DCs).
#pragma once

#include "win32/windef.h"

namespace kx::win32 {

enum class WindowChange {
    Created,     // after WM_NCCREATE/WM_CREATE succeeded
    Moved,       // position or size changed (window rectangle)
    Shown,       // became visible
    Hidden,      // became hidden
    ZOrder,      // its place among its siblings changed
    Style,       // style or extended style changed
    Invalidated, // its update rectangle grew
    Destroyed,   // before the handle goes away (after WM_NCDESTROY)
};

struct DrawHooks {
    // DC for the client area of hwnd (GetDC) or the whole window (window =
    // true, GetWindowDC); BeginPaint uses it with the update rectangle,
    // in client coordinates, as clip. A null hwnd (GetDC(NULL)) or the
    // desktop window asks for the screen.
    HDC (*acquireDC)(HWND hwnd, bool window, const RECT* clip);
    // Gives back a DC from acquireDC; answers 1 when it was one.
    int (*releaseDC)(HWND hwnd, HDC dc);
    // Fills rect of dc with brush: the default WM_ERASEBKGND with the class
    // background brush (which may be a system colour index + 1).
    void (*fillRect)(HDC dc, const RECT* rect, HBRUSH brush);
    // Whether the layered window hwnd lets the mouse through at the screen
    // point (its pixel there is fully transparent). Called with the window
    // manager's lock held: it must not call the window manager, and must not
    // wait for a lock that is ever held while calling it.
    bool (*hitTransparent)(HWND hwnd, POINT screen);
    // Called without the window manager's lock held, on the thread that
    // made the change.
    void (*windowChanged)(HWND hwnd, WindowChange change);
};

// Registers the hooks (copied); null removes them.
void SetDrawHooks(const DrawHooks* hooks);

}  // namespace kx::win32
