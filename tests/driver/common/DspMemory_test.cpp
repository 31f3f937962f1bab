#include "DspMemory.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "dsp/Fft.h"
#include "dsp/Fir.h"
#include "dsp/Memory.h"

namespace {

constexpr ULONG kTag = KX_POOL_TAG("IPP ");

ULONG DspBlocks() { return NtPoolOutstandingBlocksWithTag(NT_POOL_OWNER_ANY, kTag); }

class DspMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { m_violations = NtVerifierViolationCount(); }
    void TearDown() override
    {
        RemoveDspMemoryHooks();
        NtVerifierClearFaultInjection();
        EXPECT_EQ(DspBlocks(), 0u);
        EXPECT_EQ(NtVerifierViolationCount(), m_violations);
    }
    ULONG m_violations = 0;
};

TEST_F(DspMemoryTest, BlocksAreTaggedNonPagedPoolOfTheAskedSize)
{
    struct Case { ULONG count, size; SIZE_T bytes; };
    const Case cases[] = {{1, 1, 1}, {1, 4096, 4096}, {257, 4, 1028}, {3, 0x10000, 0x30000}};
    for (const Case& c : cases) {
        PVOID p = c.count == 1 ? AllocateDspMemory(c.size) : AllocateDspArray(c.count, c.size);
        ASSERT_NE(p, nullptr);
        SIZE_T size = 0;
        ULONG tag = 0;
        ASSERT_TRUE(NtPoolQueryBlock(p, &size, &tag));
        EXPECT_EQ(size, c.bytes);
        EXPECT_EQ(tag, kTag);
        FreeDspMemory(p);
    }
}

TEST_F(DspMemoryTest, RefusesEmptyAndOverflowingSizesWithoutTouchingThePool)
{
    const ULONG64 before = NtPoolAllocationCount();
    EXPECT_EQ(AllocateDspMemory(0), nullptr);
    EXPECT_EQ(AllocateDspArray(0, 16), nullptr);
    EXPECT_EQ(AllocateDspArray(0x10000, 0x10000), nullptr);      // 2^32
    EXPECT_EQ(AllocateDspArray(0xFFFFFFFF, 0xFFFFFFFF), nullptr);
    EXPECT_EQ(NtPoolAllocationCount(), before);
}

TEST_F(DspMemoryTest, FreeOfNullIsHarmless)
{
    FreeDspMemory(nullptr);
}

TEST_F(DspMemoryTest, ExFreePoolTakesBackADspBlock)
{
    PVOID p = AllocateDspArray(8, 4);
    ASSERT_NE(p, nullptr);
    ExFreePool(p);
}

// With the hooks installed every block of the primitives is pool memory with
// the tag, 32-byte aligned inside the block, and comes back on free.
TEST_F(DspMemoryTest, InstalledHooksCarryThePrimitivesMemory)
{
    InstallDspMemoryHooks();
    kx::dsp::FftSetup* fft = nullptr;
    ASSERT_EQ(kx::dsp::CreateFft(10, kx::dsp::FftScale::InverseByN, &fft), kx::dsp::Status::Ok);
    float* v = kx::dsp::MallocFloats(1000);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v) % kx::dsp::kAlignment, 0u);
    EXPECT_EQ(DspBlocks(), 2u);
    kx::dsp::Free(v);
    kx::dsp::DestroyFft(fft);
    EXPECT_EQ(DspBlocks(), 0u);
}

// An exhausted pool fails the creation with NoMemory and leaves nothing.
TEST_F(DspMemoryTest, PoolExhaustionReachesTheCallerAsNoMemory)
{
    InstallDspMemoryHooks();
    NtVerifierFailAllocationsWithTag(kTag, TRUE);
    kx::dsp::FftSetup* fft = reinterpret_cast<kx::dsp::FftSetup*>(1);
    EXPECT_EQ(kx::dsp::CreateFft(9, kx::dsp::FftScale::None, &fft), kx::dsp::Status::NoMemory);
    EXPECT_EQ(fft, nullptr);
    float taps[4] = {1, 2, 3, 4}, line[4] = {};
    kx::dsp::FirFilter* fir = nullptr;
    EXPECT_EQ(kx::dsp::CreateFir(taps, 4, line, &fir), kx::dsp::Status::NoMemory);
    EXPECT_EQ(kx::dsp::Malloc(64), nullptr);
    EXPECT_GE(NtVerifierInjectedFailureCount(), 3u);
}

}  // namespace
