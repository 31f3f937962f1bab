// Callback objects: naming, creation rules and notification fan-out.
#include "support/core_fixture.h"

#include <string>
#include <vector>

namespace kx::nt::test {
namespace {

using CallbackTest = CoreTest;

struct Call {
    int id;
    PVOID a1;
    PVOID a2;
};

struct Sink {
    int Id;
    std::vector<Call>* Calls;
};

VOID RecordCall(PVOID context, PVOID a1, PVOID a2)
{
    auto* s = static_cast<Sink*>(context);
    s->Calls->push_back({s->Id, a1, a2});
}

NTSTATUS Open(const char16_t* name, ULONG attributes, BOOLEAN create, BOOLEAN multiple, PCALLBACK_OBJECT* out)
{
    UNICODE_STRING s;
    RtlInitUnicodeString(&s, name);
    OBJECT_ATTRIBUTES oa;
    InitializeObjectAttributes(&oa, &s, attributes, nullptr, nullptr);
    return ExCreateCallback(out, &oa, create, multiple);
}

TEST_F(CallbackTest, NotifyReachesEveryRegistrationInOrder)
{
    PCALLBACK_OBJECT cb = nullptr;
    ASSERT_EQ(Open(u"\\Callback\\StreamEngineAddr0000000000001000", OBJ_PERMANENT | OBJ_CASE_INSENSITIVE, TRUE, TRUE,
                   &cb),
              STATUS_SUCCESS);
    std::vector<Call> calls;
    Sink sinks[3] = {{1, &calls}, {2, &calls}, {3, &calls}};
    PVOID regs[3];
    for (int i = 0; i < 3; ++i)
        regs[i] = ExRegisterCallback(cb, RecordCall, &sinks[i]);
    int x = 0, y = 0;
    ExNotifyCallback(cb, &x, &y);
    ASSERT_EQ(calls.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].id, i + 1);
        EXPECT_EQ(calls[i].a1, &x);
        EXPECT_EQ(calls[i].a2, &y);
    }

    calls.clear();
    ExUnregisterCallback(regs[1]);
    ExNotifyCallback(cb, nullptr, nullptr);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].id, 1);
    EXPECT_EQ(calls[1].id, 3);
    ExUnregisterCallback(regs[0]);
    ExUnregisterCallback(regs[2]);
    ObDereferenceObject(cb);
}

TEST_F(CallbackTest, NotifyAtDispatchLevelFromADpcReachesRegistrations)
{
    PCALLBACK_OBJECT cb = nullptr;
    ASSERT_EQ(Open(u"\\Callback\\CyclicControlAddr1", OBJ_CASE_INSENSITIVE, TRUE, TRUE, &cb), STATUS_SUCCESS);
    static KIRQL seen;
    seen = PASSIVE_LEVEL;
    PVOID reg = ExRegisterCallback(cb, [](PVOID, PVOID, PVOID) { seen = KeGetCurrentIrql(); }, nullptr);
    KDPC dpc;
    KeInitializeDpc(&dpc, [](PKDPC, PVOID context, PVOID, PVOID) { ExNotifyCallback(context, nullptr, nullptr); }, cb);
    KeInsertQueueDpc(&dpc, nullptr, nullptr);
    KeFlushQueuedDpcs();
    EXPECT_EQ(seen, DISPATCH_LEVEL);
    ExUnregisterCallback(reg);
    ObDereferenceObject(cb);
}

TEST_F(CallbackTest, CreationRules)
{
    PCALLBACK_OBJECT first = nullptr, again = nullptr, other = nullptr;
    // Opening without create fails until someone created it.
    EXPECT_EQ(Open(u"\\Callback\\AudioHalAddr42", OBJ_CASE_INSENSITIVE, FALSE, TRUE, &first),
              STATUS_OBJECT_NAME_NOT_FOUND);
    ASSERT_EQ(Open(u"\\Callback\\AudioHalAddr42", OBJ_PERMANENT | OBJ_CASE_INSENSITIVE, TRUE, FALSE, &first),
              STATUS_SUCCESS);
    // The same name in another case opens the same object.
    ASSERT_EQ(Open(u"\\CALLBACK\\audiohaladdr42", OBJ_CASE_INSENSITIVE, FALSE, TRUE, &again), STATUS_SUCCESS);
    EXPECT_EQ(again, first);
    // Outside the callback directory there is nothing to create.
    EXPECT_EQ(Open(u"\\Device\\AudioHalAddr42", OBJ_CASE_INSENSITIVE, TRUE, TRUE, &other),
              STATUS_OBJECT_PATH_NOT_FOUND);

    // An object created for one callback refuses a second registration.
    std::vector<Call> calls;
    Sink sink{1, &calls};
    PVOID reg = ExRegisterCallback(first, RecordCall, &sink);
    EXPECT_NE(reg, nullptr);
    EXPECT_EQ(ExRegisterCallback(first, RecordCall, &sink), nullptr);
    ExUnregisterCallback(reg);
    ObDereferenceObject(again);
    ObDereferenceObject(first);

    // A permanent object stays in the namespace without references.
    ASSERT_EQ(Open(u"\\Callback\\AudioHalAddr42", 0, FALSE, TRUE, &again), STATUS_SUCCESS);
    ObDereferenceObject(again);
}

TEST_F(CallbackTest, TemporaryObjectLeavesTheNamespaceWithItsLastReference)
{
    PCALLBACK_OBJECT cb = nullptr;
    ASSERT_EQ(Open(u"\\Callback\\Temporary", 0, TRUE, TRUE, &cb), STATUS_SUCCESS);
    ObDereferenceObject(cb);
    EXPECT_EQ(Open(u"\\Callback\\Temporary", 0, FALSE, TRUE, &cb), STATUS_OBJECT_NAME_NOT_FOUND);
}

TEST_F(CallbackTest, CaseSensitiveLookupNeedsTheExactName)
{
    PCALLBACK_OBJECT cb = nullptr, other = nullptr;
    ASSERT_EQ(Open(u"\\Callback\\Exact", OBJ_PERMANENT, TRUE, TRUE, &cb), STATUS_SUCCESS);
    EXPECT_EQ(Open(u"\\Callback\\EXACT", 0, FALSE, TRUE, &other), STATUS_OBJECT_NAME_NOT_FOUND);
    ObDereferenceObject(cb);
}

TEST_F(CallbackTest, UnregisteringFromInsideItsOwnNotificationIsAViolation)
{
    PCALLBACK_OBJECT cb = nullptr;
    ASSERT_EQ(Open(u"\\Callback\\SelfRemoving", 0, TRUE, TRUE, &cb), STATUS_SUCCESS);
    static PVOID reg;
    reg = ExRegisterCallback(cb, [](PVOID, PVOID, PVOID) { ExUnregisterCallback(reg); }, nullptr);
    ExNotifyCallback(cb, nullptr, nullptr);
    auto violations = TakeViolations();
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].call, "ExUnregisterCallback");
    ExUnregisterCallback(reg);
    ObDereferenceObject(cb);
}

TEST_F(CallbackTest, RegistrationFailsUnderFaultInjection)
{
    PCALLBACK_OBJECT cb = nullptr;
    ASSERT_EQ(Open(u"\\Callback\\Faulty", 0, TRUE, TRUE, &cb), STATUS_SUCCESS);
    NtVerifierFailNthAllocation(1);
    EXPECT_EQ(ExRegisterCallback(cb, [](PVOID, PVOID, PVOID) {}, nullptr), nullptr);
    ObDereferenceObject(cb);
}

TEST_F(CallbackTest, ALeftOverRegistrationIsALeakOfTheDriver)
{
    PCALLBACK_OBJECT cb = nullptr;
    ASSERT_EQ(Open(u"\\Callback\\Leaky", 0, TRUE, TRUE, &cb), STATUS_SUCCESS);
    PVOID reg = ExRegisterCallback(cb, [](PVOID, PVOID, PVOID) {}, nullptr);
    EXPECT_EQ(NtPoolOutstandingBlocksWithTag(Owner(), KX_POOL_TAG("CbRg")), 1u);
    ExUnregisterCallback(reg);
    EXPECT_EQ(NtPoolOutstandingBlocksWithTag(Owner(), KX_POOL_TAG("CbRg")), 0u);
    ObDereferenceObject(cb);
}

}  // namespace
}  // namespace kx::nt::test
