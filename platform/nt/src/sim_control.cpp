// Clock and scheduler control for tests and the host.
#include "ke_internal.h"

#include "nt/dbg.h"

#include <system_error>
#include <thread>

using namespace kx::nt;

BOOLEAN NtSimSetClockMode(NT_CLOCK_MODE mode) { return SetClockMode(mode); }

NT_CLOCK_MODE NtSimGetClockMode() { return GetClockMode(); }

VOID NtSimReset()
{
    ULONG live = LiveSystemThreadCount();
    if (live)
        NtVerifierReportViolation(NtViolationThread, "NtSimReset", "%u system thread(s) still running", live);
    PKTHREAD self = CurrentThread();
    self->Irql = PASSIVE_LEVEL;
    self->SpinLocksHeld = 0;
    ResetVerifierState();
    ResetDispatcher();
    ResetWorkQueues();
    ResetCallbacks();
    ResetDbgLog();
    ResetPoolDefaults();
    ResetTimerResolution();
    ResetOsVersion();
    SetDeadlockTimeout(30000);
}

ULONG NtSimSetDeadlockTimeout(ULONG milliseconds) { return SetDeadlockTimeout(milliseconds); }

ULONG NtSimQueuedTimerCount() { return QueuedTimerCount(); }

ULONG NtSimLiveSystemThreadCount() { return LiveSystemThreadCount(); }

ULONGLONG NtSimNow() { return KeQueryInterruptTime(); }

VOID NtSimAdvance(ULONGLONG duration)
{
    if (duration == 0)
        return;
    LARGE_INTEGER interval;
    interval.QuadPart = -static_cast<LONGLONG>(duration > static_cast<ULONGLONG>(INT64_MAX) ? INT64_MAX : duration);
    WaitCore("NtSimAdvance", 0, nullptr, WaitAny, &interval, true);
}

VOID NtSimRunUntilIdle() { BeginIdleWait(); }

VOID NtSimRegisterThread(PCSTR name)
{
    PKTHREAD t = CurrentThread();
    std::lock_guard<std::mutex> lk(DispatcherLock());
    MakeKnownLocked(t, name);
}

VOID NtSimUnregisterThread()
{
    PKTHREAD t = CurrentThread();
    std::lock_guard<std::mutex> lk(DispatcherLock());
    ForgetLocked(t);
}

BOOLEAN NtSimIsThreadKnown()
{
    PKTHREAD t = CurrentThread();
    std::lock_guard<std::mutex> lk(DispatcherLock());
    return t->Known ? TRUE : FALSE;
}

ULONG NtSimKnownThreadCount()
{
    std::lock_guard<std::mutex> lk(DispatcherLock());
    return KnownCount();
}

BOOLEAN NtSimStartThread(PCSTR name, NT_SIM_THREAD_ROUTINE* routine, PVOID context)
{
    if (!routine)
        return FALSE;
    PKTHREAD record = NewKnownThreadRecord(name ? name : "stand-in thread", false);
    std::thread thread;
    try {
        thread = std::thread([record, routine, context] {
            AdoptThreadRecord(record, true);
            routine(context);
        });
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> lk(DispatcherLock());
        ForgetLocked(record);
        delete record;
        return FALSE;
    }
    thread.detach();
    return TRUE;
}

VOID NtSimBeginExternalWait() { SetExternalWait(true); }
VOID NtSimEndExternalWait() { SetExternalWait(false); }

ULONG64 NtSimTimerExpirationCount()
{
    std::lock_guard<std::mutex> lk(DispatcherLock());
    return TimerExpirations();
}

ULONG64 NtSimDpcCount() { return DpcRuns(); }
