// Pool: tagged blocks with per-owner accounting, verifier checks on every
// allocation and free, a quarantine that makes double frees visible, and
// fault injection.
#include "ke_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KX_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define KX_POISON(p, n) ((void)(p), (void)(n))
#define KX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

using namespace kx::nt;

namespace {

constexpr UCHAR kFreshFill = 0xCD;
constexpr UCHAR kFreedFill = 0xDD;
constexpr size_t kQuarantineBlocks = 4096;
constexpr size_t kQuarantineBytes = 64u << 20;
constexpr SIZE_T kLargestBlock = SIZE_T(1) << 36;

struct Block {
    SIZE_T Size;
    SIZE_T Rounded;
    ULONG Tag;
    POOL_TYPE Type;
    NT_POOL_OWNER Owner;
    ULONG64 Serial;
};

struct Pool {
    std::mutex Lock;
    std::unordered_map<uintptr_t, Block> Live;
    std::unordered_map<uintptr_t, Block> Freed;
    std::deque<uintptr_t> Quarantine;
    size_t QuarantineBytes = 0;
    std::vector<std::string> OwnerNames{"system"};
    NT_POOL_OWNER DefaultOwner = NT_POOL_OWNER_SYSTEM;
    ULONG64 Allocations = 0;
    ULONG FailCountdown = 0;
    std::set<ULONG> FailTags;
    ULONG Injected = 0;
};

Pool& P()
{
    static Pool* p = new Pool;
    return *p;
}

thread_local NT_POOL_OWNER t_owner = NT_POOL_OWNER_ANY;

std::string TagText(ULONG tag)
{
    std::string s;
    for (int i = 0; i < 4; ++i) {
        char c = static_cast<char>((tag >> (8 * i)) & 0xFF);
        s += (c >= 0x20 && c < 0x7F) ? c : '.';
    }
    return s;
}

bool IsPaged(POOL_TYPE t) { return t == PagedPool || t == PagedPoolCacheAligned; }
bool IsCacheAligned(POOL_TYPE t)
{
    return t == NonPagedPoolCacheAligned || t == PagedPoolCacheAligned || t == NonPagedPoolCacheAlignedMustS ||
           t == NonPagedPoolNxCacheAligned;
}
bool IsKnownType(POOL_TYPE t)
{
    switch (t) {
    case NonPagedPool:
    case PagedPool:
    case NonPagedPoolMustSucceed:
    case NonPagedPoolCacheAligned:
    case PagedPoolCacheAligned:
    case NonPagedPoolCacheAlignedMustS:
    case NonPagedPoolNx:
    case NonPagedPoolNxCacheAligned:
        return true;
    default:
        return false;
    }
}

PVOID AllocateCore(PCSTR call, POOL_TYPE type, SIZE_T size, ULONG tag, bool zero)
{
    if (!IsKnownType(type)) {
        NtVerifierReportViolation(NtViolationPoolBadType, call, "unknown pool type %d (tag '%s')",
                                  static_cast<int>(type), TagText(tag).c_str());
        return nullptr;
    }
    if (size == 0) {
        NtVerifierReportViolation(NtViolationPoolZeroSize, call, "allocation of size zero (tag '%s')",
                                  TagText(tag).c_str());
        return nullptr;
    }
    KIRQL irql = KeGetCurrentIrql();
    if (IsPaged(type) && irql >= DISPATCH_LEVEL) {
        NtVerifierReportViolation(NtViolationIrql, call, "paged pool allocation at IRQL %u (tag '%s', size %llu)",
                                  static_cast<unsigned>(irql), TagText(tag).c_str(),
                                  static_cast<unsigned long long>(size));
        return nullptr;
    }
    if (irql > DISPATCH_LEVEL) {
        NtVerifierReportViolation(NtViolationIrql, call, "allocation at IRQL %u", static_cast<unsigned>(irql));
        return nullptr;
    }
    Pool& p = P();
    NT_POOL_OWNER owner;
    {
        std::lock_guard<std::mutex> lk(p.Lock);
        if (p.FailCountdown && --p.FailCountdown == 0) {
            ++p.Injected;
            return nullptr;
        }
        if (p.FailTags.count(tag)) {
            ++p.Injected;
            return nullptr;
        }
        owner = t_owner != NT_POOL_OWNER_ANY ? t_owner : p.DefaultOwner;
    }
    if (size > kLargestBlock)
        return nullptr;
    size_t align = IsCacheAligned(type) ? 64 : 16;
    size_t rounded = (size + align - 1) & ~(align - 1);
    void* raw = std::aligned_alloc(align, rounded);
    if (!raw)
        return nullptr;
    std::memset(raw, zero ? 0 : kFreshFill, rounded);
    std::lock_guard<std::mutex> lk(p.Lock);
    p.Freed.erase(reinterpret_cast<uintptr_t>(raw));
    p.Live[reinterpret_cast<uintptr_t>(raw)] = Block{size, rounded, tag, type, owner, ++p.Allocations};
    return raw;
}

void FreeCore(PCSTR call, PVOID ptr, bool checkTag, ULONG tag)
{
    if (!ptr) {
        NtVerifierReportViolation(NtViolationPoolBadFree, call, "free of a null pointer");
        return;
    }
    KIRQL irql = KeGetCurrentIrql();
    if (irql > DISPATCH_LEVEL) {
        NtVerifierReportViolation(NtViolationIrql, call, "free at IRQL %u", static_cast<unsigned>(irql));
        return;
    }
    Pool& p = P();
    auto key = reinterpret_cast<uintptr_t>(ptr);
    Block b;
    {
        std::unique_lock<std::mutex> lk(p.Lock);
        auto it = p.Live.find(key);
        if (it == p.Live.end()) {
            auto f = p.Freed.find(key);
            if (f != p.Freed.end()) {
                Block old = f->second;
                lk.unlock();
                NtVerifierReportViolation(NtViolationPoolDoubleFree, call,
                                          "block %p (tag '%s', size %llu) was already freed", ptr,
                                          TagText(old.Tag).c_str(), static_cast<unsigned long long>(old.Size));
            } else {
                lk.unlock();
                NtVerifierReportViolation(NtViolationPoolBadFree, call, "pointer %p was not returned by the pool", ptr);
            }
            return;
        }
        b = it->second;
    }
    if (checkTag && b.Tag != tag) {
        NtVerifierReportViolation(NtViolationPoolTagMismatch, call, "block %p has tag '%s', freed with tag '%s'", ptr,
                                  TagText(b.Tag).c_str(), TagText(tag).c_str());
        return;
    }
    if (IsPaged(b.Type) && irql >= DISPATCH_LEVEL) {
        NtVerifierReportViolation(NtViolationIrql, call, "paged pool block %p (tag '%s') freed at IRQL %u", ptr,
                                  TagText(b.Tag).c_str(), static_cast<unsigned>(irql));
        return;
    }
    std::string what;
    if (DescribeActiveObjectInRange(ptr, b.Size, what) || DescribeQueuedWorkInRange(ptr, b.Size, what)) {
        NtVerifierReportViolation(NtViolationPoolFreeActive, call, "block %p (tag '%s', size %llu) holds %s", ptr,
                                  TagText(b.Tag).c_str(), static_cast<unsigned long long>(b.Size), what.c_str());
        return;
    }
    std::vector<void*> release;
    {
        std::unique_lock<std::mutex> lk(p.Lock);
        auto it = p.Live.find(key);
        if (it == p.Live.end()) {
            lk.unlock();
            NtVerifierReportViolation(NtViolationPoolDoubleFree, call, "block %p was freed twice at once", ptr);
            return;
        }
        p.Live.erase(it);
        std::memset(ptr, kFreedFill, b.Rounded);
        KX_POISON(ptr, b.Rounded);
        p.Freed[key] = b;
        p.Quarantine.push_back(key);
        p.QuarantineBytes += b.Rounded;
        while (p.Quarantine.size() > kQuarantineBlocks || p.QuarantineBytes > kQuarantineBytes) {
            uintptr_t oldest = p.Quarantine.front();
            p.Quarantine.pop_front();
            auto f = p.Freed.find(oldest);
            if (f == p.Freed.end())
                continue;
            p.QuarantineBytes -= f->second.Rounded;
            KX_UNPOISON(reinterpret_cast<void*>(oldest), f->second.Rounded);
            release.push_back(reinterpret_cast<void*>(oldest));
            p.Freed.erase(f);
        }
        // The memory goes back to the C library while the lock is held, so no
        // other thread can be handed the same address before its record is gone.
        for (void* r : release)
            std::free(r);
    }
}

bool OwnerMatches(NT_POOL_OWNER want, NT_POOL_OWNER have) { return want == NT_POOL_OWNER_ANY || want == have; }

std::vector<std::pair<uintptr_t, Block>> LeakedBlocks(NT_POOL_OWNER owner)
{
    Pool& p = P();
    std::vector<std::pair<uintptr_t, Block>> out;
    std::lock_guard<std::mutex> lk(p.Lock);
    for (const auto& [k, b] : p.Live)
        if (OwnerMatches(owner, b.Owner))
            out.emplace_back(k, b);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second.Serial < b.second.Serial; });
    return out;
}

std::string LeakReport(NT_POOL_OWNER owner, ULONG* count)
{
    auto blocks = LeakedBlocks(owner);
    *count = static_cast<ULONG>(blocks.size());
    if (blocks.empty())
        return {};
    SIZE_T bytes = 0;
    for (const auto& kv : blocks)
        bytes += kv.second.Size;
    std::string name = NtPoolOwnerName(owner);
    std::string report = Format("%s still holds %u pool block(s), %llu bytes:", name.c_str(), *count,
                                static_cast<unsigned long long>(bytes));
    for (const auto& [k, b] : blocks)
        report += Format("\n  leaked pool block: tag '%s' size %llu at %p (allocation #%llu)", TagText(b.Tag).c_str(),
                         static_cast<unsigned long long>(b.Size), reinterpret_cast<void*>(k),
                         static_cast<unsigned long long>(b.Serial));
    return report;
}

}  // namespace

PVOID ExAllocatePoolWithTag(POOL_TYPE poolType, SIZE_T numberOfBytes, ULONG tag)
{
    return AllocateCore("ExAllocatePoolWithTag", poolType, numberOfBytes, tag, false);
}

PVOID ExAllocatePool(POOL_TYPE poolType, SIZE_T numberOfBytes)
{
    return AllocateCore("ExAllocatePool", poolType, numberOfBytes, KX_POOL_TAG("None"), false);
}

PVOID ExAllocatePool2(POOL_FLAGS flags, SIZE_T numberOfBytes, ULONG tag)
{
    bool paged = (flags & POOL_FLAG_PAGED) != 0;
    bool nonPaged = (flags & (POOL_FLAG_NON_PAGED | POOL_FLAG_NON_PAGED_EXECUTE)) != 0;
    if (paged == nonPaged) {
        NtVerifierReportViolation(NtViolationPoolBadType, "ExAllocatePool2", "flags 0x%llx name no single pool",
                                  static_cast<unsigned long long>(flags));
        return nullptr;
    }
    bool aligned = (flags & POOL_FLAG_CACHE_ALIGNED) != 0;
    POOL_TYPE type = paged ? (aligned ? PagedPoolCacheAligned : PagedPool)
                           : (aligned ? NonPagedPoolCacheAligned : NonPagedPool);
    return AllocateCore("ExAllocatePool2", type, numberOfBytes, tag, (flags & POOL_FLAG_UNINITIALIZED) == 0);
}

PVOID ExAllocatePoolZero(POOL_TYPE poolType, SIZE_T numberOfBytes, ULONG tag)
{
    return AllocateCore("ExAllocatePoolZero", poolType, numberOfBytes, tag, true);
}

PVOID ExAllocatePoolUninitialized(POOL_TYPE poolType, SIZE_T numberOfBytes, ULONG tag)
{
    return AllocateCore("ExAllocatePoolUninitialized", poolType, numberOfBytes, tag, false);
}

VOID ExFreePool(PVOID p) { FreeCore("ExFreePool", p, false, 0); }

VOID ExFreePoolWithTag(PVOID p, ULONG tag) { FreeCore("ExFreePoolWithTag", p, true, tag); }

NT_POOL_OWNER NtPoolCreateOwner(PCSTR name)
{
    Pool& p = P();
    std::lock_guard<std::mutex> lk(p.Lock);
    p.OwnerNames.emplace_back(name ? name : "driver");
    return static_cast<NT_POOL_OWNER>(p.OwnerNames.size() - 1);
}

PCSTR NtPoolOwnerName(NT_POOL_OWNER owner)
{
    Pool& p = P();
    std::lock_guard<std::mutex> lk(p.Lock);
    if (owner == NT_POOL_OWNER_ANY)
        return "the system";
    if (owner >= p.OwnerNames.size())
        return "unknown owner";
    return p.OwnerNames[owner].c_str();
}

NT_POOL_OWNER NtPoolSetDefaultOwner(NT_POOL_OWNER owner)
{
    Pool& p = P();
    std::lock_guard<std::mutex> lk(p.Lock);
    NT_POOL_OWNER previous = p.DefaultOwner;
    if (owner != NT_POOL_OWNER_ANY && owner < p.OwnerNames.size())
        p.DefaultOwner = owner;
    return previous;
}

NT_POOL_OWNER NtPoolSetThreadOwner(NT_POOL_OWNER owner)
{
    NT_POOL_OWNER previous = t_owner;
    t_owner = owner;
    return previous;
}

ULONG NtPoolOutstandingBlocks(NT_POOL_OWNER owner) { return static_cast<ULONG>(LeakedBlocks(owner).size()); }

SIZE_T NtPoolOutstandingBytes(NT_POOL_OWNER owner)
{
    SIZE_T bytes = 0;
    for (const auto& kv : LeakedBlocks(owner))
        bytes += kv.second.Size;
    return bytes;
}

ULONG NtPoolOutstandingBlocksWithTag(NT_POOL_OWNER owner, ULONG tag)
{
    ULONG n = 0;
    for (const auto& kv : LeakedBlocks(owner))
        n += kv.second.Tag == tag ? 1 : 0;
    return n;
}

ULONG64 NtPoolAllocationCount()
{
    Pool& p = P();
    std::lock_guard<std::mutex> lk(p.Lock);
    return p.Allocations;
}

BOOLEAN NtPoolQueryBlock(PVOID ptr, PSIZE_T size, PULONG tag)
{
    Pool& p = P();
    std::lock_guard<std::mutex> lk(p.Lock);
    auto it = p.Live.find(reinterpret_cast<uintptr_t>(ptr));
    if (it == p.Live.end())
        return FALSE;
    if (size)
        *size = it->second.Size;
    if (tag)
        *tag = it->second.Tag;
    return TRUE;
}

BOOLEAN NtVerifierCheckNoLeaks(NT_POOL_OWNER owner, PCSTR call)
{
    ULONG count = 0;
    std::string report = LeakReport(owner, &count);
    if (count == 0)
        return TRUE;
    NtVerifierReportViolation(NtViolationPoolLeak, call ? call : "NtVerifierCheckNoLeaks", "%s", report.c_str());
    return FALSE;
}

ULONG NtVerifierFormatLeaks(NT_POOL_OWNER owner, PSTR buffer, SIZE_T capacity)
{
    ULONG count = 0;
    std::string report = LeakReport(owner, &count);
    if (buffer && capacity) {
        size_t n = std::min(report.size(), static_cast<size_t>(capacity - 1));
        std::memcpy(buffer, report.data(), n);
        buffer[n] = 0;
    }
    return count;
}

VOID NtPoolReleaseOwner(NT_POOL_OWNER owner)
{
    std::vector<void*> release;
    Pool& p = P();
    {
        std::lock_guard<std::mutex> lk(p.Lock);
        for (auto it = p.Live.begin(); it != p.Live.end();) {
            if (OwnerMatches(owner, it->second.Owner)) {
                release.push_back(reinterpret_cast<void*>(it->first));
                it = p.Live.erase(it);
            } else {
                ++it;
            }
        }
        for (void* r : release)
            std::free(r);
    }
}

VOID NtVerifierFailNthAllocation(ULONG n)
{
    Pool& p = P();
    std::lock_guard<std::mutex> lk(p.Lock);
    p.FailCountdown = n;
}

VOID NtVerifierFailAllocationsWithTag(ULONG tag, BOOLEAN enable)
{
    Pool& p = P();
    std::lock_guard<std::mutex> lk(p.Lock);
    if (enable)
        p.FailTags.insert(tag);
    else
        p.FailTags.erase(tag);
}

VOID NtVerifierClearFaultInjection()
{
    Pool& p = P();
    std::lock_guard<std::mutex> lk(p.Lock);
    p.FailCountdown = 0;
    p.FailTags.clear();
    p.Injected = 0;
}

ULONG NtVerifierInjectedFailureCount()
{
    Pool& p = P();
    std::lock_guard<std::mutex> lk(p.Lock);
    return p.Injected;
}

namespace kx::nt {
void ResetPoolDefaults()
{
    NtVerifierClearFaultInjection();
    Pool& p = P();
    std::lock_guard<std::mutex> lk(p.Lock);
    p.DefaultOwner = NT_POOL_OWNER_SYSTEM;
    t_owner = NT_POOL_OWNER_ANY;
}
}  // namespace kx::nt
