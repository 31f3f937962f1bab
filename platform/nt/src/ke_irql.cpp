// IRQL per thread and spin locks.
#include "ke_internal.h"

#include <thread>

using namespace kx::nt;

KIRQL KeGetCurrentIrql() { return CurrentThread()->Irql; }

VOID KeRaiseIrql(KIRQL newIrql, PKIRQL oldIrql)
{
    PKTHREAD t = CurrentThread();
    if (oldIrql)
        *oldIrql = t->Irql;
    if (newIrql < t->Irql) {
        NtVerifierReportViolation(NtViolationIrql, "KeRaiseIrql", "new IRQL %u is below the current IRQL %u",
                                  static_cast<unsigned>(newIrql), static_cast<unsigned>(t->Irql));
        return;
    }
    t->Irql = newIrql;
}

VOID KeLowerIrql(KIRQL newIrql)
{
    PKTHREAD t = CurrentThread();
    if (newIrql > t->Irql) {
        NtVerifierReportViolation(NtViolationIrql, "KeLowerIrql", "new IRQL %u is above the current IRQL %u",
                                  static_cast<unsigned>(newIrql), static_cast<unsigned>(t->Irql));
        return;
    }
    if (newIrql < DISPATCH_LEVEL && t->SpinLocksHeld > 0) {
        NtVerifierReportViolation(NtViolationSpinLock, "KeLowerIrql",
                                  "lowering to IRQL %u while holding %d spin lock(s)", static_cast<unsigned>(newIrql),
                                  static_cast<int>(t->SpinLocksHeld));
    }
    t->Irql = newIrql;
}

KIRQL KeRaiseIrqlToDpcLevel()
{
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    return old;
}

ULONG KeGetCurrentProcessorNumber() { return 0; }

ULONG KeQueryActiveProcessorCount(PULONG_PTR activeProcessors)
{
    if (activeProcessors)
        *activeProcessors = 1;
    return 1;
}

VOID KeInitializeSpinLock(PKSPIN_LOCK spinLock) { __atomic_store_n(spinLock, 0, __ATOMIC_RELEASE); }

namespace {

ULONG_PTR Self(PKTHREAD t) { return reinterpret_cast<ULONG_PTR>(t); }

void AcquireAtDpc(PKSPIN_LOCK lock, PCSTR call)
{
    PKTHREAD t = CurrentThread();
    if (t->Irql < DISPATCH_LEVEL) {
        NtVerifierReportViolation(NtViolationSpinLock, call, "called at IRQL %u, below DISPATCH_LEVEL",
                                  static_cast<unsigned>(t->Irql));
    }
    if (__atomic_load_n(lock, __ATOMIC_RELAXED) == Self(t)) {
        NtVerifierReportViolation(NtViolationSpinLock, call, "spin lock %p is already held by this thread",
                                  static_cast<void*>(lock));
        return;
    }
    constexpr ULONG_PTR kFreshPoolPattern = 0xCDCDCDCDCDCDCDCDull;
    if (__atomic_load_n(lock, __ATOMIC_RELAXED) == kFreshPoolPattern) {
        NtVerifierReportViolation(NtViolationUninitialized, call,
                                  "spin lock %p holds the fresh-pool pattern (not initialised?)",
                                  static_cast<void*>(lock));
        return;
    }
    for (ULONG spins = 0;; ++spins) {
        ULONG_PTR expected = 0;
        if (__atomic_compare_exchange_n(lock, &expected, Self(t), false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
            break;
        if (spins > 64)
            std::this_thread::yield();
    }
    ++t->SpinLocksHeld;
}

bool ReleaseAtDpc(PKSPIN_LOCK lock, PCSTR call)
{
    PKTHREAD t = CurrentThread();
    ULONG_PTR owner = __atomic_load_n(lock, __ATOMIC_RELAXED);
    if (owner == 0) {
        NtVerifierReportViolation(NtViolationSpinLock, call, "spin lock %p is not held (released twice?)",
                                  static_cast<void*>(lock));
        return false;
    }
    if (owner != Self(t)) {
        NtVerifierReportViolation(NtViolationSpinLock, call, "spin lock %p is held by another thread",
                                  static_cast<void*>(lock));
        return false;
    }
    if (t->Irql != DISPATCH_LEVEL) {
        NtVerifierReportViolation(NtViolationSpinLock, call, "released at IRQL %u, not DISPATCH_LEVEL",
                                  static_cast<unsigned>(t->Irql));
        return false;
    }
    --t->SpinLocksHeld;
    __atomic_store_n(lock, 0, __ATOMIC_RELEASE);
    return true;
}

void RestoreIrql(KIRQL newIrql, PCSTR call)
{
    PKTHREAD t = CurrentThread();
    if (newIrql > DISPATCH_LEVEL) {
        NtVerifierReportViolation(NtViolationIrql, call, "restoring IRQL %u above DISPATCH_LEVEL",
                                  static_cast<unsigned>(newIrql));
        return;
    }
    if (newIrql < DISPATCH_LEVEL && t->SpinLocksHeld > 0) {
        NtVerifierReportViolation(NtViolationSpinLock, call, "lowering to IRQL %u while holding %d spin lock(s)",
                                  static_cast<unsigned>(newIrql), static_cast<int>(t->SpinLocksHeld));
    }
    t->Irql = newIrql;
}

}  // namespace

VOID KeAcquireSpinLock(PKSPIN_LOCK spinLock, PKIRQL oldIrql)
{
    PKTHREAD t = CurrentThread();
    if (t->Irql > DISPATCH_LEVEL) {
        NtVerifierReportViolation(NtViolationIrql, "KeAcquireSpinLock", "called at IRQL %u, above DISPATCH_LEVEL",
                                  static_cast<unsigned>(t->Irql));
    }
    *oldIrql = t->Irql;
    t->Irql = DISPATCH_LEVEL;
    AcquireAtDpc(spinLock, "KeAcquireSpinLock");
}

KIRQL KeAcquireSpinLockRaiseToDpc(PKSPIN_LOCK spinLock)
{
    KIRQL old;
    KeAcquireSpinLock(spinLock, &old);
    return old;
}

VOID KeReleaseSpinLock(PKSPIN_LOCK spinLock, KIRQL newIrql)
{
    if (ReleaseAtDpc(spinLock, "KeReleaseSpinLock"))
        RestoreIrql(newIrql, "KeReleaseSpinLock");
}

VOID KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK spinLock) { AcquireAtDpc(spinLock, "KeAcquireSpinLockAtDpcLevel"); }

VOID KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK spinLock)
{
    ReleaseAtDpc(spinLock, "KeReleaseSpinLockFromDpcLevel");
}

BOOLEAN KeTryToAcquireSpinLockAtDpcLevel(PKSPIN_LOCK spinLock)
{
    PKTHREAD t = CurrentThread();
    if (t->Irql < DISPATCH_LEVEL) {
        NtVerifierReportViolation(NtViolationSpinLock, "KeTryToAcquireSpinLockAtDpcLevel",
                                  "called at IRQL %u, below DISPATCH_LEVEL", static_cast<unsigned>(t->Irql));
    }
    ULONG_PTR expected = 0;
    if (!__atomic_compare_exchange_n(spinLock, &expected, Self(t), false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
        return FALSE;
    ++t->SpinLocksHeld;
    return TRUE;
}

BOOLEAN KeTestSpinLock(PKSPIN_LOCK spinLock) { return __atomic_load_n(spinLock, __ATOMIC_RELAXED) == 0 ? TRUE : FALSE; }

VOID KeAcquireInStackQueuedSpinLock(PKSPIN_LOCK spinLock, PKLOCK_QUEUE_HANDLE lockHandle)
{
    lockHandle->Lock = spinLock;
    PKTHREAD t = CurrentThread();
    if (t->Irql > DISPATCH_LEVEL) {
        NtVerifierReportViolation(NtViolationIrql, "KeAcquireInStackQueuedSpinLock",
                                  "called at IRQL %u, above DISPATCH_LEVEL", static_cast<unsigned>(t->Irql));
    }
    lockHandle->OldIrql = t->Irql;
    t->Irql = DISPATCH_LEVEL;
    AcquireAtDpc(spinLock, "KeAcquireInStackQueuedSpinLock");
}

VOID KeReleaseInStackQueuedSpinLock(PKLOCK_QUEUE_HANDLE lockHandle)
{
    if (ReleaseAtDpc(lockHandle->Lock, "KeReleaseInStackQueuedSpinLock"))
        RestoreIrql(lockHandle->OldIrql, "KeReleaseInStackQueuedSpinLock");
}

VOID KeAcquireInStackQueuedSpinLockAtDpcLevel(PKSPIN_LOCK spinLock, PKLOCK_QUEUE_HANDLE lockHandle)
{
    lockHandle->Lock = spinLock;
    lockHandle->OldIrql = DISPATCH_LEVEL;
    AcquireAtDpc(spinLock, "KeAcquireInStackQueuedSpinLockAtDpcLevel");
}

VOID KeReleaseInStackQueuedSpinLockFromDpcLevel(PKLOCK_QUEUE_HANDLE lockHandle)
{
    ReleaseAtDpc(lockHandle->Lock, "KeReleaseInStackQueuedSpinLockFromDpcLevel");
}

VOID KeEnterCriticalRegion() {}
VOID KeLeaveCriticalRegion() {}
