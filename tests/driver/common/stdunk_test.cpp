#include "stdunk.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

namespace {

KX_DEFINE_GUID(IID_Other, 0x99, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
KX_DEFINE_GUID(IID_ITestThing, 0x1a2b3c4d, 0x0001, 0x0002, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80);

struct ITestThing : IUnknown {
    virtual int Value() = 0;
};

int g_destroyed = 0;

class CTestThing : public ITestThing, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    explicit CTestThing(PUNKNOWN outer, int value) : CUnknown(outer), m_value(value) {}
    ~CTestThing() override { ++g_destroyed; }
    int Value() override { return m_value; }

private:
    int m_value;
};

NTSTATUS CTestThing::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (object && IsEqualGUID(iid, IID_ITestThing)) {
        *object = static_cast<ITestThing*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

class StdUnknownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        g_destroyed = 0;
    }
    void TearDown() override { EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u); }
};

TEST_F(StdUnknownTest, ReleaseToZeroFreesTheObject)
{
    auto* thing = new (NonPagedPool, KX_POOL_TAG("Test")) CTestThing(nullptr, 7);
    ASSERT_NE(thing, nullptr);
    thing->AddRef();
    ITestThing* viaQuery = nullptr;
    ASSERT_EQ(thing->QueryInterface(IID_ITestThing, reinterpret_cast<void**>(&viaQuery)), STATUS_SUCCESS);
    EXPECT_EQ(viaQuery->Value(), 7);
    EXPECT_EQ(viaQuery->Release(), 1u);
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(thing->Release(), 0u);
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(StdUnknownTest, UnknownInterfaceIsRefusedAndClearsTheOutput)
{
    auto* thing = new (NonPagedPool, KX_POOL_TAG("Test")) CTestThing(nullptr, 1);
    thing->AddRef();
    void* out = &out;
    EXPECT_EQ(thing->QueryInterface(IID_Other, &out), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(out, nullptr);
    thing->Release();
}

TEST_F(StdUnknownTest, AggregatedObjectDelegatesToItsOuter)
{
    auto* outer = new (NonPagedPool, KX_POOL_TAG("Test")) CTestThing(nullptr, 1);
    outer->AddRef();
    auto* inner = new (NonPagedPool, KX_POOL_TAG("Test")) CTestThing(outer, 2);
    PUNKNOWN innerOwn = inner->GetNonDelegatingUnknown();
    innerOwn->AddRef();
    // The inner object's delegating calls count on the outer object.
    inner->AddRef();
    inner->Release();
    ITestThing* found = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_ITestThing, reinterpret_cast<void**>(&found)), STATUS_SUCCESS);
    EXPECT_EQ(found->Value(), 1);  // answered by the outer object
    found->Release();
    EXPECT_EQ(innerOwn->Release(), 0u);
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(outer->Release(), 0u);
    EXPECT_EQ(g_destroyed, 2);
}

}  // namespace
