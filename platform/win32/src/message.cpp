// Message queues: posting, sending within and across threads, retrieval
// with filters, dispatch, key translation, window timers and registered
// messages.
//
// Retrieval order, as on Windows: incoming sent messages are handled first
// (whatever the filter), then posted messages, then input, then WM_QUIT,
// then WM_PAINT for a window with an update area, then due WM_TIMERs.
// A cross-thread SendMessage queues the call at the owner thread and waits;
// while waiting, the sender handles calls sent to itself, so two threads
// sending to each other do not dead-lock.
#include "desktop.h"

#include "base/wstring.h"

#include <algorithm>

using namespace kx::win32::detail;

namespace {

struct Registry {
    std::vector<Timer> timers;
    UINT_PTR nextThreadTimer = 0x7FFF;
    std::map<std::u16string, UINT> registered;
    UINT nextRegistered = 0xC000;
};

Registry& R()
{
    static auto* r = new Registry;
    return *r;
}

const HWND kThreadOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));
// A queue holds at most this many posted (or input) messages, as on Windows.
constexpr size_t kMaxQueued = 10000;

bool IsChildOfLocked(HWND parent, HWND hwnd)
{
    Window* w = FindWindowLocked(hwnd);
    while (w && w->parent) {
        if (w->parent == parent)
            return true;
        w = FindWindowLocked(w->parent);
    }
    return false;
}

bool MatchWindowLocked(HWND filter, HWND hwnd)
{
    if (!filter)
        return true;
    if (filter == kThreadOnly)
        return hwnd == nullptr;
    return hwnd == filter || IsChildOfLocked(filter, hwnd);
}

bool MatchMessage(UINT min, UINT max, UINT msg)
{
    if (min == 0 && max == 0)
        return true;
    return msg >= min && msg <= max;
}

// Takes (or, without remove, looks at) the next retrievable message.
// *fromInput tells that it came from the input queue.
bool TakeLocked(ThreadData& t, HWND filter, UINT min, UINT max, bool remove, MSG* out, bool* fromInput)
{
    Queue& q = t.queue;
    *fromInput = false;
    for (auto* list : {&q.posted, &q.input}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (it->message == kDragMoveMessage && list == &q.input)
                continue;  // carried out by Retrieve, never handed out
            if (MatchWindowLocked(filter, it->hwnd) && MatchMessage(min, max, it->message)) {
                *out = *it;
                *fromInput = list == &q.input;
                if (remove)
                    list->erase(it);
                return true;
            }
        }
    }
    if (q.quit) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, static_cast<DWORD>(NowLocked() / 1000),
                   Input().cursor};
        if (remove)
            q.quit = false;
        return true;
    }
    if (MatchMessage(min, max, WM_PAINT)) {
        for (HWND h : WindowsOfThreadLocked(t.id)) {
            Window* w = FindWindowLocked(h);
            if (w->hasUpdate && IsVisibleLocked(w) && MatchWindowLocked(filter, h) && !w->destroying) {
                *out = MSG{h, WM_PAINT, 0, 0, static_cast<DWORD>(NowLocked() / 1000), Input().cursor};
                return true;
            }
        }
    }
    uint64_t now = NowLocked();
    if (MatchMessage(min, max, WM_TIMER)) {
        for (Timer& tm : R().timers) {
            if (tm.thread == t.id && tm.due <= now && MatchWindowLocked(filter, tm.hwnd)) {
                *out = MSG{tm.hwnd, WM_TIMER, tm.id, reinterpret_cast<LPARAM>(tm.proc), static_cast<DWORD>(now / 1000),
                           Input().cursor};
                if (remove)
                    tm.due = now + static_cast<uint64_t>(tm.elapse) * 1000;
                return true;
            }
        }
    }
    if (MatchMessage(min, max, WM_MOUSEHOVER)) {
        MSG hover;
        if (TakeHoverLocked(t.id, &hover, false) && MatchWindowLocked(filter, hover.hwnd)) {
            if (remove)
                TakeHoverLocked(t.id, &hover, true);
            *out = hover;
            return true;
        }
    }
    return false;
}

uint64_t NextDueLocked(const ThreadData& t)
{
    uint64_t due = kNever;
    for (const Timer& tm : R().timers)
        if (tm.thread == t.id)
            due = std::min(due, tm.due);
    InputState& in = Input();
    if (in.tracked && (in.trackFlags & TME_HOVER)) {
        Window* w = FindWindowLocked(in.tracked);
        if (w && w->thread == t.id)
            due = std::min(due, in.hoverDue);
    }
    return due;
}

LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc;
    {
        Guard g(DesktopLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) {
            Self().lastError = ERROR_INVALID_WINDOW_HANDLE;
            return 0;
        }
        proc = w->proc;
    }
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// Handles every call sent to this thread; lock held on entry and exit.
void HandleSentLocked(Guard& g, ThreadData& self)
{
    while (!self.queue.sent.empty()) {
        auto rec = self.queue.sent.front();
        self.queue.sent.pop_front();
        self.queue.receiving.push_back(rec);
        g.unlock();
        LRESULT r = CallProc(rec->hwnd, rec->message, rec->wParam, rec->lParam);
        g.lock();
        self.queue.receiving.pop_back();
        if (!rec->replied)
            rec->result = r;
        rec->done = true;
        NotifyAll();
    }
}

// Before a removed mouse message from input reaches the program, the
// window hears WM_SETCURSOR, and a button press may activate it.
void PrepareInput(const MSG& m)
{
    bool mouse = m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST && m.message != WM_MOUSEWHEEL &&
                 m.message != WM_MOUSEHWHEEL;
    if (!mouse || !m.hwnd || !IsWindow(m.hwnd))
        return;
    SendMessageW(m.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m.hwnd), MAKELPARAM(HTCLIENT, m.message));
    bool down = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN;
    if (!down)
        return;
    HWND root = GetAncestor(m.hwnd, GA_ROOT);
    if (!root || GetActiveWindow() == root || (GetWindowLongW(root, GWL_EXSTYLE) & WS_EX_NOACTIVATE))
        return;
    LRESULT r = SendMessageW(m.hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root), MAKELPARAM(HTCLIENT, m.message));
    if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT)
        SetActiveWindow(root);
}

bool HasDragMovesLocked(const ThreadData& t)
{
    for (const MSG& m : t.queue.input)
        if (m.message == kDragMoveMessage)
            return true;
    return false;
}

// Carries out the queued drag moves of this thread's windows, the last one
// of each window only; lock held on entry and exit.
void ApplyDragMovesLocked(Guard& g, ThreadData& self)
{
    if (!HasDragMovesLocked(self))
        return;
    std::map<HWND, LPARAM> last;
    auto& input = self.queue.input;
    for (auto it = input.begin(); it != input.end();) {
        if (it->message == kDragMoveMessage) {
            last[it->hwnd] = it->lParam;
            it = input.erase(it);
        } else {
            ++it;
        }
    }
    g.unlock();
    for (auto& [hwnd, at] : last)
        SetWindowPos(hwnd, nullptr, GET_X_LPARAM(at), GET_Y_LPARAM(at), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    g.lock();
}

bool Retrieve(MSG* msg, HWND hwnd, UINT min, UINT max, UINT flags, bool wait)
{
    Guard g(DesktopLock());
    ThreadData& self = Self();
    bool remove = (flags & PM_REMOVE) != 0;
    for (;;) {
        HandleSentLocked(g, self);
        ApplyDragMovesLocked(g, self);
        MSG m;
        bool fromInput;
        if (TakeLocked(self, hwnd, min, max, remove, &m, &fromInput)) {
            if (remove || !wait) {
                self.queue.lastTime = static_cast<LONG>(m.time);
                self.queue.lastPos = static_cast<DWORD>(MAKELONG(static_cast<WORD>(m.pt.x), static_cast<WORD>(m.pt.y)));
            }
            if (msg)
                *msg = m;
            if (fromInput && remove)
                SyncKeysLocked(self, m);
            if (fromInput && remove) {
                g.unlock();
                PrepareInput(m);
            }
            return true;
        }
        if (!wait)
            return false;
        std::function<bool()> ready = [&] {
            MSG probe;
            bool in;
            return !self.queue.sent.empty() || HasDragMovesLocked(self) ||
                   TakeLocked(self, hwnd, min, max, false, &probe, &in);
        };
        WaitLocked(g, ready, NextDueLocked(self));
    }
}

std::shared_ptr<SentMessage> QueueSendLocked(Window* w, UINT msg, WPARAM wParam, LPARAM lParam, bool noWait)
{
    auto t = FindThreadLocked(w->thread);
    if (!t || !t->alive)
        return nullptr;
    auto rec = std::make_shared<SentMessage>();
    rec->hwnd = w->handle;
    rec->message = msg;
    rec->wParam = wParam;
    rec->lParam = lParam;
    rec->noWait = noWait;
    rec->sender = Self().id;
    t->queue.sent.push_back(rec);
    NotifyAll();
    return rec;
}

// Sends hwnd the message and waits for the answer until deadline, handling
// calls sent to this thread meanwhile. *ok tells whether an answer came.
LRESULT SendAndWait(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, uint64_t deadline, bool* ok)
{
    *ok = true;
    WNDPROC direct = nullptr;
    std::shared_ptr<SentMessage> rec;
    {
        Guard g(DesktopLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) {
            Self().lastError = ERROR_INVALID_WINDOW_HANDLE;
            *ok = false;
            return 0;
        }
        ThreadData& self = Self();
        if (w->thread == 0 || w->thread == self.id) {
            direct = w->proc;
        } else {
            rec = QueueSendLocked(w, msg, wParam, lParam, false);
            if (!rec) {
                *ok = false;
                return 0;
            }
            for (;;) {
                bool answered = WaitLocked(g, [&] { return rec->done || !self.queue.sent.empty(); }, deadline);
                if (rec->done)
                    return rec->result;
                if (!answered) {
                    // Timed out: take the call back if it has not started.
                    auto t = FindThreadLocked(w->thread);
                    if (t) {
                        auto& q = t->queue.sent;
                        q.erase(std::remove(q.begin(), q.end(), rec), q.end());
                    }
                    rec->noWait = true;
                    self.lastError = ERROR_TIMEOUT;
                    *ok = false;
                    return 0;
                }
                HandleSentLocked(g, self);
                w = FindWindowLocked(hwnd);
                if (!w && !rec->done) {
                    *ok = false;
                    return 0;
                }
            }
        }
    }
    return direct ? direct(hwnd, msg, wParam, lParam) : 0;
}

}  // namespace

namespace kx::win32::detail {

bool PostLocked(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool input)
{
    Window* w = FindWindowLocked(hwnd);
    if (!w) {
        Self().lastError = ERROR_INVALID_WINDOW_HANDLE;
        return false;
    }
    if (w->thread == 0)
        return true;  // the shell's windows take posts without acting on them
    auto t = FindThreadLocked(w->thread);
    if (!t || !t->alive)
        return false;
    auto& list = input ? t->queue.input : t->queue.posted;
    if (list.size() >= kMaxQueued) {
        Self().lastError = ERROR_NOT_ENOUGH_QUOTA;
        return false;
    }
    list.push_back(MSG{hwnd, msg, wParam, lParam, static_cast<DWORD>(NowLocked() / 1000), Input().cursor});
    NotifyAll();
    return true;
}

void PurgeQueuedLocked(HWND hwnd)
{
    Window* w = FindWindowLocked(hwnd);
    if (!w)
        return;
    auto t = FindThreadLocked(w->thread);
    if (!t)
        return;
    for (auto* list : {&t->queue.posted, &t->queue.input})
        list->erase(std::remove_if(list->begin(), list->end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                    list->end());
    for (auto& rec : t->queue.sent)
        if (rec->hwnd == hwnd)
            rec->done = true;
    t->queue.sent.erase(std::remove_if(t->queue.sent.begin(), t->queue.sent.end(),
                                       [&](const std::shared_ptr<SentMessage>& r) { return r->hwnd == hwnd; }),
                        t->queue.sent.end());
    NotifyAll();
}

void KillTimersOfWindowLocked(HWND hwnd)
{
    auto& timers = R().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                 timers.end());
}

uint64_t NextTimerDueLocked(DWORD tid)
{
    uint64_t due = kNever;
    for (const Timer& tm : R().timers)
        if (tm.thread == tid)
            due = std::min(due, tm.due);
    return due;
}

}  // namespace kx::win32::detail

// ---- Posting and sending ----------------------------------------------------------

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Guard g(DesktopLock());
    if (!hwnd) {
        ThreadData& self = Self();
        if (self.queue.posted.size() >= kMaxQueued) {
            self.lastError = ERROR_NOT_ENOUGH_QUOTA;
            return FALSE;
        }
        self.queue.posted.push_back(
            MSG{nullptr, msg, wParam, lParam, static_cast<DWORD>(NowLocked() / 1000), Input().cursor});
        NotifyAll();
        return TRUE;
    }
    if (hwnd == HWND_BROADCAST) {
        for (HWND h : TopLevelLocked())
            PostLocked(h, msg, wParam, lParam, false);
        return TRUE;
    }
    return PostLocked(hwnd, msg, wParam, lParam, false) ? TRUE : FALSE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Guard g(DesktopLock());
    auto t = FindThreadLocked(threadId);
    if (!t || !t->alive) {
        Self().lastError = ERROR_INVALID_THREAD_ID;
        return FALSE;
    }
    if (t->queue.posted.size() >= kMaxQueued) {
        Self().lastError = ERROR_NOT_ENOUGH_QUOTA;
        return FALSE;
    }
    t->queue.posted.push_back(MSG{nullptr, msg, wParam, lParam, static_cast<DWORD>(NowLocked() / 1000), Input().cursor});
    NotifyAll();
    return TRUE;
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == HWND_BROADCAST) {
        for (HWND h : kx::win32::TopLevelWindows())
            if (IsWindow(h))
                SendMessageW(h, msg, wParam, lParam);
        return TRUE;
    }
    bool ok;
    return SendAndWait(hwnd, msg, wParam, lParam, kNever, &ok);
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeoutMs,
                            PDWORD_PTR result)
{
    uint64_t deadline;
    {
        Guard g(DesktopLock());
        deadline = DeadlineAfterMs(timeoutMs);
    }
    if (hwnd == HWND_BROADCAST) {
        for (HWND h : kx::win32::TopLevelWindows()) {
            bool ok;
            SendAndWait(h, msg, wParam, lParam, deadline, &ok);
        }
        if (result)
            *result = 0;
        return TRUE;
    }
    bool ok;
    LRESULT r = SendAndWait(hwnd, msg, wParam, lParam, deadline, &ok);
    if (result)
        *result = static_cast<DWORD_PTR>(r);
    return ok ? TRUE : FALSE;
}

BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC direct = nullptr;
    {
        Guard g(DesktopLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w) {
            Self().lastError = ERROR_INVALID_WINDOW_HANDLE;
            return FALSE;
        }
        if (w->thread == 0 || w->thread == Self().id)
            direct = w->proc;
        else
            return QueueSendLocked(w, msg, wParam, lParam, true) ? TRUE : FALSE;
    }
    if (direct)
        direct(hwnd, msg, wParam, lParam);
    return TRUE;
}

BOOL InSendMessage()
{
    Guard g(DesktopLock());
    auto& r = Self().queue.receiving;
    return !r.empty() && !r.back()->noWait ? TRUE : FALSE;
}

BOOL ReplyMessage(LRESULT result)
{
    Guard g(DesktopLock());
    auto& r = Self().queue.receiving;
    if (r.empty() || r.back()->replied)
        return FALSE;
    r.back()->result = result;
    r.back()->replied = true;
    r.back()->done = true;
    NotifyAll();
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    Guard g(DesktopLock());
    ThreadData& self = Self();
    self.queue.quit = true;
    self.queue.quitCode = exitCode;
    NotifyAll();
}

// ---- Retrieval and dispatch ------------------------------------------------------------

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (hwnd && hwnd != kThreadOnly && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    Retrieve(msg, hwnd, filterMin, filterMax, PM_REMOVE, true);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg)
{
    return Retrieve(msg, hwnd, filterMin, filterMax, removeMsg, false) ? TRUE : FALSE;
}

BOOL WaitMessage()
{
    Guard g(DesktopLock());
    ThreadData& self = Self();
    std::function<bool()> ready = [&] {
        MSG probe;
        bool in;
        return !self.queue.sent.empty() || HasDragMovesLocked(self) ||
               TakeLocked(self, nullptr, 0, 0, false, &probe, &in);
    };
    for (;;) {
        HandleSentLocked(g, self);
        ApplyDragMovesLocked(g, self);
        if (WaitLocked(g, ready, NextDueLocked(self)) && self.queue.sent.empty())
            return TRUE;
    }
}

DWORD GetQueueStatus(UINT flags)
{
    Guard g(DesktopLock());
    ThreadData& self = Self();
    UINT status = 0;
    if (!self.queue.posted.empty() || self.queue.quit)
        status |= QS_POSTMESSAGE;
    for (const MSG& m : self.queue.input)
        status |= (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST)
                      ? (m.message == WM_MOUSEMOVE ? QS_MOUSEMOVE : QS_MOUSEBUTTON)
                      : QS_KEY;
    if (!self.queue.sent.empty())
        status |= QS_SENDMESSAGE;
    uint64_t now = NowLocked();
    for (const Timer& t : R().timers)
        if (t.thread == self.id && t.due <= now)
            status |= QS_TIMER;
    for (HWND h : WindowsOfThreadLocked(self.id)) {
        Window* w = FindWindowLocked(h);
        if (w->hasUpdate && IsVisibleLocked(w))
            status |= QS_PAINT;
    }
    status &= flags;
    return MAKELONG(static_cast<WORD>(status), static_cast<WORD>(status));
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs, DWORD wakeMask)
{
    if (count > MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    Guard g(DesktopLock());
    ThreadData& self = Self();
    std::vector<std::shared_ptr<Object>> objects;
    for (DWORD i = 0; i < count; ++i) {
        auto o = LookupHandleLocked(handles[i]);
        if (!o || !o->Waitable()) {
            self.lastError = ERROR_INVALID_HANDLE;
            return WAIT_FAILED;
        }
        objects.push_back(o);
    }
    DWORD tid = self.id;
    DWORD index = 0;
    bool message = false;
    std::function<bool()> ready = [&] {
        message = false;
        if (count) {
            bool all = true;
            for (DWORD i = 0; i < count; ++i) {
                bool s = objects[i]->Signaled(tid);
                if (s && !waitAll) {
                    index = i;
                    return true;
                }
                all = all && s;
            }
            if (waitAll && all)
                return true;
        }
        if (!wakeMask)
            return false;
        MSG probe;
        bool in;
        message = !self.queue.sent.empty() || HasDragMovesLocked(self) ||
                  TakeLocked(self, nullptr, 0, 0, false, &probe, &in);
        return message;
    };
    uint64_t deadline = std::min(DeadlineAfterMs(timeoutMs), wakeMask ? NextDueLocked(self) : kNever);
    uint64_t finalDeadline = DeadlineAfterMs(timeoutMs);
    for (;;) {
        if (WaitLocked(g, ready, deadline))
            break;
        if (NowLocked() >= finalDeadline)
            return WAIT_TIMEOUT;
        deadline = finalDeadline;  // a timer fell due: the loop re-checks and then waits on
    }
    if (message)
        return WAIT_OBJECT_0 + count;
    if (waitAll) {
        for (auto& o : objects)
            o->Acquire(tid);
        NotifyAll();
        return WAIT_OBJECT_0;
    }
    objects[index]->Acquire(tid);
    NotifyAll();
    return (objects[index]->Abandoned() ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + index;
}

LRESULT DispatchMessageW(const MSG* msg)
{
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

namespace {

// Character of a virtual key on a US keyboard layout; 0 for none.
WCHAR CharOfKey(UINT vk, bool shift, bool caps, bool control)
{
    if (vk >= 'A' && vk <= 'Z') {
        if (control)
            return static_cast<WCHAR>(vk - 'A' + 1);
        return static_cast<WCHAR>((shift != caps) ? vk : vk + 32);
    }
    if (control)
        return 0;
    if (vk >= '0' && vk <= '9')
        return shift ? u")!@#$%^&*("[vk - '0'] : static_cast<WCHAR>(vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return static_cast<WCHAR>('0' + (vk - VK_NUMPAD0));
    switch (vk) {
    case VK_SPACE:
        return ' ';
    case VK_RETURN:
        return '\r';
    case VK_BACK:
        return 8;
    case VK_TAB:
        return 9;
    case VK_ESCAPE:
        return 27;
    case VK_MULTIPLY:
        return '*';
    case VK_ADD:
        return '+';
    case VK_SUBTRACT:
        return '-';
    case VK_DECIMAL:
        return '.';
    case VK_DIVIDE:
        return '/';
    case VK_OEM_1:
        return shift ? ':' : ';';
    case VK_OEM_PLUS:
        return shift ? '+' : '=';
    case VK_OEM_COMMA:
        return shift ? '<' : ',';
    case VK_OEM_MINUS:
        return shift ? '_' : '-';
    case VK_OEM_PERIOD:
        return shift ? '>' : '.';
    case VK_OEM_2:
        return shift ? '?' : '/';
    case VK_OEM_3:
        return shift ? '~' : '`';
    case VK_OEM_4:
        return shift ? '{' : '[';
    case VK_OEM_5:
        return shift ? '|' : '\\';
    case VK_OEM_6:
        return shift ? '}' : ']';
    case VK_OEM_7:
        return shift ? '"' : '\'';
    default:
        return 0;
    }
}

}  // namespace

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg)
        return FALSE;
    bool sys = msg->message == WM_SYSKEYDOWN;
    if (msg->message != WM_KEYDOWN && !sys)
        return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
    Guard g(DesktopLock());
    const BYTE* keys = Self().keys;
    WCHAR c = CharOfKey(static_cast<UINT>(msg->wParam), (keys[VK_SHIFT] & 0x80) != 0, (keys[VK_CAPITAL] & 0x01) != 0,
                        (keys[VK_CONTROL] & 0x80) != 0 && !(keys[VK_MENU] & 0x80));
    if (c) {
        // Goes ahead of everything else queued, as the next message.
        Self().queue.input.push_front(MSG{msg->hwnd, static_cast<UINT>(sys ? WM_SYSCHAR : WM_CHAR), c, msg->lParam,
                                          msg->time, msg->pt});
        NotifyAll();
    }
    return TRUE;
}

LONG GetMessageTime() { return Self().queue.lastTime; }

DWORD GetMessagePos() { return Self().queue.lastPos; }

UINT RegisterWindowMessageW(LPCWSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string key(name);
    for (auto& c : key)
        c = kx::WideToUpper(c);
    Guard g(DesktopLock());
    auto& slot = R().registered[key];
    if (!slot) {
        if (R().nextRegistered == 0)  // all 16384 used
            return 0;
        slot = R().nextRegistered++;
    }
    return slot;
}

// ---- Window timers ---------------------------------------------------------------------------

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    Guard g(DesktopLock());
    ThreadData& self = Self();
    if (hwnd) {
        Window* w = FindWindowLocked(hwnd);
        if (!w) {
            self.lastError = ERROR_INVALID_WINDOW_HANDLE;
            return 0;
        }
        if (w->thread != self.id) {
            self.lastError = ERROR_ACCESS_DENIED;
            return 0;
        }
    }
    elapseMs = std::clamp<UINT>(elapseMs, USER_TIMER_MINIMUM, 0x7FFFFFFF);
    auto& timers = R().timers;
    if (hwnd) {
        auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
        if (it != timers.end())
            timers.erase(it);
    } else {
        auto it = std::find_if(timers.begin(), timers.end(),
                               [&](const Timer& t) { return !t.hwnd && t.id == id && t.thread == self.id; });
        if (id && it != timers.end())
            timers.erase(it);
        else
            id = R().nextThreadTimer++;
    }
    Timer t;
    t.hwnd = hwnd;
    t.id = id;
    t.elapse = elapseMs;
    t.proc = proc;
    t.thread = self.id;
    t.due = NowLocked() + static_cast<uint64_t>(elapseMs) * 1000;
    timers.push_back(t);
    NotifyAll();
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    Guard g(DesktopLock());
    auto& timers = R().timers;
    DWORD tid = Self().id;
    auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) {
        return t.hwnd == hwnd && t.id == id && (hwnd || t.thread == tid);
    });
    if (it == timers.end())
        return FALSE;
    timers.erase(it);
    // A WM_TIMER already queued by a peek is not queued here, so nothing
    // else needs to go.
    return TRUE;
}
