// Clock and scheduler control for tests and the host.
#include "ke_internal.h"

#include "nt/dbg.h"

#include <pthread.h>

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

namespace {

struct StandInStart {
    PKTHREAD Record;
    NT_SIM_THREAD_ROUTINE* Routine;
    PVOID Context;
};

void* StandInThreadMain(void* arg)
{
    StandInStart start = *static_cast<StandInStart*>(arg);
    delete static_cast<StandInStart*>(arg);
    AdoptThreadRecord(start.Record, true);
    start.Routine(start.Context);
    return nullptr;
}

}  // namespace

BOOLEAN NtSimStartThread(PCSTR name, NT_SIM_THREAD_ROUTINE* routine, PVOID context)
{
    if (!routine)
        return FALSE;
    PKTHREAD record = NewKnownThreadRecord(name ? name : "stand-in thread", false);
    auto* start = new StandInStart{record, routine, context};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t id;
    int rc = pthread_create(&id, &attr, StandInThreadMain, start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete start;
        std::lock_guard<std::mutex> lk(DispatcherLock());
        ForgetLocked(record);
        delete record;
        return FALSE;
    }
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
