// Fast mutexes, and the executive's small services.
#include "ke_internal.h"

#include <atomic>

using namespace kx::nt;

namespace {

bool CheckFastMutex(PFAST_MUTEX m, PCSTR call)
{
    if (m && m->Event.Header.Initialized == kInitializedMagic)
        return true;
    NtVerifierReportViolation(NtViolationUninitialized, call, "fast mutex %p was not initialised",
                              static_cast<void*>(m));
    return false;
}

void Acquire(PFAST_MUTEX m, PCSTR call, bool raise)
{
    if (!CheckFastMutex(m, call))
        return;
    PKTHREAD self = CurrentThread();
    if (self->Irql > APC_LEVEL) {
        NtVerifierReportViolation(NtViolationIrql, call, "called at IRQL %u, above APC_LEVEL",
                                  static_cast<unsigned>(self->Irql));
        return;
    }
    if (__atomic_load_n(&m->Owner, __ATOMIC_RELAXED) == self) {
        NtVerifierReportViolation(NtViolationMutex, call, "fast mutex %p is already held by this thread (not recursive)",
                                  static_cast<void*>(m));
        return;
    }
    KIRQL old = self->Irql;
    if (InterlockedDecrement(&m->Count) != 0) {
        InterlockedIncrement(reinterpret_cast<LONG volatile*>(&m->Contention));
        PVOID event = &m->Event;
        WaitCore(call, 1, &event, WaitAny, nullptr, true);
    }
    __atomic_store_n(&m->Owner, self, __ATOMIC_RELAXED);
    m->OldIrql = old;
    if (raise)
        self->Irql = APC_LEVEL;
}

void Release(PFAST_MUTEX m, PCSTR call, bool lower)
{
    if (!CheckFastMutex(m, call))
        return;
    PKTHREAD self = CurrentThread();
    if (__atomic_load_n(&m->Owner, __ATOMIC_RELAXED) != self) {
        NtVerifierReportViolation(NtViolationMutex, call, "fast mutex %p is not held by this thread",
                                  static_cast<void*>(m));
        return;
    }
    KIRQL old = static_cast<KIRQL>(m->OldIrql);
    __atomic_store_n(&m->Owner, static_cast<PKTHREAD>(nullptr), __ATOMIC_RELAXED);
    if (InterlockedIncrement(&m->Count) != 1)
        KeSetEvent(&m->Event, 0, FALSE);
    if (lower)
        self->Irql = old;
}

std::mutex g_resolutionLock;
ULONG g_requestedResolution = 0;
ULONG g_resolutionRequests = 0;

}  // namespace

VOID ExInitializeFastMutex(PFAST_MUTEX fastMutex)
{
    fastMutex->Count = 1;
    fastMutex->Owner = nullptr;
    fastMutex->Contention = 0;
    fastMutex->OldIrql = 0;
    KeInitializeEvent(&fastMutex->Event, SynchronizationEvent, FALSE);
}

VOID ExAcquireFastMutex(PFAST_MUTEX fastMutex) { Acquire(fastMutex, "ExAcquireFastMutex", true); }
VOID ExReleaseFastMutex(PFAST_MUTEX fastMutex) { Release(fastMutex, "ExReleaseFastMutex", true); }
VOID ExAcquireFastMutexUnsafe(PFAST_MUTEX fastMutex) { Acquire(fastMutex, "ExAcquireFastMutexUnsafe", false); }
VOID ExReleaseFastMutexUnsafe(PFAST_MUTEX fastMutex) { Release(fastMutex, "ExReleaseFastMutexUnsafe", false); }

BOOLEAN ExTryToAcquireFastMutex(PFAST_MUTEX fastMutex)
{
    if (!CheckFastMutex(fastMutex, "ExTryToAcquireFastMutex"))
        return FALSE;
    PKTHREAD self = CurrentThread();
    if (InterlockedCompareExchange(&fastMutex->Count, 0, 1) != 1)
        return FALSE;
    __atomic_store_n(&fastMutex->Owner, self, __ATOMIC_RELAXED);
    fastMutex->OldIrql = self->Irql;
    self->Irql = APC_LEVEL;
    return TRUE;
}

ULONG ExSetTimerResolution(ULONG desiredTime, BOOLEAN setResolution)
{
    constexpr ULONG kMinimum = 5000;     // 0.5 ms
    constexpr ULONG kMaximum = 156250;   // 15.625 ms
    std::lock_guard<std::mutex> lk(g_resolutionLock);
    if (setResolution) {
        ULONG want = desiredTime < kMinimum ? kMinimum : (desiredTime > kMaximum ? kMaximum : desiredTime);
        if (g_resolutionRequests == 0 || want < g_requestedResolution)
            g_requestedResolution = want;
        ++g_resolutionRequests;
    } else if (g_resolutionRequests > 0 && --g_resolutionRequests == 0) {
        g_requestedResolution = 0;
    }
    return g_resolutionRequests ? g_requestedResolution : kMaximum;
}

ULONG NtSimTimerResolution()
{
    std::lock_guard<std::mutex> lk(g_resolutionLock);
    return g_resolutionRequests ? g_requestedResolution : 156250;
}

KPROCESSOR_MODE ExGetPreviousMode() { return KernelMode; }

namespace kx::nt {
void ResetTimerResolution()
{
    std::lock_guard<std::mutex> lk(g_resolutionLock);
    g_requestedResolution = 0;
    g_resolutionRequests = 0;
}
}  // namespace kx::nt
