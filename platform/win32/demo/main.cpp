// Drawing demo: a skinned layered panel with a picture and a button is put
// on the virtual desktop, the button is clicked by an input script, and the
// desktop is written to PNG before and after. With --display the desktop is
// also shown in an X window and stays until Escape is pressed.
#include "win32/gdiplus.h"
#include "win32/input.h"
#include "win32/screen.h"
#include "win32/sim.h"
#include "win32/winuser.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

using namespace Gdiplus;

namespace {

constexpr int kWidth = 320, kHeight = 180;
const RECT kButton{100, 124, 220, 160};

struct Panel {
    HWND hwnd = nullptr;
    std::unique_ptr<Bitmap> backdrop;
    bool hover = false;
    bool pressed = false;
    int clicks = 0;
} g_panel;

bool Inside(const RECT& rc, LPARAM lp)
{
    const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
    return x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
}

GraphicsPath* RoundedRect(REAL x, REAL y, REAL w, REAL h, REAL r)
{
    auto* p = new GraphicsPath();
    p->AddArc(x + w - 2 * r, y, 2 * r, 2 * r, 270, 90);
    p->AddArc(x + w - 2 * r, y + h - 2 * r, 2 * r, 2 * r, 0, 90);
    p->AddArc(x, y + h - 2 * r, 2 * r, 2 * r, 90, 90);
    p->AddArc(x, y, 2 * r, 2 * r, 180, 90);
    p->CloseFigure();
    return p;
}

// Composes the panel into a 32-bit surface and hands it to the window.
void Render()
{
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kWidth, kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    {
        Graphics g(mem);
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
        g.SetTextRenderingHint(TextRenderingHintAntiAlias);
        std::unique_ptr<GraphicsPath> outline(RoundedRect(0, 0, kWidth - 1, kHeight - 1, 12));
        g.SetClip(outline.get());
        if (g_panel.backdrop)
            g.DrawImage(g_panel.backdrop.get(), Rect(0, 0, kWidth, kHeight));
        g.ResetClip();
        Pen border(Color(0xE0DDDDDD), 2);
        g.DrawPath(&border, outline.get());

        Font title(u"Tahoma", 12, FontStyleBold, UnitPoint);
        SolidBrush white(Color(255, 240, 244, 250));
        StringFormat centred;
        centred.SetAlignment(StringAlignmentCenter);
        centred.SetLineAlignment(StringAlignmentCenter);
        g.DrawString(u"Kelvanex drawing demo", -1, &title, RectF(0, 8, kWidth, 30), &centred, &white);

        const bool done = g_panel.clicks > 0;
        const Color top = done ? Color(255, 70, 190, 110) : g_panel.hover ? Color(255, 90, 160, 240) : Color(255, 60, 130, 220);
        const Color bottom = g_panel.pressed ? top : done ? Color(255, 30, 120, 60) : Color(255, 25, 70, 150);
        const RectF button(REAL(kButton.left), REAL(kButton.top), REAL(kButton.right - kButton.left), REAL(kButton.bottom - kButton.top));
        LinearGradientBrush fill(RectF(button.X, button.Y - 1, button.Width, button.Height + 2), top, bottom, LinearGradientModeVertical);
        std::unique_ptr<GraphicsPath> shape(RoundedRect(button.X, button.Y, button.Width, button.Height, 8));
        g.FillPath(&fill, shape.get());
        Pen edge(Color(200, 255, 255, 255), 1);
        g.DrawPath(&edge, shape.get());
        Font caption(u"Tahoma", 10, FontStyleRegular, UnitPoint);
        const char16_t* text = done ? u"Applied" : u"Apply";
        g.DrawString(text, -1, &caption, button, &centred, &white);

        StringFormat ellipsis;
        ellipsis.SetFormatFlags(StringFormatFlagsNoWrap);
        ellipsis.SetTrimming(StringTrimmingEllipsisCharacter);
        ellipsis.SetAlignment(StringAlignmentCenter);
        Font small(u"Tahoma", 8, FontStyleRegular, UnitPoint);
        SolidBrush grey(Color(255, 170, 185, 205));
        g.DrawString(u"Layered window with per-pixel alpha, composed on the virtual desktop", -1, &small, RectF(20, 40, kWidth - 40, 16),
                     &ellipsis, &grey);
    }
    RECT rc{};
    GetWindowRect(g_panel.hwnd, &rc);
    POINT dst{rc.left, rc.top}, origin{0, 0};
    SIZE size{kWidth, kHeight};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(g_panel.hwnd, screen, &dst, &size, mem, &origin, 0, &blend, ULW_ALPHA);
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_MOUSEMOVE:
        if (Inside(kButton, lp) != g_panel.hover) {
            g_panel.hover = !g_panel.hover;
            Render();
        }
        return 0;
    case WM_LBUTTONDOWN:
        if (Inside(kButton, lp)) {
            g_panel.pressed = true;
            SetCapture(hwnd);
            Render();
        }
        return 0;
    case WM_LBUTTONUP:
        if (g_panel.pressed) {
            g_panel.pressed = false;
            ReleaseCapture();
            if (Inside(kButton, lp))
                ++g_panel.clicks;
            Render();
        }
        return 0;
    case WM_KEYDOWN:
        if (wp == VK_ESCAPE)
            DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string out = ".";
    bool display = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (std::strcmp(argv[i], "--display") == 0)
            display = true;
        else {
            std::fprintf(stderr, "usage: %s [--out FOLDER] [--display]\n", argv[0]);
            return 2;
        }
    }

    // The picture lives on drive C: of the demo's own folder tree.
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("kx-draw-demo-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::create_directories(root / "C" / "Demo", ec);
    fs::copy_file(fs::path(KX_DEMO_DIR) / "backdrop.png", root / "C" / "Demo" / "backdrop.png", fs::copy_options::overwrite_existing, ec);
    kx::win32::SetFileSystemRoot(root.string());

    ULONG_PTR token = 0;
    GdiplusStartupInput startup;
    GdiplusStartup(&token, &startup, nullptr);
    g_panel.backdrop = std::make_unique<Bitmap>(u"C:\\Demo\\backdrop.png");
    if (g_panel.backdrop->GetLastStatus() != Ok)
        std::fprintf(stderr, "demo: backdrop picture not loaded (status %d)\n", g_panel.backdrop->GetLastStatus());

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = PanelProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = u"KxDrawDemoPanel";
    RegisterClassExW(&wc);
    const int x = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
    g_panel.hwnd = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, wc.lpszClassName, u"Demo", WS_POPUP, x, y, kWidth, kHeight, nullptr,
                                   nullptr, nullptr, nullptr);
    if (!g_panel.hwnd) {
        std::fprintf(stderr, "demo: window not created\n");
        return 1;
    }
    ShowWindow(g_panel.hwnd, SW_SHOW);
    Render();
    PumpMessages();
    if (display && !kx::screen::OpenDisplay())
        std::fprintf(stderr, "demo: no X display; running headless\n");

    const std::string before = out + "/demo_before.png", after = out + "/demo_after.png";
    kx::screen::WriteDesktopPng(before.c_str());
    const POINT centre{x + (kButton.left + kButton.right) / 2, y + (kButton.top + kButton.bottom) / 2};
    const DWORD pixelBefore = kx::screen::GetDesktopPixel(centre.x, centre.y - 8);

    std::string error;
    const std::string script = "move " + std::to_string(centre.x) + " " + std::to_string(centre.y) + "\nclick left\npump\n";
    if (!kx::win32::RunInputScript(script, &error))
        std::fprintf(stderr, "demo: input script failed: %s\n", error.c_str());
    PumpMessages();
    kx::screen::WriteDesktopPng(after.c_str());
    const DWORD pixelAfter = kx::screen::GetDesktopPixel(centre.x, centre.y - 8);
    std::printf("demo: %d click(s); button pixel %08X -> %08X; wrote %s and %s\n", g_panel.clicks, static_cast<unsigned>(pixelBefore),
                static_cast<unsigned>(pixelAfter), before.c_str(), after.c_str());
    const bool ok = g_panel.clicks == 1 && pixelBefore != pixelAfter;

    if (kx::screen::DisplayOpen()) {
        std::printf("demo: showing the desktop; press Escape in the panel to quit\n");
        std::fflush(stdout);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        kx::screen::CloseDisplay();
    } else {
        DestroyWindow(g_panel.hwnd);
    }
    g_panel.backdrop.reset();
    GdiplusShutdown(token);
    fs::remove_all(root, ec);
    return ok ? 0 : 1;
}
