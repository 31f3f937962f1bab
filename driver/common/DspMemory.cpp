#include "DspMemory.h"

#include "dsp/Memory.h"

namespace {

constexpr ULONG kDspPoolTag = KX_POOL_TAG("IPP ");

constexpr kx::dsp::MemoryHooks kPoolHooks{AllocateDspMemory, FreeDspMemory};

}  // namespace

PVOID AllocateDspMemory(ULONG byteCount)
{
    if (byteCount == 0)
        return nullptr;
    return ExAllocatePoolWithTag(NonPagedPool, byteCount, kDspPoolTag);
}

PVOID AllocateDspArray(ULONG count, ULONG elementSize)
{
    ULONG64 bytes = static_cast<ULONG64>(count) * elementSize;
    if (bytes > 0xFFFFFFFFull)
        return nullptr;
    return AllocateDspMemory(static_cast<ULONG>(bytes));
}

VOID FreeDspMemory(PVOID block)
{
    if (block != nullptr)
        ExFreePool(block);
}

VOID InstallDspMemoryHooks()
{
    kx::dsp::SetMemoryHooks(&kPoolHooks);
}

VOID RemoveDspMemoryHooks()
{
    kx::dsp::SetMemoryHooks(nullptr);
}
