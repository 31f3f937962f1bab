// System threads, work items, handles and the threads the clock waits for.
#include "support/core_fixture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

namespace kx::nt::test {
namespace {

using ThreadTest = CoreTest;

HANDLE Start(PKSTART_ROUTINE routine, PVOID context)
{
    HANDLE handle = nullptr;
    EXPECT_EQ(PsCreateSystemThread(&handle, THREAD_ALL_ACCESS, nullptr, nullptr, nullptr, routine, context),
              STATUS_SUCCESS);
    return handle;
}

PKTHREAD ThreadOf(HANDLE handle)
{
    PVOID object = nullptr;
    EXPECT_EQ(ObReferenceObjectByHandle(handle, SYNCHRONIZE, *PsThreadType, KernelMode, &object, nullptr),
              STATUS_SUCCESS);
    return static_cast<PKTHREAD>(object);
}

TEST_F(ThreadTest, TerminatedThreadSignalsItsObjectAndSkipsTheRest)
{
    struct State {
        LONG Before = 0;
        LONG After = 0;
        KIRQL Irql = HIGH_LEVEL;
        BOOLEAN System = FALSE;
    };
    static State state;
    state = State{};
    HANDLE handle = Start(
        [](PVOID) {
            state.Irql = KeGetCurrentIrql();
            state.System = PsIsSystemThread(PsGetCurrentThread());
            state.Before = 1;
            PsTerminateSystemThread(STATUS_SUCCESS);
            state.After = 1;
        },
        nullptr);
    PKTHREAD thread = ThreadOf(handle);
    EXPECT_EQ(ObCloseHandle(handle, KernelMode), STATUS_SUCCESS);
    EXPECT_EQ(ObCloseHandle(handle, KernelMode), STATUS_INVALID_HANDLE);
    EXPECT_EQ(KeWaitForSingleObject(thread, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    ObDereferenceObject(thread);  // the ending thread may still hold its own reference
    EXPECT_EQ(state.Before, 1);
    EXPECT_EQ(state.After, 0);
    EXPECT_EQ(state.Irql, PASSIVE_LEVEL);
    EXPECT_TRUE(state.System);
}

TEST_F(ThreadTest, PriorityAndHandleChecks)
{
    static KEVENT stop;
    KeInitializeEvent(&stop, NotificationEvent, FALSE);
    HANDLE handle = Start([](PVOID) { KeWaitForSingleObject(&stop, Executive, KernelMode, FALSE, nullptr); }, nullptr);
    PKTHREAD thread = ThreadOf(handle);
    EXPECT_EQ(KeSetPriorityThread(thread, 24), 8);
    EXPECT_EQ(KeQueryPriorityThread(thread), 24);

    PVOID object = nullptr;
    EXPECT_EQ(ObReferenceObjectByHandle(handle, 0, *ExCallbackObjectType, KernelMode, &object, nullptr),
              STATUS_OBJECT_TYPE_MISMATCH);
    EXPECT_EQ(ObReferenceObjectByHandle(reinterpret_cast<HANDLE>(0x7777), 0, nullptr, KernelMode, &object, nullptr),
              STATUS_INVALID_HANDLE);
    OBJECT_HANDLE_INFORMATION info{};
    ASSERT_EQ(ObReferenceObjectByHandle(handle, 0, nullptr, KernelMode, &object, &info), STATUS_SUCCESS);
    EXPECT_EQ(object, thread);
    EXPECT_EQ(info.GrantedAccess, THREAD_ALL_ACCESS);
    ObDereferenceObject(object);
    ObCloseHandle(handle, KernelMode);

    KeSetEvent(&stop, 0, FALSE);
    KeWaitForSingleObject(thread, Executive, KernelMode, FALSE, nullptr);
    ObDereferenceObject(thread);
}

TEST_F(ThreadTest, WorkItemsRunInQueueOrderAtPassiveLevel)
{
    struct Run {
        int id;
        KIRQL irql;
    };
    static std::vector<Run> runs;
    runs.clear();
    static int ids[4] = {0, 1, 2, 3};
    PIO_WORKITEM items[4];
    for (int i = 0; i < 4; ++i) {
        items[i] = IoAllocateWorkItem(nullptr);
        ASSERT_NE(items[i], nullptr);
    }
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);  // queued from a DPC-like context
    for (int i = 0; i < 4; ++i)
        IoQueueWorkItem(
            items[i], [](PDEVICE_OBJECT, PVOID context) { runs.push_back({*static_cast<int*>(context), KeGetCurrentIrql()}); },
            DelayedWorkQueue, &ids[i]);
    KeLowerIrql(old);
    NtSimRunUntilIdle();
    ASSERT_EQ(runs.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(runs[i].id, i);
        EXPECT_EQ(runs[i].irql, PASSIVE_LEVEL);
        IoFreeWorkItem(items[i]);
    }
}

TEST_F(ThreadTest, WorkItemMayFreeItselfAndAWorkItemLeakIsReported)
{
    PIO_WORKITEM item = IoAllocateWorkItem(nullptr);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(NtPoolOutstandingBlocksWithTag(Owner(), KX_POOL_TAG("IoWk")), 1u);
    IoQueueWorkItem(item, [](PDEVICE_OBJECT, PVOID context) { IoFreeWorkItem(static_cast<PIO_WORKITEM>(context)); },
                    CriticalWorkQueue, item);
    NtSimRunUntilIdle();
    EXPECT_EQ(NtPoolOutstandingBlocksWithTag(Owner(), KX_POOL_TAG("IoWk")), 0u);
}

TEST_F(ThreadTest, TimerDpcQueuesAWorkItemThatWaitsOnTheClock)
{
    // The selective-suspend shape: a periodic timer's DPC queues a work item,
    // which runs at passive level and may itself wait.
    struct Idle {
        KTIMER Timer;
        KDPC Dpc;
        PIO_WORKITEM Item;
        LONG Queued;
        LONG Ran;
        ULONGLONG LastRun;
    };
    static Idle idle;
    idle = Idle{};
    idle.Item = IoAllocateWorkItem(nullptr);
    KeInitializeTimerEx(&idle.Timer, NotificationTimer);
    KeInitializeDpc(
        &idle.Dpc,
        [](PKDPC, PVOID, PVOID, PVOID) {
            if (InterlockedCompareExchange(&idle.Queued, 1, 0) == 0)
                IoQueueWorkItem(
                    idle.Item,
                    [](PDEVICE_OBJECT, PVOID) {
                        LARGE_INTEGER d;
                        d.QuadPart = -100 * LONGLONG(kMs);
                        KeDelayExecutionThread(KernelMode, FALSE, &d);
                        idle.LastRun = KeQueryInterruptTime();
                        InterlockedIncrement(&idle.Ran);
                        InterlockedExchange(&idle.Queued, 0);
                    },
                    DelayedWorkQueue, nullptr);
        },
        nullptr);
    ULONGLONG start = KeQueryInterruptTime();
    LARGE_INTEGER due = RelativeMs(5000);
    KeSetTimerEx(&idle.Timer, due, 5000, &idle.Dpc);
    NtSimAdvance(20100 * kMs + 1);  // four expiries, the last work item ends at 20.1 s
    KeCancelTimer(&idle.Timer);
    NtSimRunUntilIdle();
    EXPECT_EQ(idle.Ran, 4);
    EXPECT_EQ(idle.LastRun - start, 20000 * kMs + 100 * kMs);
    IoFreeWorkItem(idle.Item);
}

TEST_F(ThreadTest, ARegisteredThreadHoldsTheClockWhileItRuns)
{
    std::atomic<int> phase{0};
    ULONGLONG seen[2] = {0, 0};
    std::thread outside([&] {
        NtSimRegisterThread("outside");
        seen[0] = KeQueryInterruptTime();
        phase = 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        seen[1] = KeQueryInterruptTime();
        NtSimUnregisterThread();
    });
    while (phase.load() == 0)
        std::this_thread::yield();
    ULONGLONG start = KeQueryInterruptTime();
    NtSimAdvance(10 * kMs);
    outside.join();
    EXPECT_EQ(seen[1], seen[0]) << "time stood still while the registered thread ran";
    EXPECT_EQ(KeQueryInterruptTime() - start, 10 * kMs);
}

TEST_F(ThreadTest, AnExternalWaitLetsTheClockMove)
{
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> blocked{false};
    std::thread outside([&] {
        NtSimRegisterThread("socket reader");
        NtSimBeginExternalWait();
        std::unique_lock<std::mutex> lk(m);
        blocked = true;
        cv.wait(lk, [&] { return release; });
        lk.unlock();
        NtSimEndExternalWait();
        NtSimUnregisterThread();
    });
    while (!blocked.load())
        std::this_thread::yield();
    ULONGLONG start = KeQueryInterruptTime();
    NtSimAdvance(250 * kMs);
    EXPECT_EQ(KeQueryInterruptTime() - start, 250 * kMs);
    {
        std::lock_guard<std::mutex> lk(m);
        release = true;
    }
    cv.notify_one();
    outside.join();
}

TEST_F(ThreadTest, AKeWaitInsideAnExternalWaitCountsOnce)
{
    static KEVENT event;
    KeInitializeEvent(&event, NotificationEvent, FALSE);
    std::atomic<bool> aboutToWait{false};
    NTSTATUS status = STATUS_PENDING;
    std::thread outside([&] {
        NtSimRegisterThread("outside");
        NtSimBeginExternalWait();
        aboutToWait = true;
        LARGE_INTEGER timeout = RelativeMs(5);
        status = KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &timeout);
        NtSimEndExternalWait();
        NtSimUnregisterThread();
    });
    while (!aboutToWait.load())
        std::this_thread::yield();
    ULONGLONG start = KeQueryInterruptTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The test thread still runs, so the time-out cannot have come due.
    EXPECT_EQ(KeQueryInterruptTime(), start);
    KeSetEvent(&event, 0, FALSE);
    outside.join();
    EXPECT_EQ(status, STATUS_SUCCESS);
}

TEST_F(ThreadTest, AStandInThreadIsKnownBeforeItRuns)
{
    struct Worker {
        KEVENT Done;
        ULONGLONG SeenAtStart;
        ULONGLONG Woke;
    };
    static Worker worker;
    KeInitializeEvent(&worker.Done, NotificationEvent, FALSE);
    ULONGLONG start = KeQueryInterruptTime();
    ASSERT_TRUE(NtSimStartThread(
        "host controller",
        [](PVOID) {
            worker.SeenAtStart = KeQueryInterruptTime();
            LARGE_INTEGER frame;
            frame.QuadPart = -10000;
            KeDelayExecutionThread(KernelMode, FALSE, &frame);
            worker.Woke = KeQueryInterruptTime();
            KeSetEvent(&worker.Done, 0, FALSE);
        },
        nullptr));
    // The test waits at once with a later deadline: the new thread's 1 ms
    // frame comes first, whenever the host gets round to running it.
    LARGE_INTEGER timeout = RelativeMs(50);
    EXPECT_EQ(KeWaitForSingleObject(&worker.Done, Executive, KernelMode, FALSE, &timeout), STATUS_SUCCESS);
    EXPECT_EQ(worker.SeenAtStart, start);
    EXPECT_EQ(worker.Woke - start, 1 * kMs);
    EXPECT_EQ(KeQueryInterruptTime() - start, 1 * kMs);
}

TEST_F(ThreadTest, RealTimeModeFollowsTheHostClock)
{
    ASSERT_TRUE(NtSimSetClockMode(NtClockRealTime));
    static KEVENT fired;
    KeInitializeEvent(&fired, NotificationEvent, FALSE);
    KTIMER timer;
    KDPC dpc;
    KeInitializeTimer(&timer);
    KeInitializeDpc(&dpc, [](PKDPC, PVOID, PVOID, PVOID) { KeSetEvent(&fired, 0, FALSE); }, nullptr);
    ULONGLONG start = KeQueryInterruptTime();
    LARGE_INTEGER due = RelativeMs(5);
    KeSetTimer(&timer, due, &dpc);
    EXPECT_FALSE(NtSimSetClockMode(NtClockSimulated)) << "the mode cannot change while a timer is queued";
    LARGE_INTEGER timeout = RelativeMs(60000);
    EXPECT_EQ(KeWaitForSingleObject(&fired, Executive, KernelMode, FALSE, &timeout), STATUS_SUCCESS);
    EXPECT_GE(KeQueryInterruptTime() - start, 5 * kMs);
    KeFlushQueuedDpcs();
    EXPECT_TRUE(NtSimSetClockMode(NtClockSimulated));
    EXPECT_EQ(NtSimGetClockMode(), NtClockSimulated);
}

}  // namespace
}  // namespace kx::nt::test
