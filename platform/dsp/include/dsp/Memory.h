// Aligned memory of the signal-processing primitives.
//
// Every block the primitives hand out (FFT and filter setups, vectors
// from Malloc) comes from one pair of hooks. Stand-alone use (tools, tests)
// runs on the default hooks, which take memory from the C++ heap. The driver
// installs its pool hooks once at start-up (driver/common InstallDspMemoryHooks),
// so that the pool's leak and tag checks see this memory.
//
// The hooks only need to return memory aligned for any scalar; the layer places
// each block on a 32-byte boundary inside what the hook returned and keeps the
// hook's pointer and release function in front of it, so Free must be used
// for what Malloc returned, and returns it through the hooks that gave it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx::dsp {

constexpr size_t kAlignment = 32;

struct MemoryHooks {
    void* (*allocate)(uint32_t byteCount);  // null on exhaustion
    void (*release)(void* block);           // never called with null
};

// Installs hooks; null restores the default heap hooks. Set them at start-up,
// before other threads use the primitives.
void SetMemoryHooks(const MemoryHooks* hooks);
const MemoryHooks& CurrentMemoryHooks();

// 32-byte-aligned block of byteCount bytes, not zero-filled; null when
// byteCount is 0, too large for a 32-bit hook, or the hook fails.
void* Malloc(size_t byteCount);
// count elements of elementSize bytes; null on overflow of count x size.
void* MallocArray(size_t count, size_t elementSize);
inline float* MallocFloats(size_t count) { return static_cast<float*>(MallocArray(count, sizeof(float))); }
// Frees a block from Malloc; null is ignored.
void Free(void* block);

}  // namespace kx::dsp
