// System threads: each runs on its own host thread and is a counted,
// waitable thread object.
#include "ke_internal.h"

#include "nt/ps.h"

#include <atomic>
#include <pthread.h>

using namespace kx::nt;

namespace {

void DeleteThread(PVOID object) { delete static_cast<PKTHREAD>(object); }

OBJECT_TYPE g_threadType = {"Thread", DeleteThread};
POBJECT_TYPE g_threadTypePtr = &g_threadType;
std::atomic<ULONG> g_liveSystemThreads{0};

struct StartBlock {
    PKTHREAD Thread;
    PKSTART_ROUTINE Routine;
    PVOID Context;
};

void EndSystemThread(PKTHREAD t)
{
    if (t->Irql != PASSIVE_LEVEL || t->SpinLocksHeld) {
        NtVerifierReportViolation(NtViolationIrql, "PsTerminateSystemThread",
                                  "system thread ends at IRQL %u holding %d spin lock(s)",
                                  static_cast<unsigned>(t->Irql), static_cast<int>(t->SpinLocksHeld));
    }
    {
        // Counted as ended before any waiter can see the thread object signalled.
        std::lock_guard<std::mutex> lk(DispatcherLock());
        --g_liveSystemThreads;
        t->Ended = true;
        t->Header.SignalState = 1;
        SignalObjectLocked(t);
        ForgetLocked(t);
    }
    ClearCurrentThread();
    ObDereferenceObject(t);
}

void* SystemThreadMain(void* arg)
{
    StartBlock start = *static_cast<StartBlock*>(arg);
    delete static_cast<StartBlock*>(arg);
    AdoptThreadRecord(start.Thread, false);
    start.Routine(start.Context);
    EndSystemThread(start.Thread);
    return nullptr;
}

}  // namespace

POBJECT_TYPE* PsThreadType = &g_threadTypePtr;

NTSTATUS PsCreateSystemThread(PHANDLE threadHandle, ULONG desiredAccess, POBJECT_ATTRIBUTES objectAttributes,
                              HANDLE processHandle, PCLIENT_ID clientId, PKSTART_ROUTINE startRoutine,
                              PVOID startContext)
{
    KIRQL irql = KeGetCurrentIrql();
    if (irql != PASSIVE_LEVEL) {
        NtVerifierReportViolation(NtViolationIrql, "PsCreateSystemThread", "called at IRQL %u, not PASSIVE_LEVEL",
                                  static_cast<unsigned>(irql));
        return STATUS_INVALID_DEVICE_STATE;
    }
    if (!threadHandle || !startRoutine)
        return STATUS_INVALID_PARAMETER;
    {
        // The creator is running: make it known so the clock waits for it too.
        PKTHREAD self = CurrentThread();
        std::lock_guard<std::mutex> lk(DispatcherLock());
        MakeKnownLocked(self, nullptr);
    }
    PKTHREAD t = NewKnownThreadRecord("system thread", false);
    t->System = true;
    ObRegisterObject(t, &g_threadType);
    NTSTATUS status = ObCreateHandle(t, desiredAccess ? desiredAccess : THREAD_ALL_ACCESS, threadHandle);
    if (!NT_SUCCESS(status)) {
        {
            std::lock_guard<std::mutex> lk(DispatcherLock());
            ForgetLocked(t);
        }
        ObDereferenceObject(t);
        return status;
    }
    ++g_liveSystemThreads;
    auto* start = new StartBlock{t, startRoutine, startContext};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t id;
    int rc = pthread_create(&id, &attr, SystemThreadMain, start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete start;
        --g_liveSystemThreads;
        {
            std::lock_guard<std::mutex> lk(DispatcherLock());
            ForgetLocked(t);
        }
        ObCloseHandle(*threadHandle, KernelMode);
        *threadHandle = nullptr;
        ObDereferenceObject(t);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    if (clientId) {
        clientId->UniqueProcess = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(4));
        clientId->UniqueThread = reinterpret_cast<HANDLE>(t->ThreadId);
    }
    return STATUS_SUCCESS;
}

NTSTATUS PsTerminateSystemThread(NTSTATUS exitStatus)
{
    PKTHREAD t = CurrentThread();
    if (!t->System) {
        NtVerifierReportViolation(NtViolationThread, "PsTerminateSystemThread",
                                  "the calling thread is not a system thread");
        return STATUS_INVALID_PARAMETER;
    }
    EndSystemThread(t);
    pthread_exit(nullptr);
}

PETHREAD PsGetCurrentThread() { return CurrentThread(); }

HANDLE PsGetCurrentThreadId() { return reinterpret_cast<HANDLE>(CurrentThread()->ThreadId); }

HANDLE PsGetCurrentProcessId() { return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(4)); }

BOOLEAN PsIsSystemThread(PETHREAD thread) { return thread && (thread->System || thread->Internal) ? TRUE : FALSE; }

namespace kx::nt {
ULONG LiveSystemThreadCount() { return g_liveSystemThreads.load(); }
}  // namespace kx::nt
