// DPC objects and the DPC thread that runs them at DISPATCH_LEVEL.
#include "ke_internal.h"

#include <atomic>
#include <thread>

using namespace kx::nt;

namespace {

std::atomic<ULONG64> g_dpcRuns{0};

void DpcThreadMain(PKTHREAD self)
{
    AdoptThreadRecord(self, true);
    PVOID event = &DpcEvent();
    for (;;) {
        WaitCore("DPC thread", 1, &event, WaitAny, nullptr, false);
        std::unique_lock<std::mutex> lk(DispatcherLock());
        while (PKDPC dpc = PopDpcLocked()) {
            PKDEFERRED_ROUTINE routine = dpc->DeferredRoutine;
            PVOID context = dpc->DeferredContext;
            PVOID arg1 = dpc->SystemArgument1;
            PVOID arg2 = dpc->SystemArgument2;
            lk.unlock();
            self->Irql = DISPATCH_LEVEL;
            routine(dpc, context, arg1, arg2);
            if (self->Irql != DISPATCH_LEVEL || self->SpinLocksHeld != 0) {
                NtVerifierReportViolation(NtViolationIrql, "DPC routine",
                                          "routine %p returned at IRQL %u holding %d spin lock(s)",
                                          reinterpret_cast<void*>(routine), static_cast<unsigned>(self->Irql),
                                          static_cast<int>(self->SpinLocksHeld));
                self->SpinLocksHeld = 0;
            }
            self->Irql = PASSIVE_LEVEL;
            ++g_dpcRuns;
            lk.lock();
        }
    }
}

void FlushRoutine(PKDPC, PVOID context, PVOID, PVOID) { KeSetEvent(static_cast<PKEVENT>(context), 0, FALSE); }

}  // namespace

namespace kx::nt {

KEVENT& DpcEvent()
{
    static KEVENT* event = [] {
        auto* e = new KEVENT;
        KeInitializeEvent(e, SynchronizationEvent, FALSE);
        return e;
    }();
    return *event;
}

void EnsureDpcThread()
{
    static std::once_flag once;
    std::call_once(once, [] {
        DpcEvent();
        PKTHREAD record = NewKnownThreadRecord("DPC", true);
        std::thread(DpcThreadMain, record).detach();
    });
}

ULONG64 DpcRuns() { return g_dpcRuns.load(); }

}  // namespace kx::nt

VOID KeInitializeDpc(PRKDPC dpc, PKDEFERRED_ROUTINE deferredRoutine, PVOID deferredContext)
{
    EnsureDpcThread();
    dpc->Type = 0x13;
    dpc->Importance = MediumImportance;
    dpc->Number = 0;
    dpc->Initialized = kInitializedMagic;
    dpc->DpcListEntry.Flink = dpc->DpcListEntry.Blink = nullptr;
    dpc->DeferredRoutine = deferredRoutine;
    dpc->DeferredContext = deferredContext;
    dpc->SystemArgument1 = dpc->SystemArgument2 = nullptr;
    dpc->DpcData = nullptr;
}

VOID KeInitializeThreadedDpc(PRKDPC dpc, PKDEFERRED_ROUTINE deferredRoutine, PVOID deferredContext)
{
    KeInitializeDpc(dpc, deferredRoutine, deferredContext);
}

BOOLEAN KeInsertQueueDpc(PRKDPC dpc, PVOID systemArgument1, PVOID systemArgument2)
{
    if (!dpc || dpc->Initialized != kInitializedMagic || !dpc->DeferredRoutine) {
        NtVerifierReportViolation(NtViolationUninitialized, "KeInsertQueueDpc", "DPC %p was not initialised",
                                  static_cast<void*>(dpc));
        return FALSE;
    }
    KIRQL irql = KeGetCurrentIrql();
    if (irql > DISPATCH_LEVEL) {
        NtVerifierReportViolation(NtViolationIrql, "KeInsertQueueDpc", "called at IRQL %u", static_cast<unsigned>(irql));
        return FALSE;
    }
    std::lock_guard<std::mutex> lk(DispatcherLock());
    return InsertQueueDpcLocked(dpc, systemArgument1, systemArgument2);
}

BOOLEAN KeRemoveQueueDpc(PRKDPC dpc)
{
    std::lock_guard<std::mutex> lk(DispatcherLock());
    return RemoveQueuedDpcLocked(dpc);
}

VOID KeSetImportanceDpc(PRKDPC dpc, KDPC_IMPORTANCE importance) { dpc->Importance = static_cast<UCHAR>(importance); }

VOID KeSetTargetProcessorDpc(PRKDPC dpc, CCHAR number) { dpc->Number = static_cast<USHORT>(number); }

VOID KeFlushQueuedDpcs()
{
    KIRQL irql = KeGetCurrentIrql();
    if (irql != PASSIVE_LEVEL) {
        NtVerifierReportViolation(NtViolationIrql, "KeFlushQueuedDpcs", "called at IRQL %u, not PASSIVE_LEVEL",
                                  static_cast<unsigned>(irql));
        return;
    }
    KEVENT done;
    KDPC marker;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    KeInitializeDpc(&marker, FlushRoutine, &done);
    KeInsertQueueDpc(&marker, nullptr, nullptr);
    PVOID object = &done;
    WaitCore("KeFlushQueuedDpcs", 1, &object, WaitAny, nullptr, false);
}
