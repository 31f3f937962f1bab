// Multimedia timers: each timer has its own thread, known to the
// scheduler, that waits on the desktop clock for the next due time and then
// calls back. A periodic timer's due times are start + k * period, so a
// slow callback does not make it drift.
#include "desktop.h"

#include "win32/mmsystem.h"

#include <thread>

using namespace kx::win32::detail;

namespace {

struct MmTimer {
    UINT id = 0;
    UINT period = 0;
    bool periodic = false;
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR user = 0;
    UINT flags = 0;
    bool killed = false;
    bool running = false;  // callback in progress
    bool finished = false; // thread left its loop
    DWORD thread = 0;
};

std::map<UINT, std::shared_ptr<MmTimer>>& Timers()
{
    static auto* timers = new std::map<UINT, std::shared_ptr<MmTimer>>;
    return *timers;
}

void RunTimer(std::shared_ptr<MmTimer> t)
{
    ThreadData& self = Self();
    Guard g(DesktopLock());
    self.known = true;  // the count was taken over from timeSetEvent
    t->thread = self.id;
    NotifyAll();
    uint64_t due = NowLocked() + static_cast<uint64_t>(t->period) * 1000;
    for (;;) {
        WaitLocked(g, [&] { return t->killed; }, due);
        if (t->killed)
            break;
        t->running = true;
        g.unlock();
        UINT kind = t->flags & (TIME_CALLBACK_EVENT_SET | TIME_CALLBACK_EVENT_PULSE);
        if (kind == TIME_CALLBACK_EVENT_SET)
            SetEvent(reinterpret_cast<HANDLE>(t->callback));
        else if (kind == TIME_CALLBACK_EVENT_PULSE)
            PulseEvent(reinterpret_cast<HANDLE>(t->callback));
        else
            t->callback(t->id, 0, t->user, 0, 0);
        g.lock();
        t->running = false;
        NotifyAll();
        if (!t->periodic)
            break;
        due += static_cast<uint64_t>(t->period) * 1000;
    }
    t->finished = true;
    if (!t->periodic)
        Timers().erase(t->id);
    SetKnownLocked(self, false);
    NotifyAll();
}

}  // namespace

MMRESULT timeSetEvent(UINT delayMs, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags)
{
    if (delayMs == 0 || delayMs > 1000000 || !callback)
        return 0;
    auto t = std::make_shared<MmTimer>();
    t->period = delayMs;
    t->periodic = (flags & TIME_PERIODIC) != 0;
    t->callback = callback;
    t->user = user;
    t->flags = flags;
    Guard g(DesktopLock());
    static UINT nextId = 1;
    t->id = nextId++;
    if (nextId == 0)
        nextId = 1;
    Timers()[t->id] = t;
    CountStartingThreadLocked();  // the timer thread is known from now on
    std::thread(RunTimer, t).detach();
    WaitLocked(g, [&] { return t->thread != 0; }, kNever);
    return t->id;
}

MMRESULT timeKillEvent(UINT timerId)
{
    Guard g(DesktopLock());
    auto it = Timers().find(timerId);
    if (it == Timers().end())
        return MMSYSERR_INVALPARAM;
    auto t = it->second;
    Timers().erase(it);
    t->killed = true;
    NotifyAll();
    if (t->thread != Self().id)
        WaitLocked(g, [&] { return t->finished; }, kNever);
    return TIMERR_NOERROR;
}

DWORD timeGetTime() { return GetTickCount(); }

MMRESULT timeBeginPeriod(UINT periodMs) { return periodMs == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

MMRESULT timeEndPeriod(UINT periodMs) { return periodMs == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size)
{
    if (!caps || size < sizeof(TIMECAPS))
        return TIMERR_NOCANDO;
    caps->wPeriodMin = 1;
    caps->wPeriodMax = 1000000;
    return TIMERR_NOERROR;
}
