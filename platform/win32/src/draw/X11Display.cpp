// The on-screen backend: the composed desktop in an X11 window, kept up to
// date by a background thread that also turns the X pointer and keyboard
// into desktop input.
#include "Compositor.h"

#include "win32/input.h"
#include "win32/winuser.h"
#include "win32/screen.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#ifdef KX_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#endif

namespace kx::screen {

#ifdef KX_HAVE_X11
namespace {

struct XState {
    std::mutex lock;  // every Xlib call
    ::Display* display = nullptr;
    ::Window window = 0;
    GC gc = nullptr;
    int width = 0, height = 0;
    RECT visible{};  // the window's part on the screen, as last looked at
    std::thread pump;
    bool running = false;
    unsigned shownGeneration = 0;
};

XState& State()
{
    static auto* s = new XState();
    return *s;
}

// The window's part on the screen, in window coordinates (looked at anew
// and kept); the caller holds the lock.
RECT VisibleLocked(XState& s)
{
    s.visible = RECT{};
    if (!s.display)
        return RECT{};
    ::Window root = DefaultRootWindow(s.display), child = 0;
    XWindowAttributes screen{};
    int x = 0, y = 0;
    if (!XGetWindowAttributes(s.display, root, &screen) ||
        !XTranslateCoordinates(s.display, s.window, root, 0, 0, &x, &y, &child))
        return RECT{};
    RECT visible{std::max(0, -x), std::max(0, -y), std::min(s.width, screen.width - x), std::min(s.height, screen.height - y)};
    if (visible.right <= visible.left || visible.bottom <= visible.top)
        visible = RECT{};
    s.visible = visible;
    return visible;
}

UINT VirtualKey(KeySym sym)
{
    if (sym >= XK_a && sym <= XK_z)
        return static_cast<UINT>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z)
        return static_cast<UINT>('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9)
        return static_cast<UINT>('0' + (sym - XK_0));
    if (sym >= XK_F1 && sym <= XK_F12)
        return static_cast<UINT>(VK_F1 + (sym - XK_F1));
    switch (sym) {
    case XK_Return: case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_BackSpace: return VK_BACK;
    case XK_Tab: return VK_TAB;
    case XK_space: return VK_SPACE;
    case XK_Left: return VK_LEFT;
    case XK_Right: return VK_RIGHT;
    case XK_Up: return VK_UP;
    case XK_Down: return VK_DOWN;
    case XK_Home: return VK_HOME;
    case XK_End: return VK_END;
    case XK_Delete: return VK_DELETE;
    case XK_Prior: return VK_PRIOR;
    case XK_Next: return VK_NEXT;
    case XK_Shift_L: case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L: case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L: case XK_Alt_R: return VK_MENU;
    case XK_minus: return VK_OEM_MINUS;
    case XK_period: return VK_OEM_PERIOD;
    case XK_comma: return VK_OEM_COMMA;
    default: return 0;
    }
}

// Puts the composed desktop into the window; the caller holds the lock.
void ShowLocked(XState& s)
{
    auto desktop = kx::draw::Compositor::Instance().ComposeDesktop();
    if (!desktop)
        return;
    desktop->Flush();
    const int w = std::min(desktop->Width(), s.width), h = std::min(desktop->Height(), s.height);
    const int depth = DefaultDepth(s.display, DefaultScreen(s.display));
    Visual* visual = DefaultVisual(s.display, DefaultScreen(s.display));
    // The X image borrows a copy of the rows (Xlib frees it with the image).
    auto* data = static_cast<char*>(std::malloc(static_cast<size_t>(w) * h * 4));
    if (!data)
        return;
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = desktop->Row(y);
        auto* out = reinterpret_cast<uint32_t*>(data) + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x)
            out[x] = row[x] & 0x00FFFFFFu;  // the desktop itself is opaque
    }
    XImage* image = XCreateImage(s.display, visual, static_cast<unsigned>(depth), ZPixmap, 0, data, static_cast<unsigned>(w),
                                 static_cast<unsigned>(h), 32, w * 4);
    if (!image) {
        std::free(data);
        return;
    }
    XPutImage(s.display, s.window, s.gc, image, 0, 0, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XDestroyImage(image);
    XFlush(s.display);
}

void HandleEvent(const XEvent& e)
{
    using kx::win32::MouseButton;
    switch (e.type) {
    case MotionNotify:
        kx::win32::InputMouseMove(e.xmotion.x, e.xmotion.y);
        break;
    case ButtonPress:
    case ButtonRelease: {
        const bool down = e.type == ButtonPress;
        kx::win32::InputMouseMove(e.xbutton.x, e.xbutton.y);
        switch (e.xbutton.button) {
        case Button1: kx::win32::InputMouseButton(MouseButton::Left, down); break;
        case Button2: kx::win32::InputMouseButton(MouseButton::Middle, down); break;
        case Button3: kx::win32::InputMouseButton(MouseButton::Right, down); break;
        case Button4: if (down) kx::win32::InputMouseWheel(WHEEL_DELTA); break;
        case Button5: if (down) kx::win32::InputMouseWheel(-WHEEL_DELTA); break;
        default: break;
        }
        break;
    }
    case KeyPress:
    case KeyRelease: {
        XKeyEvent key = e.xkey;
        char text[8];
        KeySym sym = 0;
        XLookupString(&key, text, sizeof text, &sym, nullptr);
        if (const UINT vk = VirtualKey(sym))
            kx::win32::InputKey(vk, e.type == KeyPress);
        break;
    }
    default:
        break;
    }
}

void Pump()
{
    XState& s = State();
    while (true) {
        {
            std::lock_guard<std::mutex> guard(s.lock);
            if (!s.running)
                return;
            bool exposed = false;
            while (XPending(s.display)) {
                XEvent e;
                XNextEvent(s.display, &e);
                if (e.type == Expose)
                    exposed = true;
                else
                    HandleEvent(e);
            }
            const unsigned generation = kx::draw::Compositor::Instance().Generation();
            if (exposed || generation != s.shownGeneration) {
                s.shownGeneration = generation;
                ShowLocked(s);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

}  // namespace

bool DisplayAvailable()
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return false;
    ::Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    XCloseDisplay(d);
    return true;
}

bool OpenDisplay()
{
    XState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.display)
        return true;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return false;
    XInitThreads();
    s.display = XOpenDisplay(nullptr);
    if (!s.display)
        return false;
    const int screen = DefaultScreen(s.display);
    s.width = std::max(1, GetSystemMetrics(SM_CXSCREEN));
    s.height = std::max(1, GetSystemMetrics(SM_CYSCREEN));
    s.window = XCreateSimpleWindow(s.display, RootWindow(s.display, screen), 0, 0, static_cast<unsigned>(s.width),
                                   static_cast<unsigned>(s.height), 0, BlackPixel(s.display, screen), BlackPixel(s.display, screen));
    XStoreName(s.display, s.window, "Kelvanex desktop");
    XSelectInput(s.display, s.window,
                 ExposureMask | PointerMotionMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    s.gc = XCreateGC(s.display, s.window, 0, nullptr);
    XMapWindow(s.display, s.window);
    // Wait until the window is on the screen.
    while (true) {
        XEvent e;
        XNextEvent(s.display, &e);
        if (e.type == MapNotify)
            break;
    }
    ShowLocked(s);
    VisibleLocked(s);
    s.shownGeneration = kx::draw::Compositor::Instance().Generation();
    s.running = true;
    s.pump = std::thread(Pump);
    return true;
}

void CloseDisplay()
{
    XState& s = State();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.display)
            return;
        s.running = false;
    }
    if (s.pump.joinable())
        s.pump.join();
    std::lock_guard<std::mutex> guard(s.lock);
    XFreeGC(s.display, s.gc);
    XDestroyWindow(s.display, s.window);
    XCloseDisplay(s.display);
    s.display = nullptr;
    s.window = 0;
    s.gc = nullptr;
    s.visible = RECT{};
}

bool DisplayOpen()
{
    XState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.display != nullptr;
}

bool RefreshDisplay()
{
    XState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.display)
        return false;
    s.shownGeneration = kx::draw::Compositor::Instance().Generation();
    ShowLocked(s);
    XSync(s.display, False);
    VisibleLocked(s);
    return true;
}

namespace {

// Xlib's own handler ends the program on any error; while a read-back runs
// an error only fails the read.
int g_readError = 0;
int RecordReadError(::Display*, XErrorEvent* error)
{
    g_readError = error->error_code;
    return 0;
}

}  // namespace

RECT DisplayVisibleRect()
{
    XState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return VisibleLocked(s);
}

bool ReadDisplayPixel(int x, int y, DWORD* rgb)
{
    XState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.display || !rgb)
        return false;
    // The server answers a read of a pixel off the screen with an error.
    const POINT at{x, y};
    if (!::PtInRect(&s.visible, at))
        return false;
    g_readError = 0;
    const auto previous = XSetErrorHandler(RecordReadError);
    XImage* image = XGetImage(s.display, s.window, x, y, 1, 1, AllPlanes, ZPixmap);
    XSetErrorHandler(previous);
    if (!image)
        return false;
    *rgb = static_cast<DWORD>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return g_readError == 0;
}

#else

bool DisplayAvailable() { return false; }
bool OpenDisplay() { return false; }
void CloseDisplay() {}
bool DisplayOpen() { return false; }
bool RefreshDisplay() { return false; }
RECT DisplayVisibleRect() { return RECT{}; }
bool ReadDisplayPixel(int, int, DWORD*) { return false; }

#endif

}  // namespace kx::screen
