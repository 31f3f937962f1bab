// The desktop's lock, clock and scheduler, thread records, the handle table
// and the synchronisation objects.
#include "desktop.h"

#include "base/wstring.h"
#include "win32/winbase.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace kx::win32::detail {
namespace {

struct Waiter {
    const std::function<bool()>* ready;
    uint64_t deadline;
    bool known;
};

struct Core {
    std::mutex lock;
    std::condition_variable cv;
    ClockMode mode = ClockMode::Real;
    uint64_t simNow = 0;
    std::chrono::steady_clock::time_point realStart = std::chrono::steady_clock::now();
    std::vector<Waiter*> waiters;
    int knownThreads = 0;
    int knownWaiting = 0;

    std::map<uintptr_t, std::shared_ptr<Object>> handles;
    uintptr_t nextHandle = 0x1000;
    std::mutex threadsLock;  // guards threads alone; taken inside the desktop lock
    std::map<DWORD, std::shared_ptr<ThreadData>> threads;
};

Core& C()
{
    static Core* core = new Core;  // lives for the whole process, threads included
    return *core;
}

uint64_t RealNow(const Core& c)
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - c.realStart).count());
}

// Simulated mode: when every known thread waits and none can go on, time
// jumps to the earliest deadline of any waiter.
void TryAdvanceLocked(Core& c)
{
    if (c.mode != ClockMode::Simulated || c.knownThreads == 0 || c.knownWaiting < c.knownThreads)
        return;
    uint64_t next = kNever;
    for (Waiter* w : c.waiters) {
        if (w->deadline <= c.simNow || (*w->ready)())
            return;
        next = std::min(next, w->deadline);
    }
    if (next == kNever)
        return;
    c.simNow = next;
    c.cv.notify_all();
}

struct ThreadSlot {
    std::shared_ptr<ThreadData> data;
    ~ThreadSlot()
    {
        if (!data)
            return;
        Core& c = C();
        std::lock_guard<std::mutex> g(c.lock);
        data->alive = false;
        if (data->known) {
            data->known = false;
            --c.knownThreads;
            TryAdvanceLocked(c);
        }
        for (auto& s : data->queue.sent)
            s->done = true;
        data->queue.sent.clear();
        {
            std::lock_guard<std::mutex> t(c.threadsLock);
            c.threads.erase(data->id);
        }
        c.cv.notify_all();
    }
};
thread_local ThreadSlot t_slot;

}  // namespace

std::mutex& DesktopLock() { return C().lock; }

void NotifyAll() { C().cv.notify_all(); }

uint64_t NowLocked()
{
    Core& c = C();
    return c.mode == ClockMode::Real ? RealNow(c) : c.simNow;
}

uint64_t DeadlineAfterMs(DWORD ms)
{
    if (ms == INFINITE)
        return kNever;
    return NowLocked() + static_cast<uint64_t>(ms) * 1000;
}

bool WaitLocked(Guard& guard, const std::function<bool()>& ready, uint64_t deadline)
{
    Core& c = C();
    if (ready())
        return true;
    ThreadData& self = Self();
    Waiter w{&ready, deadline, self.known};
    c.waiters.push_back(&w);
    if (w.known)
        ++c.knownWaiting;
    bool result = false;
    for (;;) {
        if (ready()) {
            result = true;
            break;
        }
        uint64_t now = NowLocked();
        if (now >= deadline)
            break;
        if (c.mode == ClockMode::Real) {
            if (deadline == kNever)
                c.cv.wait(guard);
            else
                c.cv.wait_until(guard, c.realStart + std::chrono::microseconds(deadline));
        } else {
            // Time moves only here (or by AdvanceClock); every move notifies.
            TryAdvanceLocked(c);
            if (ready() || NowLocked() >= deadline)
                continue;
            c.cv.wait(guard);
        }
    }
    c.waiters.erase(std::find(c.waiters.begin(), c.waiters.end(), &w));
    if (w.known)
        --c.knownWaiting;
    return result;
}

ThreadData& Self()
{
    if (!t_slot.data) {
        static std::atomic<DWORD> nextId{0x100};
        auto data = std::make_shared<ThreadData>();
        data->id = nextId.fetch_add(4);
        t_slot.data = data;
        Core& c = C();
        std::lock_guard<std::mutex> g(c.threadsLock);
        c.threads[data->id] = data;
    }
    return *t_slot.data;
}

std::shared_ptr<ThreadData> FindThreadLocked(DWORD id)
{
    Core& c = C();
    std::lock_guard<std::mutex> g(c.threadsLock);
    auto it = c.threads.find(id);
    return it == c.threads.end() ? nullptr : it->second;
}

void SetKnownLocked(ThreadData& t, bool known)
{
    Core& c = C();
    if (t.known == known)
        return;
    t.known = known;
    c.knownThreads += known ? 1 : -1;
    TryAdvanceLocked(c);
    c.cv.notify_all();
}

void CountStartingThreadLocked() { C().knownThreads++; }

HANDLE InsertHandleLocked(std::shared_ptr<Object> object)
{
    Core& c = C();
    uintptr_t value = c.nextHandle;
    c.nextHandle += 4;
    c.handles[value] = std::move(object);
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<Object> LookupHandleLocked(HANDLE handle)
{
    Core& c = C();
    auto it = c.handles.find(reinterpret_cast<uintptr_t>(handle));
    return it == c.handles.end() ? nullptr : it->second;
}

bool RemoveHandleLocked(HANDLE handle)
{
    return C().handles.erase(reinterpret_cast<uintptr_t>(handle)) != 0;
}

std::u16string Wide(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

size_t CopyOut(const std::u16string& text, WCHAR* buffer, size_t capacity)
{
    if (!buffer || capacity == 0)
        return 0;
    size_t n = std::min(text.size(), capacity - 1);
    std::copy(text.begin(), text.begin() + static_cast<ptrdiff_t>(n), buffer);
    buffer[n] = 0;
    return n;
}

// ---- Objects -------------------------------------------------------------------

namespace {

struct Event final : Object {
    bool manual = false;
    bool signaled = false;
    std::vector<DWORD> waiting;  // threads in a wait on it now, in arrival order
    std::vector<DWORD> pulsed;   // threads a pulse released that have not woken yet
    bool Waitable() const override { return true; }
    bool Signaled(DWORD tid) const override
    {
        return signaled || std::find(pulsed.begin(), pulsed.end(), tid) != pulsed.end();
    }
    void Acquire(DWORD tid) override
    {
        auto it = std::find(pulsed.begin(), pulsed.end(), tid);
        if (it != pulsed.end())
            pulsed.erase(it);
        else if (!manual)
            signaled = false;
    }
};

struct Mutex final : Object {
    DWORD owner = 0;
    LONG recursion = 0;
    bool abandoned = false;  // its owner ended without releasing it
    bool lastAbandoned = false;
    bool Waitable() const override { return true; }
    bool Signaled(DWORD tid) const override { return owner == 0 || owner == tid; }
    void Acquire(DWORD tid) override
    {
        lastAbandoned = abandoned;
        abandoned = false;
        owner = tid;
        ++recursion;
    }
    bool Abandoned() const override { return lastAbandoned; }
};

// Mutexes the ending thread tid still owns are free again, marked abandoned.
void AbandonMutexesLocked(DWORD tid)
{
    for (auto& [h, o] : C().handles) {
        if (auto* m = dynamic_cast<Mutex*>(o.get()); m && m->owner == tid) {
            m->owner = 0;
            m->recursion = 0;
            m->abandoned = true;
        }
    }
}

struct Semaphore final : Object {
    LONG count = 0;
    LONG maximum = 0;
    bool Waitable() const override { return true; }
    bool Signaled(DWORD) const override { return count > 0; }
    void Acquire(DWORD) override { --count; }
};

struct ThreadObject final : Object {
    DWORD id = 0;
    bool exited = false;
    bool resumed = true;
    DWORD exitCode = STILL_ACTIVE;
    int priority = THREAD_PRIORITY_NORMAL;
    bool Waitable() const override { return true; }
    bool Signaled(DWORD) const override { return exited; }
};

struct NamedObjects {
    std::map<std::u16string, std::weak_ptr<Object>> byName;
};
NamedObjects& Names()
{
    static NamedObjects* names = new NamedObjects;
    return *names;
}

std::u16string NameKey(LPCWSTR name)
{
    return name ? std::u16string(name) : std::u16string();
}

template <class T>
HANDLE CreateNamed(LPCWSTR name, const std::function<std::shared_ptr<T>()>& make)
{
    Guard g(DesktopLock());
    ThreadData& self = Self();
    if (name && *name) {
        auto& slot = Names().byName[NameKey(name)];
        if (auto existing = slot.lock()) {
            auto typed = std::dynamic_pointer_cast<T>(existing);
            if (!typed) {
                self.lastError = ERROR_INVALID_HANDLE;
                return nullptr;
            }
            HANDLE h = InsertHandleLocked(existing);
            self.lastError = ERROR_ALREADY_EXISTS;
            return h;
        }
        auto object = make();
        slot = object;
        self.lastError = ERROR_SUCCESS;
        return InsertHandleLocked(object);
    }
    self.lastError = ERROR_SUCCESS;
    return InsertHandleLocked(make());
}

template <class T>
HANDLE OpenNamed(LPCWSTR name)
{
    Guard g(DesktopLock());
    if (!name || !*name) {
        Self().lastError = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    auto it = Names().byName.find(NameKey(name));
    std::shared_ptr<Object> existing = it == Names().byName.end() ? nullptr : it->second.lock();
    if (!existing || !std::dynamic_pointer_cast<T>(existing)) {
        Self().lastError = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    return InsertHandleLocked(existing);
}

#define KX_PSEUDO_CURRENT_THREAD reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2))
#define KX_PSEUDO_CURRENT_PROCESS reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1))

}  // namespace
}  // namespace kx::win32::detail

using namespace kx::win32::detail;

// ---- Simulation controls ----------------------------------------------------------

namespace kx::win32 {

void SetClockMode(ClockMode mode)
{
    Guard g(DesktopLock());
    Core& c = C();
    if (mode == c.mode)
        return;
    uint64_t now = NowLocked();
    ThreadData& self = Self();
    if (mode == ClockMode::Real) {
        c.realStart = std::chrono::steady_clock::now() - std::chrono::microseconds(now);
        SetKnownLocked(self, false);
    } else {
        c.simNow = now;
    }
    c.mode = mode;
    if (mode != ClockMode::Real)
        SetKnownLocked(self, true);
    c.cv.notify_all();
}

ClockMode GetClockMode()
{
    Guard g(DesktopLock());
    return C().mode;
}

uint64_t ClockNowMicros()
{
    Guard g(DesktopLock());
    return NowLocked();
}

namespace {

// Lock held: every known thread other than the caller waits and no wait is
// satisfied or due.
bool SettledLocked(Core& c)
{
    int others = c.knownThreads - (Self().known ? 1 : 0);
    if (c.knownWaiting < others)
        return false;
    for (Waiter* w : c.waiters)
        if (w->deadline <= c.simNow || (*w->ready)())
            return false;
    return true;
}

void WaitSettledLocked(Guard& g, Core& c)
{
    // Polls: the condition involves other threads' predicates, and every
    // change notifies the shared condition variable.
    while (!SettledLocked(c))
        c.cv.wait_for(g, std::chrono::milliseconds(1));
}

}  // namespace

void AdvanceClock(uint64_t ms)
{
    Guard g(DesktopLock());
    Core& c = C();
    if (c.mode == ClockMode::Real)
        return;
    uint64_t target = c.simNow + ms * 1000;
    for (;;) {
        WaitSettledLocked(g, c);
        uint64_t next = target;
        for (Waiter* w : c.waiters)
            if (w->deadline > c.simNow)
                next = std::min(next, w->deadline);
        c.simNow = next;
        c.cv.notify_all();
        if (next >= target)
            break;
    }
    WaitSettledLocked(g, c);
}

void WaitUntilIdle()
{
    Guard g(DesktopLock());
    Core& c = C();
    if (c.mode == ClockMode::Real)
        return;
    WaitSettledLocked(g, c);
}

void AttachThread()
{
    Guard g(DesktopLock());
    SetKnownLocked(Self(), true);
}

void DetachThread()
{
    Guard g(DesktopLock());
    SetKnownLocked(Self(), false);
}

}  // namespace kx::win32

// ---- Errors and handles ----------------------------------------------------------------

DWORD GetLastError() { return Self().lastError; }

void SetLastError(DWORD error) { Self().lastError = error; }

BOOL CloseHandle(HANDLE handle)
{
    if (handle == KX_PSEUDO_CURRENT_THREAD || handle == KX_PSEUDO_CURRENT_PROCESS)
        return TRUE;
    std::shared_ptr<Object> keep;  // destroyed after the lock is released
    Guard g(DesktopLock());
    keep = LookupHandleLocked(handle);
    if (!keep || !RemoveHandleLocked(handle)) {
        Self().lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    g.unlock();
    return TRUE;
}

BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, PHANDLE target, DWORD, BOOL, DWORD)
{
    Guard g(DesktopLock());
    auto object = LookupHandleLocked(source);
    if (!object || !target) {
        Self().lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    *target = InsertHandleLocked(object);
    return TRUE;
}

HANDLE GetCurrentProcess() { return KX_PSEUDO_CURRENT_PROCESS; }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

// ---- Threads -----------------------------------------------------------------------------

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags,
                    LPDWORD threadId)
{
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>();
    object->resumed = (flags & CREATE_SUSPENDED) == 0;
    Guard g(DesktopLock());
    HANDLE handle = InsertHandleLocked(object);
    // Counted as known from now on, so that time cannot run ahead of a
    // thread that has not started yet; the thread takes the count over.
    CountStartingThreadLocked();
    std::thread([object, start, param] {
        ThreadData& self = Self();
        {
            Guard g(DesktopLock());
            self.known = true;
            object->id = self.id;
            NotifyAll();
            WaitLocked(g, [&] { return object->resumed; }, kNever);
        }
        DWORD code = start(param);
        // Windows the thread still owns go with it.
        std::vector<HWND> windows;
        {
            Guard g(DesktopLock());
            for (HWND h : WindowsOfThreadLocked(self.id))
                if (!FindWindowLocked(h)->parent)
                    windows.push_back(h);
        }
        for (HWND h : windows)
            DestroyWindow(h);
        Guard g(DesktopLock());
        AbandonMutexesLocked(self.id);
        object->exitCode = code;
        object->exited = true;
        SetKnownLocked(self, false);
        NotifyAll();
    }).detach();
    WaitLocked(g, [&] { return object->id != 0; }, kNever);
    if (threadId)
        *threadId = object->id;
    return handle;
}

DWORD ResumeThread(HANDLE thread)
{
    Guard g(DesktopLock());
    auto t = LookupLocked<ThreadObject>(thread);
    if (!t) {
        Self().lastError = ERROR_INVALID_HANDLE;
        return static_cast<DWORD>(-1);
    }
    DWORD previous = t->resumed ? 0 : 1;
    t->resumed = true;
    NotifyAll();
    return previous;
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    static const int kValid[] = {THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,  THREAD_PRIORITY_BELOW_NORMAL,
                                 THREAD_PRIORITY_NORMAL,       THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                                 THREAD_PRIORITY_TIME_CRITICAL};
    if (std::find(std::begin(kValid), std::end(kValid), priority) == std::end(kValid)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (thread == KX_PSEUDO_CURRENT_THREAD)
        return TRUE;
    Guard g(DesktopLock());
    auto t = LookupLocked<ThreadObject>(thread);
    if (!t) {
        Self().lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    t->priority = priority;  // recorded; the host schedules as it likes
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    if (thread == KX_PSEUDO_CURRENT_THREAD)
        return THREAD_PRIORITY_NORMAL;
    Guard g(DesktopLock());
    auto t = LookupLocked<ThreadObject>(thread);
    if (!t) {
        Self().lastError = ERROR_INVALID_HANDLE;
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    return t->priority;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    Guard g(DesktopLock());
    auto t = LookupLocked<ThreadObject>(thread);
    if (!t || !exitCode) {
        Self().lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    *exitCode = t->exitCode;
    return TRUE;
}

HANDLE GetCurrentThread() { return KX_PSEUDO_CURRENT_THREAD; }

DWORD GetCurrentThreadId() { return Self().id; }

DWORD GetThreadId(HANDLE thread)
{
    if (thread == KX_PSEUDO_CURRENT_THREAD)
        return Self().id;
    Guard g(DesktopLock());
    auto t = LookupLocked<ThreadObject>(thread);
    return t ? t->id : 0;
}

// ---- Waiting --------------------------------------------------------------------------------

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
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
    // Events learn who waits on them, for PulseEvent.
    std::vector<Event*> events;
    for (auto& o : objects)
        if (auto* e = dynamic_cast<Event*>(o.get()))
            events.push_back(e);
    for (Event* e : events)
        e->waiting.push_back(tid);
    struct Leave {
        std::vector<Event*>& events;
        DWORD tid;
        ~Leave()
        {
            for (Event* e : events) {
                auto it = std::find(e->waiting.begin(), e->waiting.end(), tid);
                if (it != e->waiting.end())
                    e->waiting.erase(it);
                auto p = std::find(e->pulsed.begin(), e->pulsed.end(), tid);
                if (p != e->pulsed.end())
                    e->pulsed.erase(p);  // a pulse missed by a timed-out wait is gone
            }
        }
    } leave{events, tid};
    std::function<bool()> ready = [&] {
        if (waitAll) {
            for (auto& o : objects)
                if (!o->Signaled(tid))
                    return false;
            return true;
        }
        for (DWORD i = 0; i < count; ++i)
            if (objects[i]->Signaled(tid)) {
                index = i;
                return true;
            }
        return false;
    };
    if (!WaitLocked(g, ready, DeadlineAfterMs(timeoutMs)))
        return WAIT_TIMEOUT;
    if (waitAll) {
        bool abandoned = false;
        for (auto& o : objects) {
            o->Acquire(tid);
            abandoned = abandoned || o->Abandoned();
        }
        NotifyAll();
        return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
    }
    objects[index]->Acquire(tid);
    NotifyAll();
    return (objects[index]->Abandoned() ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + index;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs) { return WaitForMultipleObjects(1, &handle, FALSE, timeoutMs); }

void Sleep(DWORD ms)
{
    Guard g(DesktopLock());
    WaitLocked(g, [] { return false; }, DeadlineAfterMs(ms == 0 ? 0 : ms));
    if (ms == 0) {
        g.unlock();
        std::this_thread::yield();
    }
}

// ---- Events, mutexes, semaphores ---------------------------------------------------------

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name)
{
    return CreateNamed<Event>(name, [&] {
        auto e = std::make_shared<Event>();
        e->manual = manualReset != FALSE;
        e->signaled = initialState != FALSE;
        return e;
    });
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) { return OpenNamed<Event>(name); }

namespace {
template <class F>
BOOL WithEvent(HANDLE handle, F f)
{
    Guard g(DesktopLock());
    auto e = LookupLocked<Event>(handle);
    if (!e) {
        Self().lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    f(*e);
    NotifyAll();
    return TRUE;
}
}  // namespace

BOOL SetEvent(HANDLE event)
{
    return WithEvent(event, [](Event& e) { e.signaled = true; });
}

BOOL ResetEvent(HANDLE event)
{
    return WithEvent(event, [](Event& e) { e.signaled = false; });
}

// Releases the threads waiting at this moment (all of them for a
// manual-reset event, the first for an auto-reset one) and leaves the event
// reset.
BOOL PulseEvent(HANDLE event)
{
    Guard g(DesktopLock());
    auto e = LookupLocked<Event>(event);
    if (!e) {
        Self().lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    for (DWORD tid : e->waiting) {
        if (std::find(e->pulsed.begin(), e->pulsed.end(), tid) == e->pulsed.end())
            e->pulsed.push_back(tid);
        if (!e->manual)
            break;
    }
    e->signaled = false;
    NotifyAll();
    return TRUE;
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name)
{
    DWORD tid = Self().id;
    HANDLE h = CreateNamed<Mutex>(name, [&] {
        auto m = std::make_shared<Mutex>();
        if (initialOwner)
            m->Acquire(tid);
        return m;
    });
    return h;
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) { return OpenNamed<Mutex>(name); }

BOOL ReleaseMutex(HANDLE mutex)
{
    Guard g(DesktopLock());
    ThreadData& self = Self();
    auto m = LookupLocked<Mutex>(mutex);
    if (!m) {
        self.lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    if (m->owner != self.id) {
        self.lastError = ERROR_NOT_OWNER;
        return FALSE;
    }
    if (--m->recursion == 0)
        m->owner = 0;
    NotifyAll();
    return TRUE;
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR name)
{
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateNamed<Semaphore>(name, [&] {
        auto s = std::make_shared<Semaphore>();
        s->count = initialCount;
        s->maximum = maximumCount;
        return s;
    });
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount)
{
    Guard g(DesktopLock());
    auto s = LookupLocked<Semaphore>(semaphore);
    if (!s) {
        Self().lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    if (releaseCount <= 0 || releaseCount > s->maximum - s->count) {
        Self().lastError = ERROR_TOO_MANY_POSTS;
        return FALSE;
    }
    if (previousCount)
        *previousCount = s->count;
    s->count += releaseCount;
    NotifyAll();
    return TRUE;
}

// ---- Critical sections ----------------------------------------------------------------------
// Kept in the record itself under the desktop lock, so that a thread blocked
// on one counts as waiting for the simulated clock.

void InitializeCriticalSection(LPCRITICAL_SECTION cs)
{
    if (!cs)
        return;
    Guard g(DesktopLock());
    *cs = CRITICAL_SECTION{};
    cs->Initialized = 1;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD)
{
    InitializeCriticalSection(cs);
    return TRUE;
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs)
{
    if (!cs)
        return;
    Guard g(DesktopLock());
    cs->Initialized = 0;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs)
{
    Guard g(DesktopLock());
    DWORD tid = Self().id;
    if (cs->OwningThread != 0 && cs->OwningThread != tid) {
        ++cs->Waiters;
        WaitLocked(g, [&] { return cs->OwningThread == 0; }, kNever);
        --cs->Waiters;
    }
    cs->OwningThread = tid;
    ++cs->RecursionCount;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs)
{
    Guard g(DesktopLock());
    DWORD tid = Self().id;
    if (cs->OwningThread != 0 && cs->OwningThread != tid)
        return FALSE;
    cs->OwningThread = tid;
    ++cs->RecursionCount;
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs)
{
    Guard g(DesktopLock());
    if (cs->OwningThread != Self().id || cs->RecursionCount <= 0)
        return;
    if (--cs->RecursionCount == 0) {
        cs->OwningThread = 0;
        NotifyAll();
    }
}

LONG InterlockedIncrement(LONG volatile* value)
{
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedDecrement(LONG volatile* value)
{
    return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedExchange(LONG volatile* target, LONG value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand)
{
    LONG expected = comparand;
    __atomic_compare_exchange_n(target, &expected, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return expected;
}

// ---- Time ---------------------------------------------------------------------------------

ULONGLONG GetTickCount64()
{
    Guard g(DesktopLock());
    return NowLocked() / 1000;
}

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    frequency->QuadPart = 10'000'000;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter)
{
    if (!counter)
        return FALSE;
    Guard g(DesktopLock());
    counter->QuadPart = static_cast<LONGLONG>(NowLocked() * 10);
    return TRUE;
}
