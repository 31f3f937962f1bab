// Executive: pool, lookaside lists, S-lists, fast mutexes, work items,
// callback objects and the timer resolution.
#pragma once

#include "nt/ke.h"
#include "nt/ntdef.h"

// ---------------------------------------------------------------------------
// Pool. Tags are four characters, first character in the low byte, so
// KX_POOL_TAG("PcCr") is the tag a dump shows as "PcCr".

constexpr ULONG KX_POOL_TAG(const char (&s)[5])
{
    return static_cast<ULONG>(static_cast<UCHAR>(s[0])) | (static_cast<ULONG>(static_cast<UCHAR>(s[1])) << 8) |
           (static_cast<ULONG>(static_cast<UCHAR>(s[2])) << 16) | (static_cast<ULONG>(static_cast<UCHAR>(s[3])) << 24);
}

// Blocks are 16-byte aligned, cache-aligned types 64-byte aligned. New
// blocks are filled with a pattern, not zeroed (ExAllocatePool2 zeroes).
// Paged pool requires IRQL below DISPATCH_LEVEL; a size of zero is refused.
PVOID ExAllocatePoolWithTag(POOL_TYPE poolType, SIZE_T numberOfBytes, ULONG tag);
PVOID ExAllocatePool(POOL_TYPE poolType, SIZE_T numberOfBytes);
VOID ExFreePool(PVOID p);
VOID ExFreePoolWithTag(PVOID p, ULONG tag);

typedef ULONG64 POOL_FLAGS;
inline constexpr POOL_FLAGS POOL_FLAG_UNINITIALIZED = 0x0000000000000002ull;
inline constexpr POOL_FLAGS POOL_FLAG_CACHE_ALIGNED = 0x0000000000000004ull;
inline constexpr POOL_FLAGS POOL_FLAG_RAISE_ON_FAILURE = 0x0000000000000020ull;
inline constexpr POOL_FLAGS POOL_FLAG_NON_PAGED = 0x0000000000000040ull;
inline constexpr POOL_FLAGS POOL_FLAG_NON_PAGED_EXECUTE = 0x0000000000000080ull;
inline constexpr POOL_FLAGS POOL_FLAG_PAGED = 0x0000000000000100ull;
PVOID ExAllocatePool2(POOL_FLAGS flags, SIZE_T numberOfBytes, ULONG tag);
PVOID ExAllocatePoolZero(POOL_TYPE poolType, SIZE_T numberOfBytes, ULONG tag);
PVOID ExAllocatePoolUninitialized(POOL_TYPE poolType, SIZE_T numberOfBytes, ULONG tag);

// ---------------------------------------------------------------------------
// S-lists (interlocked singly linked LIFO lists)

struct alignas(16) SLIST_ENTRY {
    SLIST_ENTRY* Next;
};
typedef SLIST_ENTRY* PSLIST_ENTRY;

struct alignas(16) SLIST_HEADER {
    PSLIST_ENTRY First;
    ULONGLONG DepthAndSequence;  // depth in the low 16 bits
};
typedef SLIST_HEADER* PSLIST_HEADER;
static_assert(sizeof(SLIST_HEADER) == 16);

VOID InitializeSListHead(PSLIST_HEADER listHead);
// Both return the previous first entry.
PSLIST_ENTRY InterlockedPushEntrySList(PSLIST_HEADER listHead, PSLIST_ENTRY listEntry);
PSLIST_ENTRY InterlockedPopEntrySList(PSLIST_HEADER listHead);
PSLIST_ENTRY InterlockedFlushSList(PSLIST_HEADER listHead);
USHORT QueryDepthSList(PSLIST_HEADER listHead);
#define ExInterlockedPushEntrySList(head, entry, lock) InterlockedPushEntrySList(head, entry)
#define ExInterlockedPopEntrySList(head, lock) InterlockedPopEntrySList(head)
#define ExInterlockedFlushSList(head) InterlockedFlushSList(head)
#define ExQueryDepthSList(head) QueryDepthSList(head)

// Spin-lock protected list operations.
PLIST_ENTRY ExInterlockedInsertHeadList(PLIST_ENTRY listHead, PLIST_ENTRY listEntry, PKSPIN_LOCK lock);
PLIST_ENTRY ExInterlockedInsertTailList(PLIST_ENTRY listHead, PLIST_ENTRY listEntry, PKSPIN_LOCK lock);
PLIST_ENTRY ExInterlockedRemoveHeadList(PLIST_ENTRY listHead, PKSPIN_LOCK lock);

// ---------------------------------------------------------------------------
// Lookaside lists. Every allocation is a real pool block with the list's
// tag, so the verifier sees double frees and leaks through the list.

typedef PVOID ALLOCATE_FUNCTION(POOL_TYPE poolType, SIZE_T numberOfBytes, ULONG tag);
typedef ALLOCATE_FUNCTION* PALLOCATE_FUNCTION;
typedef VOID FREE_FUNCTION(PVOID buffer);
typedef FREE_FUNCTION* PFREE_FUNCTION;

struct GENERAL_LOOKASIDE {
    ULONG Initialized;
    POOL_TYPE Type;
    ULONG Tag;
    ULONG Size;
    USHORT Depth;
    USHORT MaximumDepth;
    ULONG TotalAllocates;
    ULONG TotalFrees;
    ULONG AllocateMisses;
    LONG Outstanding;
    PALLOCATE_FUNCTION Allocate;
    PFREE_FUNCTION Free;
};
struct NPAGED_LOOKASIDE_LIST {
    GENERAL_LOOKASIDE L;
};
typedef NPAGED_LOOKASIDE_LIST* PNPAGED_LOOKASIDE_LIST;
struct PAGED_LOOKASIDE_LIST {
    GENERAL_LOOKASIDE L;
};
typedef PAGED_LOOKASIDE_LIST* PPAGED_LOOKASIDE_LIST;

// allocate/free may be null for the pool routines; flags are ignored.
VOID ExInitializeNPagedLookasideList(PNPAGED_LOOKASIDE_LIST lookaside, PALLOCATE_FUNCTION allocate, PFREE_FUNCTION free,
                                     ULONG flags, SIZE_T size, ULONG tag, USHORT depth);
VOID ExDeleteNPagedLookasideList(PNPAGED_LOOKASIDE_LIST lookaside);
PVOID ExAllocateFromNPagedLookasideList(PNPAGED_LOOKASIDE_LIST lookaside);
VOID ExFreeToNPagedLookasideList(PNPAGED_LOOKASIDE_LIST lookaside, PVOID entry);
VOID ExInitializePagedLookasideList(PPAGED_LOOKASIDE_LIST lookaside, PALLOCATE_FUNCTION allocate, PFREE_FUNCTION free,
                                    ULONG flags, SIZE_T size, ULONG tag, USHORT depth);
VOID ExDeletePagedLookasideList(PPAGED_LOOKASIDE_LIST lookaside);
PVOID ExAllocateFromPagedLookasideList(PPAGED_LOOKASIDE_LIST lookaside);
VOID ExFreeToPagedLookasideList(PPAGED_LOOKASIDE_LIST lookaside, PVOID entry);

// ---------------------------------------------------------------------------
// Fast mutexes: not recursive; raise to APC_LEVEL while held.

struct FAST_MUTEX {
    LONG Count;
    PKTHREAD Owner;
    ULONG Contention;
    KEVENT Event;
    ULONG OldIrql;
};
typedef FAST_MUTEX* PFAST_MUTEX;

VOID ExInitializeFastMutex(PFAST_MUTEX fastMutex);
VOID ExAcquireFastMutex(PFAST_MUTEX fastMutex);
VOID ExReleaseFastMutex(PFAST_MUTEX fastMutex);
BOOLEAN ExTryToAcquireFastMutex(PFAST_MUTEX fastMutex);
VOID ExAcquireFastMutexUnsafe(PFAST_MUTEX fastMutex);
VOID ExReleaseFastMutexUnsafe(PFAST_MUTEX fastMutex);

// ---------------------------------------------------------------------------
// Work items: routines run at PASSIVE_LEVEL on a system worker thread, in
// queue order per queue type.

enum WORK_QUEUE_TYPE { CriticalWorkQueue, DelayedWorkQueue, HyperCriticalWorkQueue, MaximumWorkQueue };

struct IO_WORKITEM;
typedef IO_WORKITEM* PIO_WORKITEM;
typedef VOID IO_WORKITEM_ROUTINE(PDEVICE_OBJECT deviceObject, PVOID context);
typedef IO_WORKITEM_ROUTINE* PIO_WORKITEM_ROUTINE;

// The item is pool memory of the caller (tag "IoWk"); a queued item may not be freed.
PIO_WORKITEM IoAllocateWorkItem(PDEVICE_OBJECT deviceObject);
VOID IoFreeWorkItem(PIO_WORKITEM ioWorkItem);
VOID IoQueueWorkItem(PIO_WORKITEM ioWorkItem, PIO_WORKITEM_ROUTINE workerRoutine, WORK_QUEUE_TYPE queueType,
                     PVOID context);
ULONG IoSizeofWorkItem();

typedef VOID WORKER_THREAD_ROUTINE(PVOID parameter);
typedef WORKER_THREAD_ROUTINE* PWORKER_THREAD_ROUTINE;
struct WORK_QUEUE_ITEM {
    LIST_ENTRY List;
    PWORKER_THREAD_ROUTINE WorkerRoutine;
    PVOID Parameter;
};
typedef WORK_QUEUE_ITEM* PWORK_QUEUE_ITEM;
inline VOID ExInitializeWorkItem(PWORK_QUEUE_ITEM item, PWORKER_THREAD_ROUTINE routine, PVOID parameter)
{
    item->WorkerRoutine = routine;
    item->Parameter = parameter;
    item->List.Flink = nullptr;
}
VOID ExQueueWorkItem(PWORK_QUEUE_ITEM workItem, WORK_QUEUE_TYPE queueType);

// ---------------------------------------------------------------------------
// Callback objects, named "\Callback\...". ExCreateCallback returns a
// referenced object (release it with ObDereferenceObject). ExNotifyCallback
// calls every registration, in registration order, at the caller's IRQL.

struct CALLBACK_OBJECT;
typedef CALLBACK_OBJECT* PCALLBACK_OBJECT;
typedef VOID CALLBACK_FUNCTION(PVOID callbackContext, PVOID argument1, PVOID argument2);
typedef CALLBACK_FUNCTION* PCALLBACK_FUNCTION;

NTSTATUS ExCreateCallback(PCALLBACK_OBJECT* callbackObject, POBJECT_ATTRIBUTES objectAttributes, BOOLEAN create,
                          BOOLEAN allowMultipleCallbacks);
// Returns the registration handle, or null (a second registration on an
// object that allows one only, or no memory).
PVOID ExRegisterCallback(PCALLBACK_OBJECT callbackObject, PCALLBACK_FUNCTION callbackFunction, PVOID callbackContext);
// Returns after any notification running the registration has finished.
VOID ExUnregisterCallback(PVOID callbackRegistration);
VOID ExNotifyCallback(PVOID callbackObject, PVOID argument1, PVOID argument2);

// ---------------------------------------------------------------------------
// Miscellaneous

// Sets (or, with setResolution FALSE, releases) a request for the given
// timer resolution in 100 ns units; returns the resolution in effect.
ULONG ExSetTimerResolution(ULONG desiredTime, BOOLEAN setResolution);
KPROCESSOR_MODE ExGetPreviousMode();
