// The object manager hooks other stand-ins build their objects on.
#include "support/core_fixture.h"

namespace kx::nt::test {
namespace {

using ObjectTest = CoreTest;

struct Widget {
    int value;
};

int g_deleted;
OBJECT_TYPE g_widgetType = {"Widget", [](PVOID object) {
                                ++g_deleted;
                                ExFreePool(object);
                            }};

Widget* NewWidget()
{
    auto* w = static_cast<Widget*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(Widget), KX_POOL_TAG("Wdgt")));
    EXPECT_EQ(ObRegisterObject(w, &g_widgetType), STATUS_SUCCESS);
    return w;
}

TEST_F(ObjectTest, LastDereferenceRunsTheDeleteProcedure)
{
    g_deleted = 0;
    Widget* w = NewWidget();
    EXPECT_EQ(ObRegisterObject(w, &g_widgetType), STATUS_OBJECT_NAME_COLLISION);
    EXPECT_EQ(ObGetObjectType(w), &g_widgetType);
    EXPECT_EQ(ObReferenceObject(w), 2);
    EXPECT_EQ(ObDereferenceObject(w), 1);
    EXPECT_EQ(g_deleted, 0);
    EXPECT_EQ(ObDereferenceObject(w), 0);
    EXPECT_EQ(g_deleted, 1);
    EXPECT_FALSE(ObIsObject(w));

    ObDereferenceObject(w);  // once too often
    auto violations = TakeViolations();
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].kind, NtViolationObject);
    EXPECT_EQ(violations[0].call, "ObDereferenceObject");
}

TEST_F(ObjectTest, HandlesHoldAReferenceAndRecordTheGrantedAccess)
{
    g_deleted = 0;
    Widget* w = NewWidget();
    ULONG handlesBefore = ObOpenHandleCount();
    HANDLE h = nullptr;
    ASSERT_EQ(ObCreateHandle(w, KEY_QUERY_VALUE, &h), STATUS_SUCCESS);
    EXPECT_EQ(ObOpenHandleCount(), handlesBefore + 1);
    ObDereferenceObject(w);  // only the handle keeps it now
    EXPECT_EQ(g_deleted, 0);

    PVOID object = nullptr;
    POBJECT_TYPE type = nullptr;
    ACCESS_MASK granted = 0;
    ASSERT_EQ(ObQueryHandle(h, &object, &type, &granted), STATUS_SUCCESS);
    EXPECT_EQ(object, w);
    EXPECT_EQ(type, &g_widgetType);
    EXPECT_EQ(granted, KEY_QUERY_VALUE);

    // Kernel-mode callers get the object whatever they ask; user mode is checked.
    EXPECT_EQ(ObReferenceObjectByHandle(h, KEY_SET_VALUE, &g_widgetType, UserMode, &object, nullptr),
              STATUS_ACCESS_DENIED);
    ASSERT_EQ(ObReferenceObjectByHandle(h, KEY_SET_VALUE, &g_widgetType, KernelMode, &object, nullptr),
              STATUS_SUCCESS);
    ObDereferenceObject(object);

    EXPECT_EQ(ObCloseHandle(h, KernelMode), STATUS_SUCCESS);
    EXPECT_EQ(g_deleted, 1);
    EXPECT_EQ(ObOpenHandleCount(), handlesBefore);
    EXPECT_EQ(ObQueryHandle(h, &object, &type, &granted), STATUS_INVALID_HANDLE);
}

}  // namespace
}  // namespace kx::nt::test
