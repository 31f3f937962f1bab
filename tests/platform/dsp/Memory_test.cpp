#include "dsp/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "dsp/Fft.h"

namespace kx::dsp {
namespace {

// Counting hooks over malloc, which only promises 16-byte alignment.
int g_live = 0;
uint32_t g_lastBytes = 0;
bool g_fail = false;
void* CountingAllocate(uint32_t bytes) {
    if (g_fail) return nullptr;
    ++g_live;
    g_lastBytes = bytes;
    return std::malloc(bytes);
}
void CountingRelease(void* p) {
    --g_live;
    std::free(p);
}

class MemoryTest : public testing::Test {
protected:
    void SetUp() override {
        g_live = 0;
        g_fail = false;
        static const MemoryHooks hooks{CountingAllocate, CountingRelease};
        SetMemoryHooks(&hooks);
    }
    void TearDown() override {
        SetMemoryHooks(nullptr);
        EXPECT_EQ(g_live, 0);
    }
};

TEST_F(MemoryTest, BlocksAreAlignedAndComeFromTheHooks) {
    void* blocks[64];
    for (int i = 0; i < 64; ++i) {
        blocks[i] = Malloc(size_t(i) * 3 + 1);
        ASSERT_NE(blocks[i], nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % kAlignment, 0u);
        EXPECT_GE(g_lastBytes, size_t(i) * 3 + 1);
    }
    EXPECT_EQ(g_live, 64);
    for (void* b : blocks) Free(b);
}

TEST_F(MemoryTest, SetupsUseTheHooks) {
    FftSetup* setup = nullptr;
    ASSERT_EQ(CreateFft(8, FftScale::None, &setup), Status::Ok);
    EXPECT_EQ(g_live, 1);
    DestroyFft(setup);
    g_fail = true;
    EXPECT_EQ(CreateFft(8, FftScale::None, &setup), Status::NoMemory);
    EXPECT_EQ(setup, nullptr);
}

TEST_F(MemoryTest, RefusesZeroOverflowAndSizesBeyondThirtyTwoBits) {
    EXPECT_EQ(Malloc(0), nullptr);
    EXPECT_EQ(Malloc(size_t(UINT32_MAX)), nullptr);
    EXPECT_EQ(MallocArray(SIZE_MAX / 2, 4), nullptr);
    EXPECT_EQ(MallocArray(0, 4), nullptr);
    EXPECT_EQ(MallocFloats(size_t(1) << 31), nullptr);
    EXPECT_EQ(g_live, 0);
    Free(nullptr);
}

// A block allocated under one set of hooks is freed through them after the
// hooks changed.
TEST_F(MemoryTest, BlocksReturnThroughTheHooksThatGaveThem) {
    void* block = Malloc(100);
    ASSERT_NE(block, nullptr);
    SetMemoryHooks(nullptr);
    void* heap = Malloc(100);
    Free(block);
    EXPECT_EQ(g_live, 0);
    Free(heap);
}

TEST(MemoryDefaults, HeapHooksWorkWithoutInstallation) {
    float* v = MallocFloats(100);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v) % kAlignment, 0u);
    v[99] = 1.0f;
    Free(v);
}

}  // namespace
}  // namespace kx::dsp
