// Pool-backed allocation for driver objects: every object comes from a
// given pool type with a four-character tag and starts zero-filled.
//
// Driver classes derive from CPoolObject and are created with
//     new (NonPagedPool, KX_POOL_TAG("Tag ")) CClass(...)
// which yields null when the pool is exhausted (the constructor then does
// not run). delete returns the block to the pool; null is ignored.
#pragma once

#include "nt/ntddk.h"

#include <cstddef>

// Zero-filled pool block, null on failure or for a zero size.
PVOID AllocateZeroedPool(POOL_TYPE poolType, SIZE_T bytes, ULONG tag);

class CPoolObject {
public:
    static void* operator new(std::size_t bytes, POOL_TYPE poolType, ULONG tag) noexcept
    {
        return AllocateZeroedPool(poolType, bytes, tag);
    }
    static void* operator new[](std::size_t bytes, POOL_TYPE poolType, ULONG tag) noexcept
    {
        return AllocateZeroedPool(poolType, bytes, tag);
    }
    static void operator delete(void* p) noexcept
    {
        if (p)
            ExFreePool(p);
    }
    static void operator delete[](void* p) noexcept
    {
        if (p)
            ExFreePool(p);
    }
    // Matching forms for a constructor that does not complete.
    static void operator delete(void* p, POOL_TYPE, ULONG) noexcept { operator delete(p); }
    static void operator delete[](void* p, POOL_TYPE, ULONG) noexcept { operator delete[](p); }

protected:
    CPoolObject() = default;
    ~CPoolObject() = default;
};
