// Kernel core: IRQL, spin locks, DPCs, dispatcher objects (events, mutexes,
// semaphores, timers, threads), waits and time.
//
// The dispatcher objects are complete value types a driver embeds in its own
// objects; each must be set up by its Ke*Initialize* routine before use.
// Fields are the stand-in's own and are not for driver code to touch.
#pragma once

#include "nt/ntdef.h"

// ---------------------------------------------------------------------------
// Threads (the object behind PsCreateSystemThread and KeGetCurrentThread)

struct KTHREAD;
typedef KTHREAD* PKTHREAD;
typedef KTHREAD* PRKTHREAD;
typedef KTHREAD ETHREAD;
typedef KTHREAD* PETHREAD;

// ---------------------------------------------------------------------------
// IRQL

KIRQL KeGetCurrentIrql();
VOID KeRaiseIrql(KIRQL newIrql, PKIRQL oldIrql);
VOID KeLowerIrql(KIRQL newIrql);
KIRQL KeRaiseIrqlToDpcLevel();

ULONG KeGetCurrentProcessorNumber();
ULONG KeQueryActiveProcessorCount(PULONG_PTR activeProcessors);

// ---------------------------------------------------------------------------
// Spin locks. The lock word holds the owning thread while acquired.

typedef ULONG_PTR KSPIN_LOCK;
typedef KSPIN_LOCK* PKSPIN_LOCK;

VOID KeInitializeSpinLock(PKSPIN_LOCK spinLock);
VOID KeAcquireSpinLock(PKSPIN_LOCK spinLock, PKIRQL oldIrql);
KIRQL KeAcquireSpinLockRaiseToDpc(PKSPIN_LOCK spinLock);
VOID KeReleaseSpinLock(PKSPIN_LOCK spinLock, KIRQL newIrql);
VOID KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK spinLock);
VOID KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK spinLock);
BOOLEAN KeTryToAcquireSpinLockAtDpcLevel(PKSPIN_LOCK spinLock);
BOOLEAN KeTestSpinLock(PKSPIN_LOCK spinLock);

struct KLOCK_QUEUE_HANDLE {
    PKSPIN_LOCK Lock;
    KIRQL OldIrql;
};
typedef KLOCK_QUEUE_HANDLE* PKLOCK_QUEUE_HANDLE;

VOID KeAcquireInStackQueuedSpinLock(PKSPIN_LOCK spinLock, PKLOCK_QUEUE_HANDLE lockHandle);
VOID KeReleaseInStackQueuedSpinLock(PKLOCK_QUEUE_HANDLE lockHandle);
VOID KeAcquireInStackQueuedSpinLockAtDpcLevel(PKSPIN_LOCK spinLock, PKLOCK_QUEUE_HANDLE lockHandle);
VOID KeReleaseInStackQueuedSpinLockFromDpcLevel(PKLOCK_QUEUE_HANDLE lockHandle);

// ---------------------------------------------------------------------------
// DPCs: run in queue order at DISPATCH_LEVEL on the stand-in's DPC thread,
// concurrently with the thread that queued them (as on another processor);
// KeFlushQueuedDpcs waits until the ones queued so far have run.

struct KDPC;
typedef KDPC* PKDPC;
typedef KDPC* PRKDPC;
typedef VOID KDEFERRED_ROUTINE(PKDPC dpc, PVOID deferredContext, PVOID systemArgument1, PVOID systemArgument2);
typedef KDEFERRED_ROUTINE* PKDEFERRED_ROUTINE;

enum KDPC_IMPORTANCE { LowImportance, MediumImportance, HighImportance, MediumHighImportance };

struct KDPC {
    UCHAR Type;
    UCHAR Importance;
    USHORT Number;
    ULONG Initialized;
    LIST_ENTRY DpcListEntry;
    PKDEFERRED_ROUTINE DeferredRoutine;
    PVOID DeferredContext;
    PVOID SystemArgument1;
    PVOID SystemArgument2;
    PVOID DpcData;  // non-null while queued
};

VOID KeInitializeDpc(PRKDPC dpc, PKDEFERRED_ROUTINE deferredRoutine, PVOID deferredContext);
VOID KeInitializeThreadedDpc(PRKDPC dpc, PKDEFERRED_ROUTINE deferredRoutine, PVOID deferredContext);
// FALSE when the DPC was already queued (the arguments are then not changed).
BOOLEAN KeInsertQueueDpc(PRKDPC dpc, PVOID systemArgument1, PVOID systemArgument2);
BOOLEAN KeRemoveQueueDpc(PRKDPC dpc);
VOID KeSetImportanceDpc(PRKDPC dpc, KDPC_IMPORTANCE importance);
VOID KeSetTargetProcessorDpc(PRKDPC dpc, CCHAR number);
// Returns once every DPC queued before the call has run. PASSIVE_LEVEL only.
VOID KeFlushQueuedDpcs();

// ---------------------------------------------------------------------------
// Dispatcher objects

enum KOBJECTS : UCHAR {
    KxObjectUninitialized = 0,
    EventNotificationObject = 1,
    EventSynchronizationObject = 2,
    MutantObject = 3,
    SemaphoreObject = 5,
    ThreadObject = 6,
    TimerNotificationObject = 8,
    TimerSynchronizationObject = 9,
};

struct DISPATCHER_HEADER {
    UCHAR Type;  // KOBJECTS
    UCHAR Reserved[3];
    LONG SignalState;
    ULONG Initialized;
    ULONG WaiterCount;
};

enum EVENT_TYPE { NotificationEvent, SynchronizationEvent };
enum TIMER_TYPE { NotificationTimer, SynchronizationTimer };
enum WAIT_TYPE { WaitAll, WaitAny, WaitNotification, WaitDequeue };

enum KWAIT_REASON {
    Executive,
    FreePage,
    PageIn,
    PoolAllocation,
    DelayExecution,
    Suspended,
    UserRequest,
    WrExecutive,
    WrFreePage,
    WrPageIn,
    WrPoolAllocation,
    WrDelayExecution,
    WrSuspended,
    WrUserRequest,
    MaximumWaitReason = 40,
};

struct KEVENT {
    DISPATCHER_HEADER Header;
};
typedef KEVENT* PKEVENT;
typedef KEVENT* PRKEVENT;

struct KMUTANT {
    DISPATCHER_HEADER Header;  // SignalState 1 when free, 1 - depth when owned
    PKTHREAD OwnerThread;
    ULONG Level;
};
typedef KMUTANT KMUTEX;
typedef KMUTANT* PKMUTANT;
typedef KMUTANT* PKMUTEX;
typedef KMUTANT* PRKMUTEX;

struct KSEMAPHORE {
    DISPATCHER_HEADER Header;
    LONG Limit;
};
typedef KSEMAPHORE* PKSEMAPHORE;
typedef KSEMAPHORE* PRKSEMAPHORE;

struct KTIMER {
    DISPATCHER_HEADER Header;
    ULARGE_INTEGER DueTime;  // interrupt time of the next expiry while queued
    LIST_ENTRY TimerListEntry;
    PKDPC Dpc;
    LONG Period;  // ms, 0 for one-shot
    BOOLEAN Inserted;
    ULONGLONG Sequence;
    ULONGLONG PeriodTicks;  // 100 ns units; set by NtSimSetTimerPeriodic, else 0
};
typedef KTIMER* PKTIMER;
typedef KTIMER* PRKTIMER;

inline constexpr ULONG THREAD_WAIT_OBJECTS = 3;
inline constexpr ULONG MAXIMUM_WAIT_OBJECTS = 64;

struct KWAIT_BLOCK {
    PVOID Object;
    PKTHREAD Thread;
    USHORT WaitKey;
    USHORT WaitType;
};
typedef KWAIT_BLOCK* PKWAIT_BLOCK;

// Events. KeSetEvent and KeResetEvent return the previous signal state.
VOID KeInitializeEvent(PRKEVENT event, EVENT_TYPE type, BOOLEAN state);
LONG KeSetEvent(PRKEVENT event, KPRIORITY increment, BOOLEAN wait);
LONG KeResetEvent(PRKEVENT event);
VOID KeClearEvent(PRKEVENT event);
LONG KeReadStateEvent(PRKEVENT event);
LONG KePulseEvent(PRKEVENT event, KPRIORITY increment, BOOLEAN wait);

// Mutexes: recursive for their owner; released as often as acquired.
VOID KeInitializeMutex(PRKMUTEX mutex, ULONG level);
LONG KeReleaseMutex(PRKMUTEX mutex, BOOLEAN wait);
LONG KeReadStateMutex(PRKMUTEX mutex);

VOID KeInitializeSemaphore(PRKSEMAPHORE semaphore, LONG count, LONG limit);
LONG KeReleaseSemaphore(PRKSEMAPHORE semaphore, KPRIORITY increment, LONG adjustment, BOOLEAN wait);
LONG KeReadStateSemaphore(PRKSEMAPHORE semaphore);

// Waits. A time-out is in 100 ns units: negative is relative to now,
// positive an absolute system time, null waits without limit. Returns
// STATUS_WAIT_0 + index (the object that satisfied a WaitAny) or STATUS_TIMEOUT.
NTSTATUS KeWaitForSingleObject(PVOID object, KWAIT_REASON waitReason, KPROCESSOR_MODE waitMode, BOOLEAN alertable,
                               PLARGE_INTEGER timeout);
NTSTATUS KeWaitForMultipleObjects(ULONG count, PVOID object[], WAIT_TYPE waitType, KWAIT_REASON waitReason,
                                  KPROCESSOR_MODE waitMode, BOOLEAN alertable, PLARGE_INTEGER timeout,
                                  PKWAIT_BLOCK waitBlockArray);
#define KeWaitForMutexObject KeWaitForSingleObject
NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE waitMode, BOOLEAN alertable, PLARGE_INTEGER interval);
// Busy-waits without scheduling; in simulated time it takes no time.
VOID KeStallExecutionProcessor(ULONG microseconds);

// ---------------------------------------------------------------------------
// Timers. Periods are in milliseconds. A timer's DPC receives the expiry
// time (low, high) as its system arguments.

VOID KeInitializeTimer(PKTIMER timer);
VOID KeInitializeTimerEx(PKTIMER timer, TIMER_TYPE type);
// TRUE when the timer was already queued (it is re-armed).
BOOLEAN KeSetTimer(PKTIMER timer, LARGE_INTEGER dueTime, PKDPC dpc);
BOOLEAN KeSetTimerEx(PKTIMER timer, LARGE_INTEGER dueTime, LONG period, PKDPC dpc);
// TRUE when the timer was queued.
BOOLEAN KeCancelTimer(PKTIMER timer);
BOOLEAN KeReadStateTimer(PKTIMER timer);

// ---------------------------------------------------------------------------
// Time, in 100 ns units. Interrupt time counts from boot; system time from
// 1 January 1601 UTC. The performance counter runs at 10 MHz.

ULONGLONG KeQueryInterruptTime();
VOID KeQuerySystemTime(PLARGE_INTEGER currentTime);
LARGE_INTEGER KeQueryPerformanceCounter(PLARGE_INTEGER performanceFrequency);
VOID KeQueryTickCount(PLARGE_INTEGER tickCount);
ULONG KeQueryTimeIncrement();
ULONGLONG KeQueryUnbiasedInterruptTime();
ULONGLONG KeQueryInterruptTimePrecise(PULONG64 qpcTimeStamp);
VOID KeQuerySystemTimePrecise(PLARGE_INTEGER currentTime);

// ---------------------------------------------------------------------------
// Threads

PKTHREAD KeGetCurrentThread();
KPRIORITY KeSetPriorityThread(PKTHREAD thread, KPRIORITY priority);
KPRIORITY KeQueryPriorityThread(PKTHREAD thread);
LONG KeSetBasePriorityThread(PKTHREAD thread, LONG increment);

VOID KeEnterCriticalRegion();
VOID KeLeaveCriticalRegion();

// Stops the system: reports through the verifier and does not return.
[[noreturn]] VOID KeBugCheckEx(ULONG bugCheckCode, ULONG_PTR p1, ULONG_PTR p2, ULONG_PTR p3, ULONG_PTR p4);
[[noreturn]] VOID KeBugCheck(ULONG bugCheckCode);
