// Events, mutexes, semaphores and the wait entry points.
#include "ke_internal.h"

using namespace kx::nt;

namespace {

void InitHeader(DISPATCHER_HEADER* h, UCHAR type, LONG state)
{
    h->Type = type;
    h->Reserved[0] = h->Reserved[1] = h->Reserved[2] = 0;
    h->SignalState = state;
    h->Initialized = kInitializedMagic;
    h->WaiterCount = 0;
}

bool CheckInitialized(const DISPATCHER_HEADER* h, PCSTR call)
{
    if (h && h->Initialized == kInitializedMagic)
        return true;
    NtVerifierReportViolation(NtViolationUninitialized, call, "object %p was not initialised",
                              static_cast<const void*>(h));
    return false;
}

bool CheckAtMostDispatch(PCSTR call)
{
    KIRQL irql = CurrentThread()->Irql;
    if (irql <= DISPATCH_LEVEL)
        return true;
    NtVerifierReportViolation(NtViolationIrql, call, "called at IRQL %u, above DISPATCH_LEVEL",
                              static_cast<unsigned>(irql));
    return false;
}

}  // namespace

VOID KeInitializeEvent(PRKEVENT event, EVENT_TYPE type, BOOLEAN state)
{
    InitHeader(&event->Header, type == NotificationEvent ? EventNotificationObject : EventSynchronizationObject,
               state ? 1 : 0);
}

LONG KeSetEvent(PRKEVENT event, KPRIORITY increment, BOOLEAN wait)
{
    if (!CheckInitialized(&event->Header, "KeSetEvent") || !CheckAtMostDispatch("KeSetEvent"))
        return 0;
    std::lock_guard<std::mutex> lk(DispatcherLock());
    LONG previous = event->Header.SignalState;
    event->Header.SignalState = 1;
    SignalObjectLocked(event);
    return previous;
}

LONG KePulseEvent(PRKEVENT event, KPRIORITY increment, BOOLEAN wait)
{
    if (!CheckInitialized(&event->Header, "KePulseEvent") || !CheckAtMostDispatch("KePulseEvent"))
        return 0;
    std::lock_guard<std::mutex> lk(DispatcherLock());
    LONG previous = event->Header.SignalState;
    event->Header.SignalState = 1;
    SignalObjectLocked(event);
    event->Header.SignalState = 0;
    return previous;
}

LONG KeResetEvent(PRKEVENT event)
{
    if (!CheckInitialized(&event->Header, "KeResetEvent") || !CheckAtMostDispatch("KeResetEvent"))
        return 0;
    std::lock_guard<std::mutex> lk(DispatcherLock());
    LONG previous = event->Header.SignalState;
    event->Header.SignalState = 0;
    return previous;
}

VOID KeClearEvent(PRKEVENT event)
{
    if (!CheckInitialized(&event->Header, "KeClearEvent"))
        return;
    std::lock_guard<std::mutex> lk(DispatcherLock());
    event->Header.SignalState = 0;
}

LONG KeReadStateEvent(PRKEVENT event)
{
    if (!CheckInitialized(&event->Header, "KeReadStateEvent"))
        return 0;
    std::lock_guard<std::mutex> lk(DispatcherLock());
    return event->Header.SignalState;
}

VOID KeInitializeMutex(PRKMUTEX mutex, ULONG level)
{
    InitHeader(&mutex->Header, MutantObject, 1);
    mutex->OwnerThread = nullptr;
    mutex->Level = level;
}

LONG KeReleaseMutex(PRKMUTEX mutex, BOOLEAN wait)
{
    if (!CheckInitialized(&mutex->Header, "KeReleaseMutex"))
        return 0;
    PKTHREAD self = CurrentThread();
    std::unique_lock<std::mutex> lk(DispatcherLock());
    if (mutex->OwnerThread != self || mutex->Header.SignalState > 0) {
        lk.unlock();
        NtVerifierReportViolation(NtViolationMutex, "KeReleaseMutex", "mutex %p is not owned by the calling thread",
                                  static_cast<void*>(mutex));
        return 0;
    }
    LONG previous = mutex->Header.SignalState;
    if (++mutex->Header.SignalState == 1) {
        mutex->OwnerThread = nullptr;
        SignalObjectLocked(mutex);
    }
    return previous;
}

LONG KeReadStateMutex(PRKMUTEX mutex)
{
    if (!CheckInitialized(&mutex->Header, "KeReadStateMutex"))
        return 0;
    std::lock_guard<std::mutex> lk(DispatcherLock());
    return mutex->Header.SignalState;
}

VOID KeInitializeSemaphore(PRKSEMAPHORE semaphore, LONG count, LONG limit)
{
    InitHeader(&semaphore->Header, SemaphoreObject, count);
    semaphore->Limit = limit;
}

LONG KeReleaseSemaphore(PRKSEMAPHORE semaphore, KPRIORITY increment, LONG adjustment, BOOLEAN wait)
{
    if (!CheckInitialized(&semaphore->Header, "KeReleaseSemaphore") || !CheckAtMostDispatch("KeReleaseSemaphore"))
        return 0;
    std::unique_lock<std::mutex> lk(DispatcherLock());
    LONG previous = semaphore->Header.SignalState;
    if (adjustment <= 0 || previous > semaphore->Limit - adjustment) {
        lk.unlock();
        NtVerifierReportViolation(NtViolationInvalidParameter, "KeReleaseSemaphore",
                                  "count %d + %d exceeds the limit %d", static_cast<int>(previous),
                                  static_cast<int>(adjustment), static_cast<int>(semaphore->Limit));
        return previous;
    }
    semaphore->Header.SignalState += adjustment;
    SignalObjectLocked(semaphore);
    return previous;
}

LONG KeReadStateSemaphore(PRKSEMAPHORE semaphore)
{
    if (!CheckInitialized(&semaphore->Header, "KeReadStateSemaphore"))
        return 0;
    std::lock_guard<std::mutex> lk(DispatcherLock());
    return semaphore->Header.SignalState;
}

NTSTATUS KeWaitForSingleObject(PVOID object, KWAIT_REASON waitReason, KPROCESSOR_MODE waitMode, BOOLEAN alertable,
                               PLARGE_INTEGER timeout)
{
    return WaitCore("KeWaitForSingleObject", 1, &object, WaitAny, timeout, true);
}

NTSTATUS KeWaitForMultipleObjects(ULONG count, PVOID object[], WAIT_TYPE waitType, KWAIT_REASON waitReason,
                                  KPROCESSOR_MODE waitMode, BOOLEAN alertable, PLARGE_INTEGER timeout,
                                  PKWAIT_BLOCK waitBlockArray)
{
    if (count == 0 || (waitType != WaitAll && waitType != WaitAny)) {
        NtVerifierReportViolation(NtViolationInvalidParameter, "KeWaitForMultipleObjects",
                                  "count %u, wait type %d", count, static_cast<int>(waitType));
        return STATUS_INVALID_PARAMETER;
    }
    if (count > THREAD_WAIT_OBJECTS && !waitBlockArray) {
        NtVerifierReportViolation(NtViolationInvalidParameter, "KeWaitForMultipleObjects",
                                  "%u objects need a wait block array", count);
        return STATUS_INVALID_PARAMETER;
    }
    return WaitCore("KeWaitForMultipleObjects", count, object, waitType, timeout, true);
}

NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE waitMode, BOOLEAN alertable, PLARGE_INTEGER interval)
{
    if (!interval) {
        NtVerifierReportViolation(NtViolationInvalidParameter, "KeDelayExecutionThread", "no interval");
        return STATUS_INVALID_PARAMETER;
    }
    return WaitCore("KeDelayExecutionThread", 0, nullptr, WaitAny, interval, true);
}

VOID KeStallExecutionProcessor(ULONG microseconds)
{
    if (GetClockMode() != NtClockRealTime)
        return;
    ULONGLONG end = KeQueryInterruptTime() + static_cast<ULONGLONG>(microseconds) * 10;
    while (KeQueryInterruptTime() < end) {
    }
}

PKTHREAD KeGetCurrentThread() { return CurrentThread(); }

KPRIORITY KeSetPriorityThread(PKTHREAD thread, KPRIORITY priority)
{
    if (!thread || thread->Header.Initialized != kInitializedMagic) {
        NtVerifierReportViolation(NtViolationThread, "KeSetPriorityThread", "%p is not a thread",
                                  static_cast<void*>(thread));
        return 0;
    }
    if (priority < LOW_PRIORITY + 1 || priority > HIGH_PRIORITY) {
        NtVerifierReportViolation(NtViolationInvalidParameter, "KeSetPriorityThread", "priority %d out of range",
                                  static_cast<int>(priority));
        return thread->Priority;
    }
    std::lock_guard<std::mutex> lk(DispatcherLock());
    KPRIORITY old = thread->Priority;
    thread->Priority = priority;
    return old;
}

KPRIORITY KeQueryPriorityThread(PKTHREAD thread)
{
    std::lock_guard<std::mutex> lk(DispatcherLock());
    return thread->Priority;
}

LONG KeSetBasePriorityThread(PKTHREAD thread, LONG increment)
{
    std::lock_guard<std::mutex> lk(DispatcherLock());
    LONG old = thread->Priority - 8;
    LONG p = 8 + increment;
    thread->Priority = p < 1 ? 1 : (p > 15 ? 15 : p);
    return old;
}
