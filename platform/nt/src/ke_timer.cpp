// Timers and the time queries.
#include "ke_internal.h"

#include <atomic>

using namespace kx::nt;

namespace {

// 1 January 2026 00:00 UTC in 100 ns units since 1601.
constexpr LONGLONG kDefaultBootSystemTime = 134115264000000000ll;
std::atomic<LONGLONG> g_bootSystemTime{kDefaultBootSystemTime};

bool CheckTimer(PKTIMER timer, PCSTR call)
{
    if (timer && timer->Header.Initialized == kInitializedMagic &&
        (timer->Header.Type == TimerNotificationObject || timer->Header.Type == TimerSynchronizationObject))
        return true;
    NtVerifierReportViolation(NtViolationUninitialized, call, "timer %p was not initialised", static_cast<void*>(timer));
    return false;
}

}  // namespace

namespace kx::nt {
LONGLONG BootSystemTime() { return g_bootSystemTime.load(); }
}  // namespace kx::nt

VOID NtSimSetBootSystemTime(LONGLONG systemTime) { g_bootSystemTime = systemTime; }

VOID KeInitializeTimer(PKTIMER timer) { KeInitializeTimerEx(timer, NotificationTimer); }

VOID KeInitializeTimerEx(PKTIMER timer, TIMER_TYPE type)
{
    timer->Header.Type = type == NotificationTimer ? TimerNotificationObject : TimerSynchronizationObject;
    timer->Header.SignalState = 0;
    timer->Header.Initialized = kInitializedMagic;
    timer->Header.WaiterCount = 0;
    timer->DueTime.QuadPart = 0;
    timer->TimerListEntry.Flink = timer->TimerListEntry.Blink = nullptr;
    timer->Dpc = nullptr;
    timer->Period = 0;
    timer->Inserted = FALSE;
    timer->Sequence = 0;
    timer->PeriodTicks = 0;
}

BOOLEAN KeSetTimer(PKTIMER timer, LARGE_INTEGER dueTime, PKDPC dpc) { return KeSetTimerEx(timer, dueTime, 0, dpc); }

namespace {

BOOLEAN SetTimer(PCSTR call, PKTIMER timer, LARGE_INTEGER dueTime, LONG period, ULONGLONG periodTicks, PKDPC dpc)
{
    if (!CheckTimer(timer, call))
        return FALSE;
    if (period < 0) {
        NtVerifierReportViolation(NtViolationInvalidParameter, call, "negative period %d", static_cast<int>(period));
        return FALSE;
    }
    if (dpc && dpc->Initialized != kInitializedMagic) {
        NtVerifierReportViolation(NtViolationUninitialized, call, "DPC %p was not initialised",
                                  static_cast<void*>(dpc));
        return FALSE;
    }
    KIRQL irql = KeGetCurrentIrql();
    if (irql > DISPATCH_LEVEL) {
        NtVerifierReportViolation(NtViolationIrql, call, "called at IRQL %u", static_cast<unsigned>(irql));
        return FALSE;
    }
    PKTHREAD self = CurrentThread();
    std::lock_guard<std::mutex> lk(DispatcherLock());
    MakeKnownLocked(self, nullptr);
    BOOLEAN wasSet = RemoveTimerLocked(timer);
    timer->Header.SignalState = 0;
    timer->Dpc = dpc;
    timer->Period = period;
    timer->PeriodTicks = periodTicks;
    ULONGLONG due = DeadlineFromTimeout(dueTime.QuadPart);
    ULONGLONG now = NowLocked();
    InsertTimerLocked(timer, due < now ? now : due);
    return wasSet;
}

}  // namespace

BOOLEAN KeSetTimerEx(PKTIMER timer, LARGE_INTEGER dueTime, LONG period, PKDPC dpc)
{
    return SetTimer("KeSetTimerEx", timer, dueTime, period, 0, dpc);
}

BOOLEAN NtSimSetTimerPeriodic(PKTIMER timer, LARGE_INTEGER dueTime, ULONGLONG period, PKDPC dpc)
{
    return SetTimer("NtSimSetTimerPeriodic", timer, dueTime, 0, period, dpc);
}

BOOLEAN KeCancelTimer(PKTIMER timer)
{
    if (!CheckTimer(timer, "KeCancelTimer"))
        return FALSE;
    std::lock_guard<std::mutex> lk(DispatcherLock());
    return RemoveTimerLocked(timer);
}

BOOLEAN KeReadStateTimer(PKTIMER timer)
{
    if (!CheckTimer(timer, "KeReadStateTimer"))
        return FALSE;
    std::lock_guard<std::mutex> lk(DispatcherLock());
    return timer->Header.SignalState > 0 ? TRUE : FALSE;
}

ULONGLONG KeQueryInterruptTime() { return NowLocked(); }
ULONGLONG KeQueryUnbiasedInterruptTime() { return NowLocked(); }

VOID KeQuerySystemTime(PLARGE_INTEGER currentTime)
{
    currentTime->QuadPart = BootSystemTime() + static_cast<LONGLONG>(NowLocked());
}

LARGE_INTEGER KeQueryPerformanceCounter(PLARGE_INTEGER performanceFrequency)
{
    if (performanceFrequency)
        performanceFrequency->QuadPart = 10000000;
    LARGE_INTEGER counter;
    counter.QuadPart = static_cast<LONGLONG>(NowLocked());
    return counter;
}

ULONGLONG KeQueryInterruptTimePrecise(PULONG64 qpcTimeStamp)
{
    ULONGLONG now = NowLocked();
    if (qpcTimeStamp)
        *qpcTimeStamp = now;
    return now;
}

VOID KeQuerySystemTimePrecise(PLARGE_INTEGER currentTime) { KeQuerySystemTime(currentTime); }

ULONG KeQueryTimeIncrement() { return 156250; }

VOID KeQueryTickCount(PLARGE_INTEGER tickCount)
{
    tickCount->QuadPart = static_cast<LONGLONG>(NowLocked() / KeQueryTimeIncrement());
}
