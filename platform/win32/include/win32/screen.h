// The screen: a compositor that keeps every top-level window's pixels and
// composes them, in z-order, onto a virtual desktop of the size the window
// manager reports (SM_CXSCREEN x SM_CYSCREEN). Layered windows are composed
// with their per-pixel alpha and constant alpha. Scripted input goes through
// win32/input.h; the on-screen backend feeds it from the X pointer and keys.
#pragma once

#include "win32/windef.h"

namespace kx::screen {

// ---- Pixels -----------------------------------------------------------------

// Writes the composed desktop, or one window as it is presented (its own
// alpha times its constant alpha, on transparent black), to a PNG file.
bool WriteDesktopPng(const char* path);
bool WriteWindowPng(HWND hwnd, const char* path);
// Straight (not premultiplied) 0xAARRGGBB of a desktop pixel; 0 outside.
DWORD GetDesktopPixel(int x, int y);
// A window's presented pixel at window coordinates, straight ARGB, constant
// alpha applied; 0 outside or for a window that was never presented.
DWORD GetPresentedPixel(HWND hwnd, int x, int y);
// Constant alpha of the last UpdateLayeredWindow or SetLayeredWindowAttributes
// (255 for a window that has neither).
BYTE GetPresentedConstantAlpha(HWND hwnd);
// How many times the window has been presented by UpdateLayeredWindow.
unsigned GetPresentCount(HWND hwnd);
// Colour of the desktop behind all windows (default RGB(58, 110, 165)).
void SetDesktopColor(COLORREF color);

// The topmost visible top-level window under a screen point; layered
// windows let the pointer through where their presented alpha is 0.
HWND WindowAtPoint(POINT pt);

// ---- On-screen backend ------------------------------------------------------------

// True when an X display can be opened (DISPLAY is set and answers).
bool DisplayAvailable();
// Opens an X11 window showing the desktop; a background thread keeps it up
// to date and turns pointer and keys into win32/input.h events. Without X11
// or a display it answers false and everything stays headless.
bool OpenDisplay();
void CloseDisplay();
bool DisplayOpen();
// Composes and shows the desktop now and waits until the X server has it.
bool RefreshDisplay();
// The part of the desktop the X screen shows (the window clipped to the
// screen, in desktop coordinates, looked at now); empty when no display.
RECT DisplayVisibleRect();
// Reads a pixel back from the X window (0x00RRGGBB); false when no display
// or the screen did not show that pixel when the display was last opened,
// refreshed or looked at.
bool ReadDisplayPixel(int x, int y, DWORD* rgb);

}  // namespace kx::screen
