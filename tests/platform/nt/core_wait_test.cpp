// Events, mutexes, semaphores and waits with and without time-outs, on the
// simulated clock.
#include "support/core_fixture.h"

namespace kx::nt::test {
namespace {

using WaitTest = CoreTest;

TEST_F(WaitTest, SetEventReturnsThePreviousState)
{
    for (EVENT_TYPE type : {NotificationEvent, SynchronizationEvent}) {
        KEVENT e;
        KeInitializeEvent(&e, type, FALSE);
        EXPECT_EQ(KeSetEvent(&e, 0, FALSE), 0);
        EXPECT_EQ(KeSetEvent(&e, 0, FALSE), 1);
        EXPECT_EQ(KeResetEvent(&e), 1);
        EXPECT_EQ(KeReadStateEvent(&e), 0);
    }
}

// A wait on an object that never becomes signalled: the time-out decides
// the status and exactly how far the simulated clock moves.
struct TimeoutCase {
    const char* name;
    LONGLONG timeout;  // 100 ns units; INT64_MIN for none given (signalled object)
    bool signalled;
    NTSTATUS expected;
    ULONGLONG elapsed;
};

TEST_F(WaitTest, TimeoutsDecideStatusAndElapsedTime)
{
    const TimeoutCase cases[] = {
        {"zero time-out, not signalled", 0, false, STATUS_TIMEOUT, 0},
        {"zero time-out, signalled", 0, true, STATUS_SUCCESS, 0},
        {"10 ms relative", -10 * LONGLONG(kMs), false, STATUS_TIMEOUT, 10 * kMs},
        {"1 tick relative", -1, false, STATUS_TIMEOUT, 1},
        {"5 s relative", -5000 * LONGLONG(kMs), false, STATUS_TIMEOUT, 5000 * kMs},
        {"signalled with 1 s time-out", -1000 * LONGLONG(kMs), true, STATUS_SUCCESS, 0},
    };
    for (const TimeoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        KEVENT e;
        KeInitializeEvent(&e, NotificationEvent, c.signalled);
        LARGE_INTEGER t;
        t.QuadPart = c.timeout;
        ULONGLONG start = KeQueryInterruptTime();
        EXPECT_EQ(KeWaitForSingleObject(&e, Executive, KernelMode, FALSE, &t), c.expected);
        EXPECT_EQ(KeQueryInterruptTime() - start, c.elapsed);
    }
}

TEST_F(WaitTest, AbsoluteTimeoutIsSystemTime)
{
    LARGE_INTEGER now;
    KeQuerySystemTime(&now);
    LARGE_INTEGER due;
    due.QuadPart = now.QuadPart + 250 * LONGLONG(kMs);
    KEVENT e;
    KeInitializeEvent(&e, NotificationEvent, FALSE);
    EXPECT_EQ(KeWaitForSingleObject(&e, Executive, KernelMode, FALSE, &due), STATUS_TIMEOUT);
    LARGE_INTEGER after;
    KeQuerySystemTime(&after);
    EXPECT_EQ(after.QuadPart, due.QuadPart);
}

TEST_F(WaitTest, DelayMovesTheClockByTheInterval)
{
    ULONGLONG start = KeQueryInterruptTime();
    LARGE_INTEGER interval = RelativeMs(1500);
    EXPECT_EQ(KeDelayExecutionThread(KernelMode, FALSE, &interval), STATUS_SUCCESS);
    EXPECT_EQ(KeQueryInterruptTime() - start, 1500 * kMs);
    LARGE_INTEGER counter = KeQueryPerformanceCounter(nullptr);
    EXPECT_EQ(static_cast<ULONGLONG>(counter.QuadPart), KeQueryInterruptTime());
}

// Signals an event from a system thread after a simulated delay.
struct Signaller {
    PKEVENT Event;
    LONGLONG DelayMs;
};

VOID SignalAfterDelay(PVOID context)
{
    auto* s = static_cast<Signaller*>(context);
    LARGE_INTEGER interval;
    interval.QuadPart = -s->DelayMs * LONGLONG(kMs);
    KeDelayExecutionThread(KernelMode, FALSE, &interval);
    KeSetEvent(s->Event, 0, FALSE);
}

PKTHREAD StartThread(PKSTART_ROUTINE routine, PVOID context)
{
    HANDLE handle = nullptr;
    EXPECT_EQ(PsCreateSystemThread(&handle, THREAD_ALL_ACCESS, nullptr, nullptr, nullptr, routine, context),
              STATUS_SUCCESS);
    PVOID thread = nullptr;
    EXPECT_EQ(ObReferenceObjectByHandle(handle, THREAD_ALL_ACCESS, *PsThreadType, KernelMode, &thread, nullptr),
              STATUS_SUCCESS);
    EXPECT_EQ(ObCloseHandle(handle, KernelMode), STATUS_SUCCESS);
    return static_cast<PKTHREAD>(thread);
}

void JoinThread(PKTHREAD thread)
{
    EXPECT_EQ(KeWaitForSingleObject(thread, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    ObDereferenceObject(thread);
}

TEST_F(WaitTest, WaitEndsWhenAnotherThreadSignalsBeforeTheTimeout)
{
    KEVENT e;
    KeInitializeEvent(&e, SynchronizationEvent, FALSE);
    Signaller s{&e, 30};
    ULONGLONG start = KeQueryInterruptTime();
    PKTHREAD thread = StartThread(SignalAfterDelay, &s);
    LARGE_INTEGER timeout = RelativeMs(100);
    EXPECT_EQ(KeWaitForSingleObject(&e, Executive, KernelMode, FALSE, &timeout), STATUS_SUCCESS);
    EXPECT_EQ(KeQueryInterruptTime() - start, 30 * kMs);
    EXPECT_EQ(KeReadStateEvent(&e), 0) << "a synchronization event resets when it satisfies a wait";
    JoinThread(thread);
}

TEST_F(WaitTest, WaitAnyReportsTheFirstSignalledObjectAndWaitAllNeedsAll)
{
    KEVENT events[3];
    for (KEVENT& e : events)
        KeInitializeEvent(&e, NotificationEvent, FALSE);
    PVOID objects[3] = {&events[0], &events[1], &events[2]};
    KeSetEvent(&events[2], 0, FALSE);
    KeSetEvent(&events[1], 0, FALSE);
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    EXPECT_EQ(KeWaitForMultipleObjects(3, objects, WaitAny, Executive, KernelMode, FALSE, &zero, nullptr),
              STATUS_WAIT_0 + 1);
    LARGE_INTEGER timeout = RelativeMs(20);
    EXPECT_EQ(KeWaitForMultipleObjects(3, objects, WaitAll, Executive, KernelMode, FALSE, &timeout, nullptr),
              STATUS_TIMEOUT);

    Signaller s{&events[0], 5};
    PKTHREAD thread = StartThread(SignalAfterDelay, &s);
    EXPECT_EQ(KeWaitForMultipleObjects(3, objects, WaitAll, Executive, KernelMode, FALSE, nullptr, nullptr),
              STATUS_WAIT_0);
    JoinThread(thread);
}

TEST_F(WaitTest, SynchronizationEventReleasesOneWaiterPerSet)
{
    KEVENT gate;
    KeInitializeEvent(&gate, SynchronizationEvent, FALSE);
    static LONG passed;
    passed = 0;
    auto waiter = [](PVOID context) {
        KeWaitForSingleObject(context, Executive, KernelMode, FALSE, nullptr);
        InterlockedIncrement(&passed);
    };
    PKTHREAD a = StartThread(waiter, &gate);
    PKTHREAD b = StartThread(waiter, &gate);
    NtSimRunUntilIdle();
    EXPECT_EQ(passed, 0);
    KeSetEvent(&gate, 0, FALSE);
    NtSimRunUntilIdle();
    EXPECT_EQ(passed, 1);
    KeSetEvent(&gate, 0, FALSE);
    JoinThread(a);
    JoinThread(b);
    EXPECT_EQ(passed, 2);
}

TEST_F(WaitTest, MutexIsRecursiveForItsOwner)
{
    KMUTEX m;
    KeInitializeMutex(&m, 0);
    EXPECT_EQ(KeReadStateMutex(&m), 1);
    for (int depth = 1; depth <= 3; ++depth)
        ASSERT_EQ(KeWaitForSingleObject(&m, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    EXPECT_EQ(KeReadStateMutex(&m), -2);

    // Another thread cannot take it until the owner released it as often as it acquired it.
    struct Probe {
        PKMUTEX Mutex;
        NTSTATUS Status;
    } probe{&m, STATUS_PENDING};
    auto tryTake = [](PVOID context) {
        auto* p = static_cast<Probe*>(context);
        LARGE_INTEGER zero;
        zero.QuadPart = 0;
        p->Status = KeWaitForSingleObject(p->Mutex, Executive, KernelMode, FALSE, &zero);
        if (p->Status == STATUS_SUCCESS)
            KeReleaseMutex(p->Mutex, FALSE);
    };
    EXPECT_EQ(KeReleaseMutex(&m, FALSE), -2);
    EXPECT_EQ(KeReleaseMutex(&m, FALSE), -1);
    JoinThread(StartThread(tryTake, &probe));
    EXPECT_EQ(probe.Status, STATUS_TIMEOUT);
    EXPECT_EQ(KeReleaseMutex(&m, FALSE), 0);
    JoinThread(StartThread(tryTake, &probe));
    EXPECT_EQ(probe.Status, STATUS_SUCCESS);
    EXPECT_EQ(KeReadStateMutex(&m), 1);
}

TEST_F(WaitTest, MutexPassesToTheWaiterInWaitOrder)
{
    KMUTEX m;
    KeInitializeMutex(&m, 0);
    ASSERT_EQ(KeWaitForSingleObject(&m, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    struct Shared {
        PKMUTEX Mutex;
        LONG Order[2];
        LONG Next;
    };
    static Shared shared;
    shared = Shared{&m, {-1, -1}, 0};
    static LONG ids[2] = {0, 1};
    auto taker = [](PVOID context) {
        LONG id = *static_cast<LONG*>(context);
        KeWaitForSingleObject(shared.Mutex, Executive, KernelMode, FALSE, nullptr);
        shared.Order[shared.Next++] = id;
        KeReleaseMutex(shared.Mutex, FALSE);
    };
    PKTHREAD first = StartThread(taker, &ids[0]);
    NtSimRunUntilIdle();
    PKTHREAD second = StartThread(taker, &ids[1]);
    NtSimRunUntilIdle();
    KeReleaseMutex(&m, FALSE);
    JoinThread(first);
    JoinThread(second);
    EXPECT_EQ(shared.Order[0], 0);
    EXPECT_EQ(shared.Order[1], 1);
}

TEST_F(WaitTest, SemaphoreCountsReleases)
{
    KSEMAPHORE s;
    KeInitializeSemaphore(&s, 0, 2);
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    EXPECT_EQ(KeWaitForSingleObject(&s, Executive, KernelMode, FALSE, &zero), STATUS_TIMEOUT);
    EXPECT_EQ(KeReleaseSemaphore(&s, 0, 2, FALSE), 0);
    EXPECT_EQ(KeWaitForSingleObject(&s, Executive, KernelMode, FALSE, &zero), STATUS_SUCCESS);
    EXPECT_EQ(KeWaitForSingleObject(&s, Executive, KernelMode, FALSE, &zero), STATUS_SUCCESS);
    EXPECT_EQ(KeWaitForSingleObject(&s, Executive, KernelMode, FALSE, &zero), STATUS_TIMEOUT);
}

TEST_F(WaitTest, FastMutexExcludesOtherThreads)
{
    struct Probe {
        FAST_MUTEX Mutex;
        KEVENT Go;
        KEVENT Done;
        BOOLEAN Got;
    };
    static Probe probe;
    ExInitializeFastMutex(&probe.Mutex);
    KeInitializeEvent(&probe.Go, SynchronizationEvent, FALSE);
    KeInitializeEvent(&probe.Done, SynchronizationEvent, FALSE);
    auto tryTake = [](PVOID) {
        for (int round = 0; round < 2; ++round) {
            KeWaitForSingleObject(&probe.Go, Executive, KernelMode, FALSE, nullptr);
            probe.Got = ExTryToAcquireFastMutex(&probe.Mutex);
            if (probe.Got)
                ExReleaseFastMutex(&probe.Mutex);
            KeSetEvent(&probe.Done, 0, FALSE);
        }
    };
    PKTHREAD thread = StartThread(tryTake, nullptr);
    ExAcquireFastMutex(&probe.Mutex);
    EXPECT_EQ(KeGetCurrentIrql(), APC_LEVEL);
    KeSetEvent(&probe.Go, 0, FALSE);
    KeWaitForSingleObject(&probe.Done, Executive, KernelMode, FALSE, nullptr);
    EXPECT_FALSE(probe.Got);
    ExReleaseFastMutex(&probe.Mutex);
    EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
    KeSetEvent(&probe.Go, 0, FALSE);
    KeWaitForSingleObject(&probe.Done, Executive, KernelMode, FALSE, nullptr);
    EXPECT_TRUE(probe.Got);
    JoinThread(thread);
}

}  // namespace
}  // namespace kx::nt::test
