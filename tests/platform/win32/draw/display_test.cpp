// The on-screen backend against a real X server: an Xvfb started by the
// test itself. The composed desktop must arrive in the X window, and the X
// pointer must reach the desktop's input. Skipped where Xvfb is missing.
#include "win32/gdi.h"
#include "win32/screen.h"
#include "win32/winuser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

namespace {

std::string FindProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= all.size()) {
        const size_t end = all.find(':', start);
        const std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = dir + "/" + name;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

class XServer {
public:
    // Two Xvfb started at the same instant can pick the same display and
    // one of them then exits: try again until ours is the one that runs.
    bool Start(const char* screen = "1920x1080x24")
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (StartOnce(screen) && Alive())
                return true;
            Stop();
        }
        return false;
    }
    ~XServer() { Stop(); }

private:
    bool Alive() { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }
    void Stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }
    bool StartOnce(const char* screen)
    {
        const std::string xvfb = FindProgram("Xvfb");
        if (xvfb.empty())
            return false;
        // Xvfb picks a free display itself and writes its number to the
        // pipe once it accepts connections: no collision with another X
        // server on this machine, no guessing when it is ready.
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return false;
        m_display = ":" + number;
        setenv("DISPLAY", m_display.c_str(), 1);
        for (int i = 0; i < 100; ++i) {
            if (kx::screen::DisplayAvailable())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string m_display;
    pid_t m_pid = -1;
};

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(hwnd, msg, wp, lp); }

TEST(Display, DesktopAppearsOnXAndPointerComesBack)
{
    XServer server;
    if (!server.Start())
        GTEST_SKIP() << "Xvfb is not available";

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = u"DisplayTestWindow";
    RegisterClassExW(&wc);
    HWND hwnd = CreateWindowExW(WS_EX_LAYERED, wc.lpszClassName, u"", WS_POPUP | WS_VISIBLE, 50, 60, 40, 30, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 40, -30, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    HBRUSH green = CreateSolidBrush(RGB(10, 200, 30));
    RECT all{0, 0, 40, 30};
    FillRect(mem, &all, green);
    POINT dst{50, 60}, origin{0, 0};
    SIZE size{40, 30};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(UpdateLayeredWindow(hwnd, nullptr, &dst, &size, mem, &origin, 0, &blend, ULW_ALPHA));

    // A freshly started server on a loaded machine can refuse the first
    // connections for a moment.
    bool opened = false;
    for (int attempt = 0; attempt < 50 && !(opened = kx::screen::OpenDisplay()); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(opened);
    ASSERT_TRUE(kx::screen::RefreshDisplay());
    DWORD rgb = 0;
    ASSERT_TRUE(kx::screen::ReadDisplayPixel(60, 70, &rgb));
    EXPECT_EQ(rgb, 0x0AC81Eu);
    ASSERT_TRUE(kx::screen::ReadDisplayPixel(5, 5, &rgb));
    EXPECT_EQ(rgb, 0x3A6EA5u);

    // Moving the X pointer over the window moves the desktop's cursor.
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    XWarpPointer(x, 0, DefaultRootWindow(x), 0, 0, 0, 0, 65, 75);
    XFlush(x);
    POINT cursor{0, 0};
    for (int i = 0; i < 100; ++i) {
        GetCursorPos(&cursor);
        if (cursor.x == 65 && cursor.y == 75)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(cursor.x, 65);
    EXPECT_EQ(cursor.y, 75);
    XCloseDisplay(x);

    kx::screen::CloseDisplay();
    EXPECT_FALSE(kx::screen::DisplayOpen());
    SelectObject(mem, old);
    DeleteObject(green);
    DeleteObject(dib);
    DeleteDC(mem);
    DestroyWindow(hwnd);
}

// An X screen smaller than the desktop (xvfb-run's own 1280 x 1024) shows
// its top-left part: pixels there read back, those beyond answer false
// (the server refuses them; the program goes on).
TEST(Display, AScreenSmallerThanTheDesktopShowsItsTopLeftPart)
{
    XServer server;
    if (!server.Start("1280x1024x24"))
        GTEST_SKIP() << "Xvfb is not available";
    ASSERT_GT(GetSystemMetrics(SM_CXSCREEN), 1280);
    bool opened = false;
    for (int attempt = 0; attempt < 50 && !(opened = kx::screen::OpenDisplay()); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(opened);
    ASSERT_TRUE(kx::screen::RefreshDisplay());
    const RECT visible = kx::screen::DisplayVisibleRect();
    EXPECT_EQ(visible.left, 0);
    EXPECT_EQ(visible.top, 0);
    EXPECT_EQ(visible.right, 1280);
    EXPECT_EQ(visible.bottom, std::min(1024, static_cast<int>(GetSystemMetrics(SM_CYSCREEN))));
    DWORD rgb = 0;
    ASSERT_TRUE(kx::screen::ReadDisplayPixel(1279, 5, &rgb));
    EXPECT_EQ(rgb, kx::screen::GetDesktopPixel(1279, 5) & 0xFFFFFF);
    EXPECT_FALSE(kx::screen::ReadDisplayPixel(1280, 5, &rgb));
    EXPECT_FALSE(kx::screen::ReadDisplayPixel(GetSystemMetrics(SM_CXSCREEN) - 1, 5, &rgb));
    // Still answering after the refused reads.
    EXPECT_TRUE(kx::screen::ReadDisplayPixel(5, 5, &rgb));
    kx::screen::CloseDisplay();
    const RECT closed = kx::screen::DisplayVisibleRect();
    EXPECT_EQ(closed.right - closed.left, 0);
}

}  // namespace
