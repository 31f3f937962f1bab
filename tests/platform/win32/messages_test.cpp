// Message queues: ordering across threads, filtered retrieval, sends that
// run on the owner thread, broadcasts and registered messages.
#include "support/desktop.h"

#include <atomic>

using namespace kx::win32;
using namespace kx::win32::test;

namespace {

struct PosterArgs {
    HWND target;
    UINT base;
    int count;
};

DWORD WINAPI Poster(LPVOID p)
{
    auto* a = static_cast<PosterArgs*>(p);
    for (int i = 0; i < a->count; ++i)
        PostMessageW(a->target, a->base, static_cast<WPARAM>(i), 0);
    return 0;
}

TEST(Messages, PostsFromAnotherThreadArriveInOrder)
{
    HWND w = CreateRecorder();
    ASSERT_NE(w, nullptr);
    PosterArgs args{w, WM_APP + 1, 500};
    HANDLE t = CreateThread(nullptr, 0, Poster, &args, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    CloseHandle(t);
    std::vector<WPARAM> got;
    MSG m;
    while (PeekMessageW(&m, w, WM_APP + 1, WM_APP + 1, PM_REMOVE))
        got.push_back(m.wParam);
    std::vector<WPARAM> want(500);
    for (size_t i = 0; i < want.size(); ++i)
        want[i] = i;
    EXPECT_EQ(got, want);
    DestroyWindow(w);
}

TEST(Messages, PeekRemovesOnlyItsRange)
{
    HWND w = CreateRecorder();
    PostMessageW(w, WM_APP + 1, 1, 0);
    PostMessageW(w, WM_APP + 5, 5, 0);
    PostMessageW(w, WM_APP + 2, 2, 0);
    PostMessageW(w, WM_APP + 9, 9, 0);
    MSG m;
    std::vector<UINT> taken;
    while (PeekMessageW(&m, w, WM_APP + 2, WM_APP + 5, PM_REMOVE))
        taken.push_back(m.message);
    EXPECT_EQ(taken, (std::vector<UINT>{WM_APP + 5, WM_APP + 2}));
    // PM_NOREMOVE leaves the message where it is.
    ASSERT_TRUE(PeekMessageW(&m, w, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_APP + 1));
    std::vector<UINT> rest;
    while (PeekMessageW(&m, w, WM_APP, WM_APP + 0x10, PM_REMOVE))
        rest.push_back(m.message);
    EXPECT_EQ(rest, (std::vector<UINT>{WM_APP + 1, WM_APP + 9}));
    DestroyWindow(w);
}

TEST(Messages, AQueueHoldsTenThousandPosts)
{
    HWND w = CreateRecorder(0, WS_POPUP);
    int accepted = 0;
    while (accepted < 20000 && PostMessageW(w, WM_APP, 0, 0))
        ++accepted;
    EXPECT_EQ(accepted, 10000);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
    MSG m;
    while (PeekMessageW(&m, w, WM_APP, WM_APP, PM_REMOVE)) {
    }
    EXPECT_TRUE(PostMessageW(w, WM_APP, 0, 0));
    Pump();
    DestroyWindow(w);
}

TEST(Messages, QuitIsRetrievedWhateverTheFilter)
{
    PostQuitMessage(3);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

struct OwnerArgs {
    HWND window = nullptr;
    DWORD thread = 0;
    HANDLE ready = nullptr;
    std::atomic<bool> stop{false};
};

DWORD WINAPI OwnerThread(LPVOID p)
{
    auto* a = static_cast<OwnerArgs*>(p);
    a->window = CreateRecorder(0, WS_POPUP);
    a->thread = GetCurrentThreadId();
    SetEvent(a->ready);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0)
        DispatchMessageW(&m);
    DestroyWindow(a->window);
    return 0;
}

TEST(Messages, CrossThreadSendRunsOnTheOwnerThreadAndAnswers)
{
    OwnerArgs args;
    args.ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE t = CreateThread(nullptr, 0, OwnerThread, &args, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(args.ready, INFINITE), WAIT_OBJECT_0);
    ClearLog();
    LRESULT r = SendMessageW(args.window, WM_USER + 99, 21, 0);
    EXPECT_EQ(r, 42);
    auto calls = Messages(WM_USER + 99, WM_USER + 99);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].thread, args.thread);
    EXPECT_NE(calls[0].thread, GetCurrentThreadId());
    PostThreadMessageW(args.thread, WM_QUIT, 0, 0);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    CloseHandle(t);
    CloseHandle(args.ready);
}

// The owner, while answering, sends back to a window of the first thread:
// the first thread handles that call while it waits.
struct PingArgs {
    HWND back;
};
LRESULT CALLBACK PingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_APP + 7)
        return SendMessageW(reinterpret_cast<HWND>(lParam), WM_USER + 99, wParam, 0) + 1;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

DWORD WINAPI PingOwner(LPVOID p)
{
    auto* a = static_cast<OwnerArgs*>(p);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PingProc;
    wc.lpszClassName = u"KxPing";
    RegisterClassExW(&wc);
    a->window = CreateWindowExW(0, u"KxPing", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    a->thread = GetCurrentThreadId();
    SetEvent(a->ready);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0)
        DispatchMessageW(&m);
    DestroyWindow(a->window);
    return 0;
}

TEST(Messages, NestedSendsBetweenTwoThreadsDoNotDeadlock)
{
    HWND mine = CreateRecorder(0, WS_POPUP);
    OwnerArgs args;
    args.ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE t = CreateThread(nullptr, 0, PingOwner, &args, 0, nullptr);
    WaitForSingleObject(args.ready, INFINITE);
    EXPECT_EQ(SendMessageW(args.window, WM_APP + 7, 5, reinterpret_cast<LPARAM>(mine)), 11);
    PostThreadMessageW(args.thread, WM_QUIT, 0, 0);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    CloseHandle(args.ready);
    DestroyWindow(mine);
}

TEST(Messages, BroadcastReachesEveryTopLevelWindowButNoChild)
{
    HWND a = CreateRecorder();
    HWND b = CreateRecorder(0, WS_POPUP);
    HWND child = CreateRecorder(0, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a);
    UINT msg = RegisterWindowMessageW(u"kx test broadcast");
    ClearLog();
    SendMessageW(HWND_BROADCAST, msg, 7, 0);
    auto got = Messages(msg, msg);
    std::vector<HWND> targets;
    for (auto& r : got)
        targets.push_back(r.hwnd);
    EXPECT_NE(std::find(targets.begin(), targets.end(), a), targets.end());
    EXPECT_NE(std::find(targets.begin(), targets.end(), b), targets.end());
    EXPECT_EQ(std::find(targets.begin(), targets.end(), child), targets.end());
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST(Messages, RegisteredNamesShareOneNumberCaseInsensitively)
{
    UINT a = RegisterWindowMessageW(u"mornvale_self_activated");
    UINT b = RegisterWindowMessageW(u"MORNVALE_SELF_ACTIVATED");
    UINT c = RegisterWindowMessageW(u"winmm_devicechange");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
}

TEST(Messages, TranslateTurnsKeyDownIntoTheNextCharacter)
{
    HWND w = CreateRecorder();
    SetFocus(w);
    ClearLog();
    ASSERT_TRUE(RunInputScript("keydown SHIFT\nkey a\nkeyup SHIFT\nkey 1\n", nullptr));
    Pump();
    std::u16string chars;
    for (auto& r : Messages(WM_CHAR, WM_CHAR))
        chars += static_cast<WCHAR>(r.wParam);
    EXPECT_EQ(chars, u"A1");
    DestroyWindow(w);
}

}  // namespace

namespace {

DWORD WINAPI Busy(LPVOID p)
{
    auto* a = static_cast<OwnerArgs*>(p);
    a->window = CreateRecorder(0, WS_POPUP);
    a->thread = GetCurrentThreadId();
    SetEvent(a->ready);
    Sleep(5000);  // does not pump for a while
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0)
        DispatchMessageW(&m);
    DestroyWindow(a->window);
    return 0;
}

TEST(Messages, SendTimeoutGivesUpOnAThreadThatDoesNotPump)
{
    SimulatedClock clock;
    OwnerArgs args;
    args.ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE t = CreateThread(nullptr, 0, Busy, &args, 0, nullptr);
    WaitForSingleObject(args.ready, INFINITE);
    DWORD_PTR result = 1;
    DWORD t0 = GetTickCount();
    EXPECT_FALSE(SendMessageTimeoutW(args.window, WM_USER + 99, 4, 0, SMTO_NORMAL, 300, &result));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(GetTickCount() - t0, 300u);
    EXPECT_EQ(SendMessageW(args.window, WM_USER + 99, 4, 0), 8);  // answered once it pumps again
    PostThreadMessageW(args.thread, WM_QUIT, 0, 0);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    CloseHandle(args.ready);
}

TEST(Messages, MsgWaitWakesForAnObjectOrForInput)
{
    SimulatedClock clock;
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 100, QS_ALLINPUT), WAIT_TIMEOUT);
    HWND w = CreateRecorder(0, WS_POPUP);
    PostMessageW(w, WM_APP, 0, 0);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    Pump();
    SetEvent(e);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    DestroyWindow(w);
    CloseHandle(e);
}

TEST(Messages, WindowFilterTakesItsChildrenToo)
{
    HWND a = CreateRecorder(0, WS_POPUP);
    HWND child = CreateRecorder(0, WS_CHILD, 0, 0, 1, 1, a);
    HWND b = CreateRecorder(0, WS_POPUP);
    PostMessageW(b, WM_APP + 1, 0, 0);
    PostMessageW(child, WM_APP + 2, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, a, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, child);
    EXPECT_FALSE(PeekMessageW(&m, a, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessageW(&m, reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)), 0, 0, PM_NOREMOVE) == FALSE);
    PostThreadMessageW(GetCurrentThreadId(), WM_APP + 3, 0, 0);
    ASSERT_TRUE(PeekMessageW(&m, reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_APP + 3));
    Pump();
    DestroyWindow(a);
    DestroyWindow(b);
}

}  // namespace
