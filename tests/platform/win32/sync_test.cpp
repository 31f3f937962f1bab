// Threads and synchronisation objects.
#include "support/desktop.h"

#include <atomic>

using namespace kx::win32;
using namespace kx::win32::test;

namespace {

DWORD WINAPI ReturnParam(LPVOID p) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(p)); }

TEST(Threads, ExitCodeAndIdsAreReported)
{
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, ReturnParam, reinterpret_cast<LPVOID>(uintptr_t{77}), 0, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(GetThreadId(t), id);
    ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 77u);
    EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_TIME_CRITICAL);
    EXPECT_FALSE(SetThreadPriority(t, 3));
    EXPECT_TRUE(CloseHandle(t));
    EXPECT_FALSE(CloseHandle(t));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Threads, SuspendedThreadRunsOnlyAfterResume)
{
    SimulatedClock clock;
    HANDLE t = CreateThread(nullptr, 0, ReturnParam, nullptr, CREATE_SUSPENDED, nullptr);
    EXPECT_EQ(WaitForSingleObject(t, 1000), WAIT_TIMEOUT);
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, 1000), WAIT_OBJECT_0);
    CloseHandle(t);
}

TEST(Events, AutoResetReleasesOneWaitManualResetStays)
{
    struct Case {
        BOOL manual;
        DWORD secondWait;
    } cases[] = {{FALSE, WAIT_TIMEOUT}, {TRUE, WAIT_OBJECT_0}};
    SimulatedClock clock;
    for (auto& c : cases) {
        HANDLE e = CreateEventW(nullptr, c.manual, FALSE, nullptr);
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
        SetEvent(e);
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(e, 10), c.secondWait) << "manual " << c.manual;
        ResetEvent(e);
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
        CloseHandle(e);
    }
}

TEST(Events, TimedWaitTakesItsTimeOnTheSimulatedClock)
{
    SimulatedClock clock;
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    DWORD t0 = GetTickCount();
    EXPECT_EQ(WaitForSingleObject(e, 1234), WAIT_TIMEOUT);
    EXPECT_EQ(GetTickCount() - t0, 1234u);
    CloseHandle(e);
}

struct SetLater {
    HANDLE event;
    DWORD after;
};
DWORD WINAPI SetAfter(LPVOID p)
{
    auto* s = static_cast<SetLater*>(p);
    Sleep(s->after);
    SetEvent(s->event);
    return 0;
}

TEST(Events, WaitAnyAnswersTheIndexOfTheFirstSignalled)
{
    SimulatedClock clock;
    HANDLE e[3] = {CreateEventW(nullptr, FALSE, FALSE, nullptr), CreateEventW(nullptr, FALSE, FALSE, nullptr),
                   CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    SetLater later{e[2], 300};
    HANDLE t = CreateThread(nullptr, 0, SetAfter, &later, 0, nullptr);
    DWORD t0 = GetTickCount();
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 5000), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(GetTickCount() - t0, 300u);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    for (HANDLE h : e)
        CloseHandle(h);
}

TEST(Mutexes, NamedMutexExistsOnceAndTellsTheSecondCreator)
{
    HANDLE a = CreateMutexW(nullptr, FALSE, u"Mornvale single instance test");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE b = CreateMutexW(nullptr, FALSE, u"Mornvale single instance test");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(a);
    CloseHandle(b);
    HANDLE c = CreateMutexW(nullptr, FALSE, u"Mornvale single instance test");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));  // the last handle closed: gone
    CloseHandle(c);
}

DWORD WINAPI TryTake(LPVOID p) { return WaitForSingleObject(static_cast<HANDLE>(p), 0); }

TEST(Mutexes, OwnerMayTakeAgainOthersMayNot)
{
    HANDLE m = CreateMutexW(nullptr, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // recursive for its owner
    HANDLE t = CreateThread(nullptr, 0, TryTake, m, 0, nullptr);
    WaitForSingleObject(t, INFINITE);
    DWORD other;
    GetExitCodeThread(t, &other);
    EXPECT_EQ(other, WAIT_TIMEOUT);
    CloseHandle(t);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    CloseHandle(m);
}

DWORD WINAPI TakeAndLeave(LPVOID p)
{
    return WaitForSingleObject(static_cast<HANDLE>(p), INFINITE);
}

TEST(Mutexes, OwnerEndingWithoutReleaseAbandonsIt)
{
    HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
    HANDLE t = CreateThread(nullptr, 0, TakeAndLeave, m, 0, nullptr);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // now simply owned
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

struct Shared {
    CRITICAL_SECTION cs;
    int inside = 0;
    int maxInside = 0;
    long total = 0;
};

DWORD WINAPI Hammer(LPVOID p)
{
    auto* s = static_cast<Shared*>(p);
    for (int i = 0; i < 2000; ++i) {
        EnterCriticalSection(&s->cs);
        EnterCriticalSection(&s->cs);  // recursive entry
        s->maxInside = std::max(s->maxInside, ++s->inside);
        ++s->total;
        --s->inside;
        LeaveCriticalSection(&s->cs);
        LeaveCriticalSection(&s->cs);
    }
    return 0;
}

TEST(CriticalSections, RecursiveAndExclusive)
{
    Shared s;
    InitializeCriticalSection(&s.cs);
    HANDLE t[4];
    for (HANDLE& h : t)
        h = CreateThread(nullptr, 0, Hammer, &s, 0, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(4, t, TRUE, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(s.total, 8000);
    EXPECT_EQ(s.maxInside, 1);
    for (HANDLE h : t)
        CloseHandle(h);
    DeleteCriticalSection(&s.cs);
}

struct Holder {
    CRITICAL_SECTION* cs;
    HANDLE held;
};
DWORD WINAPI HoldWhileSleeping(LPVOID p)
{
    auto* h = static_cast<Holder*>(p);
    EnterCriticalSection(h->cs);
    SetEvent(h->held);
    Sleep(700);
    LeaveCriticalSection(h->cs);
    return 0;
}

TEST(CriticalSections, BlockedEntryLetsSimulatedTimeRun)
{
    SimulatedClock clock;
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    Holder h{&cs, CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    HANDLE t = CreateThread(nullptr, 0, HoldWhileSleeping, &h, 0, nullptr);
    WaitForSingleObject(h.held, INFINITE);
    DWORD t0 = GetTickCount();
    EnterCriticalSection(&cs);  // waits for the holder's 700 ms sleep
    EXPECT_EQ(GetTickCount() - t0, 700u);
    LeaveCriticalSection(&cs);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    CloseHandle(h.held);
    DeleteCriticalSection(&cs);
}

TEST(Semaphores, CountIsBoundedByItsMaximum)
{
    HANDLE s = CreateSemaphoreW(nullptr, 1, 2, nullptr);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
    CloseHandle(s);
}

TEST(LastError, IsKeptPerThread)
{
    SetLastError(1234);
    HANDLE t = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { return GetLastError(); }, nullptr, 0, nullptr);
    WaitForSingleObject(t, INFINITE);
    DWORD theirs;
    GetExitCodeThread(t, &theirs);
    CloseHandle(t);
    EXPECT_EQ(theirs, 0u);
    EXPECT_EQ(GetLastError(), 1234u);
}

}  // namespace

namespace {

struct PulseArgs {
    HANDLE event;
    HANDLE arrived;
};
DWORD WINAPI WaitForPulse(LPVOID p)
{
    auto* a = static_cast<PulseArgs*>(p);
    ReleaseSemaphore(a->arrived, 1, nullptr);
    return WaitForSingleObject(a->event, 1000);
}

TEST(Events, PulseReleasesTheWaitersOfThatMomentAndLeavesTheEventReset)
{
    struct Case {
        BOOL manual;
        int released;
    } cases[] = {{TRUE, 3}, {FALSE, 1}};
    SimulatedClock clock;
    for (auto& c : cases) {
        PulseArgs args{CreateEventW(nullptr, c.manual, FALSE, nullptr), CreateSemaphoreW(nullptr, 0, 3, nullptr)};
        HANDLE t[3];
        for (HANDLE& h : t)
            h = CreateThread(nullptr, 0, WaitForPulse, &args, 0, nullptr);
        for (int i = 0; i < 3; ++i)
            WaitForSingleObject(args.arrived, INFINITE);
        WaitUntilIdle();  // all three are in their wait
        ASSERT_TRUE(PulseEvent(args.event));
        EXPECT_EQ(WaitForSingleObject(args.event, 0), WAIT_TIMEOUT);
        WaitForMultipleObjects(3, t, TRUE, INFINITE);
        int released = 0;
        for (HANDLE h : t) {
            DWORD r;
            GetExitCodeThread(h, &r);
            released += r == WAIT_OBJECT_0;
            CloseHandle(h);
        }
        EXPECT_EQ(released, c.released) << "manual " << c.manual;
        CloseHandle(args.event);
        CloseHandle(args.arrived);
    }
}

DWORD WINAPI MakeWindowAndLeave(LPVOID p)
{
    *static_cast<HWND*>(p) = CreateRecorder(0, WS_POPUP);
    return 0;
}

TEST(Threads, WindowsOfAnEndingThreadAreDestroyed)
{
    HWND w = nullptr;
    HANDLE t = CreateThread(nullptr, 0, MakeWindowAndLeave, &w, 0, nullptr);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(IsWindow(w));
}

}  // namespace
