// Memory hooks of the signal-processing primitives (platform/dsp).
//
// Blocks come from non-paged pool with tag "IPP " and are not zero-filled.
// They carry the pool's alignment (16 bytes); the primitives' own
// allocator places its vectors and setups on 32-byte boundaries
// inside them. A block from AllocateDspMemory or AllocateDspArray may be
// returned with FreeDspMemory or with ExFreePool.
//
// DriverEntry calls InstallDspMemoryHooks before anything creates an FFT or
// filter, so that every block the primitives allocate is pool memory that
// the pool's tag and leak checks see; RemoveDspMemoryHooks, at unload after
// the last one is freed, returns the primitives to their heap default.
#pragma once

#include "nt/ntddk.h"

// byteCount bytes; null for 0 or when the pool is exhausted.
PVOID AllocateDspMemory(ULONG byteCount);
// count x elementSize bytes; null when the product is 0, exceeds 32 bits,
// or the pool is exhausted.
PVOID AllocateDspArray(ULONG count, ULONG elementSize);
// Returns a block to the pool; null is ignored.
VOID FreeDspMemory(PVOID block);

VOID InstallDspMemoryHooks();
VOID RemoveDspMemoryHooks();
