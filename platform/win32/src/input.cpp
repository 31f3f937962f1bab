// Desktop input state and input synthesis: the cursor, the key states,
// mouse tracking (leave and hover), window move drags, and the routing of
// synthetic mouse and key events to the queues of the windows they are for.
#include "desktop.h"

#include "base/wstring.h"
#include "win32/imm.h"
#include "win32/input.h"

#include <algorithm>
#include <sstream>
#include <thread>

using namespace kx::win32::detail;

namespace kx::win32::detail {

namespace {
struct MoveDrag {
    HWND window = nullptr;
    POINT anchor{0, 0};  // cursor minus window origin
};
MoveDrag& Drag()
{
    static auto* d = new MoveDrag;
    return *d;
}
}  // namespace

InputState& Input()
{
    static auto* state = new InputState;
    return *state;
}

WPARAM MouseKeyFlagsLocked()
{
    const BYTE* k = Input().keys;
    WPARAM f = 0;
    if (k[VK_LBUTTON] & 0x80)
        f |= MK_LBUTTON;
    if (k[VK_RBUTTON] & 0x80)
        f |= MK_RBUTTON;
    if (k[VK_MBUTTON] & 0x80)
        f |= MK_MBUTTON;
    if (k[VK_SHIFT] & 0x80)
        f |= MK_SHIFT;
    if (k[VK_CONTROL] & 0x80)
        f |= MK_CONTROL;
    return f;
}

bool TakeHoverLocked(DWORD tid, MSG* msg, bool remove)
{
    InputState& in = Input();
    if (!in.tracked || !(in.trackFlags & TME_HOVER) || NowLocked() < in.hoverDue)
        return false;
    Window* w = FindWindowLocked(in.tracked);
    if (!w || w->thread != tid)
        return false;
    POINT o = ClientOriginLocked(w);
    *msg = MSG{in.tracked,
               WM_MOUSEHOVER,
               MouseKeyFlagsLocked(),
               POINTTOLPARAM(in.cursor.x - o.x, in.cursor.y - o.y),
               static_cast<DWORD>(NowLocked() / 1000),
               in.cursor};
    if (remove) {
        in.trackFlags &= ~static_cast<DWORD>(TME_HOVER);  // one notice per request
        in.hoverDue = kNever;
    }
    return true;
}

void ForgetWindowInputLocked(HWND hwnd)
{
    InputState& in = Input();
    for (HWND* h : {&in.focus, &in.active, &in.foreground, &in.capture, &in.underMouse, &in.lastDownWindow})
        if (*h == hwnd)
            *h = nullptr;
    if (in.tracked == hwnd) {
        in.tracked = nullptr;
        in.trackFlags = 0;
    }
    if (Drag().window == hwnd)
        Drag().window = nullptr;
}

void SyncKeysLocked(ThreadData& t, const MSG& m)
{
    auto set = [&](UINT vk, bool down) {
        bool was = (t.keys[vk] & 0x80) != 0;
        if (down && !was)
            t.keys[vk] ^= 0x01;
        t.keys[vk] = down ? (t.keys[vk] | 0x80) : (t.keys[vk] & static_cast<BYTE>(~0x80));
    };
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        UINT vk = static_cast<UINT>(m.wParam) & 0xFF;
        bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
        set(vk, down);
        if (vk == VK_LSHIFT || vk == VK_RSHIFT)
            set(VK_SHIFT, down);
        if (vk == VK_LCONTROL || vk == VK_RCONTROL)
            set(VK_CONTROL, down);
        if (vk == VK_LMENU || vk == VK_RMENU)
            set(VK_MENU, down);
        break;
    }
    default:
        if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST && m.message != WM_MOUSEWHEEL &&
            m.message != WM_MOUSEHWHEEL) {
            set(VK_LBUTTON, (m.wParam & MK_LBUTTON) != 0);
            set(VK_RBUTTON, (m.wParam & MK_RBUTTON) != 0);
            set(VK_MBUTTON, (m.wParam & MK_MBUTTON) != 0);
        }
        break;
    }
}

bool BeginMoveDragLocked(HWND hwnd)
{
    Window* w = FindWindowLocked(hwnd);
    if (!w || !(Input().keys[VK_LBUTTON] & 0x80))
        return false;
    Drag().window = hwnd;
    Drag().anchor = POINT{Input().cursor.x - w->rect.left, Input().cursor.y - w->rect.top};
    return true;
}

}  // namespace kx::win32::detail

namespace {

LPARAM ClientPointLocked(HWND hwnd, POINT screen)
{
    Window* w = FindWindowLocked(hwnd);
    POINT o = w ? ClientOriginLocked(w) : POINT{0, 0};
    return POINTTOLPARAM(screen.x - o.x, screen.y - o.y);
}

// Posts WM_MOUSELEAVE when the cursor left the tracked window.
void CheckLeaveLocked(HWND now)
{
    InputState& in = Input();
    if (in.tracked && (in.trackFlags & TME_LEAVE) && now != in.tracked) {
        PostLocked(in.tracked, WM_MOUSELEAVE, 0, 0, true);
        in.tracked = nullptr;
        in.trackFlags = 0;
        in.hoverDue = kNever;
    }
}

HWND MouseTargetLocked()
{
    InputState& in = Input();
    if (in.capture)
        return in.capture;
    return WindowFromPointLocked(in.cursor);
}

UINT ButtonVk(kx::win32::MouseButton b)
{
    switch (b) {
    case kx::win32::MouseButton::Left:
        return VK_LBUTTON;
    case kx::win32::MouseButton::Right:
        return VK_RBUTTON;
    default:
        return VK_MBUTTON;
    }
}

UINT ButtonMessage(kx::win32::MouseButton b, bool down)
{
    switch (b) {
    case kx::win32::MouseButton::Left:
        return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case kx::win32::MouseButton::Right:
        return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    default:
        return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    }
}

}  // namespace

namespace kx::win32 {

void InputMouseMove(int x, int y)
{
    {
        Guard g(DesktopLock());
        InputState& in = Input();
        in.cursor = POINT{x, y};
        if (Drag().window) {
            // The window's own thread moves it, as in a move loop on Windows.
            PostLocked(Drag().window, kDragMoveMessage, 0,
                       POINTTOLPARAM(x - Drag().anchor.x, y - Drag().anchor.y), true);
        } else {
            HWND target = MouseTargetLocked();
            CheckLeaveLocked(WindowFromPointLocked(in.cursor));
            in.underMouse = target;
            if (in.tracked && (in.trackFlags & TME_HOVER)) {
                int dx = std::abs(x - in.hoverPoint.x), dy = std::abs(y - in.hoverPoint.y);
                if (dx > 2 || dy > 2) {
                    in.hoverPoint = in.cursor;
                    in.hoverDue = NowLocked() + static_cast<uint64_t>(in.hoverTime) * 1000;
                }
            }
            if (target)
                PostLocked(target, WM_MOUSEMOVE, MouseKeyFlagsLocked(), ClientPointLocked(target, in.cursor), true);
        }
    }
}

void InputMouseButton(MouseButton button, bool down)
{
    const int cx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, cy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    const uint64_t doubleClick = static_cast<uint64_t>(GetDoubleClickTime()) * 1000;
    Guard g(DesktopLock());
    InputState& in = Input();
    UINT vk = ButtonVk(button);
    if (down)
        in.keys[vk] |= 0x80;
    else
        in.keys[vk] &= static_cast<BYTE>(~0x80);
    if (!down && button == MouseButton::Left && Drag().window) {
        // The release ends the move; the window hears of the end, not of the release.
        PostLocked(Drag().window, WM_EXITSIZEMOVE, 0, 0, true);
        Drag().window = nullptr;
        return;
    }
    HWND target = MouseTargetLocked();
    if (!target)
        return;
    UINT msg = ButtonMessage(button, down);
    if (down) {
        uint64_t now = NowLocked();
        Window* w = FindWindowLocked(target);
        bool dblClass = w && w->cls && (w->cls->info.style & CS_DBLCLKS);
        bool near = std::abs(in.cursor.x - in.lastDownPoint.x) <= cx && std::abs(in.cursor.y - in.lastDownPoint.y) <= cy;
        if (dblClass && in.lastDownMessage == msg && in.lastDownWindow == target && near &&
            now - in.lastDownTime <= doubleClick) {
            msg += 2;  // the button's double-click message
            in.lastDownMessage = 0;
        } else {
            in.lastDownMessage = msg;
            in.lastDownWindow = target;
            in.lastDownTime = now;
            in.lastDownPoint = in.cursor;
        }
    }
    PostLocked(target, msg, MouseKeyFlagsLocked(), ClientPointLocked(target, in.cursor), true);
}

void InputMouseClick(MouseButton button)
{
    InputMouseButton(button, true);
    InputMouseButton(button, false);
}

void InputMouseWheel(int delta)
{
    Guard g(DesktopLock());
    InputState& in = Input();
    HWND target = in.focus ? in.focus : WindowFromPointLocked(in.cursor);
    if (!target)
        return;
    PostLocked(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(MouseKeyFlagsLocked()), static_cast<WORD>(delta)),
               POINTTOLPARAM(in.cursor.x, in.cursor.y), true);
}

void InputKey(UINT vk, bool down)
{
    if (vk == 0 || vk > 0xFE)
        return;
    Guard g(DesktopLock());
    InputState& in = Input();
    bool wasDown = (in.keys[vk] & 0x80) != 0;
    if (down) {
        if (!wasDown)
            in.keys[vk] ^= 0x01;  // toggle state flips on each press
        in.keys[vk] |= 0x80;
    } else {
        in.keys[vk] &= static_cast<BYTE>(~0x80);
    }
    // The side-specific modifier keys also drive the generic ones.
    static const UINT kSides[][2] = {{VK_LSHIFT, VK_SHIFT}, {VK_RSHIFT, VK_SHIFT}, {VK_LCONTROL, VK_CONTROL},
                                     {VK_RCONTROL, VK_CONTROL}, {VK_LMENU, VK_MENU}, {VK_RMENU, VK_MENU}};
    for (auto& s : kSides)
        if (s[0] == vk)
            in.keys[s[1]] = down ? (in.keys[s[1]] | 0x80) : (in.keys[s[1]] & static_cast<BYTE>(~0x80));
    HWND target = in.focus ? in.focus : in.active;
    if (!target)
        return;
    bool alt = (in.keys[VK_MENU] & 0x80) != 0;
    bool sys = alt || vk == VK_F10 || vk == VK_MENU;
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM lp = 1;
    lp |= static_cast<LPARAM>(vk & 0xFF) << 16;  // scan code: the key code stands in
    if (alt)
        lp |= static_cast<LPARAM>(1) << 29;
    if (wasDown)
        lp |= static_cast<LPARAM>(1) << 30;
    if (!down)
        lp |= static_cast<LPARAM>(1) << 31;
    PostLocked(target, msg, vk, lp, true);
}

void InputKeyPress(UINT vk)
{
    InputKey(vk, true);
    InputKey(vk, false);
}

void InputText(const WCHAR* text)
{
    if (!text)
        return;
    Guard g(DesktopLock());
    InputState& in = Input();
    HWND target = in.focus ? in.focus : in.active;
    if (!target)
        return;
    for (const WCHAR* p = text; *p; ++p)
        PostLocked(target, WM_CHAR, *p, 1, true);
}

void InputImeResult(const WCHAR* text)
{
    if (!text)
        return;
    Guard g(DesktopLock());
    InputState& in = Input();
    HWND target = in.focus ? in.focus : in.active;
    Window* w = FindWindowLocked(target);
    if (!w)
        return;
    auto t = FindThreadLocked(w->thread);
    if (!t)
        return;
    t->queue.imeResult = text;
    t->queue.imeComposition.clear();
    PostLocked(target, WM_IME_STARTCOMPOSITION, 0, 0, true);
    PostLocked(target, WM_IME_COMPOSITION, text[0], GCS_RESULTSTR, true);
    PostLocked(target, WM_IME_ENDCOMPOSITION, 0, 0, true);
}

namespace {

bool ParseVk(const std::string& word, UINT* vk)
{
    static const std::pair<const char*, UINT> kNames[] = {
        {"RETURN", VK_RETURN}, {"ENTER", VK_RETURN}, {"ESCAPE", VK_ESCAPE}, {"TAB", VK_TAB},
        {"BACK", VK_BACK},     {"SPACE", VK_SPACE},  {"LEFT", VK_LEFT},     {"RIGHT", VK_RIGHT},
        {"UP", VK_UP},         {"DOWN", VK_DOWN},    {"HOME", VK_HOME},     {"END", VK_END},
        {"DELETE", VK_DELETE}, {"SHIFT", VK_SHIFT},  {"CONTROL", VK_CONTROL}, {"MENU", VK_MENU},
        {"PRIOR", VK_PRIOR},   {"NEXT", VK_NEXT},    {"INSERT", VK_INSERT},
    };
    std::string up = word;
    for (auto& c : up)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (up.size() == 1 && (std::isalnum(static_cast<unsigned char>(up[0])))) {
        *vk = static_cast<UINT>(up[0]);
        return true;
    }
    if (up.size() >= 2 && up[0] == 'F' && std::isdigit(static_cast<unsigned char>(up[1]))) {
        int n = std::atoi(up.c_str() + 1);
        if (n >= 1 && n <= 12) {
            *vk = static_cast<UINT>(VK_F1 + n - 1);
            return true;
        }
    }
    for (auto& [name, code] : kNames)
        if (up == name) {
            *vk = code;
            return true;
        }
    char* end = nullptr;
    unsigned long v = std::strtoul(word.c_str(), &end, 0);
    if (end && *end == 0 && !word.empty() && v > 0 && v < 0xFF) {
        *vk = static_cast<UINT>(v);
        return true;
    }
    return false;
}

bool ParseButton(const std::string& word, MouseButton* b)
{
    if (word == "left")
        *b = MouseButton::Left;
    else if (word == "right")
        *b = MouseButton::Right;
    else if (word == "middle")
        *b = MouseButton::Middle;
    else
        return false;
    return true;
}

void Pump()
{
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

}  // namespace

bool RunInputScript(const std::string& script, std::string* error)
{
    std::istringstream lines(script);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        auto hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string cmd;
        if (!(words >> cmd))
            continue;
        std::string rest;
        std::getline(words, rest);
        size_t start = rest.find_first_not_of(" \t");
        rest = start == std::string::npos ? std::string() : rest.substr(start);
        std::istringstream args(rest);
        bool ok = true;
        if (cmd == "move") {
            int x, y;
            ok = static_cast<bool>(args >> x >> y);
            if (ok)
                InputMouseMove(x, y);
        } else if (cmd == "down" || cmd == "up" || cmd == "click") {
            MouseButton b;
            std::string w;
            ok = (args >> w) && ParseButton(w, &b);
            if (ok) {
                if (cmd == "click")
                    InputMouseClick(b);
                else
                    InputMouseButton(b, cmd == "down");
            }
        } else if (cmd == "wheel") {
            int d;
            ok = static_cast<bool>(args >> d);
            if (ok)
                InputMouseWheel(d);
        } else if (cmd == "keydown" || cmd == "keyup" || cmd == "key") {
            std::string w;
            UINT vk = 0;
            ok = (args >> w) && ParseVk(w, &vk);
            if (ok) {
                if (cmd == "key")
                    InputKeyPress(vk);
                else
                    InputKey(vk, cmd == "keydown");
            }
        } else if (cmd == "text" || cmd == "ime") {
            std::u16string t = kx::Utf8ToWide(rest);
            ok = !t.empty();
            if (ok) {
                if (cmd == "text")
                    InputText(t.c_str());
                else
                    InputImeResult(t.c_str());
            }
        } else if (cmd == "sleep") {
            long ms;
            ok = static_cast<bool>(args >> ms) && ms >= 0;
            if (ok) {
                if (GetClockMode() == ClockMode::Real)
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                else
                    AdvanceClock(static_cast<uint64_t>(ms));
            }
        } else if (cmd == "pump") {
            Pump();
        } else {
            ok = false;
        }
        if (!ok) {
            if (error)
                *error = "line " + std::to_string(number) + ": " + line;
            return false;
        }
    }
    return true;
}

}  // namespace kx::win32

// ---- State queries ------------------------------------------------------------------------

SHORT GetKeyState(int vk)
{
    if (vk < 0 || vk > 255)
        return 0;
    Guard g(DesktopLock());
    BYTE k = Self().keys[vk];
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int vk)
{
    if (vk < 0 || vk > 255)
        return 0;
    Guard g(DesktopLock());
    return (Input().keys[vk] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

BOOL GetKeyboardState(PBYTE state)
{
    if (!state)
        return FALSE;
    Guard g(DesktopLock());
    std::copy(std::begin(Self().keys), std::end(Self().keys), state);
    return TRUE;
}

BOOL GetCursorPos(LPPOINT pt)
{
    if (!pt)
        return FALSE;
    Guard g(DesktopLock());
    *pt = Input().cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    kx::win32::InputMouseMove(x, y);
    return TRUE;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme)
{
    if (!tme || tme->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Guard g(DesktopLock());
    InputState& in = Input();
    if (tme->dwFlags & TME_QUERY) {
        tme->hwndTrack = in.tracked;
        tme->dwFlags = in.trackFlags;
        tme->dwHoverTime = in.hoverTime;
        return TRUE;
    }
    if (!FindWindowLocked(tme->hwndTrack)) {
        Self().lastError = ERROR_INVALID_WINDOW_HANDLE;
        return FALSE;
    }
    DWORD kinds = tme->dwFlags & (TME_HOVER | TME_LEAVE);
    if (tme->dwFlags & TME_CANCEL) {
        if (in.tracked == tme->hwndTrack) {
            in.trackFlags &= ~kinds;
            if (!in.trackFlags)
                in.tracked = nullptr;
        }
        return TRUE;
    }
    // Asking for a leave notice while outside the window answers at once.
    if ((kinds & TME_LEAVE) && WindowFromPointLocked(in.cursor) != tme->hwndTrack) {
        PostLocked(tme->hwndTrack, WM_MOUSELEAVE, 0, 0, true);
        kinds &= ~static_cast<DWORD>(TME_LEAVE);
    }
    if (in.tracked != tme->hwndTrack)
        in.trackFlags = 0;
    if (!kinds)
        return TRUE;
    in.tracked = tme->hwndTrack;
    in.trackFlags |= kinds;
    if (kinds & TME_HOVER) {
        in.hoverTime = tme->dwHoverTime == HOVER_DEFAULT ? 400 : tme->dwHoverTime;
        in.hoverPoint = in.cursor;
        in.hoverDue = NowLocked() + static_cast<uint64_t>(in.hoverTime) * 1000;
        NotifyAll();
    }
    return TRUE;
}
