// Internal state shared by the kernel core's sources: thread records, the
// dispatcher lock, the simulated clock and the hooks the pool uses.
#pragma once

#include "nt/ex.h"
#include "nt/ke.h"
#include "nt/ntdef.h"
#include "nt/ob.h"
#include "nt/sim.h"
#include "nt/verifier.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

// The thread object: every thread that calls into the stand-in has one.
struct KTHREAD {
    DISPATCHER_HEADER Header;  // ThreadObject; signalled when a system thread ends
    std::condition_variable Wake;
    std::string Name;
    KIRQL Irql = PASSIVE_LEVEL;
    LONG SpinLocksHeld = 0;
    KPRIORITY Priority = 8;
    bool Known = false;
    bool Internal = false;     // DPC, worker and clock threads of the stand-in
    bool System = false;       // made by PsCreateSystemThread
    bool Ended = false;
    bool ExternalWait = false;
    // Current wait (valid while Waiting).
    bool Waiting = false;
    std::atomic<bool> Satisfied{false};  // written under the dispatcher lock
    NTSTATUS WaitStatus = STATUS_SUCCESS;
    ULONG WaitCount = 0;
    PVOID WaitObjects[MAXIMUM_WAIT_OBJECTS] = {};
    WAIT_TYPE WaitType = WaitAny;
    ULONGLONG Deadline = UINT64_MAX;  // interrupt time
    ULONGLONG WaitSequence = 0;
    PCSTR WaitCall = nullptr;
    bool IdleWaiter = false;   // NtSimRunUntilIdle
    NT_POOL_OWNER PoolOwner = NT_POOL_OWNER_ANY;
    ULONG_PTR ThreadId = 0;
};

namespace kx::nt {

inline constexpr ULONG kInitializedMagic = 0x4B784E74;  // marks an initialised object
inline constexpr ULONGLONG kNoDeadline = UINT64_MAX;

// The dispatcher lock guards every dispatcher object, the waiter list, the
// timer queue, the DPC queue and the clock.
std::mutex& DispatcherLock();

// The calling thread's record (created on first use).
PKTHREAD CurrentThread();
// A record for a thread about to be started: known (counted as running)
// from now on, so the clock waits for it. The new thread adopts it.
PKTHREAD NewKnownThreadRecord(PCSTR name, bool internal);
// owned: the record is forgotten and deleted when the host thread ends.
void AdoptThreadRecord(PKTHREAD thread, bool owned);
void ClearCurrentThread();
// Makes the thread known to the clock (dispatcher lock held).
void MakeKnownLocked(PKTHREAD thread, PCSTR name);
void ForgetLocked(PKTHREAD thread);
// Call after a known thread started waiting or ended (dispatcher lock held).
void IdleCheckLocked();

// Interrupt time now (dispatcher lock held in simulated mode not required).
ULONGLONG NowLocked();
// Converts a Ke time-out (negative relative, positive absolute) to an interrupt time.
ULONGLONG DeadlineFromTimeout(LONGLONG timeout);

// Wakes every waiter the object's new state satisfies (dispatcher lock held).
void SignalObjectLocked(PVOID object);
// Queues a DPC (dispatcher lock held); FALSE when already queued.
BOOLEAN InsertQueueDpcLocked(PKDPC dpc, PVOID arg1, PVOID arg2);
// The wait primitive behind every Ke wait. `call` names the API for messages.
NTSTATUS WaitCore(PCSTR call, ULONG count, PVOID* objects, WAIT_TYPE type, PLARGE_INTEGER timeout,
                  bool checkIrql);

// Clock, timer queue and DPC queue internals (ke_dispatch.cpp).
LONGLONG BootSystemTime();
KEVENT& DpcEvent();
PKDPC PopDpcLocked();
BOOLEAN RemoveQueuedDpcLocked(PKDPC dpc);
BOOLEAN SetClockMode(NT_CLOCK_MODE mode);
NT_CLOCK_MODE GetClockMode();
void InsertTimerLocked(PKTIMER timer, ULONGLONG due);
BOOLEAN RemoveTimerLocked(PKTIMER timer);
ULONG64 TimerExpirations();
ULONG64 DpcRuns();
void BeginIdleWait();
void SetExternalWait(bool begin);
ULONG KnownCount();
ULONG QueuedTimerCount();
ULONG SetDeadlockTimeout(ULONG milliseconds);

// Pool hooks: describes a queued timer, DPC or work item, or an object a
// thread waits on, lying in [begin, begin + size); false when none.
bool DescribeActiveObjectInRange(const void* begin, SIZE_T size, std::string& what);
bool DescribeQueuedWorkInRange(const void* begin, SIZE_T size, std::string& what);

// Object manager internals: references only when the count is above zero.
bool ObTryReference(PVOID object);

// Verifier state reset by NtSimReset.
void ResetDispatcher();
void ResetCallbacks();
void ResetWorkQueues();
void ResetVerifierState();
void ResetPoolDefaults();
void ResetTimerResolution();
void ResetOsVersion();
void ResetDbgLog();
ULONG LiveSystemThreadCount();

// Starts the stand-in's worker/DPC threads on first use.
void EnsureDpcThread();

// Formats a printf-style message into a std::string (narrow engine).
std::string Format(PCSTR format, ...);

}  // namespace kx::nt
