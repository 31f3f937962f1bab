// System facts (version, metrics, parameters, monitors, locale, DPI),
// cursors and icons, global memory and the clipboard, message boxes, the
// input method, device and power broadcasts, the mixer devices, text
// conversion and the environment.
#include "desktop.h"

#include "base/wformat.h"
#include "base/wstring.h"
#include "win32/dbt.h"
#include "win32/imm.h"
#include "win32/mmsystem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>

using namespace kx::win32::detail;
using kx::win32::Monitor;
using kx::win32::WindowsVersion;

namespace {

// Builds the font used for the status font default and for the caption, menu and message fonts
// reported by SPI_GETNONCLIENTMETRICS. The negative lfHeight asks for a character height of 12
// rather than a cell height; members not set here stay zero.
LOGFONTW DefaultFont()
{
    LOGFONTW f{};
    f.lfHeight = -12;
    f.lfWeight = 400;
    f.lfCharSet = 1;  // default character set
    kx::WideCopy(f.lfFaceName, LF_FACESIZE, u"Segoe UI");
    return f;
}

// The simulated machine state that the functions below report. There is one instance, reached
// through F(), and its fields are read and written with DesktopLock() held, because any thread may
// call the API.
struct Facts {
    WindowsVersion version;
    std::vector<Monitor> monitors;
    std::map<int, int> metrics;
    int keyboardDelay = 1;
    int keyboardSpeed = 31;
    UINT caretBlink = 530;
    UINT doubleClick = 500;
    LOGFONTW statusFont = DefaultFont();
    int dpi = 96;
    LCID systemLcid = 0x0409;
    LCID userLcid = 0x0409;
    LANGID uiLanguage = 0x0409;
    int messageBoxAnswer = IDOK;
    std::vector<kx::win32::MessageBoxRecord> messageBoxes;
    UINT mixerCount = 1;

    // Construction goes through Reset() because the monitor list has no initializer of its own.
    // Without this call the list would start empty, and PrimaryLocked() takes front() of it.
    Facts() { Reset(); }
    // Restores the defaults for version, monitors, metrics, keyboard, caret, double click, status
    // font, DPI and locale. The recorded message boxes, the message box answer and the mixer count
    // keep their current values, so a default changed in the initializers above must be changed
    // here as well.
    void Reset()
    {
        version = WindowsVersion{};
        monitors = {Monitor{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, true}};
        metrics.clear();
        keyboardDelay = 1;
        keyboardSpeed = 31;
        caretBlink = 530;
        doubleClick = 500;
        statusFont = DefaultFont();
        dpi = 96;
        systemLcid = userLcid = 0x0409;
        uiLanguage = 0x0409;
    }
};

Facts& F()
{
    // Allocated on first use and never deleted, so the state stays usable by code that runs during
    // static destruction at exit. The other accessors of this kind in the file follow the same
    // pattern.
    static auto* f = new Facts;
    return *f;
}

// Returns the first monitor flagged primary, or the first in the list when none is flagged. The
// caller holds the desktop lock, and the reference is valid only while it does, since
// SetMonitors() replaces the vector. The list must not be empty.
const Monitor& PrimaryLocked()
{
    for (const Monitor& m : F().monitors)
        if (m.primary)
            return m;
    return F().monitors.front();
}

// A handle is 0x60000 plus the position in the monitor list, so the second monitor is 0x60001. It
// names a position, not a particular monitor: after SetMonitors() the same handle refers to
// whatever now stands there.
HMONITOR MonitorHandle(size_t index) { return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(0x60000 + index)); }

// Reverses MonitorHandle(). Values below the base or past the end of the current list are refused,
// and *index is then left unset. The lower bound is tested first so that the subtraction cannot
// wrap.
bool MonitorIndex(HMONITOR h, size_t* index)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    if (v < 0x60000 || v - 0x60000 >= F().monitors.size())
        return false;
    *index = v - 0x60000;
    return true;
}

// Picks the monitor sharing the largest area with r; on a tie the earlier one wins, because the
// comparison is strict. Only when nothing overlaps do the flags matter: null, the primary, or the
// nearest monitor. The caller holds the desktop lock.
HMONITOR MonitorFromRectLocked(const RECT& r, DWORD flags)
{
    auto& ms = F().monitors;
    // Starts at -1 so that a value of zero or more after the loop means at least one monitor
    // overlapped.
    long best = -1;
    size_t bestIndex = 0;
    for (size_t i = 0; i < ms.size(); ++i) {
        RECT x;
        if (IntersectRect(&x, &r, &ms[i].rect)) {
            long area = static_cast<long>(x.right - x.left) * (x.bottom - x.top);
            if (area > best) {
                best = area;
                bestIndex = i;
            }
        }
    }
    if (best >= 0)
        return MonitorHandle(bestIndex);
    if (flags == MONITOR_DEFAULTTONULL)
        return nullptr;
    if (flags == MONITOR_DEFAULTTOPRIMARY) {
        for (size_t i = 0; i < ms.size(); ++i)
            if (ms[i].primary)
                return MonitorHandle(i);
        return MonitorHandle(0);
    }
    // Nearest: smallest distance between the rectangles.
    long bestDistance = -1;
    for (size_t i = 0; i < ms.size(); ++i) {
        const RECT& m = ms[i].rect;
        // On each axis the gap is zero when the ranges overlap, otherwise the distance between the
        // facing edges. For a monitor spanning 0 to 1920 and a rectangle from 2000 to 2100, dx is
        // max(0, 0 - 2100, 2000 - 1920) = 80.
        long dx = std::max<long>({0, m.left - r.right, r.left - m.right});
        long dy = std::max<long>({0, m.top - r.bottom, r.top - m.bottom});
        // The squared distance orders monitors the same way as the true distance, so no square
        // root is needed. With dx 80 and dy 0 it is 6400.
        long d = dx * dx + dy * dy;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            bestIndex = i;
        }
    }
    return MonitorHandle(bestIndex);
}

// WM_SETTINGCHANGE (wParam the action) to every top-level window: at once
// for the caller's own windows, queued for other threads', so a change made
// while another thread does not pump never blocks.
void BroadcastSettingChange(UINT action)
{
    for (HWND h : kx::win32::TopLevelWindows())
        SendNotifyMessageW(h, WM_SETTINGCHANGE, action, 0);
}

}  // namespace

// ---- Simulation controls --------------------------------------------------------------

namespace kx::win32 {

void SetWindowsVersion(const WindowsVersion& version)
{
    Guard g(DesktopLock());
    F().version = version;
}

WindowsVersion GetWindowsVersion()
{
    Guard g(DesktopLock());
    return F().version;
}

void SetMonitors(const std::vector<Monitor>& monitors)
{
    // An empty list is ignored and the old one kept, because PrimaryLocked() and
    // GetSystemMetrics() take the front element without checking.
    if (monitors.empty())
        return;
    Guard g(DesktopLock());
    F().monitors = monitors;
}

std::vector<Monitor> GetMonitors()
{
    Guard g(DesktopLock());
    return F().monitors;
}

// Stores an override that GetSystemMetrics() returns ahead of any computed value. It stays in
// force, even when the monitors change, until ResetSystemFacts() clears the map.
void SetSystemMetric(int index, int value)
{
    Guard g(DesktopLock());
    F().metrics[index] = value;
}

void SetKeyboardDelay(int delay)
{
    Guard g(DesktopLock());
    // Out-of-range values are pulled into 0 to 3 here, whereas SPI_SETKEYBOARDDELAY rejects a
    // value above 3 with an error.
    F().keyboardDelay = std::clamp(delay, 0, 3);
}

void SetKeyboardSpeed(int speed)
{
    Guard g(DesktopLock());
    F().keyboardSpeed = std::clamp(speed, 0, 31);
}

void SetCaretBlinkTime(UINT ms)
{
    Guard g(DesktopLock());
    F().caretBlink = ms;
}

void SetDoubleClickTime(UINT ms)
{
    Guard g(DesktopLock());
    F().doubleClick = ms;
}

void SetStatusFont(const LOGFONTW& font)
{
    {
        // The inner scope releases the lock before the broadcast, since SendNotifyMessageW runs
        // the window procedures of the caller's own windows directly and those may call back into
        // this API.
        Guard g(DesktopLock());
        F().statusFont = font;
    }
    BroadcastSettingChange(SPI_SETNONCLIENTMETRICS);
}

void SetSystemDpi(int dpi)
{
    Guard g(DesktopLock());
    F().dpi = std::clamp(dpi, 48, 480);
}

int SystemDpi()
{
    Guard g(DesktopLock());
    return F().dpi;
}

void SetLocale(LCID system, LCID user, LANGID uiLanguage)
{
    Guard g(DesktopLock());
    F().systemLcid = system;
    F().userLcid = user;
    F().uiLanguage = uiLanguage;
}

void ResetSystemFacts()
{
    Guard g(DesktopLock());
    F().Reset();
}

std::vector<MessageBoxRecord> MessageBoxes()
{
    Guard g(DesktopLock());
    return F().messageBoxes;
}

void SetMessageBoxAnswer(int answer)
{
    Guard g(DesktopLock());
    F().messageBoxAnswer = answer;
}

}  // namespace kx::win32

// ---- Version and locale ---------------------------------------------------------------------

BOOL GetVersionExW(LPOSVERSIONINFOW info)
{
    // The caller states which record it passed through the size field, and only the two known
    // sizes are accepted. The size must be set before the call, as it also decides below whether
    // the extended members may be written.
    if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) &&
                  info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    Guard g(DesktopLock());
    const WindowsVersion& v = F().version;
    info->dwMajorVersion = v.major;
    info->dwMinorVersion = v.minor;
    info->dwBuildNumber = v.build;
    info->dwPlatformId = v.platformId;
    CopyOut(v.servicePack, info->szCSDVersion, 128);
    if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW)) {
        auto* ex = static_cast<OSVERSIONINFOEXW*>(info);
        ex->wServicePackMajor = v.servicePackMajor;
        ex->wServicePackMinor = v.servicePackMinor;
        ex->wSuiteMask = 0x100;  // single user
        ex->wProductType = v.productType;
        ex->wReserved = 0;
    }
    return TRUE;
}

DWORD GetVersion()
{
    Guard g(DesktopLock());
    const WindowsVersion& v = F().version;
    // Packs major into the low byte and minor into the next. On the NT platform the build goes
    // into the high word with the top bit clear: 6.1 build 7601 gives 0x1DB10106. On other
    // platforms the top bit is set and the build is left out.
    DWORD r = (v.major & 0xFF) | ((v.minor & 0xFF) << 8);
    if (v.platformId == VER_PLATFORM_WIN32_NT)
        r |= (v.build & 0x7FFF) << 16;
    else
        r |= 0x80000000u;
    return r;
}

LCID GetSystemDefaultLCID()
{
    Guard g(DesktopLock());
    return F().systemLcid;
}

LCID GetUserDefaultLCID()
{
    Guard g(DesktopLock());
    return F().userLcid;
}

// The language identifier is the low word of the locale identifier; the sort order bits above it
// are dropped. 0x0409 stays 0x0409.
LANGID GetSystemDefaultLangID() { return static_cast<LANGID>(GetSystemDefaultLCID() & 0xFFFF); }

LANGID GetUserDefaultLangID() { return static_cast<LANGID>(GetUserDefaultLCID() & 0xFFFF); }

LANGID GetUserDefaultUILanguage()
{
    Guard g(DesktopLock());
    return F().uiLanguage;
}

// ---- Metrics and parameters -------------------------------------------------------------------

int GetSystemMetrics(int index)
{
    Guard g(DesktopLock());
    Facts& f = F();
    // Overrides from SetSystemMetric() come first, so a value of 0 set there is returned as such
    // and not mistaken for a missing entry.
    auto it = f.metrics.find(index);
    if (it != f.metrics.end())
        return it->second;
    const Monitor& p = PrimaryLocked();
    // Bounding box of all monitors, used by the virtual screen metrics. Two 1920 wide monitors
    // side by side, starting at 0 and 1920, give a width of 3840. A monitor left of the primary
    // makes the left edge negative.
    RECT all = f.monitors.front().rect;
    for (const Monitor& m : f.monitors)
        UnionRect(&all, &all, &m.rect);
    // Screen sizes come from the primary monitor and the rest are constants that do not scale with
    // the DPI setting. With the default work area of 1920 by 1040, SM_CYFULLSCREEN is 1040 - 20 =
    // 1020 and SM_CXMAXIMIZED is 1928. Indexes not listed give 0.
    switch (index) {
    case SM_CXSCREEN:
        return p.rect.right - p.rect.left;
    case SM_CYSCREEN:
        return p.rect.bottom - p.rect.top;
    case SM_XVIRTUALSCREEN:
        return all.left;
    case SM_YVIRTUALSCREEN:
        return all.top;
    case SM_CXVIRTUALSCREEN:
        return all.right - all.left;
    case SM_CYVIRTUALSCREEN:
        return all.bottom - all.top;
    case SM_CMONITORS:
        return static_cast<int>(f.monitors.size());
    case SM_CXFULLSCREEN:
        return p.work.right - p.work.left;
    case SM_CYFULLSCREEN:
        return p.work.bottom - p.work.top - 20;
    case SM_CXMAXIMIZED:
        return p.work.right - p.work.left + 8;
    case SM_CYMAXIMIZED:
        return p.work.bottom - p.work.top + 8;
    case SM_CYCAPTION:
        return 20;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 17;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYMENU:
        return 20;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CXMIN:
        return 112;
    case SM_CYMIN:
        return 27;
    case SM_MOUSEPRESENT:
        return 1;
    default:
        return 0;
    }
}

namespace {

// Carries out one action under the desktop lock and reports success; the change message is left to
// SystemParametersInfoW, which sends it after this function has returned and dropped the lock.
// Unknown actions fail like bad arguments, with ERROR_INVALID_PARAMETER.
BOOL ApplySystemParameter(UINT action, UINT param, PVOID data)
{
    Guard g(DesktopLock());
    Facts& f = F();
    auto fail = [] {
        Self().lastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    };
    switch (action) {
    case SPI_GETWORKAREA:
        if (!data)
            return fail();
        *static_cast<RECT*>(data) = PrimaryLocked().work;
        return TRUE;
    case SPI_SETWORKAREA: {
        if (!data)
            return fail();
        // Only a monitor flagged primary takes the new work area; the others keep theirs.
        for (Monitor& m : f.monitors)
            if (m.primary)
                m.work = *static_cast<RECT*>(data);
        return TRUE;
    }
    case SPI_GETKEYBOARDDELAY:
        if (!data)
            return fail();
        *static_cast<int*>(data) = f.keyboardDelay;
        return TRUE;
    case SPI_SETKEYBOARDDELAY:
        if (param > 3)
            return fail();
        f.keyboardDelay = static_cast<int>(param);
        return TRUE;
    case SPI_GETKEYBOARDSPEED:
        if (!data)
            return fail();
        *static_cast<DWORD*>(data) = static_cast<DWORD>(f.keyboardSpeed);
        return TRUE;
    case SPI_SETKEYBOARDSPEED:
        // A speed above 31 is lowered to 31 and still succeeds, unlike the delay action, which
        // fails on a value out of range.
        f.keyboardSpeed = static_cast<int>(std::min<UINT>(param, 31));
        return TRUE;
    case SPI_GETMOUSEHOVERTIME:
        if (!data)
            return fail();
        *static_cast<UINT*>(data) = 400;
        return TRUE;
    case SPI_GETWHEELSCROLLLINES:
        if (!data)
            return fail();
        *static_cast<UINT*>(data) = 3;
        return TRUE;
    case SPI_GETFONTSMOOTHING:
        if (!data)
            return fail();
        *static_cast<BOOL*>(data) = TRUE;
        return TRUE;
    case SPI_GETNONCLIENTMETRICS: {
        // The caller must fill in cbSize before a read as well as before a write, because it
        // selects the record layout. The param argument may be 0 or must repeat that size.
        auto* m = static_cast<NONCLIENTMETRICSW*>(data);
        // The record without its last member (the older layout) is accepted too.
        if (!m || (m->cbSize != sizeof(NONCLIENTMETRICSW) && m->cbSize != sizeof(NONCLIENTMETRICSW) - sizeof(int)) ||
            (param != 0 && param != m->cbSize))
            return fail();
        UINT size = m->cbSize;
        // The full record is built locally and only the caller's stated size is copied out. A
        // caller with the shorter layout therefore never has the last member written past the end
        // of its buffer, and gets its own cbSize back.
        NONCLIENTMETRICSW full{};
        full.cbSize = size;
        full.iBorderWidth = 1;
        full.iScrollWidth = 17;
        full.iScrollHeight = 17;
        full.iCaptionWidth = 20;
        full.iCaptionHeight = 20;
        full.lfCaptionFont = DefaultFont();
        full.iSmCaptionWidth = 17;
        full.iSmCaptionHeight = 17;
        full.lfSmCaptionFont = DefaultFont();
        full.iMenuWidth = 19;
        full.iMenuHeight = 19;
        full.lfMenuFont = DefaultFont();
        full.lfStatusFont = f.statusFont;
        full.lfMessageFont = DefaultFont();
        full.iPaddedBorderWidth = 0;
        std::memcpy(m, &full, size);
        return TRUE;
    }
    case SPI_SETNONCLIENTMETRICS: {
        // Of the whole record only the status font is kept.
        const auto* m = static_cast<const NONCLIENTMETRICSW*>(data);
        if (!m || (m->cbSize != sizeof(NONCLIENTMETRICSW) && m->cbSize != sizeof(NONCLIENTMETRICSW) - sizeof(int)))
            return fail();
        f.statusFont = m->lfStatusFont;
        return TRUE;
    }
    default:
        return fail();
    }
}

}  // namespace

BOOL SystemParametersInfoW(UINT action, UINT param, PVOID data, UINT winIni)
{
    const BOOL done = ApplySystemParameter(action, param, data);
    // Only a successful setter called with SPIF_SENDCHANGE announces itself. Add any new setter
    // action to this list, or windows will not be told of the change.
    const bool setter = action == SPI_SETWORKAREA || action == SPI_SETKEYBOARDDELAY || action == SPI_SETKEYBOARDSPEED ||
                        action == SPI_SETNONCLIENTMETRICS;
    if (done && setter && (winIni & SPIF_SENDCHANGE))
        BroadcastSettingChange(action);
    return done;
}

UINT GetCaretBlinkTime()
{
    Guard g(DesktopLock());
    return F().caretBlink;
}

UINT GetDoubleClickTime()
{
    Guard g(DesktopLock());
    return F().doubleClick;
}

// ---- Monitors ---------------------------------------------------------------------------------

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags)
{
    if (!rect)
        return nullptr;
    Guard g(DesktopLock());
    return MonitorFromRectLocked(*rect, flags);
}

HMONITOR MonitorFromPoint(POINT pt, DWORD flags)
{
    // A point becomes a one by one rectangle, because an empty rectangle never intersects
    // anything. With monitors meeting at x = 1920, the point 1919 covers 1919 to 1920 and belongs
    // to the left one, while 1920 belongs to the right one.
    RECT r{pt.x, pt.y, pt.x + 1, pt.y + 1};
    return MonitorFromRect(&r, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags)
{
    RECT r;
    // A window without a rectangle gives null if the caller asked for null. Otherwise the monitor
    // holding the origin is used, or the primary if none holds it.
    if (!GetWindowRect(hwnd, &r))
        return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info)
{
    Guard g(DesktopLock());
    size_t i;
    // The checks run in this order so that info is tested before its cbSize is read, and i is set
    // by the time it is used.
    if (!info || !MonitorIndex(monitor, &i) ||
        (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXW))) {
        Self().lastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    const Monitor& m = F().monitors[i];
    info->rcMonitor = m.rect;
    info->rcWork = m.work;
    info->dwFlags = m.primary ? MONITORINFOF_PRIMARY : 0;
    // Only the extended record has room for a device name. Names count from one, so handle 0x60000
    // reports \\.\DISPLAY1.
    if (info->cbSize == sizeof(MONITORINFOEXW)) {
        WCHAR name[CCHDEVICENAME];
        kx::FormatWide(name, CCHDEVICENAME, u"\\\\.\\DISPLAY%u", static_cast<unsigned>(i + 1));
        kx::WideCopy(static_cast<MONITORINFOEXW*>(info)->szDevice, CCHDEVICENAME, name);
    }
    return TRUE;
}

BOOL EnumDisplayMonitors(HDC, LPCRECT clip, MONITORENUMPROC proc, LPARAM data)
{
    if (!proc)
        return FALSE;
    // Works on a copy, so the callback runs without the desktop lock held and may change the
    // monitor list without disturbing the loop.
    std::vector<Monitor> ms = kx::win32::GetMonitors();
    for (size_t i = 0; i < ms.size(); ++i) {
        RECT r = ms[i].rect;
        // With a clip rectangle, monitors outside it are skipped and the callback receives the
        // visible part rather than the whole monitor. It stops the walk by returning FALSE.
        if (clip && !IntersectRect(&r, &r, clip))
            continue;
        if (!proc(MonitorHandle(i), nullptr, &r, data))
            break;
    }
    return TRUE;
}

// ---- Cursors and icons ----------------------------------------------------------------------
// System cursors and icons are fixed handles 0x40000 + id; resource ones
// from a module get handles of their own, remembered by (module, name).

namespace {

// Maps each module and resource name to the handle handed out for it. Entries are not removed, so
// loading the same resource again returns the same handle.
struct ResourceHandles {
    std::map<std::pair<HINSTANCE, std::u16string>, uintptr_t> byName;
    // Starts above the system range: the highest system cursor id, 32651, gives 0x40000 + 32651 =
    // 0x47F8B. CursorIdOf() relies on this split to tell the two kinds apart.
    uintptr_t next = 0x48000;
};
ResourceHandles& Resources()
{
    static auto* r = new ResourceHandles;
    return *r;
}

bool IsSystemCursorId(UINT id)
{
    return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651);
}

// Serves both cursors and icons. Without a module the name must be a numeric id from the system
// range for the kind asked for; with a module any name is accepted and given a handle, without
// checking that the resource exists.
HICON LoadResourceHandle(HINSTANCE instance, LPCWSTR name, bool cursor)
{
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!instance) {
        if (!IS_INTRESOURCE(name)) {
            SetLastError(1814);  // resource name not found
            return nullptr;
        }
        UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
        if (cursor ? !IsSystemCursorId(id) : (id < 32512 || id > 32518)) {
            SetLastError(1814);
            return nullptr;
        }
        return reinterpret_cast<HICON>(static_cast<uintptr_t>(0x40000 + id));
    }
    // Numeric ids are turned into "#" and the decimal number, so id 101 and the string "#101"
    // share one entry and one handle.
    std::u16string key = IS_INTRESOURCE(name)
                             ? u"#" + kx::Utf8ToWide(std::to_string(reinterpret_cast<ULONG_PTR>(name)))
                             : std::u16string(name);
    Guard g(DesktopLock());
    // The lookup inserts a zero for a new key, and zero is never a real handle, so it marks the
    // entry as not yet assigned.
    auto& slot = Resources().byName[{instance, key}];
    if (!slot) {
        slot = Resources().next;
        Resources().next += 4;
    }
    return reinterpret_cast<HICON>(slot);
}

}  // namespace

namespace kx::win32::detail {
// Recovers the system cursor id from a handle, for example 32512 from 0x47F00. Null and cursors
// loaded from a module give 0.
UINT CursorIdOf(HCURSOR cursor)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(cursor);
    return (v > 0x40000 && v < 0x48000) ? static_cast<UINT>(v - 0x40000) : 0;
}
}  // namespace kx::win32::detail

namespace kx::win32 {
UINT CurrentCursorId()
{
    Guard g(DesktopLock());
    InputState& in = Input();
    // A negative display count means the cursor is hidden, which is reported as 0, the same result
    // as for no cursor or one loaded from a module.
    return in.cursorCount < 0 ? 0 : CursorIdOf(in.cursorShape);
}
}  // namespace kx::win32

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) { return LoadResourceHandle(instance, name, true); }

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) { return LoadResourceHandle(instance, name, false); }

HCURSOR SetCursor(HCURSOR cursor)
{
    Guard g(DesktopLock());
    HCURSOR old = Input().cursorShape;
    Input().cursorShape = cursor;
    return old;
}

HCURSOR GetCursor()
{
    Guard g(DesktopLock());
    return Input().cursorShape;
}

// Keeps a counter rather than a flag: each hide needs a matching show. The new count is returned,
// and the cursor counts as hidden while it is below zero.
int ShowCursor(BOOL show)
{
    Guard g(DesktopLock());
    return show ? ++Input().cursorCount : --Input().cursorCount;
}

BOOL DestroyCursor(HCURSOR) { return TRUE; }

// ---- Global memory ----------------------------------------------------------------------------

namespace {

// The memory behind an HGLOBAL; the handle is the address of this record. The byte vector is not
// resized after creation, so a pointer from GlobalLock stays valid until the block is deleted.
struct GlobalBlock {
    SIZE_T size;
    int locks;
    std::vector<BYTE> bytes;
};

std::set<GlobalBlock*>& Blocks()
{
    static auto* b = new std::set<GlobalBlock*>;
    return *b;
}

// Checks a handle by looking its address up in the set of live blocks, without reading through it,
// so a stale or made-up value gives null instead of a bad access. Each block created must be
// inserted in the set and erased from it before deletion.
GlobalBlock* BlockLocked(HGLOBAL h)
{
    auto* b = static_cast<GlobalBlock*>(h);
    return Blocks().count(b) ? b : nullptr;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    if (bytes > (SIZE_T{1} << 31)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A request for zero bytes still stores one, so that GlobalLock has an address to return,
    // while size keeps the 0 that GlobalSize reports.
    auto* b = new GlobalBlock{bytes, 0, std::vector<BYTE>(bytes ? bytes : 1, 0)};
    (void)flags;  // memory is always zeroed; moveable and fixed blocks behave alike
    Guard g(DesktopLock());
    Blocks().insert(b);
    return b;
}

LPVOID GlobalLock(HGLOBAL memory)
{
    Guard g(DesktopLock());
    GlobalBlock* b = BlockLocked(memory);
    if (!b) {
        Self().lastError = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    ++b->locks;
    return b->bytes.data();
}

// FALSE has two meanings, told apart by the last error. After two locks the first unlock returns
// TRUE, the second returns FALSE with NO_ERROR because the count reached zero, and a third returns
// FALSE with ERROR_NOT_LOCKED.
BOOL GlobalUnlock(HGLOBAL memory)
{
    Guard g(DesktopLock());
    GlobalBlock* b = BlockLocked(memory);
    if (!b || b->locks == 0) {
        Self().lastError = b ? ERROR_NOT_LOCKED : ERROR_INVALID_HANDLE;
        return FALSE;
    }
    --b->locks;
    if (b->locks == 0)
        Self().lastError = NO_ERROR;
    return b->locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL memory)
{
    Guard g(DesktopLock());
    GlobalBlock* b = BlockLocked(memory);
    return b ? b->size : 0;
}

// Returns null on success and the handle itself on failure. The lock count is not consulted, so
// pointers obtained from GlobalLock are dead after this call.
HGLOBAL GlobalFree(HGLOBAL memory)
{
    Guard g(DesktopLock());
    GlobalBlock* b = BlockLocked(memory);
    if (!b) {
        Self().lastError = ERROR_INVALID_HANDLE;
        return memory;
    }
    Blocks().erase(b);
    delete b;
    return nullptr;
}

// ---- Clipboard -------------------------------------------------------------------------------

namespace {

// The clipboard shared by all threads. openBy holds the id of the thread that has it open, with 0
// for closed, and data owns the blocks it lists by format.
struct Clipboard {
    DWORD openBy = 0;
    HWND owner = nullptr;
    std::map<UINT, HGLOBAL> data;
};

Clipboard& Clip()
{
    static auto* c = new Clipboard;
    return *c;
}

// Deletes every block on the clipboard and forgets the formats. A handle whose block has already
// been freed is found missing by BlockLocked() and skipped, which avoids a second delete. The
// caller holds the desktop lock.
void FreeClipboardDataLocked()
{
    for (auto& [format, h] : Clip().data) {
        GlobalBlock* b = BlockLocked(h);
        if (b) {
            Blocks().erase(b);
            delete b;
        }
    }
    Clip().data.clear();
}

}  // namespace

BOOL OpenClipboard(HWND owner)
{
    Guard g(DesktopLock());
    Clipboard& c = Clip();
    DWORD tid = Self().id;
    // Another thread's open clipboard is refused, but the thread that has it open may open it
    // again. Opens are not counted: one CloseClipboard ends them all.
    if (c.openBy && c.openBy != tid) {
        Self().lastError = ERROR_ACCESS_DENIED;
        return FALSE;
    }
    c.openBy = tid;
    c.owner = owner;
    return TRUE;
}

BOOL CloseClipboard()
{
    Guard g(DesktopLock());
    if (Clip().openBy != Self().id) {
        Self().lastError = ERROR_CLIPBOARD_NOT_OPEN;
        return FALSE;
    }
    Clip().openBy = 0;
    return TRUE;
}

BOOL EmptyClipboard()
{
    Guard g(DesktopLock());
    if (Clip().openBy != Self().id) {
        Self().lastError = ERROR_CLIPBOARD_NOT_OPEN;
        return FALSE;
    }
    FreeClipboardDataLocked();
    return TRUE;
}

// On success the block belongs to the clipboard, which deletes it when the format is replaced or
// the clipboard emptied; the caller must no longer free it. On failure ownership stays with the
// caller.
HANDLE SetClipboardData(UINT format, HANDLE memory)
{
    Guard g(DesktopLock());
    Clipboard& c = Clip();
    if (c.openBy != Self().id) {
        Self().lastError = ERROR_CLIPBOARD_NOT_OPEN;
        return nullptr;
    }
    if (!BlockLocked(memory) || format == 0) {
        Self().lastError = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    auto it = c.data.find(format);
    // The previous block for this format is deleted, except when the same handle is set again;
    // deleting it then would leave the entry pointing at freed memory.
    if (it != c.data.end() && it->second != memory) {
        GlobalBlock* old = BlockLocked(it->second);
        if (old) {
            Blocks().erase(old);
            delete old;
        }
    }
    c.data[format] = memory;
    return memory;
}

// The returned handle still belongs to the clipboard, so the caller may lock and read it but must
// not free it. Only the thread that has the clipboard open gets an answer.
HANDLE GetClipboardData(UINT format)
{
    Guard g(DesktopLock());
    Clipboard& c = Clip();
    if (c.openBy != Self().id) {
        Self().lastError = ERROR_CLIPBOARD_NOT_OPEN;
        return nullptr;
    }
    auto it = c.data.find(format);
    return it == c.data.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    Guard g(DesktopLock());
    return Clip().data.count(format) ? TRUE : FALSE;
}

namespace kx::win32 {

// Reads the text directly, without requiring the clipboard to be open. The length is bounded by
// the block size, so text set without a terminator does not run past its end.
std::u16string ClipboardText()
{
    Guard g(DesktopLock());
    auto it = Clip().data.find(CF_UNICODETEXT);
    if (it == Clip().data.end())
        return {};
    GlobalBlock* b = BlockLocked(it->second);
    if (!b)
        return {};
    size_t units = b->size / sizeof(WCHAR);
    const WCHAR* p = reinterpret_cast<const WCHAR*>(b->bytes.data());
    return std::u16string(p, kx::WideLengthBounded(p, units));
}

// Replaces the whole clipboard content, all formats included, whether or not a thread has it open.
// For "abc" the block is (3 + 1) * 2 = 8 bytes, and the zero fill supplies the terminator.
void SetClipboardText(const std::u16string& text)
{
    SIZE_T bytes = (text.size() + 1) * sizeof(WCHAR);
    auto* b = new GlobalBlock{bytes, 0, std::vector<BYTE>(bytes, 0)};
    std::memcpy(b->bytes.data(), text.data(), text.size() * sizeof(WCHAR));
    Guard g(DesktopLock());
    FreeClipboardDataLocked();
    Blocks().insert(b);
    Clip().data[CF_UNICODETEXT] = b;
}

}  // namespace kx::win32

// ---- Message boxes -----------------------------------------------------------------------------

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    Guard g(DesktopLock());
    F().messageBoxes.push_back(kx::win32::MessageBoxRecord{owner, Wide(text), Wide(caption), type});
    return F().messageBoxAnswer;
}

BOOL MessageBeep(UINT) { return TRUE; }

// ---- Input method ----------------------------------------------------------------------------

namespace {
// An input context is this base plus the id of the window's thread, so all windows of one thread
// share a context and nothing has to be allocated or released.
constexpr uintptr_t kImcBase = 0x50000000;

// Turns a context back into its thread. Values below the base, null included, give null, and the
// test keeps the subtraction from wrapping. The caller holds the desktop lock.
std::shared_ptr<ThreadData> ThreadOfContextLocked(HIMC context)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(context);
    if (v < kImcBase)
        return nullptr;
    return FindThreadLocked(static_cast<DWORD>(v - kImcBase));
}
}  // namespace

HIMC ImmGetContext(HWND hwnd)
{
    Guard g(DesktopLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w || w->thread == 0)
        return nullptr;
    return reinterpret_cast<HIMC>(kImcBase + w->thread);
}

BOOL ImmReleaseContext(HWND, HIMC context) { return context ? TRUE : FALSE; }

// Lengths are in bytes, not characters, and no terminator is written or counted. A null buffer or
// a size of 0 asks for the length needed. Only the result and composition strings are offered.
LONG ImmGetCompositionStringW(HIMC context, DWORD index, LPVOID buffer, DWORD bufferBytes)
{
    Guard g(DesktopLock());
    auto t = ThreadOfContextLocked(context);
    if (!t)
        return IMM_ERROR_GENERAL;
    const std::u16string* text;
    if (index == GCS_RESULTSTR)
        text = &t->queue.imeResult;
    else if (index == GCS_COMPSTR)
        text = &t->queue.imeComposition;
    else
        return IMM_ERROR_NODATA;
    DWORD needed = static_cast<DWORD>(text->size() * sizeof(WCHAR));
    if (bufferBytes == 0 || !buffer)
        return static_cast<LONG>(needed);
    // Rounds down to an even count so that no character is split. For three characters (6 bytes)
    // and a buffer of 5 bytes, it copies 4 bytes, which is two characters.
    DWORD n = std::min(needed, bufferBytes) & ~1u;
    std::memcpy(buffer, text->data(), n);
    return static_cast<LONG>(n);
}

BOOL ImmSetCompositionWindow(HIMC context, LPCOMPOSITIONFORM form)
{
    Guard g(DesktopLock());
    return ThreadOfContextLocked(context) && form ? TRUE : FALSE;
}

// ---- Device notifications and broadcasts ---------------------------------------------------------

namespace {

// One window's request for device messages: either a single interface class or, with allClasses,
// every class.
struct DeviceRegistration {
    HWND hwnd;
    GUID classGuid;
    bool allClasses;
};

std::map<HDEVNOTIFY, DeviceRegistration>& Registrations()
{
    static auto* r = new std::map<HDEVNOTIFY, DeviceRegistration>;
    return *r;
}

}  // namespace

HDEVNOTIFY RegisterDeviceNotificationW(HANDLE recipient, LPVOID filter, DWORD flags)
{
    auto* hdr = static_cast<const DEV_BROADCAST_HDR*>(filter);
    Guard g(DesktopLock());
    HWND hwnd = static_cast<HWND>(recipient);
    // The header is checked before the larger record is touched. The last size test leaves out the
    // one-character name array, so a filter without any name is accepted.
    if (!FindWindowLocked(hwnd) || (flags & 1) /* service handles are not offered */ || !hdr ||
        hdr->dbch_size < sizeof(DEV_BROADCAST_HDR) || hdr->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
        hdr->dbch_size < sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) - sizeof(WCHAR)) {
        Self().lastError = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    auto* di = static_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(filter);
    // Handles are numbered from a counter guarded by the desktop lock and are not reused, so an
    // old handle cannot come to mean a newer registration.
    static uintptr_t next = 0x70000;
    auto h = reinterpret_cast<HDEVNOTIFY>(next);
    next += 4;
    Registrations()[h] = DeviceRegistration{hwnd, di->dbcc_classguid, (flags & DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) != 0};
    return h;
}

BOOL UnregisterDeviceNotification(HDEVNOTIFY notify)
{
    Guard g(DesktopLock());
    if (!Registrations().erase(notify)) {
        Self().lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    return TRUE;
}

namespace kx::win32 {

// Sends WM_DEVICECHANGE to each window registered for the class or for all classes. The record
// lives in this function's storage, so a receiver must copy what it wants to keep before
// returning.
void BroadcastDeviceInterface(UINT event, const GUID& classGuid, const WCHAR* name)
{
    std::u16string n = Wide(name);
    // The record ends in a name of variable length, so its size is the offset of the name plus the
    // text and terminator. The next line raises it to at least the size of the declared structure.
    size_t bytes = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) + (n.size() + 1) * sizeof(WCHAR);
    bytes = std::max(bytes, sizeof(DEV_BROADCAST_DEVICEINTERFACE_W));
    // 64-bit elements give the record suitable alignment, and the division rounds up: 34 bytes
    // take (34 + 7) / 8 = 5 elements, or 40 bytes.
    std::vector<uint64_t> storage((bytes + 7) / 8, 0);
    auto* rec = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(storage.data());
    rec->dbcc_size = static_cast<DWORD>(bytes);
    rec->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    rec->dbcc_classguid = classGuid;
    std::memcpy(rec->dbcc_name, n.c_str(), (n.size() + 1) * sizeof(WCHAR));
    std::vector<HWND> targets;
    {
        // Targets are collected under the lock and messaged after it is released, as the handlers
        // may register or unregister in turn. A window with several matching registrations is
        // listed once and gets one message.
        Guard g(DesktopLock());
        for (auto& [h, r] : Registrations())
            if ((r.allClasses || r.classGuid == classGuid) &&
                std::find(targets.begin(), targets.end(), r.hwnd) == targets.end())
                targets.push_back(r.hwnd);
    }
    for (HWND h : targets)
        SendMessageW(h, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(rec));
}

void BroadcastPower(WPARAM event) { SendMessageW(HWND_BROADCAST, WM_POWERBROADCAST, event, 0); }

void BroadcastDisplayChange()
{
    // Width goes in the low word and height in the high word: 1920 by 1080 gives 0x04380780. The
    // values are read at the time of the call, so set the new monitors first. The 32 passed as
    // wParam is the color depth in bits per pixel.
    LPARAM size = MAKELPARAM(static_cast<WORD>(GetSystemMetrics(SM_CXSCREEN)), static_cast<WORD>(GetSystemMetrics(SM_CYSCREEN)));
    SendMessageW(HWND_BROADCAST, WM_DISPLAYCHANGE, 32, size);
}

// Runs in two rounds over the same window list: every window is asked first, even after one has
// refused, and then all are told the outcome. Returns whether all agreed.
bool BroadcastEndSession()
{
    std::vector<HWND> windows = TopLevelWindows();
    bool agreed = true;
    for (HWND h : windows)
        if (IsWindow(h) && !SendMessageW(h, WM_QUERYENDSESSION, 0, 0))
            agreed = false;
    // Windows are tested again in this round because a handler may have destroyed some of them
    // since the list was taken.
    for (HWND h : windows)
        if (IsWindow(h))
            SendMessageW(h, WM_ENDSESSION, agreed ? TRUE : FALSE, 0);
    return agreed;
}

}  // namespace kx::win32

// ---- Mixer --------------------------------------------------------------------------------------

namespace {

struct OpenMixer {
    UINT device;
    HWND window;
};

std::map<HMIXER, OpenMixer>& Mixers()
{
    static auto* m = new std::map<HMIXER, OpenMixer>;
    return *m;
}

// Posts to each open mixer that named a window, with the mixer handle in wParam and the line or
// control id in lParam. Since messages are queued rather than sent, this can be done with the lock
// held.
void NotifyMixers(UINT message, DWORD id)
{
    Guard g(DesktopLock());
    for (auto& [h, m] : Mixers())
        if (m.window)
            PostLocked(m.window, message, reinterpret_cast<WPARAM>(h), static_cast<LPARAM>(id), false);
}

}  // namespace

namespace kx::win32 {

void SetMixerDeviceCount(UINT count)
{
    Guard g(DesktopLock());
    F().mixerCount = count;
}

void NotifyMixerLineChange(DWORD lineId) { NotifyMixers(MM_MIXM_LINE_CHANGE, lineId); }

void NotifyMixerControlChange(DWORD controlId) { NotifyMixers(MM_MIXM_CONTROL_CHANGE, controlId); }

}  // namespace kx::win32

UINT mixerGetNumDevs()
{
    Guard g(DesktopLock());
    return F().mixerCount;
}

// Checks the device id, then the callback, and writes *mixer only on success. Without a callback
// window the mixer opens normally but is passed over by NotifyMixers().
MMRESULT mixerOpen(LPHMIXER mixer, UINT deviceId, DWORD_PTR callback, DWORD_PTR, DWORD flags)
{
    if (!mixer)
        return MMSYSERR_INVALPARAM;
    Guard g(DesktopLock());
    if (deviceId >= F().mixerCount)
        return MMSYSERR_BADDEVICEID;
    HWND window = nullptr;
    if ((flags & CALLBACK_WINDOW) == CALLBACK_WINDOW) {
        window = reinterpret_cast<HWND>(callback);
        if (!FindWindowLocked(window))
            return MMSYSERR_INVALPARAM;
    } else if (flags & ~static_cast<DWORD>(MIXER_OBJECTF_HMIXER)) {
        return MMSYSERR_INVALFLAG;
    }
    static uintptr_t next = 0x80000;
    auto h = reinterpret_cast<HMIXER>(next);
    next += 4;
    Mixers()[h] = OpenMixer{deviceId, window};
    *mixer = h;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer)
{
    Guard g(DesktopLock());
    return Mixers().erase(mixer) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT mixerGetDevCapsW(UINT_PTR deviceId, LPMIXERCAPSW caps, UINT size)
{
    if (!caps || size < sizeof(MIXERCAPSW))
        return MMSYSERR_INVALPARAM;
    Guard g(DesktopLock());
    UINT device;
    // The id may be an open mixer handle or a device number. Handles are tried first; they start
    // at 0x80000, well away from small device numbers.
    auto it = Mixers().find(reinterpret_cast<HMIXER>(deviceId));
    if (it != Mixers().end())
        device = it->second.device;
    else if (deviceId < F().mixerCount)
        device = static_cast<UINT>(deviceId);
    else
        return MMSYSERR_BADDEVICEID;
    *caps = MIXERCAPSW{};
    caps->wMid = 1;
    caps->wPid = static_cast<WORD>(device + 1);
    caps->vDriverVersion = 0x0100;
    kx::FormatWide(caps->szPname, MAXPNAMELEN, u"Mixer %u", device);
    caps->cDestinations = 2;
    return MMSYSERR_NOERROR;
}

// ---- Text conversion -----------------------------------------------------------------------------

int MultiByteToWideChar(UINT, DWORD, LPCSTR source, int sourceBytes, LPWSTR target, int targetChars)
{
    if (!source || sourceBytes == 0 || targetChars < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string in = sourceBytes < 0 ? std::string(source) + '\0' : std::string(source, static_cast<size_t>(sourceBytes));
    std::u16string out = kx::Utf8ToWide(in);
    // Makes sure a terminated source yields a terminated result, and adds a terminator only if the
    // conversion did not already carry it over.
    if (sourceBytes < 0 && (out.empty() || out.back() != 0))
        out.push_back(0);
    // A target size of 0 asks for the length needed and leaves the target untouched. A target that
    // is too small gets nothing at all rather than a cut-off text.
    if (targetChars == 0)
        return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(targetChars)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(out.begin(), out.end(), target);
    return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT, DWORD, LPCWSTR source, int sourceChars, LPSTR target, int targetBytes, LPCSTR,
                        LPBOOL usedDefault)
{
    if (!source || sourceChars == 0 || targetBytes < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string in = sourceChars < 0 ? std::u16string(source) : std::u16string(source, static_cast<size_t>(sourceChars));
    std::string out = kx::WideToUtf8(in);
    if (sourceChars < 0)
        out.push_back('\0');
    // UTF-8 can represent every Unicode character, so the default character is not used and the
    // flag is cleared, even when only the length is asked for.
    if (usedDefault)
        *usedDefault = FALSE;
    if (targetBytes == 0)
        return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(targetBytes)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(target, out.data(), out.size());
    return static_cast<int>(out.size());
}

// ---- Environment and time -------------------------------------------------------------------------

namespace {

// A fixed set of variables; the environment of the host process is not consulted. Keys must be
// written in upper case, because LookupEnvironment() converts the name before searching.
const std::map<std::u16string, std::u16string>& Environment()
{
    static const auto* env = new std::map<std::u16string, std::u16string>{
        {u"ALLUSERSPROFILE", u"C:\\ProgramData"},
        {u"APPDATA", u"C:\\Users\\User\\AppData\\Roaming"},
        {u"COMMONPROGRAMFILES", u"C:\\Program Files\\Common Files"},
        {u"LOCALAPPDATA", u"C:\\Users\\User\\AppData\\Local"},
        {u"PROGRAMDATA", u"C:\\ProgramData"},
        {u"PROGRAMFILES", u"C:\\Program Files"},
        {u"PROGRAMFILES(X86)", u"C:\\Program Files (x86)"},
        {u"PUBLIC", u"C:\\Users\\Public"},
        {u"SYSTEMDRIVE", u"C:"},
        {u"SYSTEMROOT", u"C:\\Windows"},
        {u"TEMP", u"C:\\Users\\User\\AppData\\Local\\Temp"},
        {u"TMP", u"C:\\Users\\User\\AppData\\Local\\Temp"},
        {u"USERNAME", u"User"},
        {u"USERPROFILE", u"C:\\Users\\User"},
        {u"WINDIR", u"C:\\Windows"},
    };
    return *env;
}

// Finds a variable regardless of case, so "windir" and "WinDir" both match WINDIR. *value is
// changed only when the name is found.
bool LookupEnvironment(const std::u16string& name, std::u16string* value)
{
    std::u16string key = name;
    for (auto& c : key)
        c = kx::WideToUpper(c);
    auto it = Environment().find(key);
    if (it == Environment().end())
        return false;
    *value = it->second;
    return true;
}

}  // namespace

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD capacity)
{
    std::u16string value;
    if (!name || !LookupEnvironment(name, &value)) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    // A buffer that is too small is left untouched and the size needed is returned, terminator
    // included. For "C:", a capacity of 2 gives 3, while a capacity of 3 is enough.
    if (!buffer || capacity <= value.size())
        return static_cast<DWORD>(value.size() + 1);
    return static_cast<DWORD>(CopyOut(value, buffer, capacity));
}

DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR buffer, DWORD capacity)
{
    if (!source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string in(source), out;
    for (size_t i = 0; i < in.size();) {
        // A name runs from one percent sign to the next. An unknown name leaves its opening sign
        // as plain text and the scan moves on by one character, so the closing sign can start
        // another name: "%foo%WINDIR%" becomes "%fooC:\Windows". Inserted values are not expanded
        // again.
        size_t end = in[i] == '%' ? in.find('%', i + 1) : std::u16string::npos;
        std::u16string value;
        if (end != std::u16string::npos && LookupEnvironment(in.substr(i + 1, end - i - 1), &value)) {
            out += value;
            i = end + 1;
        } else {
            out += in[i++];
        }
    }
    // The size needed, terminator included, is returned either way. Nothing is written if the text
    // does not fit, so the caller compares the result with its capacity.
    if (buffer && capacity > out.size())
        CopyOut(out, buffer, capacity);
    return static_cast<DWORD>(out.size() + 1);
}

void OutputDebugStringW(LPCWSTR text)
{
    // Text goes to the standard error stream only when this variable is set in the host
    // environment. No line break is added.
    if (text && std::getenv("KX_WIN32_DEBUG"))
        std::fprintf(stderr, "%s", kx::WideToUtf8(text).c_str());
}

namespace {

// Wall-clock time follows the desktop clock from the moment it started.
std::chrono::system_clock::time_point WallNow()
{
    // Fixed on the first call as the real time at which the desktop clock stood at zero. If that
    // clock reads 5 s at 12:00:00, start is 11:59:55, and a later reading of 8 s gives 12:00:03.
    // Changes to the host clock after that have no effect.
    static const auto start = std::chrono::system_clock::now() - std::chrono::microseconds(kx::win32::ClockNowMicros());
    return start + std::chrono::microseconds(kx::win32::ClockNowMicros());
}

void ToSystemTime(std::chrono::system_clock::time_point t, bool local, LPSYSTEMTIME out)
{
    time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm parts{};
    if (local)
        localtime_r(&secs, &parts);
    else
        gmtime_r(&secs, &parts);
    // The broken-down time has whole seconds only, so the milliseconds are taken from the time
    // point itself.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
    // tm_year counts from 1900 and tm_mon from 0, while SYSTEMTIME holds the full year and months
    // from 1. The weekday needs no change, as both count from Sunday as 0.
    out->wYear = static_cast<WORD>(parts.tm_year + 1900);
    out->wMonth = static_cast<WORD>(parts.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    out->wDay = static_cast<WORD>(parts.tm_mday);
    out->wHour = static_cast<WORD>(parts.tm_hour);
    out->wMinute = static_cast<WORD>(parts.tm_min);
    out->wSecond = static_cast<WORD>(parts.tm_sec);
    out->wMilliseconds = static_cast<WORD>(ms);
}

}  // namespace

void GetLocalTime(LPSYSTEMTIME time)
{
    if (time)
        ToSystemTime(WallNow(), true, time);
}

void GetSystemTime(LPSYSTEMTIME time)
{
    if (time)
        ToSystemTime(WallNow(), false, time);
}

void GetSystemTimeAsFileTime(LPFILETIME time)
{
    if (!time)
        return;
    // 100-ns units since 1601-01-01.
    auto since1970 = std::chrono::duration_cast<std::chrono::microseconds>(WallNow().time_since_epoch()).count();
    // Microseconds times 10 give 100-ns units, and the constant is the span from 1601 to 1970 in
    // those units. One second after the start of 1970 gives 10000000 + 116444736000000000 =
    // 116444736010000000. The result is then split into two 32-bit halves.
    uint64_t v = static_cast<uint64_t>(since1970) * 10 + 116444736000000000ull;
    time->dwLowDateTime = static_cast<DWORD>(v);
    time->dwHighDateTime = static_cast<DWORD>(v >> 32);
}
