// Timers and DPCs on the simulated clock.
#include "support/core_fixture.h"

#include <algorithm>
#include <vector>

namespace kx::nt::test {
namespace {

using TimerTest = CoreTest;

struct Expiry {
    int id;
    ULONGLONG time;   // interrupt time the DPC ran at
    ULONGLONG due;    // due time passed as the system arguments
    KIRQL irql;
};

struct TimerProbe {
    int Id;
    std::vector<Expiry>* Log;
    KTIMER Timer;
    KDPC Dpc;
};

VOID RecordExpiry(PKDPC, PVOID context, PVOID arg1, PVOID arg2)
{
    auto* p = static_cast<TimerProbe*>(context);
    ULARGE_INTEGER due;
    due.u.LowPart = static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(arg1));
    due.u.HighPart = static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(arg2));
    p->Log->push_back({p->Id, KeQueryInterruptTime(), due.QuadPart, KeGetCurrentIrql()});
}

void Arm(TimerProbe& p, int id, std::vector<Expiry>* log, LONGLONG dueMs, LONG periodMs)
{
    p.Id = id;
    p.Log = log;
    KeInitializeTimerEx(&p.Timer, NotificationTimer);
    KeInitializeDpc(&p.Dpc, RecordExpiry, &p);
    LARGE_INTEGER due;
    due.QuadPart = -dueMs * LONGLONG(kMs);
    EXPECT_FALSE(KeSetTimerEx(&p.Timer, due, periodMs, &p.Dpc));
}

TEST_F(TimerTest, SimulatedMinuteOfA2msPeriodicTimerExpires30000Times)
{
    static LONG count;
    count = 0;
    KTIMER timer;
    KDPC dpc;
    KeInitializeTimerEx(&timer, NotificationTimer);
    KeInitializeDpc(&dpc, [](PKDPC, PVOID, PVOID, PVOID) { InterlockedIncrement(&count); }, nullptr);
    LARGE_INTEGER due = RelativeMs(2);
    ULONGLONG start = KeQueryInterruptTime();
    KeSetTimerEx(&timer, due, 2, &dpc);
    NtSimAdvance(60ull * 1000 * kMs);
    EXPECT_EQ(count, 30000);
    EXPECT_EQ(KeQueryInterruptTime() - start, 60ull * 1000 * kMs);
    EXPECT_TRUE(KeCancelTimer(&timer));
}

TEST_F(TimerTest, MicroframePeriodTimerKeepsExactTime)
{
    struct Frames {
        LONG Count;
        ULONGLONG Last;
    };
    static Frames frames;
    frames = Frames{};
    KTIMER timer;
    KDPC dpc;
    KeInitializeTimerEx(&timer, NotificationTimer);
    KeInitializeDpc(
        &dpc,
        [](PKDPC, PVOID, PVOID, PVOID) {
            ++frames.Count;
            frames.Last = KeQueryInterruptTime();
        },
        nullptr);
    ULONGLONG start = KeQueryInterruptTime();
    LARGE_INTEGER due;
    due.QuadPart = -1250;
    NtSimSetTimerPeriodic(&timer, due, 1250, &dpc);  // 125 us
    NtSimAdvance(1000 * kMs);
    KeCancelTimer(&timer);
    EXPECT_EQ(frames.Count, 8000);
    EXPECT_EQ(frames.Last - start, 1000 * kMs);
}

TEST_F(TimerTest, DpcsRunInDueOrderAtDispatchLevelWithTheirDueTime)
{
    std::vector<Expiry> log;
    TimerProbe a, b, c;
    ULONGLONG start = KeQueryInterruptTime();
    Arm(a, 1, &log, 3, 3);   // 3, 6, 9
    Arm(b, 2, &log, 2, 4);   // 2, 6, 10
    Arm(c, 3, &log, 5, 0);   // 5 once
    NtSimAdvance(10 * kMs);
    KeCancelTimer(&a.Timer);
    KeCancelTimer(&b.Timer);
    EXPECT_FALSE(KeCancelTimer(&c.Timer)) << "a one-shot timer leaves the queue when it expires";

    // At 6 ms both periodic timers are due: the one set first runs first.
    const std::pair<int, ULONGLONG> expected[] = {{2, 2}, {1, 3}, {3, 5}, {1, 6}, {2, 6}, {1, 9}, {2, 10}};
    ASSERT_EQ(log.size(), std::size(expected));
    for (size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log[i].id, expected[i].first);
        EXPECT_EQ(log[i].time - start, expected[i].second * kMs);
        EXPECT_EQ(log[i].due, log[i].time);
        EXPECT_EQ(log[i].irql, DISPATCH_LEVEL);
    }
}

TEST_F(TimerTest, CancelledTimerNeverFiresAndResettingReplacesTheDueTime)
{
    std::vector<Expiry> log;
    TimerProbe p;
    Arm(p, 1, &log, 10, 0);
    EXPECT_TRUE(KeCancelTimer(&p.Timer));
    NtSimAdvance(20 * kMs);
    EXPECT_TRUE(log.empty());

    ULONGLONG start = KeQueryInterruptTime();
    LARGE_INTEGER due = RelativeMs(10);
    EXPECT_FALSE(KeSetTimer(&p.Timer, due, &p.Dpc));
    due = RelativeMs(4);
    EXPECT_TRUE(KeSetTimer(&p.Timer, due, &p.Dpc)) << "re-arming a queued timer reports it was set";
    NtSimAdvance(20 * kMs);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].time - start, 4 * kMs);
}

TEST_F(TimerTest, TimerIsAWaitableObject)
{
    for (TIMER_TYPE type : {NotificationTimer, SynchronizationTimer}) {
        KTIMER timer;
        KeInitializeTimerEx(&timer, type);
        LARGE_INTEGER due = RelativeMs(7);
        ULONGLONG start = KeQueryInterruptTime();
        KeSetTimer(&timer, due, nullptr);
        EXPECT_EQ(KeWaitForSingleObject(&timer, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
        EXPECT_EQ(KeQueryInterruptTime() - start, 7 * kMs);
        EXPECT_EQ(KeReadStateTimer(&timer), type == NotificationTimer ? TRUE : FALSE);
    }
}

TEST_F(TimerTest, TimerDpcsAtAnInstantRunBeforeTimeoutsOfThatInstant)
{
    static LONG count;
    count = 0;
    KTIMER timer;
    KDPC dpc;
    KeInitializeTimer(&timer);
    KeInitializeDpc(&dpc, [](PKDPC, PVOID, PVOID, PVOID) { InterlockedIncrement(&count); }, nullptr);
    LARGE_INTEGER due = RelativeMs(50);
    KeSetTimer(&timer, due, &dpc);
    LARGE_INTEGER interval = RelativeMs(50);
    KeDelayExecutionThread(KernelMode, FALSE, &interval);
    EXPECT_EQ(count, 1);
}

TEST_F(TimerTest, QueuedDpcIsNotQueuedTwiceAndRunsOnce)
{
    static LONG runs;
    static PVOID seen;
    runs = 0;
    seen = nullptr;
    KDPC dpc;
    KeInitializeDpc(
        &dpc,
        [](PKDPC, PVOID, PVOID arg1, PVOID) {
            InterlockedIncrement(&runs);
            seen = arg1;
        },
        nullptr);
    int first = 1, second = 2;
    {
        DpcThreadHold hold;  // the DPC stays queued until the hold ends
        EXPECT_TRUE(KeInsertQueueDpc(&dpc, &first, nullptr));
        EXPECT_FALSE(KeInsertQueueDpc(&dpc, &second, nullptr));
    }
    KeFlushQueuedDpcs();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seen, &first);
}

TEST_F(TimerTest, RemovedDpcDoesNotRun)
{
    static LONG runs;
    runs = 0;
    KDPC dpc;
    KeInitializeDpc(&dpc, [](PKDPC, PVOID, PVOID, PVOID) { InterlockedIncrement(&runs); }, nullptr);
    // Queue it from a DPC so it sits behind the running one.
    struct Pair {
        PKDPC Target;
        BOOLEAN Removed;
    } pair{&dpc, FALSE};
    KDPC outer;
    KeInitializeDpc(
        &outer,
        [](PKDPC, PVOID context, PVOID, PVOID) {
            auto* p = static_cast<Pair*>(context);
            KeInsertQueueDpc(p->Target, nullptr, nullptr);
            p->Removed = KeRemoveQueueDpc(p->Target);
        },
        &pair);
    KeInsertQueueDpc(&outer, nullptr, nullptr);
    KeFlushQueuedDpcs();
    EXPECT_TRUE(pair.Removed);
    EXPECT_EQ(runs, 0);
}

// Two system threads stepping at 3 ms and 7 ms and a 2 ms timer DPC, all
// writing one log: the same run twice gives the same log, and where a
// thread and the timer meet on one instant the DPC comes first.
struct Entry {
    char who;
    ULONGLONG at;
    bool operator==(const Entry&) const = default;
};

struct Scenario {
    KSPIN_LOCK Lock;
    std::vector<Entry> Log;
    ULONGLONG Start;
    void Add(char who)
    {
        KIRQL old;
        KeAcquireSpinLock(&Lock, &old);
        Log.push_back({who, KeQueryInterruptTime() - Start});
        KeReleaseSpinLock(&Lock, old);
    }
};

struct Stepper {
    Scenario* S;
    char Who;
    LONGLONG StepMs;
    int Steps;
};

std::vector<Entry> RunScenario()
{
    static Scenario s;
    s.Log.clear();
    KeInitializeSpinLock(&s.Lock);
    s.Start = KeQueryInterruptTime();
    KTIMER timer;
    KDPC dpc;
    KeInitializeTimerEx(&timer, NotificationTimer);
    KeInitializeDpc(&dpc, [](PKDPC, PVOID, PVOID, PVOID) { s.Add('T'); }, nullptr);
    LARGE_INTEGER due;
    due.QuadPart = -2 * LONGLONG(kMs);
    KeSetTimerEx(&timer, due, 2, &dpc);
    Stepper a{&s, 'A', 3, 6}, b{&s, 'B', 7, 2};
    HANDLE handles[2];
    Stepper* steppers[2] = {&a, &b};
    for (int i = 0; i < 2; ++i)
        PsCreateSystemThread(&handles[i], THREAD_ALL_ACCESS, nullptr, nullptr, nullptr,
                             [](PVOID context) {
                                 auto* st = static_cast<Stepper*>(context);
                                 for (int k = 0; k < st->Steps; ++k) {
                                     LARGE_INTEGER d;
                                     d.QuadPart = -st->StepMs * LONGLONG(kMs);
                                     KeDelayExecutionThread(KernelMode, FALSE, &d);
                                     st->S->Add(st->Who);
                                 }
                             },
                             steppers[i]);
    PVOID threads[2];
    for (int i = 0; i < 2; ++i) {
        ObReferenceObjectByHandle(handles[i], SYNCHRONIZE, *PsThreadType, KernelMode, &threads[i], nullptr);
        ObCloseHandle(handles[i], KernelMode);
    }
    KeWaitForMultipleObjects(2, threads, WaitAll, Executive, KernelMode, FALSE, nullptr, nullptr);
    for (PVOID t : threads)
        ObDereferenceObject(t);
    KeCancelTimer(&timer);
    KeFlushQueuedDpcs();
    return s.Log;
}

TEST_F(TimerTest, AScenarioOfThreadsAndTimersRunsTheSameEveryTime)
{
    std::vector<Entry> first = RunScenario();
    std::vector<Entry> second = RunScenario();
    EXPECT_EQ(first, second);
    ASSERT_EQ(std::count_if(first.begin(), first.end(), [](const Entry& e) { return e.who == 'A'; }), 6);
    ASSERT_EQ(std::count_if(first.begin(), first.end(), [](const Entry& e) { return e.who == 'B'; }), 2);
    EXPECT_EQ(std::count_if(first.begin(), first.end(), [](const Entry& e) { return e.who == 'T'; }), 9);
    for (size_t i = 1; i < first.size(); ++i) {
        EXPECT_LE(first[i - 1].at, first[i].at);
        if (first[i - 1].at == first[i].at) {
            EXPECT_EQ(first[i - 1].who, 'T') << "at " << first[i].at;
        }
    }
}

TEST_F(TimerTest, TimerResolutionRequestsAreClampedAndReleased)
{
    EXPECT_EQ(ExSetTimerResolution(10000, TRUE), 10000u);
    EXPECT_EQ(NtSimTimerResolution(), 10000u);
    EXPECT_EQ(ExSetTimerResolution(100, TRUE), 5000u);
    EXPECT_EQ(ExSetTimerResolution(0, FALSE), 5000u);
    EXPECT_EQ(ExSetTimerResolution(0, FALSE), 156250u);
}

}  // namespace
}  // namespace kx::nt::test
