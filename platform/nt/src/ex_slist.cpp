// S-lists and spin-lock protected list helpers.
#include "ke_internal.h"

#include <functional>

namespace {

// The list operations are serialised per header by a small set of locks;
// callers see atomic push, pop and flush as the interlocked forms promise.
std::mutex& StripeFor(const void* header)
{
    static std::mutex* stripes = new std::mutex[16];
    return stripes[(reinterpret_cast<uintptr_t>(header) >> 4) & 15];
}

constexpr ULONGLONG kDepthMask = 0xFFFF;

}  // namespace

VOID InitializeSListHead(PSLIST_HEADER listHead)
{
    std::lock_guard<std::mutex> lk(StripeFor(listHead));
    listHead->First = nullptr;
    listHead->DepthAndSequence = 0;
}

PSLIST_ENTRY InterlockedPushEntrySList(PSLIST_HEADER listHead, PSLIST_ENTRY listEntry)
{
    std::lock_guard<std::mutex> lk(StripeFor(listHead));
    PSLIST_ENTRY previous = listHead->First;
    listEntry->Next = previous;
    listHead->First = listEntry;
    ULONGLONG depth = (listHead->DepthAndSequence & kDepthMask) + 1;
    ULONGLONG sequence = (listHead->DepthAndSequence >> 16) + 1;
    listHead->DepthAndSequence = (sequence << 16) | (depth & kDepthMask);
    return previous;
}

PSLIST_ENTRY InterlockedPopEntrySList(PSLIST_HEADER listHead)
{
    std::lock_guard<std::mutex> lk(StripeFor(listHead));
    PSLIST_ENTRY first = listHead->First;
    if (!first)
        return nullptr;
    listHead->First = first->Next;
    ULONGLONG depth = (listHead->DepthAndSequence & kDepthMask) - 1;
    ULONGLONG sequence = (listHead->DepthAndSequence >> 16) + 1;
    listHead->DepthAndSequence = (sequence << 16) | (depth & kDepthMask);
    return first;
}

PSLIST_ENTRY InterlockedFlushSList(PSLIST_HEADER listHead)
{
    std::lock_guard<std::mutex> lk(StripeFor(listHead));
    PSLIST_ENTRY first = listHead->First;
    listHead->First = nullptr;
    listHead->DepthAndSequence = ((listHead->DepthAndSequence >> 16) + 1) << 16;
    return first;
}

USHORT QueryDepthSList(PSLIST_HEADER listHead)
{
    std::lock_guard<std::mutex> lk(StripeFor(listHead));
    return static_cast<USHORT>(listHead->DepthAndSequence & kDepthMask);
}

PLIST_ENTRY ExInterlockedInsertHeadList(PLIST_ENTRY listHead, PLIST_ENTRY listEntry, PKSPIN_LOCK lock)
{
    KIRQL old;
    KeAcquireSpinLock(lock, &old);
    PLIST_ENTRY first = IsListEmpty(listHead) ? nullptr : listHead->Flink;
    InsertHeadList(listHead, listEntry);
    KeReleaseSpinLock(lock, old);
    return first;
}

PLIST_ENTRY ExInterlockedInsertTailList(PLIST_ENTRY listHead, PLIST_ENTRY listEntry, PKSPIN_LOCK lock)
{
    KIRQL old;
    KeAcquireSpinLock(lock, &old);
    PLIST_ENTRY last = IsListEmpty(listHead) ? nullptr : listHead->Blink;
    InsertTailList(listHead, listEntry);
    KeReleaseSpinLock(lock, old);
    return last;
}

PLIST_ENTRY ExInterlockedRemoveHeadList(PLIST_ENTRY listHead, PKSPIN_LOCK lock)
{
    KIRQL old;
    KeAcquireSpinLock(lock, &old);
    PLIST_ENTRY entry = IsListEmpty(listHead) ? nullptr : RemoveHeadList(listHead);
    KeReleaseSpinLock(lock, old);
    return entry;
}
