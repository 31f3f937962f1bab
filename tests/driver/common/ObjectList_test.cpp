#include "KernelMutex.h"
#include "ObjectList.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ObjectListTest : public ::testing::Test {
protected:
    void SetUp() override { NtSimReset(); }
    void TearDown() override { EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u); }

    static std::vector<intptr_t> Contents(const CObjectList& list)
    {
        std::vector<intptr_t> out;
        PVOID data = nullptr;
        for (ObjectListNode* pos = list.GetHeadPosition(); list.GetNext(&pos, &data);)
            out.push_back(reinterpret_cast<intptr_t>(data));
        return out;
    }
    static PVOID Item(intptr_t v) { return reinterpret_cast<PVOID>(v); }
};

TEST_F(ObjectListTest, InsertRemoveKeepsOrderAndCount)
{
    CObjectList list;
    ObjectListNode* two = list.AddTail(Item(2));
    list.AddTail(Item(4));
    list.InsertBefore(two, Item(1));      // new head: two had no predecessor
    list.InsertBefore(list.GetHeadPosition()->next->next, Item(3));
    list.InsertBefore(nullptr, Item(0));
    EXPECT_EQ(Contents(list), (std::vector<intptr_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_EQ(NtPoolOutstandingBlocksWithTag(NT_POOL_OWNER_ANY, KX_POOL_TAG("Lis\0")), 5u);

    list.RemoveAt(two);
    PVOID head = nullptr;
    EXPECT_TRUE(list.RemoveHead(&head));
    EXPECT_EQ(head, Item(0));
    EXPECT_EQ(Contents(list), (std::vector<intptr_t>{1, 3, 4}));
    EXPECT_EQ(list.GetCount(), 3);
}

TEST_F(ObjectListTest, BoundsAndEmptyList)
{
    CObjectList list;
    PVOID out = Item(77);
    EXPECT_FALSE(list.RemoveHead(&out));
    EXPECT_TRUE(list.IsEmpty());
    list.AddTail(Item(5));
    EXPECT_FALSE(list.GetAt(1, &out));  // index equal to the count
    EXPECT_FALSE(list.GetAt(-1, &out));
    EXPECT_EQ(out, Item(77));
    EXPECT_TRUE(list.GetAt(0, &out));
    EXPECT_EQ(out, Item(5));
    EXPECT_FALSE(list.RemoveHead(nullptr));
}

TEST_F(ObjectListTest, FailedNodeAllocationChangesNothing)
{
    CObjectList list;
    list.AddTail(Item(1));
    NtVerifierFailAllocationsWithTag(KX_POOL_TAG("Lis\0"), TRUE);
    EXPECT_EQ(list.AddTail(Item(2)), nullptr);
    EXPECT_EQ(list.InsertBefore(nullptr, Item(3)), nullptr);
    NtVerifierClearFaultInjection();
    EXPECT_EQ(Contents(list), (std::vector<intptr_t>{1}));
}

struct Tagged : CPoolObject {
    int value[8];
};

TEST_F(ObjectListTest, PoolObjectsAreZeroedTaggedAndNullOnFailure)
{
    Tagged* t = new (NonPagedPool, KX_POOL_TAG("Test")) Tagged;
    ASSERT_NE(t, nullptr);
    for (int v : t->value)
        EXPECT_EQ(v, 0);
    EXPECT_EQ(NtPoolOutstandingBlocksWithTag(NT_POOL_OWNER_ANY, KX_POOL_TAG("Test")), 1u);
    delete t;
    NtVerifierFailAllocationsWithTag(KX_POOL_TAG("Test"), TRUE);
    EXPECT_EQ(new (NonPagedPool, KX_POOL_TAG("Test")) Tagged, nullptr);
    NtVerifierClearFaultInjection();
}

TEST_F(ObjectListTest, KernelMutexIsRecursiveForItsOwner)
{
    CKernelMutex mutex;
    EXPECT_TRUE(mutex.Lock());
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
    mutex.Unlock();
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
}

}  // namespace
