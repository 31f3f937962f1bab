// Time on the simulated clock: multimedia timers, window timers, Sleep and
// the tick counters.
#include "support/desktop.h"

#include <atomic>

using namespace kx::win32;
using namespace kx::win32::test;

namespace {

struct Counter {
    std::atomic<int> calls{0};
    std::vector<DWORD> ticks;
};

void CALLBACK CountTicks(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* c = reinterpret_cast<Counter*>(user);
    c->ticks.push_back(GetTickCount());
    ++c->calls;
}

TEST(MultimediaTimer, PeriodicTimerFiresOncePerPeriodOnTheSimulatedClock)
{
    SimulatedClock clock;
    Counter c;
    DWORD start = GetTickCount();
    UINT id = timeSetEvent(100, 0, CountTicks, reinterpret_cast<DWORD_PTR>(&c), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    Sleep(1050);  // all known threads wait: time jumps from due time to due time
    EXPECT_EQ(timeKillEvent(id), static_cast<MMRESULT>(TIMERR_NOERROR));
    ASSERT_EQ(c.calls.load(), 10);
    for (size_t i = 0; i < c.ticks.size(); ++i)
        EXPECT_EQ(c.ticks[i] - start, 100u * (i + 1)) << "call " << i;
    EXPECT_EQ(GetTickCount() - start, 1050u);
}

TEST(MultimediaTimer, ManualClockFiresOnlyWhenAdvanced)
{
    SetClockMode(ClockMode::Manual);
    Counter c;
    UINT id = timeSetEvent(250, 0, CountTicks, reinterpret_cast<DWORD_PTR>(&c), TIME_PERIODIC);
    WaitUntilIdle();  // the timer thread now waits for a clock that does not move by itself
    EXPECT_EQ(c.calls.load(), 0);
    AdvanceClock(1000);
    EXPECT_EQ(c.calls.load(), 4);
    AdvanceClock(100);
    EXPECT_EQ(c.calls.load(), 4);
    timeKillEvent(id);
    SetClockMode(ClockMode::Real);
}

TEST(MultimediaTimer, OneShotFiresOnceAndItsIdIsGone)
{
    SimulatedClock clock;
    Counter c;
    UINT id = timeSetEvent(30, 0, CountTicks, reinterpret_cast<DWORD_PTR>(&c), TIME_ONESHOT);
    Sleep(200);
    EXPECT_EQ(c.calls.load(), 1);
    EXPECT_EQ(timeKillEvent(id), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
}

struct Blocking {
    HANDLE entered;
    HANDLE release;
    std::atomic<bool> finished{false};
    std::atomic<bool> finishedWhenKillReturned{false};
    UINT id = 0;
};

void CALLBACK BlockInCallback(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* b = reinterpret_cast<Blocking*>(user);
    if (b->finished)
        return;
    SetEvent(b->entered);
    WaitForSingleObject(b->release, INFINITE);
    b->finished = true;
}

DWORD WINAPI Killer(LPVOID p)
{
    auto* b = static_cast<Blocking*>(p);
    timeKillEvent(b->id);
    b->finishedWhenKillReturned = b->finished.load();
    return 0;
}

TEST(MultimediaTimer, KillWaitsForTheRunningCallback)
{
    SimulatedClock clock;
    Blocking b;
    b.entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    b.release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    b.id = timeSetEvent(10, 0, BlockInCallback, reinterpret_cast<DWORD_PTR>(&b), TIME_PERIODIC);
    ASSERT_EQ(WaitForSingleObject(b.entered, INFINITE), WAIT_OBJECT_0);
    HANDLE killer = CreateThread(nullptr, 0, Killer, &b, 0, nullptr);
    // The killer cannot return while the callback holds on.
    EXPECT_EQ(WaitForSingleObject(killer, 500), WAIT_TIMEOUT);
    SetEvent(b.release);
    EXPECT_EQ(WaitForSingleObject(killer, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(b.finishedWhenKillReturned.load());
    CloseHandle(killer);
    CloseHandle(b.entered);
    CloseHandle(b.release);
}

void CALLBACK KillSelf(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* c = reinterpret_cast<Counter*>(user);
    ++c->calls;
    timeKillEvent(id);  // from its own callback: stops without waiting for itself
}

TEST(MultimediaTimer, CallbackMayKillItsOwnTimer)
{
    SimulatedClock clock;
    Counter c;
    timeSetEvent(20, 0, KillSelf, reinterpret_cast<DWORD_PTR>(&c), TIME_PERIODIC);
    Sleep(500);
    EXPECT_EQ(c.calls.load(), 1);
}

TEST(MultimediaTimer, EventTimerSetsItsEvent)
{
    SimulatedClock clock;
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    UINT id = timeSetEvent(40, 0, reinterpret_cast<LPTIMECALLBACK>(e), 0, TIME_PERIODIC | TIME_CALLBACK_EVENT_SET);
    DWORD start = GetTickCount();
    EXPECT_EQ(WaitForSingleObject(e, 1000), WAIT_OBJECT_0);
    EXPECT_EQ(GetTickCount() - start, 40u);
    timeKillEvent(id);
    CloseHandle(e);
}

TEST(WindowTimer, WmTimerArrivesEveryPeriodWhileTheLoopWaits)
{
    SimulatedClock clock;
    HWND w = CreateRecorder(0, WS_POPUP);
    ASSERT_EQ(SetTimer(w, 500, 500, nullptr), 500u);
    DWORD start = GetTickCount();
    std::vector<DWORD> at;
    MSG m;
    while (at.size() < 3 && GetMessageW(&m, nullptr, 0, 0) > 0)
        if (m.message == WM_TIMER && m.wParam == 500)
            at.push_back(GetTickCount() - start);
    EXPECT_EQ(at, (std::vector<DWORD>{500, 1000, 1500}));
    EXPECT_TRUE(KillTimer(w, 500));
    EXPECT_FALSE(KillTimer(w, 500));
    DestroyWindow(w);
}

UINT_PTR g_threadTimerId;
int g_threadTimerCalls;
void CALLBACK OnThreadTimer(HWND hwnd, UINT msg, UINT_PTR id, DWORD)
{
    if (hwnd == nullptr && msg == WM_TIMER && id == g_threadTimerId)
        ++g_threadTimerCalls;
}

TEST(WindowTimer, ThreadTimerCallsItsProcedureThroughDispatch)
{
    SimulatedClock clock;
    g_threadTimerCalls = 0;
    g_threadTimerId = SetTimer(nullptr, 0, 100, OnThreadTimer);
    ASSERT_NE(g_threadTimerId, 0u);
    MSG m;
    while (g_threadTimerCalls < 2 && GetMessageW(&m, nullptr, 0, 0) > 0)
        DispatchMessageW(&m);
    EXPECT_EQ(g_threadTimerCalls, 2);
    KillTimer(nullptr, g_threadTimerId);
}

TEST(Clock, CountersFollowTheSimulatedClockExactly)
{
    SimulatedClock clock;
    LARGE_INTEGER f, a, b;
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    QueryPerformanceCounter(&a);
    DWORD t0 = GetTickCount();
    Sleep(250);
    QueryPerformanceCounter(&b);
    EXPECT_EQ(GetTickCount() - t0, 250u);
    EXPECT_EQ((b.QuadPart - a.QuadPart) * 1000 / f.QuadPart, 250);
}

}  // namespace
