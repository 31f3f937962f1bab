#include "dsp/Memory.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

namespace kx::dsp {
namespace {

void* HeapAllocate(uint32_t byteCount) { return ::operator new(byteCount, std::nothrow); }
void HeapRelease(void* block) { ::operator delete(block); }

constexpr MemoryHooks kHeapHooks{HeapAllocate, HeapRelease};

// The hooks are read on every allocation and written once at start-up.
MemoryHooks g_installed{};
std::atomic<const MemoryHooks*> g_hooks{&kHeapHooks};

// In front of every aligned block: the pointer the hook returned and the
// hook that frees it, so a block goes back where it came from even when the
// hooks changed since.
struct BlockHeader {
    void* raw;
    void (*release)(void*);
};
constexpr size_t kHeader = sizeof(BlockHeader);

}  // namespace

void SetMemoryHooks(const MemoryHooks* hooks) {
    if (hooks == nullptr || hooks->allocate == nullptr || hooks->release == nullptr) {
        g_hooks.store(&kHeapHooks, std::memory_order_release);
        return;
    }
    g_installed = *hooks;
    g_hooks.store(&g_installed, std::memory_order_release);
}

const MemoryHooks& CurrentMemoryHooks() { return *g_hooks.load(std::memory_order_acquire); }

void* Malloc(size_t byteCount) {
    if (byteCount == 0 || byteCount > UINT32_MAX - kAlignment - kHeader) {
        return nullptr;
    }
    const MemoryHooks& hooks = CurrentMemoryHooks();
    void* raw = hooks.allocate(static_cast<uint32_t>(byteCount + kAlignment + kHeader));
    if (raw == nullptr) {
        return nullptr;
    }
    uintptr_t start = reinterpret_cast<uintptr_t>(raw) + kHeader;
    uintptr_t aligned = (start + kAlignment - 1) & ~(uintptr_t{kAlignment} - 1);
    const BlockHeader header{raw, hooks.release};
    std::memcpy(reinterpret_cast<void*>(aligned - kHeader), &header, sizeof header);
    return reinterpret_cast<void*>(aligned);
}

void* MallocArray(size_t count, size_t elementSize) {
    if (elementSize != 0 && count > SIZE_MAX / elementSize) {
        return nullptr;
    }
    return Malloc(count * elementSize);
}

void Free(void* block) {
    if (block == nullptr) {
        return;
    }
    BlockHeader header;
    std::memcpy(&header, static_cast<char*>(block) - kHeader, sizeof header);
    header.release(header.raw);
}

}  // namespace kx::dsp
