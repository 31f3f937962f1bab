// Each verifier check fires on a deliberate misuse and names the call;
// leak reports name tag and size; fault injection fails exactly what it
// was asked to.
#include "support/core_fixture.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace kx::nt::test {
namespace {

using VerifierTest = CoreTest;

constexpr ULONG kTag = KX_POOL_TAG("VfTg");

struct MisuseCase {
    const char* name;
    NT_VIOLATION kind;
    const char* call;
    const char* messagePart;
    std::function<void()> misuse;
};

VOID NoOpDpc(PKDPC, PVOID, PVOID, PVOID) {}

TEST_F(VerifierTest, EachMisuseStopsWithAMessageNamingTheCall)
{
    const MisuseCase cases[] = {
        {"wait with a time-out at dispatch level", NtViolationIrql, "KeWaitForSingleObject", "non-zero time-out",
         [] {
             KEVENT e;
             KeInitializeEvent(&e, NotificationEvent, FALSE);
             LARGE_INTEGER t;
             t.QuadPart = -10000;
             KIRQL old;
             KeRaiseIrql(DISPATCH_LEVEL, &old);
             EXPECT_EQ(KeWaitForSingleObject(&e, Executive, KernelMode, FALSE, &t), STATUS_TIMEOUT);
             KeLowerIrql(old);
         }},
        {"wait without time-out at dispatch level", NtViolationIrql, "KeWaitForMultipleObjects", "DISPATCH_LEVEL",
         [] {
             KEVENT e;
             KeInitializeEvent(&e, NotificationEvent, FALSE);
             PVOID objects[1] = {&e};
             KIRQL old;
             KeRaiseIrql(DISPATCH_LEVEL, &old);
             KeWaitForMultipleObjects(1, objects, WaitAny, Executive, KernelMode, FALSE, nullptr, nullptr);
             KeLowerIrql(old);
         }},
        {"delay at dispatch level", NtViolationIrql, "KeDelayExecutionThread", "IRQL 2",
         [] {
             LARGE_INTEGER t;
             t.QuadPart = -10000;
             KIRQL old;
             KeRaiseIrql(DISPATCH_LEVEL, &old);
             KeDelayExecutionThread(KernelMode, FALSE, &t);
             KeLowerIrql(old);
         }},
        {"paged allocation at dispatch level", NtViolationIrql, "ExAllocatePoolWithTag", "paged pool",
         [] {
             KIRQL old;
             KeRaiseIrql(DISPATCH_LEVEL, &old);
             EXPECT_EQ(ExAllocatePoolWithTag(PagedPool, 16, kTag), nullptr);
             KeLowerIrql(old);
         }},
        {"spin lock released twice", NtViolationSpinLock, "KeReleaseSpinLock", "not held",
         [] {
             KSPIN_LOCK lock;
             KeInitializeSpinLock(&lock);
             KIRQL old;
             KeAcquireSpinLock(&lock, &old);
             KeReleaseSpinLock(&lock, old);
             KeReleaseSpinLock(&lock, old);
         }},
        {"spin lock released at the wrong level", NtViolationSpinLock, "KeReleaseSpinLock", "not DISPATCH_LEVEL",
         [] {
             KSPIN_LOCK lock;
             KeInitializeSpinLock(&lock);
             KIRQL old, dpc;
             KeAcquireSpinLock(&lock, &old);
             KeRaiseIrql(HIGH_LEVEL, &dpc);
             KeReleaseSpinLock(&lock, old);
             KeLowerIrql(dpc);
             KeReleaseSpinLock(&lock, old);
         }},
        {"spin lock taken at DPC level from passive level", NtViolationSpinLock, "KeAcquireSpinLockAtDpcLevel",
         "below DISPATCH_LEVEL",
         [] {
             KSPIN_LOCK lock;
             KeInitializeSpinLock(&lock);
             KeAcquireSpinLockAtDpcLevel(&lock);
             KIRQL old;
             KeRaiseIrql(DISPATCH_LEVEL, &old);
             KeReleaseSpinLockFromDpcLevel(&lock);
             KeLowerIrql(old);
         }},
        {"spin lock in fresh pool taken without initialisation", NtViolationUninitialized, "KeAcquireSpinLock",
         "not initialised",
         [] {
             auto* lock = static_cast<PKSPIN_LOCK>(ExAllocatePoolWithTag(NonPagedPool, sizeof(KSPIN_LOCK), kTag));
             KIRQL old;
             KeAcquireSpinLock(lock, &old);
             KeLowerIrql(old);
             ExFreePoolWithTag(lock, kTag);
         }},
        {"double free", NtViolationPoolDoubleFree, "ExFreePool", "already freed",
         [] {
             PVOID p = ExAllocatePoolWithTag(NonPagedPool, 32, kTag);
             ExFreePool(p);
             ExFreePool(p);
         }},
        {"free of a pointer the pool never returned", NtViolationPoolBadFree, "ExFreePool", "not returned by the pool",
         [] {
             static char notPool[16];
             ExFreePool(notPool);
         }},
        {"free of a pointer inside a block", NtViolationPoolBadFree, "ExFreePoolWithTag", "not returned by the pool",
         [] {
             auto* p = static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPool, 32, kTag));
             ExFreePoolWithTag(p + 8, kTag);
             ExFreePoolWithTag(p, kTag);
         }},
        {"free with another tag", NtViolationPoolTagMismatch, "ExFreePoolWithTag", "'VfTg', freed with tag 'Othr'",
         [] {
             PVOID p = ExAllocatePoolWithTag(NonPagedPool, 32, kTag);
             ExFreePoolWithTag(p, KX_POOL_TAG("Othr"));
             ExFreePoolWithTag(p, kTag);
         }},
        {"free of pool that holds a queued timer", NtViolationPoolFreeActive, "ExFreePool", "queued timer",
         [] {
             auto* t = static_cast<PKTIMER>(ExAllocatePoolWithTag(NonPagedPool, sizeof(KTIMER), kTag));
             KeInitializeTimer(t);
             LARGE_INTEGER due;
             due.QuadPart = -10000;
             KeSetTimer(t, due, nullptr);
             ExFreePool(t);
             KeCancelTimer(t);
             ExFreePool(t);
         }},
        {"free of pool that holds a queued DPC", NtViolationPoolFreeActive, "ExFreePoolWithTag", "queued DPC",
         [] {
             struct Holder {
                 ULONG Before;
                 KDPC Dpc;
             };
             auto* h = static_cast<Holder*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(Holder), kTag));
             KeInitializeDpc(&h->Dpc, NoOpDpc, nullptr);
             {
                 DpcThreadHold hold;
                 KeInsertQueueDpc(&h->Dpc, nullptr, nullptr);
                 ExFreePoolWithTag(h, kTag);
                 KeRemoveQueueDpc(&h->Dpc);
             }
             ExFreePoolWithTag(h, kTag);
         }},
        {"allocation of size zero", NtViolationPoolZeroSize, "ExAllocatePoolWithTag", "size zero (tag 'VfTg')",
         [] { EXPECT_EQ(ExAllocatePoolWithTag(NonPagedPool, 0, kTag), nullptr); }},
        {"mutex released by a thread that does not own it", NtViolationMutex, "KeReleaseMutex", "not owned",
         [] {
             KMUTEX m;
             KeInitializeMutex(&m, 0);
             KeReleaseMutex(&m, FALSE);
         }},
        {"IRQL lowered above the current level", NtViolationIrql, "KeLowerIrql", "above the current IRQL",
         [] { KeLowerIrql(DISPATCH_LEVEL); }},
        {"wait on an uninitialised event", NtViolationUninitialized, "KeWaitForSingleObject", "not an initialised",
         [] {
             KEVENT e{};
             LARGE_INTEGER zero;
             zero.QuadPart = 0;
             KeWaitForSingleObject(&e, Executive, KernelMode, FALSE, &zero);
         }},
        {"dereference of something that is not an object", NtViolationObject, "ObDereferenceObject",
         "not a counted object",
         [] {
             static int notAnObject;
             ObDereferenceObject(&notAnObject);
         }},
    };
    for (const MisuseCase& c : cases) {
        SCOPED_TRACE(c.name);
        TakeViolations();
        c.misuse();
        auto violations = TakeViolations();
        ASSERT_EQ(violations.size(), 1u);
        EXPECT_EQ(violations[0].kind, c.kind);
        EXPECT_EQ(violations[0].call, c.call);
        EXPECT_NE(violations[0].message.find(c.messagePart), std::string::npos) << violations[0].message;
        EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
    }
}

TEST_F(VerifierTest, FreeOfAQueuedWorkItemIsRefused)
{
    struct Gate {
        KEVENT Release;
    };
    static Gate gate;
    KeInitializeEvent(&gate.Release, NotificationEvent, FALSE);
    PIO_WORKITEM blocker = IoAllocateWorkItem(nullptr);
    PIO_WORKITEM queued = IoAllocateWorkItem(nullptr);
    ASSERT_TRUE(blocker && queued);
    IoQueueWorkItem(
        blocker, [](PDEVICE_OBJECT, PVOID) { KeWaitForSingleObject(&gate.Release, Executive, KernelMode, FALSE, nullptr); },
        DelayedWorkQueue, nullptr);
    IoQueueWorkItem(queued, [](PDEVICE_OBJECT, PVOID) {}, DelayedWorkQueue, nullptr);
    IoFreeWorkItem(queued);
    auto violations = TakeViolations();
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].kind, NtViolationPoolFreeActive);
    EXPECT_EQ(violations[0].call, "IoFreeWorkItem");
    KeSetEvent(&gate.Release, 0, FALSE);
    NtSimRunUntilIdle();
    IoFreeWorkItem(queued);
    IoFreeWorkItem(blocker);
}

TEST_F(VerifierTest, LeakReportNamesEveryBlockWithTagAndSize)
{
    NT_POOL_OWNER driver = NtPoolCreateOwner("KELVANEX");
    NT_POOL_OWNER previous = NtPoolSetDefaultOwner(driver);
    PVOID adapter = ExAllocatePoolWithTag(NonPagedPool, 96, KX_POOL_TAG("PcCr"));
    PVOID stream = ExAllocatePoolWithTag(PagedPool, 40, KX_POOL_TAG("Wdm "));
    NtPoolSetDefaultOwner(previous);
    PVOID mine = ExAllocatePoolWithTag(NonPagedPool, 8, kTag);

    PVOID standIn;
    {
        NtPoolSetDefaultOwner(driver);
        NtPoolOwnerScope system(NT_POOL_OWNER_SYSTEM);
        standIn = ExAllocatePoolWithTag(NonPagedPool, 12, KX_POOL_TAG("Bus "));
        NtPoolSetDefaultOwner(previous);
    }
    EXPECT_EQ(NtPoolOutstandingBlocksWithTag(NT_POOL_OWNER_SYSTEM, KX_POOL_TAG("Bus ")), 1u);

    EXPECT_FALSE(NtVerifierCheckNoLeaks(driver, "DriverUnload"));
    auto violations = TakeViolations();
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].kind, NtViolationPoolLeak);
    EXPECT_EQ(violations[0].call, "DriverUnload");
    const std::string& m = violations[0].message;
    EXPECT_NE(m.find("KELVANEX still holds 2 pool block(s), 136 bytes"), std::string::npos) << m;
    EXPECT_NE(m.find("tag 'PcCr' size 96"), std::string::npos) << m;
    EXPECT_NE(m.find("tag 'Wdm ' size 40"), std::string::npos) << m;
    EXPECT_EQ(m.find("VfTg"), std::string::npos) << "another owner's block is not the driver's leak";

    ExFreePool(adapter);
    ExFreePool(stream);
    EXPECT_TRUE(NtVerifierCheckNoLeaks(driver, "DriverUnload"));
    EXPECT_TRUE(TakeViolations().empty());
    ExFreePool(mine);
    ExFreePool(standIn);
}

// A driver-like constructor: three allocations, each failure unwinds what
// was made and returns STATUS_INSUFFICIENT_RESOURCES.
NTSTATUS CreateThreePart(PVOID parts[3])
{
    static const ULONG tags[3] = {KX_POOL_TAG("Prt1"), KX_POOL_TAG("Prt2"), KX_POOL_TAG("Prt3")};
    for (int i = 0; i < 3; ++i) {
        parts[i] = ExAllocatePoolWithTag(NonPagedPool, 24, tags[i]);
        if (!parts[i]) {
            while (i-- > 0)
                ExFreePoolWithTag(parts[i], tags[i]);
            return STATUS_INSUFFICIENT_RESOURCES;
        }
    }
    return STATUS_SUCCESS;
}

void FreeThreePart(PVOID parts[3])
{
    for (int i = 0; i < 3; ++i)
        ExFreePool(parts[i]);
}

TEST_F(VerifierTest, FailNthAllocationFailsExactlyThatOne)
{
    for (ULONG n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        NtVerifierFailNthAllocation(n);
        PVOID blocks[6];
        for (ULONG i = 1; i <= 6; ++i) {
            blocks[i - 1] = ExAllocatePoolWithTag(NonPagedPool, 16, kTag);
            EXPECT_EQ(blocks[i - 1] == nullptr, i == n) << "allocation " << i;
        }
        for (PVOID b : blocks)
            if (b)
                ExFreePool(b);
    }
    EXPECT_EQ(NtVerifierInjectedFailureCount(), 5u);
}

TEST_F(VerifierTest, InjectedFailureFlowsUpAsInsufficientResources)
{
    for (ULONG n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        NtVerifierFailNthAllocation(n);
        PVOID parts[3];
        NTSTATUS status = CreateThreePart(parts);
        EXPECT_EQ(status, n <= 3 ? STATUS_INSUFFICIENT_RESOURCES : STATUS_SUCCESS);
        if (NT_SUCCESS(status))
            FreeThreePart(parts);
        EXPECT_EQ(NtPoolOutstandingBlocks(Owner()), 0u);
    }
}

TEST_F(VerifierTest, FailingATagFailsOnlyThatTag)
{
    NtVerifierFailAllocationsWithTag(KX_POOL_TAG("Prt2"), TRUE);
    PVOID parts[3];
    EXPECT_EQ(CreateThreePart(parts), STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(CreateThreePart(parts), STATUS_INSUFFICIENT_RESOURCES);
    PVOID other = ExAllocatePoolWithTag(NonPagedPool, 8, kTag);
    EXPECT_NE(other, nullptr);
    ExFreePool(other);
    NtVerifierFailAllocationsWithTag(KX_POOL_TAG("Prt2"), FALSE);
    ASSERT_EQ(CreateThreePart(parts), STATUS_SUCCESS);
    FreeThreePart(parts);
    EXPECT_EQ(NtVerifierInjectedFailureCount(), 2u);
}

TEST_F(VerifierTest, PoolBlocksAreAlignedAndFilledAsRequested)
{
    struct Case {
        POOL_TYPE type;
        uintptr_t alignment;
    } cases[] = {{NonPagedPool, 16}, {PagedPool, 16}, {NonPagedPoolCacheAligned, 64}, {PagedPoolCacheAligned, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        auto* p = static_cast<PUCHAR>(ExAllocatePoolWithTag(c.type, 100, kTag));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
        SIZE_T size = 0;
        ULONG tag = 0;
        EXPECT_TRUE(NtPoolQueryBlock(p, &size, &tag));
        EXPECT_EQ(size, 100u);
        EXPECT_EQ(tag, kTag);
        ExFreePoolWithTag(p, kTag);
    }
    auto* zeroed = static_cast<PUCHAR>(ExAllocatePool2(POOL_FLAG_NON_PAGED, 64, kTag));
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(zeroed[i], 0);
    ExFreePool(zeroed);
}

TEST_F(VerifierTest, ASimulatedDeadlockIsReportedWithTheWaits)
{
    NtSimSetDeadlockTimeout(50);
    static KEVENT never;
    KeInitializeEvent(&never, NotificationEvent, FALSE);
    ULONG before = NtVerifierViolationCount();
    // An unknown thread (the clock does not wait for it) ends the wait once
    // the report was made.
    std::thread rescuer([before] {
        while (NtVerifierViolationCount() == before)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        KeSetEvent(&never, 0, FALSE);
    });
    EXPECT_EQ(KeWaitForSingleObject(&never, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    rescuer.join();
    auto violations = TakeViolations();
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].kind, NtViolationDeadlock);
    EXPECT_EQ(violations[0].call, "KeWaitForSingleObject");
    EXPECT_NE(violations[0].message.find("test (KeWaitForSingleObject, 1 objects)"), std::string::npos)
        << violations[0].message;
}

TEST(VerifierDeathTest, DefaultHandlerAbortsWithAMessageNamingTheCall)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            NtSimReset();
            ExAllocatePoolWithTag(NonPagedPool, 0, KX_POOL_TAG("Zero"));
        },
        "KERNEL VERIFIER: ExAllocatePoolWithTag: allocation of size zero \\(tag 'Zero'\\)");
    EXPECT_DEATH(
        {
            NtSimReset();
            KSPIN_LOCK lock;
            KeInitializeSpinLock(&lock);
            KeReleaseSpinLock(&lock, PASSIVE_LEVEL);
        },
        "KERNEL VERIFIER: KeReleaseSpinLock: spin lock .* is not held");
}

}  // namespace
}  // namespace kx::nt::test
