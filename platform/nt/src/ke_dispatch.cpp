// The dispatcher: thread records, waits, the waiter list, the simulated and
// real clocks and the timer queue's expiry.
#include "ke_internal.h"

#include "base/wformat.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <set>
#include <thread>
#include <vector>

namespace kx::nt {
namespace {

struct TimerKey {
    ULONGLONG Due;
    ULONGLONG Sequence;
    PKTIMER Timer;
    bool operator<(const TimerKey& o) const { return Due != o.Due ? Due < o.Due : Sequence < o.Sequence; }
};

struct Dispatcher {
    std::mutex Lock;
    NT_CLOCK_MODE Mode = NtClockSimulated;
    std::atomic<ULONGLONG> SimNow{0};
    std::chrono::steady_clock::time_point RealBase = std::chrono::steady_clock::now();
    ULONGLONG RealBaseTime = 0;
    std::vector<PKTHREAD> Waiters;  // in the order the waits began
    ULONG Known = 0;
    ULONG Waiting = 0;
    std::set<TimerKey> Timers;
    std::deque<PKDPC> Dpcs;
    ULONGLONG WaitSequence = 0;
    ULONGLONG TimerSequence = 0;
    ULONG64 Progress = 0;
    ULONG64 DeadlockReportedAt = UINT64_MAX;
    std::condition_variable ClockWake;
    bool ClockThreadStarted = false;
    ULONG64 Expirations = 0;
    ULONG DeadlockTimeoutMs = 30000;
};

Dispatcher& D()
{
    static Dispatcher* d = new Dispatcher;
    return *d;
}

struct ThreadSlot {
    PKTHREAD Record = nullptr;
    bool Owned = false;
    ~ThreadSlot()
    {
        if (!Record || !Owned)
            return;
        {
            std::lock_guard<std::mutex> lk(D().Lock);
            ForgetLocked(Record);
        }
        delete Record;
    }
};
thread_local ThreadSlot t_slot;
std::atomic<ULONG_PTR> g_threadIds{0};

void InitRecord(PKTHREAD t)
{
    t->Header.Type = ThreadObject;
    t->Header.SignalState = 0;
    t->Header.Initialized = kInitializedMagic;
    t->ThreadId = (g_threadIds.fetch_add(1) + 1) * 4;
}

bool WaitsOn(PKTHREAD t, PVOID object)
{
    for (ULONG i = 0; i < t->WaitCount; ++i)
        if (t->WaitObjects[i] == object)
            return true;
    return false;
}

bool IsSignaledFor(PVOID object, PKTHREAD thread)
{
    auto* h = static_cast<DISPATCHER_HEADER*>(object);
    if (h->Type == MutantObject)
        return h->SignalState > 0 || static_cast<PKMUTEX>(object)->OwnerThread == thread;
    return h->SignalState > 0;
}

void Consume(PVOID object, PKTHREAD thread)
{
    auto* h = static_cast<DISPATCHER_HEADER*>(object);
    switch (h->Type) {
    case EventSynchronizationObject:
    case TimerSynchronizationObject:
        h->SignalState = 0;
        break;
    case SemaphoreObject:
        --h->SignalState;
        break;
    case MutantObject:
        --h->SignalState;
        static_cast<PKMUTEX>(object)->OwnerThread = thread;
        break;
    default:
        break;
    }
}

bool TrySatisfyLocked(PKTHREAD t)
{
    if (t->WaitCount == 0)
        return false;
    if (t->WaitType == WaitAny) {
        for (ULONG i = 0; i < t->WaitCount; ++i) {
            if (IsSignaledFor(t->WaitObjects[i], t)) {
                Consume(t->WaitObjects[i], t);
                t->WaitStatus = STATUS_WAIT_0 + static_cast<NTSTATUS>(i);
                return true;
            }
        }
        return false;
    }
    for (ULONG i = 0; i < t->WaitCount; ++i)
        if (!IsSignaledFor(t->WaitObjects[i], t))
            return false;
    for (ULONG i = 0; i < t->WaitCount; ++i)
        Consume(t->WaitObjects[i], t);
    t->WaitStatus = STATUS_WAIT_0;
    return true;
}

// A known thread counts as waiting while it is in a Ke wait or in an
// external wait; the count of waiting threads changes only through here.
bool CountsAsWaiting(PKTHREAD t) { return t->Waiting || t->ExternalWait; }

void SetWaitFlagLocked(PKTHREAD t, bool& flag, bool value)
{
    bool before = CountsAsWaiting(t);
    flag = value;
    bool after = CountsAsWaiting(t);
    if (t->Known && before != after) {
        if (after)
            ++D().Waiting;
        else
            --D().Waiting;
    }
}

void WakeLocked(size_t index, NTSTATUS status)
{
    Dispatcher& d = D();
    PKTHREAD t = d.Waiters[index];
    d.Waiters.erase(d.Waiters.begin() + static_cast<std::ptrdiff_t>(index));
    t->WaitStatus = status;
    t->Satisfied = true;
    SetWaitFlagLocked(t, t->Waiting, false);
    t->IdleWaiter = false;
    ++d.Progress;
    t->Wake.notify_one();
}

ULONGLONG RealNow()
{
    Dispatcher& d = D();
    auto elapsed = std::chrono::steady_clock::now() - d.RealBase;
    return d.RealBaseTime + static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 100);
}

std::chrono::steady_clock::time_point RealTimePoint(ULONGLONG interruptTime)
{
    Dispatcher& d = D();
    if (interruptTime <= d.RealBaseTime)
        return d.RealBase;
    ULONGLONG ticks = interruptTime - d.RealBaseTime;
    constexpr ULONGLONG kMax = 100ull * 365 * 24 * 3600 * 10000000ull;
    if (ticks > kMax)
        ticks = kMax;
    return d.RealBase + std::chrono::nanoseconds(static_cast<long long>(ticks) * 100);
}

void ExpireTimersLocked()
{
    Dispatcher& d = D();
    ULONGLONG now = NowLocked();
    while (!d.Timers.empty() && d.Timers.begin()->Due <= now) {
        TimerKey key = *d.Timers.begin();
        d.Timers.erase(d.Timers.begin());
        PKTIMER timer = key.Timer;
        timer->Inserted = FALSE;
        timer->Header.SignalState = 1;
        ++d.Expirations;
        ++d.Progress;
        PKDPC dpc = timer->Dpc;
        ULONGLONG period = timer->PeriodTicks ? timer->PeriodTicks : static_cast<ULONGLONG>(timer->Period) * 10000ull;
        if (period > 0) {
            ULONGLONG next = key.Due + period;
            // A periodic timer keeps the place in ties it got when it was set.
            timer->DueTime.QuadPart = next;
            timer->Inserted = TRUE;
            d.Timers.insert({next, timer->Sequence, timer});
        }
        SignalObjectLocked(timer);
        if (dpc) {
            ULARGE_INTEGER due;
            due.QuadPart = key.Due;
            InsertQueueDpcLocked(dpc, reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(due.u.LowPart)),
                                 reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(due.u.HighPart)));
        }
    }
}

void ClockThreadMain()
{
    Dispatcher& d = D();
    std::unique_lock<std::mutex> lk(d.Lock);
    for (;;) {
        if (d.Mode != NtClockRealTime) {
            d.ClockWake.wait(lk);
            continue;
        }
        if (d.Timers.empty())
            d.ClockWake.wait(lk);
        else
            d.ClockWake.wait_until(lk, RealTimePoint(d.Timers.begin()->Due));
        if (d.Mode == NtClockRealTime)
            ExpireTimersLocked();
    }
}

void ReportDeadlockUnlocked(std::unique_lock<std::mutex>& lk, PKTHREAD self)
{
    Dispatcher& d = D();
    std::string waits;
    for (PKTHREAD w : d.Waiters) {
        waits += "\n  ";
        waits += w->Name.empty() ? "thread" : w->Name;
        waits += Format(" (%s, %u objects)", w->WaitCall ? w->WaitCall : "wait", w->WaitCount);
    }
    PCSTR call = self->WaitCall ? self->WaitCall : "KeWaitForSingleObject";
    lk.unlock();
    NtVerifierReportViolation(NtViolationDeadlock, call,
                              "every known thread waits and no timer or time-out is due:%s", waits.c_str());
    lk.lock();
}

constexpr int kWakeSpins = 2000;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

void WaitUntilWoken(std::unique_lock<std::mutex>& lk, PKTHREAD t)
{
    Dispatcher& d = D();
    while (!t->Satisfied) {
        if (d.Mode == NtClockRealTime) {
            if (t->Deadline == kNoDeadline) {
                t->Wake.wait(lk);
                continue;
            }
            t->Wake.wait_until(lk, RealTimePoint(t->Deadline));
            if (!t->Satisfied && RealNow() >= t->Deadline) {
                for (size_t i = 0; i < d.Waiters.size(); ++i)
                    if (d.Waiters[i] == t) {
                        WakeLocked(i, t->WaitCount ? STATUS_TIMEOUT : STATUS_SUCCESS);
                        break;
                    }
            }
            continue;
        }
        // A wake-up in simulated time usually follows within microseconds (a
        // ping-pong between two threads); spinning briefly saves the sleep.
        lk.unlock();
        for (int spin = 0; spin < kWakeSpins && !t->Satisfied.load(std::memory_order_acquire); ++spin)
            CpuRelax();
        lk.lock();
        if (t->Satisfied)
            break;
        ULONG64 before = d.Progress;
        ULONG grace = d.DeadlockTimeoutMs;
        if (grace == 0) {
            t->Wake.wait(lk);
            continue;
        }
        if (t->Wake.wait_for(lk, std::chrono::milliseconds(grace)) == std::cv_status::timeout && !t->Satisfied &&
            !t->Internal && d.Progress == before && d.Waiting >= d.Known && d.Timers.empty() &&
            d.DeadlockReportedAt != before) {
            bool anyDeadline = false;
            for (PKTHREAD w : d.Waiters)
                anyDeadline = anyDeadline || w->Deadline != kNoDeadline;
            if (!anyDeadline) {
                d.DeadlockReportedAt = before;
                ReportDeadlockUnlocked(lk, t);
            }
        }
    }
}

}  // namespace

std::mutex& DispatcherLock() { return D().Lock; }

PKTHREAD CurrentThread()
{
    if (!t_slot.Record) {
        t_slot.Record = new KTHREAD;
        t_slot.Owned = true;
        InitRecord(t_slot.Record);
    }
    return t_slot.Record;
}

PKTHREAD NewKnownThreadRecord(PCSTR name, bool internal)
{
    PKTHREAD t = new KTHREAD;
    InitRecord(t);
    t->Internal = internal;
    std::lock_guard<std::mutex> lk(D().Lock);
    MakeKnownLocked(t, name);
    return t;
}

void AdoptThreadRecord(PKTHREAD thread, bool owned)
{
    t_slot.Record = thread;
    t_slot.Owned = owned;
}

void ClearCurrentThread()
{
    t_slot.Record = nullptr;
    t_slot.Owned = false;
}

void MakeKnownLocked(PKTHREAD thread, PCSTR name)
{
    if (name && thread->Name.empty())
        thread->Name = name;
    if (thread->Known)
        return;
    thread->Known = true;
    ++D().Known;
    if (CountsAsWaiting(thread))
        ++D().Waiting;
}

void ForgetLocked(PKTHREAD thread)
{
    if (!thread->Known)
        return;
    Dispatcher& d = D();
    thread->Known = false;
    --d.Known;
    if (CountsAsWaiting(thread))
        --d.Waiting;
    ++d.Progress;
    IdleCheckLocked();
}

ULONGLONG NowLocked()
{
    return D().Mode == NtClockSimulated ? D().SimNow.load() : RealNow();
}

ULONGLONG DeadlineFromTimeout(LONGLONG timeout)
{
    ULONGLONG now = NowLocked();
    if (timeout < 0) {
        ULONGLONG delta = timeout == INT64_MIN ? static_cast<ULONGLONG>(INT64_MAX) : static_cast<ULONGLONG>(-timeout);
        return delta > kNoDeadline - 1 - now ? kNoDeadline - 1 : now + delta;
    }
    LONGLONG boot = BootSystemTime();
    if (timeout <= boot)
        return 0;
    return static_cast<ULONGLONG>(timeout - boot);
}

void SignalObjectLocked(PVOID object)
{
    Dispatcher& d = D();
    auto* h = static_cast<DISPATCHER_HEADER*>(object);
    for (size_t i = 0; i < d.Waiters.size();) {
        if (h->SignalState <= 0 && h->Type != MutantObject)
            break;
        PKTHREAD w = d.Waiters[i];
        if (w->WaitCount && WaitsOn(w, object) && TrySatisfyLocked(w))
            WakeLocked(i, w->WaitStatus);
        else
            ++i;
    }
}

BOOLEAN InsertQueueDpcLocked(PKDPC dpc, PVOID arg1, PVOID arg2)
{
    Dispatcher& d = D();
    if (dpc->DpcData)
        return FALSE;
    dpc->SystemArgument1 = arg1;
    dpc->SystemArgument2 = arg2;
    dpc->DpcData = dpc;
    if (dpc->Importance == HighImportance)
        d.Dpcs.push_front(dpc);
    else
        d.Dpcs.push_back(dpc);
    ++d.Progress;
    KEVENT& e = DpcEvent();
    e.Header.SignalState = 1;
    SignalObjectLocked(&e);
    return TRUE;
}

PKDPC PopDpcLocked()
{
    Dispatcher& d = D();
    if (d.Dpcs.empty())
        return nullptr;
    PKDPC dpc = d.Dpcs.front();
    d.Dpcs.pop_front();
    dpc->DpcData = nullptr;
    return dpc;
}

BOOLEAN RemoveQueuedDpcLocked(PKDPC dpc)
{
    Dispatcher& d = D();
    if (!dpc->DpcData)
        return FALSE;
    for (auto it = d.Dpcs.begin(); it != d.Dpcs.end(); ++it)
        if (*it == dpc) {
            d.Dpcs.erase(it);
            dpc->DpcData = nullptr;
            return TRUE;
        }
    return FALSE;
}

void IdleCheckLocked()
{
    Dispatcher& d = D();
    if (d.Mode != NtClockSimulated)
        return;
    for (;;) {
        if (d.Known == 0 || d.Waiting < d.Known)
            return;
        bool woke = false;
        for (size_t i = 0; i < d.Waiters.size();) {
            if (d.Waiters[i]->IdleWaiter) {
                WakeLocked(i, STATUS_SUCCESS);
                woke = true;
            } else {
                ++i;
            }
        }
        if (woke)
            return;
        ULONGLONG timerDue = d.Timers.empty() ? kNoDeadline : d.Timers.begin()->Due;
        ULONGLONG waitDue = kNoDeadline;
        for (PKTHREAD w : d.Waiters)
            if (w->Deadline < waitDue)
                waitDue = w->Deadline;
        if (timerDue == kNoDeadline && waitDue == kNoDeadline)
            return;
        if (timerDue <= waitDue) {
            if (timerDue > d.SimNow)
                d.SimNow = timerDue;
            ExpireTimersLocked();
            continue;
        }
        if (waitDue > d.SimNow)
            d.SimNow = waitDue;
        ULONGLONG now = d.SimNow;
        for (size_t i = 0; i < d.Waiters.size();) {
            PKTHREAD w = d.Waiters[i];
            if (w->Deadline <= now)
                WakeLocked(i, w->WaitCount ? STATUS_TIMEOUT : STATUS_SUCCESS);
            else
                ++i;
        }
    }
}

NTSTATUS WaitCore(PCSTR call, ULONG count, PVOID* objects, WAIT_TYPE type, PLARGE_INTEGER timeout, bool checkIrql)
{
    PKTHREAD t = CurrentThread();
    bool zero = timeout && timeout->QuadPart == 0;
    if (checkIrql && t->Irql >= DISPATCH_LEVEL && !zero) {
        NtVerifierReportViolation(NtViolationIrql, call, "wait with %s time-out at IRQL %u (DISPATCH_LEVEL or above)",
                                  timeout ? "a non-zero" : "no", static_cast<unsigned>(t->Irql));
        zero = true;
    }
    if (count > MAXIMUM_WAIT_OBJECTS) {
        NtVerifierReportViolation(NtViolationInvalidParameter, call, "%u objects (at most %u)", count,
                                  MAXIMUM_WAIT_OBJECTS);
        return STATUS_INVALID_PARAMETER;
    }
    for (ULONG i = 0; i < count; ++i) {
        auto* h = static_cast<DISPATCHER_HEADER*>(objects[i]);
        if (!h || h->Initialized != kInitializedMagic) {
            NtVerifierReportViolation(NtViolationUninitialized, call, "object %u (%p) is not an initialised dispatcher object",
                                      i, static_cast<void*>(h));
            return STATUS_INVALID_PARAMETER;
        }
    }
    Dispatcher& d = D();
    std::unique_lock<std::mutex> lk(d.Lock);
    MakeKnownLocked(t, nullptr);
    t->WaitCount = count;
    for (ULONG i = 0; i < count; ++i)
        t->WaitObjects[i] = objects[i];
    t->WaitType = type;
    if (TrySatisfyLocked(t)) {
        t->WaitCount = 0;
        return t->WaitStatus;
    }
    ULONGLONG deadline = timeout ? DeadlineFromTimeout(timeout->QuadPart) : kNoDeadline;
    if (zero || deadline <= NowLocked()) {
        t->WaitCount = 0;
        return count ? STATUS_TIMEOUT : STATUS_SUCCESS;
    }
    t->Deadline = deadline;
    t->Satisfied = false;
    t->WaitSequence = ++d.WaitSequence;
    t->WaitCall = call;
    d.Waiters.push_back(t);
    SetWaitFlagLocked(t, t->Waiting, true);
    IdleCheckLocked();
    WaitUntilWoken(lk, t);
    t->WaitCount = 0;
    t->Deadline = kNoDeadline;
    return t->WaitStatus;
}

// --- clock control ---------------------------------------------------------

BOOLEAN SetClockMode(NT_CLOCK_MODE mode)
{
    Dispatcher& d = D();
    std::lock_guard<std::mutex> lk(d.Lock);
    if (mode == d.Mode)
        return TRUE;
    if (!d.Timers.empty())
        return FALSE;
    for (PKTHREAD w : d.Waiters)
        if (w->Deadline != kNoDeadline)
            return FALSE;
    ULONGLONG now = NowLocked();
    if (mode == NtClockRealTime) {
        // System time follows the wall clock from here on.
        constexpr LONGLONG kUnixEpochIn1601 = 116444736000000000ll;
        auto sinceUnix = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count() /
                         100;
        NtSimSetBootSystemTime(kUnixEpochIn1601 + sinceUnix - static_cast<LONGLONG>(now));
        d.RealBase = std::chrono::steady_clock::now();
        d.RealBaseTime = now;
        if (!d.ClockThreadStarted) {
            d.ClockThreadStarted = true;
            std::thread(ClockThreadMain).detach();
        }
    } else {
        d.SimNow = now;
    }
    d.Mode = mode;
    d.ClockWake.notify_all();
    return TRUE;
}

NT_CLOCK_MODE GetClockMode() { return D().Mode; }

void InsertTimerLocked(PKTIMER timer, ULONGLONG due)
{
    Dispatcher& d = D();
    timer->DueTime.QuadPart = due;
    timer->Sequence = ++d.TimerSequence;
    timer->Inserted = TRUE;
    d.Timers.insert({due, timer->Sequence, timer});
    if (d.Mode == NtClockRealTime)
        d.ClockWake.notify_all();
}

BOOLEAN RemoveTimerLocked(PKTIMER timer)
{
    Dispatcher& d = D();
    if (!timer->Inserted)
        return FALSE;
    d.Timers.erase({timer->DueTime.QuadPart, timer->Sequence, timer});
    timer->Inserted = FALSE;
    return TRUE;
}

ULONG64 TimerExpirations() { return D().Expirations; }

void BeginIdleWait()
{
    PKTHREAD t = CurrentThread();
    Dispatcher& d = D();
    std::unique_lock<std::mutex> lk(d.Lock);
    MakeKnownLocked(t, nullptr);
    t->WaitCount = 0;
    t->Deadline = kNoDeadline;
    t->Satisfied = false;
    t->IdleWaiter = true;
    t->WaitCall = "NtSimRunUntilIdle";
    d.Waiters.push_back(t);
    SetWaitFlagLocked(t, t->Waiting, true);
    if (d.Mode != NtClockSimulated) {
        // Real time has no notion of idle: return at once.
        WakeLocked(d.Waiters.size() - 1, STATUS_SUCCESS);
        return;
    }
    IdleCheckLocked();
    WaitUntilWoken(lk, t);
}

void SetExternalWait(bool begin)
{
    PKTHREAD t = CurrentThread();
    Dispatcher& d = D();
    std::lock_guard<std::mutex> lk(d.Lock);
    if (t->ExternalWait == begin)
        return;
    SetWaitFlagLocked(t, t->ExternalWait, begin);
    if (begin)
        IdleCheckLocked();
}

ULONG KnownCount() { return D().Known; }

ULONG QueuedTimerCount()
{
    std::lock_guard<std::mutex> lk(D().Lock);
    return static_cast<ULONG>(D().Timers.size());
}

ULONG SetDeadlockTimeout(ULONG milliseconds)
{
    Dispatcher& d = D();
    std::lock_guard<std::mutex> lk(d.Lock);
    ULONG previous = d.DeadlockTimeoutMs;
    d.DeadlockTimeoutMs = milliseconds;
    for (PKTHREAD w : d.Waiters)
        w->Wake.notify_one();  // re-arm each watchdog with the new time-out
    return previous;
}

bool DescribeActiveObjectInRange(const void* begin, SIZE_T size, std::string& what)
{
    auto lo = reinterpret_cast<uintptr_t>(begin);
    auto hi = lo + size;
    auto inside = [&](const void* p) {
        auto a = reinterpret_cast<uintptr_t>(p);
        return a >= lo && a < hi;
    };
    Dispatcher& d = D();
    std::lock_guard<std::mutex> lk(d.Lock);
    for (const TimerKey& k : d.Timers)
        if (inside(k.Timer)) {
            what = Format("a queued timer (KTIMER at %p)", static_cast<void*>(k.Timer));
            return true;
        }
    for (PKDPC dpc : d.Dpcs)
        if (inside(dpc)) {
            what = Format("a queued DPC (KDPC at %p)", static_cast<void*>(dpc));
            return true;
        }
    for (PKTHREAD w : d.Waiters)
        for (ULONG i = 0; i < w->WaitCount; ++i)
            if (inside(w->WaitObjects[i])) {
                what = Format("an object a thread waits on (%p)", w->WaitObjects[i]);
                return true;
            }
    return false;
}

void ResetDispatcher()
{
    Dispatcher& d = D();
    std::lock_guard<std::mutex> lk(d.Lock);
    d.Timers.clear();
    d.Dpcs.clear();
    d.DeadlockReportedAt = UINT64_MAX;
}

std::string Format(PCSTR format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    int n = kx::FormatNarrowV(buffer, sizeof(buffer), format, args);
    va_end(args);
    (void)n;
    return buffer;
}

}  // namespace kx::nt
