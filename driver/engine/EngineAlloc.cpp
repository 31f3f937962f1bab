#include "EngineAlloc.h"

namespace {

// Room for the alignment slack and the raw pointer kept below the block.
constexpr SIZE_T kOverhead = 40;
constexpr SIZE_T kRawPointerOffset = 24;

}  // namespace

PVOID EngineAlloc(SIZE_T bytes)
{
    if (bytes > static_cast<SIZE_T>(-1) - kOverhead)
        return nullptr;
    auto* raw = static_cast<UCHAR*>(ExAllocatePoolWithTag(NonPagedPool, bytes + kOverhead, kEnginePoolTag));
    if (!raw)
        return nullptr;
    // (raw + 39) rounded down to 16 leaves at least 24 bytes below the block.
    auto aligned = (reinterpret_cast<ULONG_PTR>(raw) + 39) & ~static_cast<ULONG_PTR>(15);
    auto* block = reinterpret_cast<UCHAR*>(aligned);
    *reinterpret_cast<UCHAR**>(block - kRawPointerOffset) = raw;
    return block;
}

PVOID EngineAllocTagged(SIZE_T bytes, ULONG)
{
    return EngineAlloc(bytes);
}

PVOID EngineRawBlock(PVOID block)
{
    return *reinterpret_cast<UCHAR**>(static_cast<UCHAR*>(block) - kRawPointerOffset);
}

VOID EngineFree(PVOID block)
{
    if (block)
        ExFreePoolWithTag(EngineRawBlock(block), kEnginePoolTag);
}
