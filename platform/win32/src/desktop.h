// Internal state of the desktop stand-in shared by its source files.
//
// One lock (DesktopLock) guards every object: handles, windows, queues,
// timers. Every wait goes through WaitLocked, which is where the simulated
// clock learns that a thread waits and may move time forward. Window
// procedures, thread routines and timer callbacks always run unlocked.
#pragma once

#include "win32/sim.h"
#include "win32/winbase.h"
#include "win32/winhooks.h"
#include "win32/winuser.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kx::win32::detail {

using Guard = std::unique_lock<std::mutex>;
inline constexpr uint64_t kNever = UINT64_MAX;

std::mutex& DesktopLock();
// Wakes every waiter so it re-checks its condition. Call after any change
// of state a wait may depend on (lock held or not).
void NotifyAll();
// Waits, lock held, until ready() holds (true) or the clock reaches
// deadline (false).
bool WaitLocked(Guard& guard, const std::function<bool()>& ready, uint64_t deadline);
uint64_t NowLocked();
uint64_t DeadlineAfterMs(DWORD ms);  // INFINITE gives kNever

// ---- Threads -----------------------------------------------------------------

struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;
    bool replied = false;
    bool noWait = false;  // SendNotifyMessage / abandoned by a time-out
    DWORD sender = 0;
};

struct Queue {
    std::deque<MSG> posted;
    std::deque<MSG> input;
    std::deque<std::shared_ptr<SentMessage>> sent;
    bool quit = false;
    int quitCode = 0;
    LONG lastTime = 0;
    DWORD lastPos = 0;
    std::vector<std::shared_ptr<SentMessage>> receiving;  // sends being handled, innermost last
    std::u16string imeResult;
    std::u16string imeComposition;
};

struct ThreadData {
    DWORD id = 0;
    DWORD lastError = 0;
    bool known = false;
    bool alive = true;
    Queue queue;
    // Key states as of the last input message this thread took
    // (GetKeyState, TranslateMessage); the desktop's own are in Input().
    BYTE keys[256]{};
};

// The calling thread's record (created on first use).
ThreadData& Self();
std::shared_ptr<ThreadData> FindThreadLocked(DWORD id);
// Marks the calling thread known/unknown to the scheduler (lock held).
void SetKnownLocked(ThreadData& t, bool known);
// Counts a thread about to start as known; the thread then sets its own
// record's known flag without counting again.
void CountStartingThreadLocked();

// ---- Handles -------------------------------------------------------------------

struct Object {
    virtual ~Object() = default;
    // Whether a wait by thread tid would be satisfied now.
    virtual bool Signaled(DWORD tid) const { return false; }
    virtual bool Waitable() const { return false; }
    // Takes the object for thread tid after a satisfied wait.
    virtual void Acquire(DWORD tid) {}
    // WAIT_ABANDONED instead of WAIT_OBJECT_0 for this acquisition.
    virtual bool Abandoned() const { return false; }
};

HANDLE InsertHandleLocked(std::shared_ptr<Object> object);
std::shared_ptr<Object> LookupHandleLocked(HANDLE handle);
template <class T>
std::shared_ptr<T> LookupLocked(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(LookupHandleLocked(handle));
}
bool RemoveHandleLocked(HANDLE handle);

// ---- Windows (window.cpp, message.cpp) ----------------------------------------------

struct WindowClass {
    std::u16string name;
    ATOM atom = 0;
    WNDCLASSEXW info{};
    std::u16string menuName;
    int windows = 0;
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    uint64_t due = 0;
    DWORD thread = 0;
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::u16string text;
    RECT rect{};  // in the parent's client coordinates (screen for top level)
    HWND parent = nullptr;
    HWND owner = nullptr;
    std::vector<HWND> children;  // topmost first
    DWORD thread = 0;            // 0: a window of the shell, answered in place
    HINSTANCE instance = nullptr;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;
    bool hasUpdate = false;
    bool updateErase = false;
    RECT update{};
    bool destroying = false;
    bool created = false;
    std::map<std::u16string, HANDLE> props;  // by upper-case name, or "#atom"
};

Window* FindWindowLocked(HWND hwnd);
bool IsVisibleLocked(const Window* w);
// Client rectangle's origin in screen coordinates.
POINT ClientOriginLocked(const Window* w);
RECT ClientRectLocked(const Window* w);
HWND WindowFromPointLocked(POINT pt);
HWND RootLocked(HWND hwnd);
std::vector<HWND> TopLevelLocked();
std::vector<HWND> WindowsOfThreadLocked(DWORD tid);
// Drops everything queued for hwnd (at its destruction).
void PurgeQueuedLocked(HWND hwnd);
void KillTimersOfWindowLocked(HWND hwnd);
// Earliest due timer of thread tid passing the filter (kNever when none).
uint64_t NextTimerDueLocked(DWORD tid);

// Posts to the thread owning hwnd, or into its input queue.
bool PostLocked(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool input);
void DrawHookWindowChanged(HWND hwnd, WindowChange change);

// ---- Input state (input.cpp) -------------------------------------------------------

struct InputState {
    POINT cursor{0, 0};
    BYTE keys[256]{};  // 0x80 down, 0x01 toggled
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND foreground = nullptr;
    HWND capture = nullptr;
    HWND underMouse = nullptr;
    HWND tracked = nullptr;
    DWORD trackFlags = 0;
    DWORD hoverTime = 400;
    uint64_t hoverDue = kNever;
    POINT hoverPoint{0, 0};
    HCURSOR cursorShape = nullptr;
    int cursorCount = 0;
    // Double-click detection.
    UINT lastDownMessage = 0;
    HWND lastDownWindow = nullptr;
    uint64_t lastDownTime = 0;
    POINT lastDownPoint{0, 0};
};
InputState& Input();
// MK_ flags of the current button and modifier state.
WPARAM MouseKeyFlagsLocked();
// WM_MOUSEHOVER for a window of tid when due; true when there is one. With
// remove the notice is used up.
bool TakeHoverLocked(DWORD tid, MSG* msg, bool remove);
// Internal input message: move the dragged window hwnd to the screen point
// in lParam. Queued by the input side and carried out by the window's own
// thread when it next looks at its queue; programs never see it.
inline constexpr UINT kDragMoveMessage = 0x03FF;

// Brings the thread's key states up to the input message it takes.
void SyncKeysLocked(ThreadData& t, const MSG& m);
// Clears focus, capture, activation and tracking that name hwnd.
void ForgetWindowInputLocked(HWND hwnd);

// ---- System facts (system.cpp) ---------------------------------------------------------

UINT CursorIdOf(HCURSOR cursor);

// ---- Conversions ----------------------------------------------------------------------------

std::u16string Wide(const WCHAR* s);
// Copies text into buffer of capacity characters, terminated, truncating;
// answers the characters copied without the terminator.
// The program file name of the simulated PC (GetModuleFileNameW(NULL)).
std::u16string ProgramPath();

size_t CopyOut(const std::u16string& text, WCHAR* buffer, size_t capacity);

}  // namespace kx::win32::detail
