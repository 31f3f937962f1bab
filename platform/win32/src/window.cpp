// Window manager: classes, creation and destruction, geometry and z-order,
// activation, focus and capture, text and window data, update rectangles
// and the default window procedure.
//
// A window's rectangle is kept in its parent's client coordinates (screen
// coordinates for top-level windows). The non-client area is a plain inset
// from the style: 1 pixel for WS_BORDER, 3 for WS_DLGFRAME, 4 for
// WS_THICKFRAME, plus a 20-pixel caption for WS_CAPTION; WM_NCCALCSIZE is
// not sent.
#include "desktop.h"

#include "base/wstring.h"
#include "win32/imm.h"
#include "win32/winhooks.h"

#include <algorithm>
#include <cstring>

using namespace kx::win32::detail;

namespace kx::win32::detail {
namespace {

// This one object holds the shared state of the window manager. The windows map owns each Window;
// the z-order lists, parent, owner and input fields refer to windows by handle, so a handle can
// outlive its window and must be looked up again with FindWindowLocked. The state is read and
// changed under DesktopLock, while messages and most hooks run with the lock released. After each
// such call the code looks the window up again, because the handler may have destroyed or changed
// it.
struct Desktop {
    std::map<HWND, std::unique_ptr<Window>> windows;
    std::vector<HWND> topLevel;  // z-order, topmost first
    std::vector<HWND> messageOnly;
    std::map<std::u16string, std::shared_ptr<WindowClass>> classes;  // by upper-case name
    ATOM nextAtom = 0xC000;
    // Handles count up in steps of 2 and are not reused, so a stale handle fails its lookup
    // instead of naming a newer window. The desktop window takes 0x20000 and the first created
    // window 0x20002, well clear of small constants such as HWND_BOTTOM.
    uintptr_t nextHandle = 0x20000;
    HWND desktop = nullptr;
    kx::win32::DrawHooks hooks{};
    // Each entry holds the installing thread's id and its procedure. Hook handles grow, so walking
    // the map runs the hooks in the order they were installed.
    std::map<HHOOK, std::pair<DWORD, HOOKPROC>> cbtHooks;
    uintptr_t nextHook = 0x30000;
};

// Builds the state on first use. The object is not deleted, so it stays usable while the process
// shuts down. The desktop window is in the windows map but not in topLevel, and it has no class,
// which is why some functions below test cls for null.
Desktop& D()
{
    static Desktop* d = [] {
        auto* desk = new Desktop;
        auto w = std::make_unique<Window>();
        w->handle = reinterpret_cast<HWND>(desk->nextHandle);
        desk->nextHandle += 2;
        w->style = WS_VISIBLE | WS_POPUP;
        w->created = true;
        desk->desktop = w->handle;
        desk->windows[w->handle] = std::move(w);
        return desk;
    }();
    return *d;
}

// Makes the key for the class map and the property names, so that lookups ignore case.
std::u16string Upper(const std::u16string& s)
{
    std::u16string r = s;
    for (auto& c : r)
        c = kx::WideToUpper(c);
    return r;
}

// Gives the non-client width on each side. The frame styles do not add up: the thickest one wins.
// WS_THICKFRAME with WS_CAPTION gives 4, 24, 4, 4; WS_CAPTION alone includes WS_DLGFRAME and gives
// 3, 23, 3, 3. All client geometry in this file goes through here, so a change moves client areas
// and hit tests together.
RECT Insets(DWORD style, DWORD exStyle)
{
    int b = 0;
    if (style & WS_THICKFRAME)
        b = 4;
    else if (style & WS_DLGFRAME)
        b = 3;
    else if (style & WS_BORDER)
        b = 1;
    if (exStyle & WS_EX_CLIENTEDGE)
        b += 2;
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a
    // test for nonzero would give a caption to a window with just a border.
    int top = b + ((style & WS_CAPTION) == WS_CAPTION ? 20 : 0);
    return RECT{b, top, b, b};
}

// Returns the z-order list a window belongs in, or null when its parent no longer exists. A
// message-only window is recognised by already being in messageOnly, so one that has not been put
// there yet counts as top-level.
std::vector<HWND>* SiblingsLocked(Window* w)
{
    if (w->parent) {
        Window* p = FindWindowLocked(w->parent);
        return p ? &p->children : nullptr;
    }
    Desktop& d = D();
    if (std::find(d.messageOnly.begin(), d.messageOnly.end(), w->handle) != d.messageOnly.end())
        return &d.messageOnly;
    return &d.topLevel;
}

void RemoveFromSiblingsLocked(Window* w)
{
    if (auto* list = SiblingsLocked(w))
        list->erase(std::remove(list->begin(), list->end(), w->handle), list->end());
}

// An owned top-level window stays above its owner, as the windows it owns
// stay above it (in their order), within the band of each: w moves just
// above an owner placed over it, then its owned windows come up to just
// above it, and theirs above them.
void KeepOwnedAboveLocked(std::vector<HWND>& list, Window* w, int depth)
{
    // The limit ends the recursion if owner links form a loop, which SetWindowLongPtrW makes
    // possible because it stores any owner it is given.
    constexpr int kDeepestOwnership = 16;
    if (depth > kDeepestOwnership)
        return;
    // Windows are rearranged just when both are topmost or both are not. Moving across that border
    // would break the band order that PlaceLocked relies on.
    const auto topmost = [](const Window* x) { return (x->exStyle & WS_EX_TOPMOST) != 0; };
    // Gives list.size() for a handle that is not in the list, which the owner check below has to
    // rule out before it uses the index.
    const auto indexOf = [&list](HWND h) { return std::find(list.begin(), list.end(), h) - list.begin(); };
    if (Window* owner = w->owner ? FindWindowLocked(w->owner) : nullptr; owner && topmost(owner) == topmost(w)) {
        // A smaller index is higher on the screen. With [O, A, W] and W owned by O, self is 2 and
        // above is 0, so the list becomes [W, O, A]. Erasing first does not shift the owner, as it
        // stands before w.
        const auto self = indexOf(w->handle), above = indexOf(owner->handle);
        if (above < self && above < static_cast<ptrdiff_t>(list.size())) {
            list.erase(list.begin() + self);
            list.insert(list.begin() + above, w->handle);
        }
    }
    // Collected in list order, so the owned windows keep their order among themselves when they
    // are put back.
    std::vector<Window*> owned;
    for (HWND h : list)
        if (Window* x = FindWindowLocked(h); x && x != w && x->owner == w->handle && topmost(x) == topmost(w))
            owned.push_back(x);
    if (owned.empty())
        return;
    // All of them are taken out before the position of w is looked up, because each erase can
    // shift it. With A and B owned by W, [A, W, B] shrinks to [W] and then grows to [A, B, W].
    for (Window* x : owned)
        list.erase(std::remove(list.begin(), list.end(), x->handle), list.end());
    auto at = list.begin() + indexOf(w->handle);
    // insert returns a valid iterator to the new element, and one past it is again just before w.
    // The old iterator could be invalid after the insertion.
    for (Window* x : owned)
        at = list.insert(at, x->handle) + 1;
    // Bringing these windows up may have left their own owned windows below them, so each one
    // repeats the step for its own.
    for (Window* x : owned)
        KeepOwnedAboveLocked(list, x, depth + 1);
}

// Places w in its sibling list: after `after`, or at the top / bottom of its
// band (topmost windows stay above the others among top-level windows).
void PlaceLocked(Window* w, HWND after)
{
    // The list is null when the parent has gone, and then the window is left unplaced.
    auto* list = SiblingsLocked(w);
    if (!list)
        return;
    // The window leaves the list first, so the band limits and the index of `after` are counted
    // without it. This also makes the function usable both for a new window and for a move.
    list->erase(std::remove(list->begin(), list->end(), w->handle), list->end());
    bool topLevel = !w->parent;
    auto isTopmost = [](HWND h) {
        Window* x = FindWindowLocked(h);
        return x && (x->exStyle & WS_EX_TOPMOST);
    };
    // The topmost style has no effect on the order of child windows; their band is the whole list.
    bool topmost = topLevel && (w->exStyle & WS_EX_TOPMOST);
    // Band of positions this window may take.
    size_t bandBegin = 0, bandEnd = list->size();
    if (topLevel) {
        // The topmost windows form the leading run of the list. For [T1, T2, P1] a plain window
        // may go to index 2 or 3 and a topmost one to 0, 1 or 2.
        size_t firstPlain = 0;
        while (firstPlain < list->size() && isTopmost((*list)[firstPlain]))
            ++firstPlain;
        if (topmost)
            bandEnd = firstPlain;
        else
            bandBegin = firstPlain;
    }
    // HWND_TOP, HWND_TOPMOST, HWND_NOTOPMOST and a handle that is not a sibling all end at the top
    // of the band. The two topmost constants change no style here; SetWindowPos has to set the
    // style bit before it calls.
    size_t at = bandBegin;
    if (after == HWND_BOTTOM) {
        at = bandEnd;
    } else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
        // The clamp keeps the window in its band: a plain window placed after T1 in [T1, T2, P1]
        // asks for index 1 and gets 2.
        auto it = std::find(list->begin(), list->end(), after);
        if (it != list->end())
            at = std::clamp(static_cast<size_t>(it - list->begin()) + 1, bandBegin, bandEnd);
    }
    list->insert(list->begin() + static_cast<ptrdiff_t>(at), w->handle);
    if (topLevel)
        KeepOwnedAboveLocked(*list, w, 0);
}

// Used in this file with the desktop lock released, because the window procedure it reaches may
// call back into these functions and may destroy the window.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return SendMessageW(hwnd, msg, wParam, lParam); }

// Works together with ClientOriginLocked: each level adds the client origin of its parent, up to
// the top-level window. If a parent at (100, 100) has insets of 4 and 24, its client origin is
// (104, 124) and a child at left 10 is at screen x 114. When the parent cannot be found the
// rectangle is returned as stored.
RECT ScreenRectLocked(const Window* w)
{
    RECT r = w->rect;
    if (w->parent) {
        if (Window* p = FindWindowLocked(w->parent)) {
            POINT o = ClientOriginLocked(p);
            OffsetRect(&r, o.x, o.y);
        }
    }
    return r;
}

// Returns false so that a BOOL function can fail in one statement; functions with another return
// type use it with the comma operator and give their own value.
bool FailHandle()
{
    Self().lastError = ERROR_INVALID_WINDOW_HANDLE;
    return false;
}

// The calling thread's procedures are copied under the lock and called after it is released, so a
// hook may create windows or remove itself. The first nonzero answer stops the walk and is
// returned; the callers take it as a refusal.
LRESULT CallCbtHooks(int code, WPARAM wParam, LPARAM lParam)
{
    std::vector<HOOKPROC> procs;
    {
        Guard g(DesktopLock());
        DWORD tid = Self().id;
        for (auto& [h, hook] : D().cbtHooks)
            if (hook.first == tid)
                procs.push_back(hook.second);
    }
    for (HOOKPROC p : procs)
        if (LRESULT r = p(code, wParam, lParam))
            return r;
    return 0;
}

// Adds a part of the client area to the pending update. The area is a single bounding rectangle:
// (0,0,10,10) joined with (50,50,60,60) becomes (0,0,60,60), including the space between them. A
// null rect stands for the whole client area.
void InvalidateLocked(Window* w, const RECT* rect, bool erase)
{
    RECT client = ClientRectLocked(w);
    RECT r = rect ? *rect : client;
    IntersectRect(&r, &r, &client);
    // A given rectangle that lies outside the client area changes nothing, not even the erase
    // flag.
    if (IsRectEmpty(&r) && rect)
        return;
    if (w->hasUpdate)
        UnionRect(&w->update, &w->update, &r);
    else
        w->update = r;
    // A request for the whole window marks it for painting even when its client area is empty, so
    // a window of zero size still has an update pending.
    w->hasUpdate = !IsRectEmpty(&w->update) || !rect;
    if (erase)
        w->updateErase = true;
    NotifyAll();
}

}  // namespace

// The pointer belongs to the windows map and is good just while the lock is held; DestroyTree
// frees the Window. Code that releases the lock must look the handle up again.
Window* FindWindowLocked(HWND hwnd)
{
    Desktop& d = D();
    auto it = d.windows.find(hwnd);
    return it == d.windows.end() ? nullptr : it->second.get();
}

// A window counts as visible when it and all its parents have WS_VISIBLE; owners do not matter.
// Null gives true, because the loop is skipped, so callers have to check that the window exists.
bool IsVisibleLocked(const Window* w)
{
    while (w) {
        if (!(w->style & WS_VISIBLE))
            return false;
        w = w->parent ? FindWindowLocked(w->parent) : nullptr;
    }
    return true;
}

POINT ClientOriginLocked(const Window* w)
{
    RECT r = ScreenRectLocked(w);
    RECT in = Insets(w->style, w->exStyle);
    return POINT{r.left + in.left, r.top + in.top};
}

// The size is cut off at zero: a window 5 pixels wide with a 4-pixel frame on both sides would
// otherwise have a client width of -3.
RECT ClientRectLocked(const Window* w)
{
    RECT in = Insets(w->style, w->exStyle);
    LONG cx = std::max<LONG>(0, (w->rect.right - w->rect.left) - in.left - in.right);
    LONG cy = std::max<LONG>(0, (w->rect.bottom - w->rect.top) - in.top - in.bottom);
    return RECT{0, 0, cx, cy};
}

// Follows parents, not owners, so an owned dialog is its own root. The result is null for an
// unknown handle, and the last window found if the chain is broken.
HWND RootLocked(HWND hwnd)
{
    Window* w = FindWindowLocked(hwnd);
    while (w && w->parent) {
        Window* p = FindWindowLocked(w->parent);
        if (!p)
            break;
        w = p;
    }
    return w ? w->handle : nullptr;
}

std::vector<HWND> TopLevelLocked() { return D().topLevel; }

// Leaves out windows that are still inside CreateWindowExW. The map is sorted by handle and
// handles grow, so the result is in order of creation.
std::vector<HWND> WindowsOfThreadLocked(DWORD tid)
{
    std::vector<HWND> r;
    for (auto& [h, w] : D().windows)
        if (w->thread == tid && w->created)
            r.push_back(h);
    return r;
}

// Walks the top-level windows from the top and then goes down into children, so the point must be
// inside each window on the way. A disabled child is skipped and its parent gets the point, but a
// disabled top-level window is still returned.
HWND WindowFromPointLocked(POINT pt)
{
    Desktop& d = D();
    for (HWND h : d.topLevel) {
        Window* w = FindWindowLocked(h);
        if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE))
            continue;
        if (!PtInRect(&w->rect, pt))
            continue;
        // A window that is both layered and transparent lets the mouse through to whatever is
        // below it.
        if ((w->exStyle & WS_EX_TRANSPARENT) && (w->exStyle & WS_EX_LAYERED))
            continue;
        // This hook is called with the desktop lock held, unlike the other draw hooks, which are
        // copied out first and called after it is released.
        if ((w->exStyle & WS_EX_LAYERED) && d.hooks.hitTransparent && d.hooks.hitTransparent(h, pt))
            continue;
        // Deepest visible, enabled child under the point.
        for (;;) {
            Window* hit = nullptr;
            // Children are kept topmost first, so the first one that contains the point is the one
            // on top.
            for (HWND c : w->children) {
                Window* cw = FindWindowLocked(c);
                if (!cw || !(cw->style & WS_VISIBLE) || (cw->style & WS_DISABLED))
                    continue;
                RECT r = ScreenRectLocked(cw);
                if (PtInRect(&r, pt)) {
                    hit = cw;
                    break;
                }
            }
            if (!hit)
                break;
            w = hit;
        }
        return w->handle;
    }
    return nullptr;
}

// Copies the pointer under the lock and calls it outside, so the hook is free to use the window
// functions. Callers must release the lock before coming here.
void DrawHookWindowChanged(HWND hwnd, WindowChange change)
{
    void (*hook)(HWND, WindowChange);
    {
        Guard g(DesktopLock());
        hook = D().hooks.windowChanged;
    }
    if (hook)
        hook(hwnd, change);
}

}  // namespace kx::win32::detail

namespace kx::win32 {

// The structure is copied, so the caller's own need not stay alive. Null removes all hooks, and
// then drawing calls return no device context.
void SetDrawHooks(const DrawHooks* hooks)
{
    Guard g(DesktopLock());
    D().hooks = hooks ? *hooks : DrawHooks{};
}

std::vector<HWND> TopLevelWindows()
{
    Guard g(DesktopLock());
    return D().topLevel;
}

// Builds four nested windows, each the child of the one before, and returns the outermost. If one
// cannot be created the result is null.
HWND CreateTaskbarWindows()
{
    static const WCHAR* const kChain[] = {u"Shell_TrayWnd", u"TrayNotifyWnd", u"SysPager", u"ToolbarWindow32"};
    MONITORINFO mi{sizeof(mi), {}, {}, 0};
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
    // The bar takes the space between the bottom of the work area and the bottom of the monitor:
    // with a work area ending at 1040 on a 1080-pixel monitor it is 40 pixels high. If nothing is
    // reserved there, the lowest 40 pixels are used.
    RECT bar{mi.rcMonitor.left, mi.rcWork.bottom, mi.rcMonitor.right, mi.rcMonitor.bottom};
    if (bar.bottom - bar.top < 1)
        bar.top = bar.bottom - 40;
    HWND parent = nullptr;
    HWND taskbar = nullptr;
    // Each window of the chain fills the right half of the one before it.
    int width = bar.right - bar.left;
    const int height = bar.bottom - bar.top;
    for (const WCHAR* cls : kChain) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = cls;
        // The result is not checked: if the class is already registered, the creation below uses
        // the existing one.
        RegisterClassExW(&wc);
        // x is computed before the width is halved, in the client coordinates of the parent. A
        // 1920-pixel bar gives children at x 960, 480 and 240 with widths 960, 480 and 240.
        const int x = parent ? width / 2 : bar.left, y = parent ? 0 : bar.top;
        if (parent)
            width /= 2;
        HWND h = CreateWindowExW(parent ? 0 : WS_EX_TOOLWINDOW | WS_EX_TOPMOST, cls, u"",
                                 (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE, x, y, width, height, parent, nullptr,
                                 nullptr, nullptr);
        if (!h)
            return nullptr;
        Guard g(DesktopLock());
        // With thread 0 the window also passes the thread check in DestroyWindow from any thread.
        // This can be set just after creation, which stores the calling thread.
        FindWindowLocked(h)->thread = 0;  // the shell's: answered in place
        if (!parent)
            taskbar = h;
        parent = h;
    }
    return taskbar;
}

}  // namespace kx::win32

// ---- Classes -------------------------------------------------------------------

namespace {

// Finds a class by atom, with a search over all classes, or by name through the upper-case key.
// The result is null for a null or unknown name; last error is left to the caller.
std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR name)
{
    Desktop& d = D();
    if (!name)
        return nullptr;
    if (IS_INTRESOURCE(name)) {
        ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
        for (auto& [k, c] : d.classes)
            if (c->atom == atom)
                return c;
        return nullptr;
    }
    auto it = d.classes.find(Upper(name));
    return it == d.classes.end() ? nullptr : it->second;
}

// Adds the built-in classes before the first registration, class query or window creation. The
// flag is not reset, so a system class that has been unregistered does not come back.
void EnsureSystemClassesLocked()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static const WCHAR* const kSystem[] = {u"#32770", u"Static", u"Button", u"Edit", u"Message"};
    for (const WCHAR* name : kSystem) {
        auto c = std::make_shared<WindowClass>();
        c->name = name;
        c->atom = D().nextAtom++;
        c->info.cbSize = sizeof(WNDCLASSEXW);
        c->info.lpfnWndProc = DefWindowProcW;
        c->info.cbWndExtra = 64;  // room for dialog data
        D().classes[Upper(name)] = c;
    }
}

}  // namespace

ATOM RegisterClassExW(const WNDCLASSEXW* wc)
{
    // The extra bytes are limited here because CreateWindowExW allocates cbWndExtra bytes for each
    // window from this value.
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || wc->cbWndExtra < 0 || wc->cbWndExtra > 4096 ||
        wc->cbClsExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Guard g(DesktopLock());
    EnsureSystemClassesLocked();
    // Registration takes a string name. A numeric one becomes an empty string and is refused
    // below; atoms serve just for looking up existing classes.
    std::u16string name = IS_INTRESOURCE(wc->lpszClassName) ? std::u16string() : std::u16string(wc->lpszClassName);
    if (name.empty()) {
        Self().lastError = ERROR_INVALID_PARAMETER;
        return 0;
    }
    // For a new name this puts a null entry into the map. It has to be filled before the lock is
    // released, because the atom search in FindClassLocked reads through each entry. The system
    // classes already exist here, so registering a name such as "button" fails as a duplicate.
    auto& slot = D().classes[Upper(name)];
    if (slot) {
        Self().lastError = ERROR_CLASS_ALREADY_EXISTS;
        return 0;
    }
    auto c = std::make_shared<WindowClass>();
    c->name = name;
    c->atom = D().nextAtom++;
    c->info = *wc;
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName))
        c->menuName = wc->lpszMenuName;
    // These pointers belong to the caller, who may free the strings once the call returns. The
    // text has been copied into the class, and the pointers are cleared so that nothing reads them
    // later.
    c->info.lpszClassName = nullptr;
    c->info.lpszMenuName = nullptr;
    slot = c;
    return c->atom;
}

ATOM RegisterClassW(const WNDCLASSW* wc)
{
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEXW ex{sizeof(WNDCLASSEXW), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                   wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
    return RegisterClassExW(&ex);
}

// The instance is ignored, as one table of classes serves the whole process. The window count is
// raised in CreateWindowExW and lowered on each path that removes a window, so a class in use
// cannot go away.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE)
{
    Guard g(DesktopLock());
    auto c = FindClassLocked(className);
    if (!c) {
        Self().lastError = ERROR_CLASS_DOES_NOT_EXIST;
        return FALSE;
    }
    if (c->windows > 0) {
        Self().lastError = ERROR_CLASS_HAS_WINDOWS;
        return FALSE;
    }
    // Erased by its stored name, because the argument may have been an atom.
    D().classes.erase(Upper(c->name));
    return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW* wc)
{
    Guard g(DesktopLock());
    EnsureSystemClassesLocked();
    auto c = FindClassLocked(className);
    if (!c || !wc) {
        Self().lastError = ERROR_CLASS_DOES_NOT_EXIST;
        return FALSE;
    }
    *wc = c->info;
    wc->cbSize = sizeof(WNDCLASSEXW);
    // The stored name pointer was cleared at registration, so the caller gets its own argument
    // back, which may be an atom.
    wc->lpszClassName = className;
    return static_cast<BOOL>(c->atom);
}

// Gives the name in the case used at registration. The desktop window has no class and fails here,
// like an unknown handle.
int GetClassNameW(HWND hwnd, LPWSTR name, int maxCount)
{
    Guard g(DesktopLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w || !w->cls || maxCount <= 0)
        return FailHandle(), 0;
    return static_cast<int>(CopyOut(w->cls->name, name, static_cast<size_t>(maxCount)));
}

// ---- Creation and destruction ------------------------------------------------------

HHOOK SetWindowsHookExW(int kind, HOOKPROC proc, HINSTANCE, DWORD threadId)
{
    Guard g(DesktopLock());
    // Just CBT hooks for the calling thread are supported. Thread 0 is accepted too, but the hook
    // is stored under the caller's id and does not see other threads.
    if (kind != WH_CBT || !proc || (threadId != 0 && threadId != Self().id)) {
        Self().lastError = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    HHOOK h = reinterpret_cast<HHOOK>(D().nextHook);
    D().nextHook += 4;
    D().cbtHooks[h] = {Self().id, proc};
    return h;
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    Guard g(DesktopLock());
    return D().cbtHooks.erase(hook) ? TRUE : FALSE;
}

// There is nothing to forward, since CallCbtHooks itself goes through the hooks one by one. Zero
// means no objection, so a hook that returns this result lets the next one run.
LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM) { return 0; }

// Creation has two halves. First the window is entered into the tables under the lock; then,
// unlocked, come the CBT hook, WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, the parent's notice and
// at last ShowWindow. The hook and the first two messages can refuse the window, and each step may
// destroy it, so later steps work from the handle.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    HWND hwnd;
    // HWND_MESSAGE is a marker, not a window, so it is replaced by null before the parent lookup.
    // As a result a message-only window with WS_CHILD fails for lack of a parent.
    bool messageOnly = parent == HWND_MESSAGE;
    if (messageOnly)
        parent = nullptr;
    {
        Guard g(DesktopLock());
        EnsureSystemClassesLocked();
        auto cls = FindClassLocked(className);
        if (!cls) {
            Self().lastError = ERROR_CANNOT_FIND_WND_CLASS;
            return nullptr;
        }
        Window* parentWindow = parent ? FindWindowLocked(parent) : nullptr;
        if (parent && !parentWindow) {
            Self().lastError = ERROR_INVALID_WINDOW_HANDLE;
            return nullptr;
        }
        if ((style & WS_CHILD) && !parentWindow) {
            Self().lastError = ERROR_TLW_WITH_WSCHILD;
            return nullptr;
        }
        Desktop& d = D();
        auto w = std::make_unique<Window>();
        w->handle = reinterpret_cast<HWND>(d.nextHandle);
        d.nextHandle += 2;
        w->cls = cls;
        w->proc = cls->info.lpfnWndProc;
        // WS_VISIBLE is held back so that the ShowWindow call at the end sees a hidden window and
        // goes through the full sequence of showing it.
        w->style = style & ~static_cast<DWORD>(WS_VISIBLE);
        w->exStyle = exStyle;
        w->thread = Self().id;
        w->instance = instance;
        w->extra.assign(static_cast<size_t>(cls->info.cbWndExtra), 0);
        // A default x also replaces y, and a default width also replaces height, whatever was
        // passed for them.
        if (x == CW_USEDEFAULT) {
            x = 0;
            y = 0;
        }
        if (width == CW_USEDEFAULT) {
            width = 800;
            height = 600;
        }
        w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
        // For a child window the menu argument carries its control id. For other windows the
        // parent argument names an owner, and the root of it is taken: passing a button inside a
        // dialog makes the dialog the owner.
        if (style & WS_CHILD) {
            w->parent = parent;
            w->id = reinterpret_cast<LONG_PTR>(menu);
        } else if (parent) {
            w->owner = RootLocked(parent);
        }
        hwnd = w->handle;
        Window* raw = w.get();
        // The window must be in the map before it is listed or sent messages, since those find it
        // by handle. The unique_ptr is moved from here, hence the raw pointer.
        d.windows[hwnd] = std::move(w);
        // Added directly, because PlaceLocked would ask SiblingsLocked, which takes a window not
        // yet in this list for a top-level one.
        if (messageOnly)
            d.messageOnly.push_back(hwnd);
        else
            PlaceLocked(raw, HWND_TOP);
        cls->windows++;
    }
    // The structure lists the sizes and positions in reverse order: cy, cx, y, x. It has the
    // values after CW_USEDEFAULT was replaced, and the requested style with WS_VISIBLE still in
    // it.
    CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                     className, exStyle};
    CBT_CREATEWNDW cbt{&cs, HWND_TOP};
    // Undoes a refused creation. Before WM_CREATE has run, just WM_NCDESTROY is sent and the
    // entries are removed; after it, DestroyWindow does a full teardown with WM_DESTROY. The
    // window is looked up again because a handler may already have destroyed it.
    auto abandon = [&](bool destroy) {
        if (destroy) {
            DestroyWindow(hwnd);
            return;
        }
        Send(hwnd, WM_NCDESTROY, 0, 0);
        Guard g(DesktopLock());
        if (Window* w = FindWindowLocked(hwnd)) {
            RemoveFromSiblingsLocked(w);
            D().messageOnly.erase(std::remove(D().messageOnly.begin(), D().messageOnly.end(), hwnd),
                                  D().messageOnly.end());
            w->cls->windows--;
            D().windows.erase(hwnd);
        }
    };
    if (CallCbtHooks(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt))) {
        abandon(false);
        return nullptr;
    }
    if (!Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        abandon(false);
        return nullptr;
    }
    // WM_CREATE refuses with -1, while WM_NCCREATE above refuses with zero. DefWindowProcW returns
    // 0 here and TRUE there, so a window that handles neither is created.
    if (Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        abandon(true);
        return nullptr;
    }
    RECT client;
    POINT origin;
    HWND parentWindow;
    LONG_PTR id;
    {
        Guard g(DesktopLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w)
            return nullptr;  // destroyed during creation
        // From here on FindWindowExW, WindowsOfThreadLocked and a global InvalidateRect include
        // the window. The geometry is read now, because the handlers may have moved or resized it.
        w->created = true;
        client = ClientRectLocked(w);
        RECT in = Insets(w->style, w->exStyle);
        // This is relative to the parent's client area, not the screen, for use in WM_MOVE.
        origin = POINT{w->rect.left + in.left, w->rect.top + in.top};
        parentWindow = w->parent;
        id = w->id;
    }
    DrawHookWindowChanged(hwnd, kx::win32::WindowChange::Created);
    // The values are cut to 16 bits. A negative position such as -5 travels as 0xFFFB and must be
    // read back as signed.
    Send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
    Send(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
    if (parentWindow && !(exStyle & WS_EX_NOPARENTNOTIFY))
        Send(parentWindow, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<WORD>(id)),
             reinterpret_cast<LPARAM>(hwnd));
    // Tests the style that was passed in, because the stored one had WS_VISIBLE removed.
    // WS_EX_NOACTIVATE overrides the maximised and minimised choices too.
    if (style & WS_VISIBLE) {
        int show = (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW;
        if (exStyle & WS_EX_NOACTIVATE)
            show = SW_SHOWNA;
        ShowWindow(hwnd, show);
    }
    // The messages above may have destroyed the window, and then the caller must not get a dead
    // handle.
    return IsWindow(hwnd) ? hwnd : nullptr;
}

namespace {

// Sends WM_DESTROY to a window before its children go and WM_NCDESTROY after them, so a parent can
// still reach its children in the first and has none of these left in the second. The caller has
// to set `destroying` first, as that flag stops a second teardown.
void DestroyTree(HWND hwnd)
{
    Send(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        Guard g(DesktopLock());
        // A copy is needed, because each child removes itself from the parent's list as it goes.
        if (Window* w = FindWindowLocked(hwnd))
            children = w->children;
    }
    for (HWND c : children) {
        {
            Guard g(DesktopLock());
            Window* cw = FindWindowLocked(c);
            // A handler may have destroyed this child already, or be in the middle of doing so.
            if (!cw || cw->destroying)
                continue;
            cw->destroying = true;
        }
        DestroyTree(c);
    }
    Send(hwnd, WM_NCDESTROY, 0, 0);
    {
        Guard g(DesktopLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w)
            return;
        // Other references to the handle are dropped while the window still exists: input state,
        // timers, queued messages, the sibling list and the class count.
        ForgetWindowInputLocked(hwnd);
        KillTimersOfWindowLocked(hwnd);
        PurgeQueuedLocked(hwnd);
        RemoveFromSiblingsLocked(w);
        D().messageOnly.erase(std::remove(D().messageOnly.begin(), D().messageOnly.end(), hwnd), D().messageOnly.end());
        w->cls->windows--;
        // Owned windows that outlived their owner lose it.
        for (auto& [h, other] : D().windows)
            if (other->owner == hwnd)
                other->owner = nullptr;
    }
    // The hook runs before the window is erased, so it can still look the handle up. The erase
    // below frees the Window.
    DrawHookWindowChanged(hwnd, kx::win32::WindowChange::Destroyed);
    Guard g(DesktopLock());
    D().windows.erase(hwnd);
    NotifyAll();
}

}  // namespace

// Destroys a window with all it owns: owned windows first, then the window is hidden, then its
// tree is taken down. The lock is released between the steps, so the state is checked again before
// the window is marked.
BOOL DestroyWindow(HWND hwnd)
{
    std::vector<HWND> owned;
    {
        Guard g(DesktopLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w || hwnd == D().desktop)
            return FailHandle();
        // Just the thread that created a window may destroy it; windows with thread 0 are open to
        // every thread.
        if (w->thread != 0 && w->thread != Self().id) {
            Self().lastError = ERROR_ACCESS_DENIED;
            return FALSE;
        }
        // A second call from inside WM_DESTROY ends here and reports success without repeating the
        // messages.
        if (w->destroying)
            return TRUE;
        for (auto& [h, other] : D().windows)
            if (other->owner == hwnd && !other->destroying)
                owned.push_back(h);
    }
    if (CallCbtHooks(HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0))
        return FALSE;
    for (HWND o : owned)
        DestroyWindow(o);
    bool visible;
    {
        Guard g(DesktopLock());
        Window* w = FindWindowLocked(hwnd);
        // Destroying an owned window runs its handlers, and those may have destroyed this one.
        if (!w || w->destroying)
            return TRUE;
        w->destroying = true;
        visible = (w->style & WS_VISIBLE) != 0;
    }
    // Hiding comes first, so the window gets its WM_WINDOWPOSCHANGED and the draw hook hears
    // Hidden before Destroyed.
    if (visible)
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    DestroyTree(hwnd);
    return TRUE;
}

// ---- State -----------------------------------------------------------------------

BOOL IsWindow(HWND hwnd)
{
    Guard g(DesktopLock());
    return FindWindowLocked(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    Guard g(DesktopLock());
    // The second lookup is needed because IsVisibleLocked gives true for null.
    return IsVisibleLocked(FindWindowLocked(hwnd)) && FindWindowLocked(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    Guard g(DesktopLock());
    Window* w = FindWindowLocked(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd)
{
    Guard g(DesktopLock());
    Window* w = FindWindowLocked(hwnd);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd)
{
    Guard g(DesktopLock());
    Window* w = FindWindowLocked(hwnd);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

// Goes up through the parents, so any depth counts. A window is not its own child, and an owner is
// not a parent.
BOOL IsChild(HWND parent, HWND hwnd)
{
    Guard g(DesktopLock());
    Window* w = FindWindowLocked(hwnd);
    while (w && w->parent) {
        if (w->parent == parent)
            return TRUE;
        w = FindWindowLocked(w->parent);
    }
    return FALSE;
}

// The result is not success or failure but whether the window was disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    bool wasDisabled;
    {
        Guard g(DesktopLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w)
            return FailHandle();
        wasDisabled = (w->style & WS_DISABLED) != 0;
        // True when the window is already in the wanted state; then no message is sent.
        if (wasDisabled == !enable)
            return wasDisabled ? TRUE : FALSE;
        if (enable)
            w->style &= ~static_cast<DWORD>(WS_DISABLED);
        else
            w->style |= WS_DISABLED;
        // A disabled window must not keep the mouse. The capture is dropped without a
        // WM_CAPTURECHANGED message.
        InputState& in = Input();
        if (!enable && in.capture == hwnd)
            in.capture = nullptr;
    }
    // This is done outside the lock because SetFocus sends messages. The window loses the focus
    // before it receives WM_ENABLE.
    if (!enable && GetFocus() == hwnd)
        SetFocus(nullptr);
    Send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    DrawHookWindowChanged(hwnd, kx::win32::WindowChange::Style);
    return wasDisabled ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, int cmdShow)
{
    // The return value reports whether the window was visible before the call. The state is taken
    // once here, so the branches below compare with what was true at the start, even if handlers
    // change it meanwhile.
    bool wasVisible, topLevel, minimized, maximized;
    {
        Guard g(DesktopLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w)
            return FailHandle();
        wasVisible = (w->style & WS_VISIBLE) != 0;
        topLevel = !w->parent;
        minimized = (w->style & WS_MINIMIZE) != 0;
        maximized = (w->style & WS_MAXIMIZE) != 0;
    }
    auto setState = [&](DWORD add, DWORD remove) {
        Guard g(DesktopLock());
        if (Window* w = FindWindowLocked(hwnd)) {
            w->style = (w->style & ~remove) | add;
        }
    };
    // Sends WM_SIZE for changes that SetWindowPos would not report, as when the style changes but
    // the rectangle stays.
    auto sizeMessage = [&](WPARAM kind) {
        RECT c;
        {
            Guard g(DesktopLock());
            Window* w = FindWindowLocked(hwnd);
            if (!w)
                return;
            c = ClientRectLocked(w);
        }
        Send(hwnd, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
    };
    UINT show = SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
    switch (cmdShow) {
    case SW_HIDE:
        if (!wasVisible)
            return FALSE;
        // WM_SHOWWINDOW goes out before the style bit changes, so the handler still finds the
        // window in its old state.
        Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (GetActiveWindow() == hwnd)
            SetActiveWindow(nullptr);
        return TRUE;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        if (!wasVisible)
            Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
        // The bit is set before SetWindowPos, so that handlers of the position messages already
        // see a minimised window. Minimising leaves the rectangle as it is; the style bit alone
        // marks the state.
        setState(WS_MINIMIZE, WS_MAXIMIZE);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, show | SWP_NOACTIVATE);
        if (!minimized)
            sizeMessage(SIZE_MINIMIZED);
        // SW_SHOWMINIMIZED is the one command of this group that leaves an active window active.
        if (GetActiveWindow() == hwnd && cmdShow != SW_SHOWMINIMIZED)
            SetActiveWindow(nullptr);
        return wasVisible ? TRUE : FALSE;
    case SW_MAXIMIZE: {
        if (!wasVisible)
            Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
        // Set before the move, because the default handling of WM_WINDOWPOSCHANGED reads the style
        // to choose the kind of WM_SIZE.
        setState(WS_MAXIMIZE, WS_MINIMIZE);
        MONITORINFO mi{sizeof(mi), {}, {}, 0};
        GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &mi);
        SetWindowPos(hwnd, nullptr, mi.rcWork.left, mi.rcWork.top, mi.rcWork.right - mi.rcWork.left,
                     mi.rcWork.bottom - mi.rcWork.top, SWP_SHOWWINDOW | SWP_NOZORDER | (topLevel ? 0 : SWP_NOACTIVATE));
        if (!maximized)
            sizeMessage(SIZE_MAXIMIZED);
        return wasVisible ? TRUE : FALSE;
    }
    default: {
        // SW_SHOWNA shows without activating or restoring, SW_SHOWNOACTIVATE restores without
        // activating, and SW_SHOW activates without restoring. Child windows are not activated
        // from here.
        bool activate = topLevel && cmdShow != SW_SHOWNA && cmdShow != SW_SHOWNOACTIVATE;
        bool restore = cmdShow == SW_SHOWNORMAL || cmdShow == SW_RESTORE || cmdShow == SW_SHOWNOACTIVATE ||
                       cmdShow == SW_SHOWDEFAULT;
        if (!wasVisible)
            Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (restore && (minimized || maximized)) {
            setState(0, WS_MINIMIZE | WS_MAXIMIZE);
            sizeMessage(SIZE_RESTORED);
        }
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, show | (activate ? 0 : SWP_NOACTIVATE));
        return wasVisible ? TRUE : FALSE;
    }
    }
}

// All changes of place, size, order and visibility come through here. A handler may edit the
// request, the changes are made in one step under the lock, and afterwards the window, the draw
// hook and the activation follow in that order.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    {
        Guard g(DesktopLock());
        if (!FindWindowLocked(hwnd) || hwnd == D().desktop)
            return FailHandle();
    }
    if (!(flags & SWP_NOSENDCHANGING))
        Send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    // WM_WINDOWPOSCHANGING may have rewritten wp, so from here on its fields count and not the
    // arguments.
    flags = wp.flags;
    bool moved = false, sized = false, shown = false, hidden = false, zordered = false, topLevel = false;
    {
        Guard g(DesktopLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w)
            return FailHandle();
        topLevel = !w->parent;
        RECT r = w->rect;
        LONG width = r.right - r.left, height = r.bottom - r.top;
        // A request that changes nothing does not count as a move; the same holds for the size
        // below. That spares the window needless messages and repaints.
        if (!(flags & SWP_NOMOVE) && (wp.x != r.left || wp.y != r.top)) {
            r = RECT{wp.x, wp.y, wp.x + width, wp.y + height};
            moved = true;
        }
        // Negative sizes are taken as zero. The edges are measured from the moved corner:
        // (10,10,110,60) moved to (20,20) with size 50 by 50 becomes (20,20,70,70).
        if (!(flags & SWP_NOSIZE) && (std::max(0, wp.cx) != width || std::max(0, wp.cy) != height)) {
            r.right = r.left + std::max(0, wp.cx);
            r.bottom = r.top + std::max(0, wp.cy);
            sized = true;
        }
        w->rect = r;
        // A window cannot be placed after itself, so such a request leaves the order alone.
        if (!(flags & SWP_NOZORDER) && wp.hwndInsertAfter != hwnd) {
            // The style bit has to be settled before PlaceLocked, which reads it to choose the
            // band.
            if (wp.hwndInsertAfter == HWND_TOPMOST && topLevel)
                w->exStyle |= WS_EX_TOPMOST;
            else if (wp.hwndInsertAfter == HWND_NOTOPMOST && topLevel)
                w->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
            else if (topLevel && wp.hwndInsertAfter != HWND_TOP && wp.hwndInsertAfter != HWND_BOTTOM) {
                // Placing a topmost window behind a plain one takes its topmost style away;
                // otherwise the clamp in PlaceLocked would hold it above.
                Window* after = FindWindowLocked(wp.hwndInsertAfter);
                if (after && !(after->exStyle & WS_EX_TOPMOST))
                    w->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
            }
            PlaceLocked(w, wp.hwndInsertAfter);
            // Set even if the window ends up where it was, so a z-order request is reported to the
            // window and the hook.
            zordered = true;
        }
        if ((flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
            w->style |= WS_VISIBLE;
            shown = true;
        } else if ((flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
            w->style &= ~static_cast<DWORD>(WS_VISIBLE);
            hidden = true;
            InputState& in = Input();
            // A hidden window must not go on receiving the mouse.
            if (in.capture == hwnd)
                in.capture = nullptr;
        }
        // A new size, a first showing or a changed frame makes the whole client area due for
        // painting with an erase. A plain move does not.
        if ((sized || shown || (flags & SWP_FRAMECHANGED)) && !(flags & SWP_NOREDRAW))
            InvalidateLocked(w, nullptr, true);
        // The flags are made to say what really changed, because DefWindowProcW sends WM_MOVE and
        // WM_SIZE according to them. The geometry is then filled in with the final values.
        if (!moved)
            wp.flags |= SWP_NOMOVE;
        if (!sized)
            wp.flags |= SWP_NOSIZE;
        wp.x = r.left;
        wp.y = r.top;
        wp.cx = r.right - r.left;
        wp.cy = r.bottom - r.top;
    }
    if (moved || sized || shown || hidden || zordered || (flags & SWP_FRAMECHANGED))
        Send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if (moved || sized)
        DrawHookWindowChanged(hwnd, kx::win32::WindowChange::Moved);
    if (zordered)
        DrawHookWindowChanged(hwnd, kx::win32::WindowChange::ZOrder);
    if (shown)
        DrawHookWindowChanged(hwnd, kx::win32::WindowChange::Shown);
    if (hidden)
        DrawHookWindowChanged(hwnd, kx::win32::WindowChange::Hidden);
    // Activation comes last, when the window is shown and placed. A child, or a window that is
    // still hidden, is not activated.
    if (topLevel && !(flags & SWP_NOACTIVATE) && IsWindowVisible(hwnd) && !(flags & SWP_HIDEWINDOW))
        SetActiveWindow(hwnd);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Activation is not excluded in the flags, so a visible top-level window also becomes the active
// one.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// ---- Geometry -------------------------------------------------------------------------

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    // The desktop window's own rectangle is not filled in, so its size is taken from the screen
    // metrics, read before the lock is taken.
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    Guard g(DesktopLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w || !rect)
        return FailHandle();
    *rect = hwnd == D().desktop ? screen : ScreenRectLocked(w);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    Guard g(DesktopLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w || !rect)
        return FailHandle();
    *rect = hwnd == D().desktop ? screen : ClientRectLocked(w);
    return TRUE;
}

namespace {
// Needs the desktop lock although its name does not say so. Null and the desktop window both stand
// for screen coordinates, with origin (0, 0).
bool OriginOf(HWND hwnd, POINT* origin)
{
    if (!hwnd || hwnd == D().desktop) {
        *origin = POINT{0, 0};
        return true;
    }
    Window* w = FindWindowLocked(hwnd);
    if (!w)
        return false;
    *origin = ClientOriginLocked(w);
    return true;
}
}  // namespace

BOOL ClientToScreen(HWND hwnd, LPPOINT pt)
{
    Guard g(DesktopLock());
    POINT o;
    if (!pt || !OriginOf(hwnd, &o))
        return FailHandle();
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt)
{
    Guard g(DesktopLock());
    POINT o;
    if (!pt || !OriginOf(hwnd, &o))
        return FailHandle();
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    Guard g(DesktopLock());
    POINT a, b;
    // Both origins are in screen coordinates, so their difference takes a point from one window to
    // the other. From a client origin of (104, 124) to one of (50, 50) each point moves by 54 and
    // 74.
    if (!OriginOf(from, &a) || !OriginOf(to, &b)) {
        FailHandle();
        return 0;
    }
    LONG dx = a.x - b.x, dy = a.y - b.y;
    // Null points are allowed; the call then just reports the offset.
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // An offset of zero is a valid result, so last error is cleared to let the caller tell it from
    // a failure.
    Self().lastError = 0;
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

HWND WindowFromPoint(POINT pt)
{
    Guard g(DesktopLock());
    return WindowFromPointLocked(pt);
}

HWND ChildWindowFromPoint(HWND parent, POINT pt)
{
    Guard g(DesktopLock());
    Window* w = FindWindowLocked(parent);
    if (!w)
        return nullptr;
    // The point is in the parent's client coordinates, as are the children's rectangles, so they
    // can be compared directly. Just direct children are tried, hidden and disabled ones included;
    // if none matches, the parent itself is the answer.
    RECT client = ClientRectLocked(w);
    if (!PtInRect(&client, pt))
        return nullptr;
    for (HWND c : w->children) {
        Window* cw = FindWindowLocked(c);
        if (cw && PtInRect(&cw->rect, pt))
            return c;
    }
    return parent;
}

// ---- Relations ----------------------------------------------------------------------------

HWND GetParent(HWND hwnd)
{
    Guard g(DesktopLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w)
        return FailHandle(), nullptr;
    // The style decides which link is reported: the parent for WS_CHILD, the owner for WS_POPUP. A
    // plain overlapped window gives null even if it has an owner.
    if (w->style & WS_CHILD)
        return w->parent;
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND SetParent(HWND hwnd, HWND newParent)
{
    HWND old;
    {
        Guard g(DesktopLock());
        Window* w = FindWindowLocked(hwnd);
        Window* p = newParent ? FindWindowLocked(newParent) : nullptr;
        if (!w || (newParent && !p))
            return FailHandle(), nullptr;
        old = w->parent ? w->parent : D().desktop;
        // This must come before the parent link changes, because the old sibling list is found
        // through it.
        RemoveFromSiblingsLocked(w);
        // The desktop is stored as no parent, which makes the window top-level. The style and the
        // rectangle's numbers stay, so the same coordinates now count from the new parent.
        w->parent = newParent == D().desktop ? nullptr : newParent;
        PlaceLocked(w, HWND_TOP);
    }
    DrawHookWindowChanged(hwnd, kx::win32::WindowChange::ZOrder);
    return old;
}

HWND GetWindow(HWND hwnd, UINT relation)
{
    Guard g(DesktopLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w)
        return FailHandle(), nullptr;
    if (relation == GW_OWNER)
        return w->owner;
    if (relation == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (relation == GW_ENABLEDPOPUP)
        return nullptr;
    auto* list = SiblingsLocked(w);
    if (!list || list->empty())
        return nullptr;
    // The lists run from top to bottom, so the next window is the one below and the previous one
    // is above. At either end, or if the window is not listed, the result is null.
    auto it = std::find(list->begin(), list->end(), hwnd);
    switch (relation) {
    case GW_HWNDFIRST:
        return list->front();
    case GW_HWNDLAST:
        return list->back();
    case GW_HWNDNEXT:
        return (it == list->end() || it + 1 == list->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return (it == list->end() || it == list->begin()) ? nullptr : *(it - 1);
    default:
        Self().lastError = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
}

HWND GetAncestor(HWND hwnd, UINT kind)
{
    Guard g(DesktopLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w || hwnd == D().desktop)
        return nullptr;
    switch (kind) {
    case GA_PARENT:
        return w->parent ? w->parent : D().desktop;
    case GA_ROOT:
        return RootLocked(hwnd);
    // Goes up to the root, then to its owner, and on until a window has none. For a button in an
    // owned dialog that is the main window behind the dialog.
    case GA_ROOTOWNER: {
        HWND r = RootLocked(hwnd);
        Window* rw = FindWindowLocked(r);
        while (rw && rw->owner) {
            r = rw->owner;
            rw = FindWindowLocked(r);
        }
        return r;
    }
    default:
        return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd)
{
    Guard g(DesktopLock());
    if (!hwnd || hwnd == D().desktop)
        return D().topLevel.empty() ? nullptr : D().topLevel.front();
    Window* w = FindWindowLocked(hwnd);
    return w && !w->children.empty() ? w->children.front() : nullptr;
}

HWND GetDesktopWindow()
{
    Guard g(DesktopLock());
    return D().desktop;
}

HWND GetDlgItem(HWND dialog, int id)
{
    Guard g(DesktopLock());
    Window* w = FindWindowLocked(dialog);
    if (!w)
        return FailHandle(), nullptr;
    // Searches direct children from the top of the z-order, so of several with the same id the
    // highest is returned.
    for (HWND c : w->children) {
        Window* cw = FindWindowLocked(c);
        if (cw && cw->id == id)
            return c;
    }
    Self().lastError = ERROR_CONTROL_ID_NOT_FOUND;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    Guard g(DesktopLock());
    Window* w = FindWindowLocked(hwnd);
    return w && w->parent ? static_cast<int>(w->id) : 0;
}

// ---- Text ---------------------------------------------------------------------------------

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text)
{
    if (!IsWindow(hwnd))
        return FailHandle();
    // The text travels as a message, so a window procedure can keep it in its own way;
    // DefWindowProcW stores it in the Window. Null is sent as an empty string.
    return Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount)
{
    if (!text || maxCount <= 0)
        return 0;
    // The buffer is terminated before anything can fail, so the caller can read it even when the
    // call returns 0.
    text[0] = 0;
    if (!IsWindow(hwnd))
        return FailHandle(), 0;
    return static_cast<int>(Send(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthW(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return FailHandle(), 0;
    return static_cast<int>(Send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- Window data ---------------------------------------------------------------------------

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index)
{
    Guard g(DesktopLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w)
        return FailHandle(), 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID:
        return w->id;
    case GWL_STYLE:
        // The style goes through a signed 32-bit value, so with 64-bit results one that has the
        // top bit, such as WS_POPUP, comes back negative.
        return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA:
        return w->userData;
    default:
        // An index of zero or more is a byte offset into the window's extra bytes, and the whole
        // value has to fit: with 64 bytes and an 8-byte LONG_PTR the last valid index is 56.
        // memcpy is used because the offset need not be aligned.
        if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
            LONG_PTR v;
            std::memcpy(&v, w->extra.data() + index, sizeof(v));
            return v;
        }
        Self().lastError = ERROR_INVALID_INDEX;
        return 0;
    }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value)
{
    LONG_PTR old;
    bool styleChanged = false, visibilityChanged = false;
    {
        Guard g(DesktopLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w)
            return FailHandle(), 0;
        switch (index) {
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWLP_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(w->instance);
            w->instance = reinterpret_cast<HINSTANCE>(value);
            break;
        case GWLP_HWNDPARENT:
            old = reinterpret_cast<LONG_PTR>(w->owner);
            // This sets the owner. A window with a parent ignores the value; SetParent is the way
            // to move it.
            if (!w->parent)
                w->owner = reinterpret_cast<HWND>(value);
            break;
        case GWLP_ID:
            old = w->id;
            w->id = value;
            break;
        case GWL_STYLE:
            old = static_cast<LONG>(w->style);
            // The exclusive or shows whether WS_VISIBLE differs between the old and new style.
            // Writing the style sends no messages; just the draw hook below learns of it.
            visibilityChanged = ((w->style ^ static_cast<DWORD>(value)) & WS_VISIBLE) != 0;
            w->style = static_cast<DWORD>(value);
            styleChanged = true;
            break;
        case GWL_EXSTYLE:
            old = static_cast<LONG>(w->exStyle);
            w->exStyle = static_cast<DWORD>(value);
            styleChanged = true;
            break;
        case GWLP_USERDATA:
            old = w->userData;
            w->userData = value;
            break;
        default:
            if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
                std::memcpy(&old, w->extra.data() + index, sizeof(old));
                std::memcpy(w->extra.data() + index, &value, sizeof(value));
                break;
            }
            Self().lastError = ERROR_INVALID_INDEX;
            return 0;
        }
    }
    // Runs after the lock is released. A window given WS_VISIBLE under a hidden parent is reported
    // as Hidden, since IsWindowVisible looks at the whole chain.
    if (styleChanged)
        DrawHookWindowChanged(hwnd, visibilityChanged ? (IsWindowVisible(hwnd) ? kx::win32::WindowChange::Shown
                                                                                : kx::win32::WindowChange::Hidden)
                                                      : kx::win32::WindowChange::Style);
    return old;
}

// For extra bytes this reads exactly four bytes, so an index of 60 is valid in 64 bytes where the
// pointer-sized call would refuse it. Negative indexes are passed on and the result is cut to 32
// bits.
LONG GetWindowLongW(HWND hwnd, int index)
{
    if (index >= 0) {
        Guard g(DesktopLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w)
            return FailHandle(), 0;
        if (static_cast<size_t>(index) + sizeof(LONG) > w->extra.size()) {
            Self().lastError = ERROR_INVALID_INDEX;
            return 0;
        }
        LONG v;
        std::memcpy(&v, w->extra.data() + index, sizeof(v));
        return v;
    }
    return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value)
{
    // Handled here rather than passed on, because the pointer-sized version could overwrite the
    // bytes after a 32-bit field.
    if (index >= 0) {
        Guard g(DesktopLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w)
            return FailHandle(), 0;
        if (static_cast<size_t>(index) + sizeof(LONG) > w->extra.size()) {
            Self().lastError = ERROR_INVALID_INDEX;
            return 0;
        }
        LONG old;
        std::memcpy(&old, w->extra.data() + index, sizeof(old));
        std::memcpy(w->extra.data() + index, &value, sizeof(value));
        return old;
    }
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

ULONG_PTR GetClassLongPtrW(HWND hwnd, int index)
{
    Guard g(DesktopLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w || !w->cls)
        return FailHandle(), 0;
    const WNDCLASSEXW& c = w->cls->info;
    switch (index) {
    case GCLP_HCURSOR:
        return reinterpret_cast<ULONG_PTR>(c.hCursor);
    case GCLP_HICON:
        return reinterpret_cast<ULONG_PTR>(c.hIcon);
    case GCLP_HICONSM:
        return reinterpret_cast<ULONG_PTR>(c.hIconSm);
    case GCLP_HBRBACKGROUND:
        return reinterpret_cast<ULONG_PTR>(c.hbrBackground);
    case GCL_STYLE:
        return c.style;
    case GCLP_WNDPROC:
        return reinterpret_cast<ULONG_PTR>(c.lpfnWndProc);
    case GCW_ATOM:
        return w->cls->atom;
    case GCL_CBWNDEXTRA:
        return static_cast<ULONG_PTR>(c.cbWndExtra);
    case GCL_CBCLSEXTRA:
        return static_cast<ULONG_PTR>(c.cbClsExtra);
    case GCLP_HMODULE:
        return reinterpret_cast<ULONG_PTR>(c.hInstance);
    default:
        Self().lastError = ERROR_INVALID_INDEX;
        return 0;
    }
}

ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value)
{
    Guard g(DesktopLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w || !w->cls)
        return FailHandle(), 0;
    // The record is shared by the windows of the class, so a new brush or cursor applies to all of
    // them from the next erase or cursor message.
    WNDCLASSEXW& c = w->cls->info;
    ULONG_PTR old;
    switch (index) {
    case GCLP_HCURSOR:
        old = reinterpret_cast<ULONG_PTR>(c.hCursor);
        c.hCursor = reinterpret_cast<HCURSOR>(value);
        return old;
    case GCLP_HICON:
        old = reinterpret_cast<ULONG_PTR>(c.hIcon);
        c.hIcon = reinterpret_cast<HICON>(value);
        return old;
    case GCLP_HICONSM:
        old = reinterpret_cast<ULONG_PTR>(c.hIconSm);
        c.hIconSm = reinterpret_cast<HICON>(value);
        return old;
    case GCLP_HBRBACKGROUND:
        old = reinterpret_cast<ULONG_PTR>(c.hbrBackground);
        c.hbrBackground = reinterpret_cast<HBRUSH>(value);
        return old;
    case GCL_STYLE:
        old = c.style;
        c.style = static_cast<UINT>(value);
        return old;
    default:
        Self().lastError = ERROR_INVALID_INDEX;
        return 0;
    }
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId)
{
    Guard g(DesktopLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w)
        return FailHandle(), 0;
    // All windows belong to this process. Zero from this function is also the stored thread of the
    // taskbar windows, so it does not prove a failure.
    if (processId)
        *processId = GetCurrentProcessId();
    return w->thread;
}

// ---- Properties ------------------------------------------------------------------------------

namespace {
// Numeric names become text, such as "#49152", so atoms and strings can share one map. Strings are
// put in upper case, which makes property names ignore case.
std::u16string PropKey(LPCWSTR name)
{
    if (IS_INTRESOURCE(name))
        return u"#" + kx::Utf8ToWide(std::to_string(reinterpret_cast<ULONG_PTR>(name)));
    return Upper(name);
}
}  // namespace

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data)
{
    Guard g(DesktopLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w || !name)
        return FailHandle();
    // Replaces a value already stored under the name. The handle is just kept, not owned: whoever
    // removes the property gets it back and has to free it.
    w->props[PropKey(name)] = data;
    return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name)
{
    Guard g(DesktopLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w || !name)
        return nullptr;
    auto it = w->props.find(PropKey(name));
    return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name)
{
    Guard g(DesktopLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w || !name)
        return nullptr;
    auto it = w->props.find(PropKey(name));
    if (it == w->props.end())
        return nullptr;
    HANDLE data = it->second;
    w->props.erase(it);
    return data;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect)
        return FALSE;
    // Grows a client rectangle to the window that would hold it, the reverse of ClientRectLocked.
    // With a thick frame and caption (0,0,800,600) becomes (-4,-24,804,604), and a menu moves the
    // top up by another 20.
    RECT in = Insets(style, exStyle);
    rect->left -= in.left;
    rect->top -= in.top + (menu ? 20 : 0);
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

DWORD GetSysColor(int index)
{
    static const COLORREF kScheme[] = {
        RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
        RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
        RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(51, 153, 255),  RGB(255, 255, 255),
        RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(67, 78, 84),
        RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
        RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(51, 153, 255),
        RGB(240, 240, 240),
    };
    // The table covers indexes 0 to 30. Zero for other values is also the colour black, so the
    // result does not show an error.
    if (index < 0 || static_cast<size_t>(index) >= std::size(kScheme))
        return 0;
    return kScheme[index];
}

// ---- Finding ---------------------------------------------------------------------------------

namespace {
// A null class or window name matches everything. The title is read from the stored text and not
// asked for with WM_GETTEXT, so no window procedure runs under the lock.
bool MatchesLocked(Window* w, LPCWSTR className, LPCWSTR windowName)
{
    if (className) {
        if (IS_INTRESOURCE(className)) {
            if (w->cls->atom != static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className)))
                return false;
        } else if (kx::WideCompareInsensitive(w->cls->name.c_str(), className) != 0) {
            return false;
        }
    }
    if (windowName && kx::WideCompareInsensitive(w->text.c_str(), windowName) != 0)
        return false;
    return true;
}
}  // namespace

HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName)
{
    Guard g(DesktopLock());
    const std::vector<HWND>* list;
    // Null searches the top-level windows; message-only windows are found just with HWND_MESSAGE
    // as the parent.
    if (!parent || parent == D().desktop) {
        list = &D().topLevel;
    } else if (parent == HWND_MESSAGE) {
        list = &D().messageOnly;
    } else {
        Window* p = FindWindowLocked(parent);
        if (!p)
            return FailHandle(), nullptr;
        list = &p->children;
    }
    auto it = list->begin();
    // The search goes on after the given window, so passing in the last result walks through all
    // matches. The window itself is not tested again.
    if (childAfter) {
        it = std::find(list->begin(), list->end(), childAfter);
        if (it == list->end())
            return nullptr;
        ++it;
    }
    for (; it != list->end(); ++it) {
        Window* w = FindWindowLocked(*it);
        // Windows still being created are passed over, so a caller cannot find one that may yet be
        // refused.
        if (w && w->created && MatchesLocked(w, className, windowName))
            return *it;
    }
    Self().lastError = ERROR_FILE_NOT_FOUND;
    return nullptr;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) { return FindWindowExW(nullptr, nullptr, className, windowName); }

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param)
{
    // Works on a snapshot taken under the lock, so the callback may create and destroy windows.
    // Those that are gone by their turn are skipped, and hidden ones are included.
    for (HWND h : kx::win32::TopLevelWindows())
        if (IsWindow(h) && !proc(h, param))
            return FALSE;
    return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param)
{
    std::vector<HWND> children;
    {
        Guard g(DesktopLock());
        Window* p = FindWindowLocked(parent);
        if (!p)
            return FALSE;
        children = p->children;
    }
    for (HWND c : children) {
        if (!IsWindow(c))
            continue;
        if (!proc(c, param))
            return FALSE;
        // Each child is reported before its own children. A FALSE from the callback at any depth
        // passes up through all levels and ends the walk.
        if (!EnumChildWindows(c, proc, param))
            return FALSE;
    }
    return TRUE;
}

// ---- Activation, focus, capture ----------------------------------------------------------------

HWND SetActiveWindow(HWND hwnd)
{
    HWND old;
    {
        Guard g(DesktopLock());
        if (hwnd) {
            // Activation belongs to top-level windows, so a child stands for its root.
            hwnd = RootLocked(hwnd);
            if (!hwnd)
                return FailHandle(), nullptr;
        }
        old = Input().active;
        // Nothing is sent if the window is already active. This also stops the mutual calls with
        // SetFocus from going round again.
        if (old == hwnd)
            return old;
        // The state changes before any message is sent, so handlers that ask for the active window
        // get the new one. Deactivating with null leaves the foreground window as it was.
        Input().active = hwnd;
        if (hwnd) {
            Input().foreground = hwnd;
            if (Window* w = FindWindowLocked(hwnd))
                PlaceLocked(w, HWND_TOP);
        }
    }
    // The old window is told first and receives the handle of the new one.
    if (old && IsWindow(old)) {
        Send(old, WM_NCACTIVATE, FALSE, 0);
        Send(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
    }
    if (hwnd) {
        DrawHookWindowChanged(hwnd, kx::win32::WindowChange::ZOrder);
        Send(hwnd, WM_NCACTIVATE, TRUE, 0);
        // The default handling of this message gives the window the focus, which is how activation
        // normally leads to WM_SETFOCUS.
        Send(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    } else {
        // With no active window nothing may keep the focus.
        HWND focus = GetFocus();
        if (focus)
            SetFocus(nullptr);
    }
    return old;
}

HWND GetActiveWindow()
{
    Guard g(DesktopLock());
    return Input().active;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return FALSE;
    SetActiveWindow(hwnd);
    Guard g(DesktopLock());
    // Set again here because SetActiveWindow returns early for a window that is already active and
    // then does not touch the foreground.
    Input().foreground = RootLocked(hwnd);
    return TRUE;
}

HWND GetForegroundWindow()
{
    Guard g(DesktopLock());
    return Input().foreground;
}

// Moves the keyboard focus, activating the window's root first if needed. The field is changed
// before the messages, so handlers see the new focus, and the window that loses it hears first.
// The result is the earlier holder.
HWND SetFocus(HWND hwnd)
{
    HWND old;
    {
        Guard g(DesktopLock());
        if (hwnd && !FindWindowLocked(hwnd))
            return FailHandle(), nullptr;
        old = Input().focus;
    }
    if (old == hwnd)
        return old;
    if (hwnd) {
        HWND root;
        {
            Guard g(DesktopLock());
            root = RootLocked(hwnd);
        }
        if (GetActiveWindow() != root)
            SetActiveWindow(root);  // its default WM_ACTIVATE may move the focus
        Guard g(DesktopLock());
        // Read again, because activation may have moved the focus in the meantime. If it already
        // arrived at hwnd, the messages have been sent and must not be repeated.
        old = Input().focus;
        if (old == hwnd)
            return old;
        Input().focus = hwnd;
    } else {
        Guard g(DesktopLock());
        Input().focus = nullptr;
    }
    if (old && IsWindow(old))
        Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && IsWindow(hwnd))
        Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus()
{
    Guard g(DesktopLock());
    return Input().focus;
}

HWND SetCapture(HWND hwnd)
{
    HWND old;
    {
        Guard g(DesktopLock());
        if (!FindWindowLocked(hwnd))
            return FailHandle(), nullptr;
        old = Input().capture;
        Input().capture = hwnd;
    }
    // Taking the capture again for the same window is not a change, so no message is sent.
    if (old && old != hwnd && IsWindow(old))
        Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture()
{
    HWND old;
    {
        Guard g(DesktopLock());
        old = Input().capture;
        Input().capture = nullptr;
    }
    if (old && IsWindow(old))
        Send(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    Guard g(DesktopLock());
    return Input().capture;
}

// ---- Painting --------------------------------------------------------------------------------

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    std::vector<HWND> targets;
    {
        Guard g(DesktopLock());
        // Null marks each finished window except the desktop for a full repaint; the rectangle is
        // ignored.
        if (!hwnd) {
            for (auto& [h, w] : D().windows)
                if (h != D().desktop && w->created)
                    targets.push_back(h);
            for (HWND h : targets)
                InvalidateLocked(FindWindowLocked(h), nullptr, erase != FALSE);
        } else {
            Window* w = FindWindowLocked(hwnd);
            if (!w)
                return FailHandle();
            InvalidateLocked(w, rect, erase != FALSE);
            targets.push_back(hwnd);
        }
    }
    // The hook is told after the lock is released, which is why the handles were collected.
    for (HWND h : targets)
        DrawHookWindowChanged(h, kx::win32::WindowChange::Invalidated);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    Guard g(DesktopLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w)
        return FailHandle();
    if (!rect) {
        w->hasUpdate = false;
        w->updateErase = false;
        w->update = RECT{};
        return TRUE;
    }
    // The update area is kept as one rectangle: validating a part that
    // covers it whole, or a full band of it, shrinks it; other parts stay.
    RECT u = w->update;
    RECT cut;
    if (!IntersectRect(&cut, &u, rect))
        return TRUE;
    if (EqualRect(&cut, &u)) {
        w->hasUpdate = false;
        w->update = RECT{};
    } else if (cut.left == u.left && cut.right == u.right) {
        // A full-width band at the top or bottom can be cut off and still leave one rectangle.
        // With (0,0,100,100) pending, validating (0,0,100,30) leaves (0,30,100,100), while
        // validating (20,20,40,40) would leave a hole and changes nothing.
        if (cut.top == u.top)
            w->update.top = cut.bottom;
        else if (cut.bottom == u.bottom)
            w->update.bottom = cut.top;
    } else if (cut.top == u.top && cut.bottom == u.bottom) {
        if (cut.left == u.left)
            w->update.left = cut.right;
        else if (cut.right == u.right)
            w->update.right = cut.left;
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL)
{
    Guard g(DesktopLock());
    Window* w = FindWindowLocked(hwnd);
    if (!w)
        return FailHandle();
    if (rect)
        *rect = w->hasUpdate ? w->update : RECT{};
    // A pending update with an empty rectangle gives FALSE, although UpdateWindow would still send
    // WM_PAINT for it. The erase argument is ignored.
    return w->hasUpdate && !IsRectEmpty(&w->update) ? TRUE : FALSE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps)
{
    if (!ps)
        return nullptr;
    *ps = PAINTSTRUCT{};
    RECT update;
    bool erase;
    HDC (*acquire)(HWND, bool, const RECT*);
    {
        Guard g(DesktopLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w)
            return FailHandle(), nullptr;
        // The pending update is taken and cleared before painting starts, so anything invalidated
        // while the window paints stays pending for the next WM_PAINT. A window that never calls
        // BeginPaint keeps its update.
        update = w->hasUpdate ? w->update : RECT{};
        erase = w->updateErase;
        w->hasUpdate = false;
        w->updateErase = false;
        w->update = RECT{};
        acquire = D().hooks.acquireDC;
    }
    HDC dc = acquire ? acquire(hwnd, false, &update) : nullptr;
    ps->hdc = dc;
    ps->rcPaint = update;
    // fErase tells the painter whether it must still clear the background itself. It becomes FALSE
    // when no erase was asked for or when WM_ERASEBKGND returned nonzero, and stays TRUE if there
    // was no device context to erase with.
    ps->fErase = TRUE;
    if (erase && dc)
        ps->fErase = Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    else if (!erase)
        ps->fErase = FALSE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    // Just the device context is given back; BeginPaint has already cleared the update area.
    if (ps && ps->hdc)
        ReleaseDC(hwnd, ps->hdc);
    return TRUE;
}

HDC GetDC(HWND hwnd)
{
    HDC (*acquire)(HWND, bool, const RECT*);
    {
        Guard g(DesktopLock());
        if (hwnd && !FindWindowLocked(hwnd))
            return FailHandle(), nullptr;
        acquire = D().hooks.acquireDC;
    }
    // Null instead of a rectangle means no update area is passed, unlike in BeginPaint.
    // GetWindowDC differs from this function in passing true for the second argument.
    return acquire ? acquire(hwnd, false, nullptr) : nullptr;
}

HDC GetWindowDC(HWND hwnd)
{
    HDC (*acquire)(HWND, bool, const RECT*);
    {
        Guard g(DesktopLock());
        if (hwnd && !FindWindowLocked(hwnd))
            return FailHandle(), nullptr;
        acquire = D().hooks.acquireDC;
    }
    return acquire ? acquire(hwnd, true, nullptr) : nullptr;
}

int ReleaseDC(HWND hwnd, HDC dc)
{
    int (*release)(HWND, HDC);
    {
        Guard g(DesktopLock());
        release = D().hooks.releaseDC;
    }
    return release && dc ? release(hwnd, dc) : 0;
}

BOOL UpdateWindow(HWND hwnd)
{
    bool needs;
    {
        Guard g(DesktopLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w)
            return FailHandle();
        // WM_PAINT is sent at once when something is pending and the window and all its parents
        // are visible. Child windows are not updated with it.
        needs = w->hasUpdate && IsVisibleLocked(w);
    }
    if (needs)
        Send(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* update, HRGN, UINT flags)
{
    if (!hwnd)
        hwnd = GetDesktopWindow();
    std::vector<HWND> targets{hwnd};
    if (flags & RDW_ALLCHILDREN) {
        // The list grows while it is walked, which adds children, then grandchildren, and so on.
        // An index is used because insert can move the elements and make iterators invalid.
        for (size_t i = 0; i < targets.size(); ++i) {
            Guard g(DesktopLock());
            if (Window* w = FindWindowLocked(targets[i]))
                targets.insert(targets.end(), w->children.begin(), w->children.end());
        }
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        // The rectangle is in the coordinates of the first window and applies to it alone; the
        // children are handled whole.
        const RECT* r = i == 0 ? update : nullptr;
        if (flags & RDW_INVALIDATE)
            InvalidateRect(targets[i], r, (flags & RDW_ERASE) ? TRUE : FALSE);
        if (flags & RDW_VALIDATE)
            ValidateRect(targets[i], r);
    }
    // Painting waits until all targets are marked, so a parent paints before its children do.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        for (HWND h : targets)
            UpdateWindow(h);
    return TRUE;
}

// ---- Rectangles -----------------------------------------------------------------------------

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT dst, const RECT* src)
{
    if (!dst || !src)
        return FALSE;
    *dst = *src;
    return TRUE;
}

BOOL InflateRect(LPRECT rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    // Negative amounts shrink the rectangle. If that turns the edges around, IsRectEmpty counts
    // the result as empty.
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

BOOL PtInRect(const RECT* rect, POINT pt)
{
    // The right and bottom edges are outside, so rectangles that touch do not share a point: x 9
    // is within 0 to 10, and x 10 is not.
    return rect && pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom;
}

BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    // Computed into a local first, so dst may be one of the inputs, as InvalidateLocked does.
    // Rectangles that just touch have no overlap and give an empty result.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *dst = RECT{};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    // An empty rectangle adds nothing, wherever it lies; otherwise (0,0,0,0) would stretch each
    // union to the origin.
    if (IsRectEmpty(a)) {
        *dst = IsRectEmpty(b) ? RECT{} : *b;
    } else if (IsRectEmpty(b)) {
        *dst = *a;
    } else {
        *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    }
    return !IsRectEmpty(dst);
}

BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// ---- Default window procedure --------------------------------------------------------------------

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

namespace kx::win32::detail {
// Starts moving hwnd with the cursor while the left button stays down
// (input.cpp); false when the button is not down.
bool BeginMoveDragLocked(HWND hwnd);
}

namespace {
void BeginMoveDrag(HWND hwnd)
{
    HWND root;
    bool started;
    {
        Guard g(DesktopLock());
        root = RootLocked(hwnd);
        // Dragging moves the whole top-level window, even if the message came to a child. The
        // notice is sent after the lock is released and just if the drag has begun.
        started = BeginMoveDragLocked(root);
    }
    if (started)
        SendMessageW(root, WM_ENTERSIZEMOVE, 0, 0);
}
}  // namespace

// Gives the standard answer to messages a window does not handle itself. The functions above
// depend on it: it stores the text, turns position changes into WM_MOVE and WM_SIZE, and moves the
// focus on activation. A procedure that does not pass these messages on has to do that work
// itself. Unknown messages return 0.
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // A title given as a resource number is not a string pointer and must not be read. TRUE is
        // returned in any case, because CreateWindowExW drops the window otherwise.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
            Guard g(DesktopLock());
            if (Window* w = FindWindowLocked(hwnd))
                w->text = cs->lpszName;
        }
        return TRUE;
    }
    case WM_SETTEXT: {
        Guard g(DesktopLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w)
            return FALSE;
        w->text = Wide(reinterpret_cast<LPCWSTR>(lParam));
        return TRUE;
    }
    case WM_GETTEXT: {
        Guard g(DesktopLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w || wParam == 0 || !lParam)
            return 0;
        return static_cast<LRESULT>(CopyOut(w->text, reinterpret_cast<LPWSTR>(lParam), wParam));
    }
    case WM_GETTEXTLENGTH: {
        Guard g(DesktopLock());
        Window* w = FindWindowLocked(hwnd);
        return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The empty pair erases the background if that is due and clears the pending update, so
        // the window is not asked to paint the same area again.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush;
        RECT client;
        void (*fill)(HDC, const RECT*, HBRUSH);
        {
            Guard g(DesktopLock());
            Window* w = FindWindowLocked(hwnd);
            if (!w || !w->cls)
                return 0;
            brush = w->cls->info.hbrBackground;
            client = ClientRectLocked(w);
            fill = D().hooks.fillRect;
        }
        // Without a brush or fill hook the answer is 0, which BeginPaint passes on as a background
        // that still needs erasing.
        if (!brush || !fill || !wParam)
            return 0;
        fill(reinterpret_cast<HDC>(wParam), &client, brush);
        return 1;
    }
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!wp)
            return 0;
        RECT client;
        POINT origin;
        bool minimized, maximized;
        {
            Guard g(DesktopLock());
            Window* w = FindWindowLocked(hwnd);
            if (!w)
                return 0;
            client = ClientRectLocked(w);
            RECT in = Insets(w->style, w->exStyle);
            origin = POINT{w->rect.left + in.left, w->rect.top + in.top};
            minimized = (w->style & WS_MINIMIZE) != 0;
            maximized = (w->style & WS_MAXIMIZE) != 0;
        }
        // The flags were corrected by SetWindowPos, so each message goes out just for a real
        // change. The position is relative to the parent and comes before the size.
        if (!(wp->flags & SWP_NOMOVE))
            SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
        if (!(wp->flags & SWP_NOSIZE))
            SendMessageW(hwnd, WM_SIZE, minimized ? SIZE_MINIMIZED : maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                         MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
        return 0;
    }
    case WM_ACTIVATE:
        // A minimised window becomes active without taking the focus. SetFocus finds its root
        // already active here, so the two functions do not call each other endlessly.
        if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd))
            SetFocus(hwnd);
        return 0;
    case WM_NCACTIVATE:
        return TRUE;
    case WM_MOUSEACTIVATE:
    case WM_SETCURSOR:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU: {
        HWND parent = nullptr;
        HCURSOR cursor = nullptr;
        {
            Guard g(DesktopLock());
            Window* w = FindWindowLocked(hwnd);
            if (!w)
                return 0;
            // These messages go up to the parent first, and a nonzero answer from there ends the
            // matter. With default procedures the question climbs to the top of the parent chain
            // before a child's own default applies.
            if (w->style & WS_CHILD)
                parent = w->parent;
            if (w->cls)
                cursor = w->cls->info.hCursor;
        }
        if (parent) {
            LRESULT r = SendMessageW(parent, msg, wParam, lParam);
            if (r)
                return r;
        }
        if (msg == WM_MOUSEACTIVATE)
            return MA_ACTIVATE;
        // The class cursor is used just inside the client area and when no parent has answered.
        if (msg == WM_SETCURSOR && LOWORD(lParam) == HTCLIENT && cursor) {
            SetCursor(cursor);
            return TRUE;
        }
        return 0;
    }
    case WM_NCHITTEST: {
        Guard g(DesktopLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w)
            return HTNOWHERE;
        // The coordinates are read as signed, since monitors left of or above the main one have
        // negative positions.
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT wr = ScreenRectLocked(w);
        if (!PtInRect(&wr, pt))
            return HTNOWHERE;
        POINT o = ClientOriginLocked(w);
        RECT c = ClientRectLocked(w);
        OffsetRect(&c, o.x, o.y);
        // What is not client area is the frame: above the client it counts as caption, elsewhere
        // as border. For a window at (100,100) with insets of 4 and 24, the point (200,110) is
        // caption and (102,200) is border.
        return PtInRect(&c, pt) ? HTCLIENT : (pt.y < c.top ? HTCAPTION : HTBORDER);
    }
    case WM_NCLBUTTONDOWN:
        if (wParam == HTCAPTION)
            BeginMoveDrag(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are masked off before comparing: a drag command of 0xF012 is then
        // recognised as SC_MOVE, 0xF010.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            SendMessageW(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            return 0;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            return 0;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            return 0;
        case SC_MOVE:
            BeginMoveDrag(hwnd);
            return 0;
        default:
            return 0;
        }
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & (LPARAM{1} << 29)))  // Alt+F4 closes the top-level window
            PostMessageW(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_IME_COMPOSITION:
        if (lParam & GCS_RESULTSTR) {
            std::u16string text;
            {
                Guard g(DesktopLock());
                Window* w = FindWindowLocked(hwnd);
                if (!w)
                    return 0;
                // The text is copied under the lock and posted afterwards, one message per UTF-16
                // unit, so a character outside the basic plane arrives as two messages.
                // WM_IME_CHAR below turns each one into WM_CHAR.
                if (auto t = FindThreadLocked(w->thread))
                    text = t->queue.imeResult;
            }
            for (WCHAR c : text)
                PostMessageW(hwnd, WM_IME_CHAR, c, 1);
        }
        return 0;
    case WM_IME_CHAR:
        PostMessageW(hwnd, WM_CHAR, wParam, lParam);
        return 0;
    case WM_QUERYENDSESSION:
    case WM_POWERBROADCAST:
    case WM_DEVICECHANGE:
        return TRUE;
    case WM_QUERYDRAGICON: {
        Guard g(DesktopLock());
        Window* w = FindWindowLocked(hwnd);
        return w && w->cls ? reinterpret_cast<LRESULT>(w->cls->info.hIcon) : 0;
    }
    default:
        return 0;
    }
}
