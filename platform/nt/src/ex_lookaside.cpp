// Lookaside lists. Entries are not cached: each allocation and free goes to
// the pool (or the list's own routines), so the verifier sees every block.
#include "ke_internal.h"

using namespace kx::nt;

namespace {

void Initialize(GENERAL_LOOKASIDE& l, POOL_TYPE type, PALLOCATE_FUNCTION allocate, PFREE_FUNCTION free, SIZE_T size,
                ULONG tag, USHORT depth, PCSTR call)
{
    if (size == 0 || size > 0xFFFFFFFFull) {
        NtVerifierReportViolation(NtViolationInvalidParameter, call, "entry size %llu",
                                  static_cast<unsigned long long>(size));
    }
    l.Initialized = kInitializedMagic;
    l.Type = type;
    l.Tag = tag;
    l.Size = static_cast<ULONG>(size);
    l.Depth = depth ? depth : 4;
    l.MaximumDepth = 256;
    l.TotalAllocates = l.TotalFrees = l.AllocateMisses = 0;
    l.Outstanding = 0;
    l.Allocate = allocate;
    l.Free = free;
}

bool Check(GENERAL_LOOKASIDE& l, PCSTR call)
{
    if (l.Initialized == kInitializedMagic)
        return true;
    NtVerifierReportViolation(NtViolationUninitialized, call, "lookaside list %p was not initialised",
                              static_cast<void*>(&l));
    return false;
}

PVOID Allocate(GENERAL_LOOKASIDE& l, PCSTR call)
{
    if (!Check(l, call))
        return nullptr;
    PVOID p = l.Allocate ? l.Allocate(l.Type, l.Size, l.Tag) : ExAllocatePoolWithTag(l.Type, l.Size, l.Tag);
    __atomic_add_fetch(&l.TotalAllocates, 1, __ATOMIC_RELAXED);
    if (!p) {
        __atomic_add_fetch(&l.AllocateMisses, 1, __ATOMIC_RELAXED);
        return nullptr;
    }
    InterlockedIncrement(&l.Outstanding);
    return p;
}

void Free(GENERAL_LOOKASIDE& l, PVOID entry, PCSTR call)
{
    if (!Check(l, call))
        return;
    __atomic_add_fetch(&l.TotalFrees, 1, __ATOMIC_RELAXED);
    InterlockedDecrement(&l.Outstanding);
    if (l.Free)
        l.Free(entry);
    else
        ExFreePool(entry);
}

void Delete(GENERAL_LOOKASIDE& l, PCSTR call)
{
    if (!Check(l, call))
        return;
    l.Initialized = 0;
}

}  // namespace

VOID ExInitializeNPagedLookasideList(PNPAGED_LOOKASIDE_LIST lookaside, PALLOCATE_FUNCTION allocate, PFREE_FUNCTION free,
                                     ULONG flags, SIZE_T size, ULONG tag, USHORT depth)
{
    Initialize(lookaside->L, NonPagedPool, allocate, free, size, tag, depth, "ExInitializeNPagedLookasideList");
}

VOID ExDeleteNPagedLookasideList(PNPAGED_LOOKASIDE_LIST lookaside)
{
    Delete(lookaside->L, "ExDeleteNPagedLookasideList");
}

PVOID ExAllocateFromNPagedLookasideList(PNPAGED_LOOKASIDE_LIST lookaside)
{
    return Allocate(lookaside->L, "ExAllocateFromNPagedLookasideList");
}

VOID ExFreeToNPagedLookasideList(PNPAGED_LOOKASIDE_LIST lookaside, PVOID entry)
{
    Free(lookaside->L, entry, "ExFreeToNPagedLookasideList");
}

VOID ExInitializePagedLookasideList(PPAGED_LOOKASIDE_LIST lookaside, PALLOCATE_FUNCTION allocate, PFREE_FUNCTION free,
                                    ULONG flags, SIZE_T size, ULONG tag, USHORT depth)
{
    Initialize(lookaside->L, PagedPool, allocate, free, size, tag, depth, "ExInitializePagedLookasideList");
}

VOID ExDeletePagedLookasideList(PPAGED_LOOKASIDE_LIST lookaside) { Delete(lookaside->L, "ExDeletePagedLookasideList"); }

PVOID ExAllocateFromPagedLookasideList(PPAGED_LOOKASIDE_LIST lookaside)
{
    return Allocate(lookaside->L, "ExAllocateFromPagedLookasideList");
}

VOID ExFreeToPagedLookasideList(PPAGED_LOOKASIDE_LIST lookaside, PVOID entry)
{
    Free(lookaside->L, entry, "ExFreeToPagedLookasideList");
}
