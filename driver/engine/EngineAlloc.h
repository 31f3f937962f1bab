// The engine's allocator: non-paged pool, tag "Wdm ", 16-byte aligned
// blocks that are not zero-filled. Every engine object and buffer comes
// from here and goes back through EngineFree.
#pragma once

#include "nt/ntddk.h"

#include <cstddef>

inline constexpr ULONG kEnginePoolTag = KX_POOL_TAG("Wdm ");

// Null when the pool is exhausted; a size of 0 still gives a block.
PVOID EngineAlloc(SIZE_T bytes);
// Same as EngineAlloc; the tag names the caller's intent, the pool sees "Wdm ".
PVOID EngineAllocTagged(SIZE_T bytes, ULONG tag);
// Null is ignored.
VOID EngineFree(PVOID block);
// The pool block behind an EngineAlloc block (for checks).
PVOID EngineRawBlock(PVOID block);

// Typed array of `count` elements, null on overflow or exhaustion.
template <typename T>
T* EngineAllocArray(SIZE_T count)
{
    if (count > (static_cast<SIZE_T>(-1) - 64) / sizeof(T))
        return nullptr;
    return static_cast<T*>(EngineAlloc(count * sizeof(T)));
}

// Base of the plain (not reference-counted) engine, effect and node
// objects: new and delete go through EngineAlloc and EngineFree.
class CEngineObject {
public:
    static void* operator new(std::size_t bytes) noexcept { return EngineAlloc(bytes); }
    static void operator delete(void* p) noexcept { EngineFree(p); }
};
