// Layered windows on the virtual desktop: per-pixel and constant alpha,
// z-order composition, hit testing through transparent pixels, and window
// DCs of ordinary windows.
#include "support/golden.h"
#include "win32/gdiplus.h"
#include "win32/screen.h"
#include "win32/winuser.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(hwnd, msg, wp, lp); }

ATOM Class()
{
    static ATOM atom = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = u"DrawTestWindow";
        return RegisterClassExW(&wc);
    }();
    return atom;
}

HWND MakeWindow(DWORD exStyle, int x, int y, int w, int h)
{
    Class();
    HWND hwnd = CreateWindowExW(exStyle, u"DrawTestWindow", u"", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(hwnd, nullptr);
    return hwnd;
}

// A 32-bit top-down DIB in a memory DC, filled by GDI+.
struct Picture {
    HDC dc;
    HBITMAP dib;
    HGDIOBJ old;
    Picture(int w, int h, Gdiplus::Color fill)
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, dib);
        Gdiplus::Graphics g(dc);
        g.Clear(fill);
    }
    ~Picture()
    {
        SelectObject(dc, old);
        DeleteObject(dib);
        DeleteDC(dc);
    }
};

BOOL Present(HWND hwnd, HDC src, int w, int h, int transparency)
{
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    POINT dst{rc.left, rc.top}, origin{0, 0};
    SIZE size{w, h};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>((100 - transparency) * 255 / 100), AC_SRC_ALPHA};
    HDC screen = GetDC(nullptr);
    const BOOL ok = UpdateLayeredWindow(hwnd, screen, &dst, &size, src, &origin, 0, &blend, ULW_ALPHA);
    ReleaseDC(nullptr, screen);
    return ok;
}

TEST(Layered, TransparencyGivesPresentedAlpha)
{
    HWND hwnd = MakeWindow(WS_EX_LAYERED, 100, 100, 40, 30);
    Picture pic(40, 30, Gdiplus::Color(255, 200, 100, 50));
    {
        Gdiplus::Graphics g(pic.dc);
        Gdiplus::SolidBrush soft(Gdiplus::Color(128, 255, 255, 255));
        g.FillRectangle(&soft, 20, 0, 20, 30);
    }
    // The three presentations side by side, as the golden picture holds them.
    kx::drawtest::Picture strip;
    strip.width = 120;
    strip.height = 30;
    strip.pixels.resize(120 * 30);
    const struct {
        int transparency;
        BYTE alpha;
    } cases[] = {{0, 255}, {50, 127}, {100, 0}};
    int column = 0;
    for (const auto& c : cases) {
        ASSERT_TRUE(Present(hwnd, pic.dc, 40, 30, c.transparency));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const DWORD p = kx::screen::GetPresentedPixel(hwnd, x, y);
                const DWORD a = p >> 24;
                auto pm = [a](DWORD ch) { return (ch * a + 127) / 255; };
                strip.pixels[y * 120 + column + x] = (a << 24) | (pm((p >> 16) & 0xff) << 16) | (pm((p >> 8) & 0xff) << 8) | pm(p & 0xff);
            }
        column += 40;
        EXPECT_EQ(kx::screen::GetPresentedConstantAlpha(hwnd), c.alpha) << c.transparency;
        EXPECT_EQ(static_cast<BYTE>(kx::screen::GetPresentedPixel(hwnd, 10, 10) >> 24), c.alpha) << c.transparency;
        // Over the desktop the window's colour shows in proportion.
        const DWORD d = kx::screen::GetDesktopPixel(110, 110);
        const int expectRed = (200 * c.alpha + 58 * (255 - c.alpha) + 127) / 255;
        EXPECT_NEAR(static_cast<int>((d >> 16) & 0xff), expectRed, 2) << c.transparency;
    }
    EXPECT_TRUE(kx::drawtest::MatchesGolden(strip, "layered_alpha"));
    // Fully transparent: the pointer goes through to what lies below.
    EXPECT_NE(kx::screen::WindowAtPoint(POINT{110, 110}), hwnd);
    Present(hwnd, pic.dc, 40, 30, 0);
    EXPECT_EQ(kx::screen::WindowAtPoint(POINT{110, 110}), hwnd);
    DestroyWindow(hwnd);
}

TEST(Layered, PerPixelAlphaAndZOrder)
{
    HWND below = MakeWindow(WS_EX_LAYERED, 300, 300, 20, 20);
    HWND above = MakeWindow(WS_EX_LAYERED, 310, 300, 20, 20);
    Picture red(20, 20, Gdiplus::Color(255, 255, 0, 0));
    Picture half(20, 20, Gdiplus::Color(0, 0, 0, 0));
    {
        // Left half of the upper window is clear, right half half-opaque blue.
        Gdiplus::Graphics g(half.dc);
        Gdiplus::SolidBrush blue(Gdiplus::Color(128, 0, 0, 255));
        g.FillRectangle(&blue, 10, 0, 10, 20);
    }
    ASSERT_TRUE(Present(below, red.dc, 20, 20, 0));
    ASSERT_TRUE(Present(above, half.dc, 20, 20, 0));
    // Created later, the upper window is on top.
    EXPECT_EQ(kx::screen::GetDesktopPixel(315, 305), 0xFFFF0000u);  // clear part shows red
    const DWORD mixed = kx::screen::GetDesktopPixel(325, 305);      // blue over the desktop
    EXPECT_NEAR(static_cast<int>(mixed & 0xff), (255 * 128 + 165 * 127) / 255, 2);
    EXPECT_EQ(kx::screen::WindowAtPoint(POINT{315, 305}), below);  // through the clear pixels
    EXPECT_EQ(kx::screen::WindowAtPoint(POINT{325, 305}), above);
    // A window without WS_EX_LAYERED cannot be presented this way.
    HWND plain = MakeWindow(0, 0, 0, 10, 10);
    EXPECT_FALSE(Present(plain, red.dc, 10, 10, 0));
    // A source smaller than the window is refused.
    EXPECT_FALSE(Present(above, red.dc, 30, 30, 0));
    DestroyWindow(plain);
    DestroyWindow(above);
    DestroyWindow(below);
}

TEST(Layered, NothingShowsBeforeTheFirstPresent)
{
    HWND hwnd = MakeWindow(WS_EX_LAYERED, 900, 500, 20, 20);
    HDC dc = GetDC(hwnd);
    HBRUSH b = CreateSolidBrush(RGB(255, 255, 0));
    RECT rc{0, 0, 20, 20};
    FillRect(dc, &rc, b);  // painted, but a layered window is not shown this way
    DeleteObject(b);
    ReleaseDC(hwnd, dc);
    EXPECT_EQ(kx::screen::GetDesktopPixel(905, 505), 0xFF3A6EA5u);
    ASSERT_TRUE(SetLayeredWindowAttributes(hwnd, 0, 255, LWA_ALPHA));
    EXPECT_EQ(kx::screen::GetDesktopPixel(905, 505), 0xFFFFFF00u);
    DestroyWindow(hwnd);
}

TEST(Layered, PresentMovesAndSizesTheWindow)
{
    HWND hwnd = MakeWindow(WS_EX_LAYERED, 0, 0, 10, 10);
    Picture pic(64, 32, Gdiplus::Color(255, 0, 255, 0));
    POINT dst{500, 400}, origin{0, 0};
    SIZE size{64, 32};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(UpdateLayeredWindow(hwnd, nullptr, &dst, &size, pic.dc, &origin, 0, &blend, ULW_ALPHA));
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    EXPECT_EQ(rc.left, 500);
    EXPECT_EQ(rc.bottom, 432);
    EXPECT_EQ(kx::screen::GetDesktopPixel(563, 431), 0xFF00FF00u);
    const std::string path = ::testing::TempDir() + "layered_window.png";
    EXPECT_TRUE(kx::screen::WriteWindowPng(hwnd, path.c_str()));
    EXPECT_EQ(std::remove(path.c_str()), 0);
    DestroyWindow(hwnd);
    EXPECT_EQ(kx::screen::GetPresentCount(hwnd), 0u);
}

TEST(Layered, OrdinaryWindowsPaintThroughTheirDC)
{
    HWND hwnd = MakeWindow(0, 700, 100, 30, 20);
    HDC dc = GetDC(hwnd);
    ASSERT_NE(dc, nullptr);
    HBRUSH b = CreateSolidBrush(RGB(10, 20, 30));
    RECT rc{0, 0, 30, 20};
    FillRect(dc, &rc, b);
    DeleteObject(b);
    ReleaseDC(hwnd, dc);
    EXPECT_EQ(kx::screen::GetDesktopPixel(715, 110), 0xFF0A141Eu);
    DestroyWindow(hwnd);
    EXPECT_NE(kx::screen::GetDesktopPixel(715, 110), 0xFF0A141Eu);
}

}  // namespace
