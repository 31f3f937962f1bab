// Windows: creation and destruction order, geometry, z-order, focus and
// activation, finding, and scripted input reaching a message-map procedure.
#include "support/desktop.h"

#include <map>

using namespace kx::win32;
using namespace kx::win32::test;

namespace {

// A procedure in the shape of a class library's message map: a table from
// message to handler, the rest to the default procedure.
struct MapWindow {
    std::vector<std::string> events;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        if (msg == WM_NCCREATE) {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        }
        auto* self = reinterpret_cast<MapWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        using Handler = void (*)(MapWindow*, WPARAM, LPARAM);
        static const std::map<UINT, Handler> kMap = {
            {WM_MOUSEMOVE,
             [](MapWindow* s, WPARAM w, LPARAM l) {
                 s->Add("move " + std::to_string(GET_X_LPARAM(l)) + "," + std::to_string(GET_Y_LPARAM(l)) +
                        ((w & MK_LBUTTON) ? " L" : ""));
             }},
            {WM_LBUTTONDOWN, [](MapWindow* s, WPARAM, LPARAM l) { s->Add("ldown " + Point(l)); }},
            {WM_LBUTTONUP, [](MapWindow* s, WPARAM, LPARAM l) { s->Add("lup " + Point(l)); }},
            {WM_LBUTTONDBLCLK, [](MapWindow* s, WPARAM, LPARAM l) { s->Add("ldbl " + Point(l)); }},
            {WM_RBUTTONUP, [](MapWindow* s, WPARAM, LPARAM l) { s->Add("rup " + Point(l)); }},
            {WM_MOUSEWHEEL,
             [](MapWindow* s, WPARAM w, LPARAM) { s->Add("wheel " + std::to_string(GET_WHEEL_DELTA_WPARAM(w))); }},
            {WM_KEYDOWN, [](MapWindow* s, WPARAM w, LPARAM) { s->Add("keydown " + std::to_string(w)); }},
            {WM_KEYUP, [](MapWindow* s, WPARAM w, LPARAM) { s->Add("keyup " + std::to_string(w)); }},
            {WM_CHAR, [](MapWindow* s, WPARAM w, LPARAM) { s->Add(std::string("char ") + static_cast<char>(w)); }},
            {WM_MOUSELEAVE, [](MapWindow* s, WPARAM, LPARAM) { s->Add("leave"); }},
        };
        auto it = kMap.find(msg);
        if (self && it != kMap.end()) {
            it->second(self, wp, lp);
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    static std::string Point(LPARAM l) { return std::to_string(GET_X_LPARAM(l)) + "," + std::to_string(GET_Y_LPARAM(l)); }
    void Add(std::string s) { events.push_back(std::move(s)); }
};

HWND CreateMapWindow(MapWindow* w, int x, int y)
{
    static bool once = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = MapWindow::Proc;
        wc.lpszClassName = u"KxMapWindow";
        return RegisterClassExW(&wc) != 0;
    }();
    (void)once;
    return CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, u"KxMapWindow", u"map", WS_POPUP | WS_VISIBLE, x, y, 200,
                           100, nullptr, nullptr, nullptr, w);
}

TEST(Input, ScriptedMouseAndKeysReachTheMessageMap)
{
    SimulatedClock clock;
    MapWindow map;
    HWND w = CreateMapWindow(&map, 300, 200);
    ASSERT_NE(w, nullptr);
    SetFocus(w);
    TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, w, 0};
    std::string error;
    ASSERT_TRUE(RunInputScript(R"(
        move 310 205
        down left
        move 320 215
        up left
        move 311 206
        sleep 50
        click left          # near the first press, inside the double-click time
        wheel -120
        key RETURN
        text hi
        pump
    )",
                               &error))
        << error;
    ASSERT_TRUE(TrackMouseEvent(&tme));
    ASSERT_TRUE(RunInputScript("move 5 5\npump\n", &error)) << error;
    std::vector<std::string> want = {"move 10,5",   "ldown 10,5", "move 20,15 L", "lup 20,15",  "move 11,6",
                                     "ldbl 11,6",   "lup 11,6",   "wheel -120",   "keydown 13",
                                     "char \r",     "keyup 13",   "char h",       "char i",
                                     "leave"};
    EXPECT_EQ(map.events, want);
    DestroyWindow(w);
}

TEST(Input, HoverNoticeComesAfterTheHoverTimeWithoutMoving)
{
    SimulatedClock clock;
    HWND w = CreateRecorder(0, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    RunInputScript("move 30 40\n", nullptr);
    Pump();
    TRACKMOUSEEVENT tme{sizeof(tme), TME_HOVER, w, 250};
    ASSERT_TRUE(TrackMouseEvent(&tme));
    DWORD t0 = GetTickCount();
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0 && m.message != WM_MOUSEHOVER)
        DispatchMessageW(&m);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_MOUSEHOVER));
    EXPECT_EQ(m.hwnd, w);
    EXPECT_EQ(m.lParam, MAKELPARAM(30, 40));
    EXPECT_EQ(GetTickCount() - t0, 250u);
    DestroyWindow(w);
}

TEST(Input, CaptionDragMovesTheWindowUntilTheRelease)
{
    HWND w = CreateRecorder(WS_EX_LAYERED, WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
    RunInputScript("move 150 120\ndown left\npump\n", nullptr);
    ClearLog();
    // What a skinned window does on a press in its body.
    SendMessageW(w, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(150, 120));
    RunInputScript("move 170 160\nmove 250 300\nup left\npump\n", nullptr);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.top, 280);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_TRUE(Messages(WM_LBUTTONUP, WM_LBUTTONUP).empty());
    EXPECT_EQ(Messages(WM_ENTERSIZEMOVE, WM_ENTERSIZEMOVE).size(), 1u);
    EXPECT_EQ(Messages(WM_EXITSIZEMOVE, WM_EXITSIZEMOVE).size(), 1u);
    RunInputScript("move 260 310\npump\n", nullptr);  // over: the window stays put
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 200);
    DestroyWindow(w);
}

DWORD WINAPI DragFromHere(LPVOID)
{
    RunInputScript("move 400 300\nmove 420 330\nup left\n", nullptr);
    return 0;
}

TEST(Input, DragFedFromAnotherThreadMovesTheWindowOnItsOwnThread)
{
    HWND w = CreateRecorder(WS_EX_LAYERED, WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
    RunInputScript("move 150 120\ndown left\npump\n", nullptr);
    SendMessageW(w, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(150, 120));
    ClearLog();
    HANDLE t = CreateThread(nullptr, 0, DragFromHere, nullptr, 0, nullptr);
    WaitForSingleObject(t, INFINITE);  // the feeder never waits for this thread
    CloseHandle(t);
    MSG m;
    while (!(Messages(WM_EXITSIZEMOVE, WM_EXITSIZEMOVE).size()) && GetMessageW(&m, nullptr, 0, 0) > 0)
        DispatchMessageW(&m);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 100 + (420 - 150));
    EXPECT_EQ(r.top, 100 + (330 - 120));
    auto changing = Messages(WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGING);
    ASSERT_FALSE(changing.empty());
    for (auto& c : changing)
        EXPECT_EQ(c.thread, GetCurrentThreadId());
    DestroyWindow(w);
}

TEST(Input, CaptureGetsMovesOutsideAndButtonsStateIsAsync)
{
    MapWindow map;
    HWND w = CreateMapWindow(&map, 0, 0);
    RunInputScript("move 50 50\ndown left\npump\n", nullptr);
    SetCapture(w);
    EXPECT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
    RunInputScript("move 900 700\nup left\npump\n", nullptr);
    ReleaseCapture();
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
    ASSERT_GE(map.events.size(), 2u);
    EXPECT_EQ(map.events[map.events.size() - 2], "move 900,700 L");
    EXPECT_EQ(map.events.back(), "lup 900,700");
    DestroyWindow(w);
}

TEST(Input, MouseGoesToTheTopmostWindowUnderTheCursor)
{
    MapWindow below, above;
    HWND a = CreateMapWindow(&below, 0, 0);
    HWND b = CreateMapWindow(&above, 100, 0);
    SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RunInputScript("move 150 50\nclick right\npump\n", nullptr);
    EXPECT_EQ(below.events.back(), "rup 150,50");
    EXPECT_TRUE(above.events.empty());
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST(Windows, DestroyGoesParentFirstAndFinalMessagesChildFirst)
{
    HWND parent = CreateRecorder();
    HWND child = CreateRecorder(0, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent);
    ClearLog();
    ASSERT_TRUE(DestroyWindow(parent));
    std::vector<std::pair<HWND, UINT>> order;
    for (auto& r : Log())
        if (r.message == WM_DESTROY || r.message == WM_NCDESTROY)
            order.push_back({r.hwnd, r.message});
    std::vector<std::pair<HWND, UINT>> want = {
        {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    EXPECT_EQ(order, want);
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
}

TEST(Windows, CreationSendsItsMessagesInOrder)
{
    ClearLog();
    HWND w = CreateRecorder(0, WS_POPUP | WS_VISIBLE, 10, 20, 30, 40);
    std::vector<UINT> seen;
    for (auto& r : Log())
        if (r.hwnd == w && (r.message == WM_NCCREATE || r.message == WM_CREATE || r.message == WM_SIZE ||
                            r.message == WM_MOVE || r.message == WM_SHOWWINDOW))
            seen.push_back(r.message);
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(std::vector<UINT>(seen.begin(), seen.begin() + 5),
              (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}));
    DestroyWindow(w);
}

TEST(Windows, CoordinatesMapThroughParentsAndCaptions)
{
    // A caption (border and dialog frame) insets the client area by 3 pixels
    // and the caption's 20 more at the top.
    HWND top = CreateWindowExW(0, RecorderClass(), u"t", WS_POPUP | WS_CAPTION, 100, 50, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
    HWND child = CreateRecorder(0, WS_CHILD | WS_VISIBLE, 10, 20, 50, 50, top);
    RECT client;
    GetClientRect(top, &client);
    EXPECT_EQ(client.right, 300 - 6);
    EXPECT_EQ(client.bottom, 200 - 3 - 23);
    POINT p{0, 0};
    ClientToScreen(child, &p);
    EXPECT_EQ(p.x, 100 + 3 + 10);
    EXPECT_EQ(p.y, 50 + 23 + 20);
    ScreenToClient(top, &p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 113);
    EXPECT_EQ(r.bottom - r.top, 50);
    POINT q{5, 5};
    MapWindowPoints(child, top, &q, 1);
    EXPECT_EQ(q.x, 15);
    EXPECT_EQ(q.y, 25);
    DestroyWindow(top);
}

TEST(Windows, TopmostWindowsStayAboveTheOthers)
{
    HWND a = CreateRecorder(WS_EX_TOPMOST);
    HWND b = CreateRecorder();
    HWND c = CreateRecorder();
    auto order = [&] {
        std::vector<HWND> r;
        for (HWND h : TopLevelWindows())
            if (h == a || h == b || h == c)
                r.push_back(h);
        return r;
    };
    EXPECT_EQ(order(), (std::vector<HWND>{a, c, b}));
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), (std::vector<HWND>{a, b, c}));
    SetWindowPos(c, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), (std::vector<HWND>{c, a, b}));
    SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), (std::vector<HWND>{c, a, b}));
    EXPECT_EQ(GetWindowLongW(a, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), (std::vector<HWND>{c, b, a}));
    DestroyWindow(a);
    DestroyWindow(b);
    DestroyWindow(c);
}

TEST(Windows, MoveAndShowReportWhatChanged)
{
    HWND w = CreateRecorder(0, WS_POPUP);
    ClearLog();
    MoveWindow(w, 40, 50, 60, 70, TRUE);
    auto sizes = Messages(WM_SIZE, WM_SIZE);
    auto moves = Messages(WM_MOVE, WM_MOVE);
    ASSERT_EQ(sizes.size(), 1u);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(60, 70));
    EXPECT_EQ(moves[0].lParam, MAKELPARAM(40, 50));
    ClearLog();
    SetWindowPos(w, nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_TRUE(Messages(WM_MOVE, WM_MOVE).empty());
    EXPECT_FALSE(ShowWindow(w, SW_SHOWNA));
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(ShowWindow(w, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(w));
    DestroyWindow(w);
}

TEST(Windows, FocusAndActivationMessages)
{
    HWND a = CreateRecorder(0, WS_POPUP | WS_VISIBLE);
    HWND b = CreateRecorder(0, WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), b);
    ClearLog();
    EXPECT_TRUE(SetForegroundWindow(a));
    EXPECT_EQ(GetForegroundWindow(), a);
    EXPECT_EQ(GetFocus(), a);
    auto kill = Messages(WM_KILLFOCUS, WM_KILLFOCUS);
    auto set = Messages(WM_SETFOCUS, WM_SETFOCUS);
    ASSERT_EQ(kill.size(), 1u);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(kill[0].hwnd, b);
    EXPECT_EQ(set[0].hwnd, a);
    auto act = Messages(WM_ACTIVATE, WM_ACTIVATE);
    ASSERT_EQ(act.size(), 2u);
    EXPECT_EQ(act[0].hwnd, b);
    EXPECT_EQ(LOWORD(act[0].wParam), WA_INACTIVE);
    EXPECT_EQ(act[1].hwnd, a);
    DestroyWindow(a);
    DestroyWindow(b);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST(Windows, PropertiesAndFrameAdjustment)
{
    HWND w = CreateRecorder(0, WS_POPUP);
    int token = 0;
    EXPECT_TRUE(SetPropW(w, u"KxOwner", &token));
    EXPECT_EQ(GetPropW(w, u"kxowner"), &token);
    EXPECT_EQ(RemovePropW(w, u"KXOWNER"), &token);
    EXPECT_EQ(GetPropW(w, u"KxOwner"), nullptr);
    RECT r{0, 0, 100, 50};
    AdjustWindowRectEx(&r, WS_POPUP | WS_CAPTION, FALSE, 0);
    EXPECT_EQ(r.left, -3);
    EXPECT_EQ(r.top, -23);
    // The adjusted rectangle gives back the client size asked for.
    HWND f = CreateWindowExW(0, RecorderClass(), u"", WS_POPUP | WS_CAPTION, 0, 0, r.right - r.left, r.bottom - r.top,
                             nullptr, nullptr, nullptr, nullptr);
    RECT client;
    GetClientRect(f, &client);
    EXPECT_EQ(client.right, 100);
    EXPECT_EQ(client.bottom, 50);
    DestroyWindow(f);
    DestroyWindow(w);
}

TEST(Windows, AltF4ClosesThroughTheDefaultProcedure)
{
    HWND w = CreateRecorder(0, WS_POPUP | WS_VISIBLE);
    SetFocus(w);
    ClearLog();
    ASSERT_TRUE(RunInputScript("keydown MENU\nkey F4\nkeyup MENU\npump\n", nullptr));
    EXPECT_EQ(Messages(WM_CLOSE, WM_CLOSE).size(), 1u);
    EXPECT_FALSE(IsWindow(w));
}

TEST(Windows, FindByClassAndTitleIgnoringCase)
{
    HWND w = CreateWindowExW(0, RecorderClass(), u"Mornvale Control Panel", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                             nullptr, nullptr);
    HWND child = CreateWindowExW(0, RecorderClass(), u"Inner", WS_CHILD, 0, 0, 1, 1, w, nullptr, nullptr, nullptr);
    EXPECT_EQ(FindWindowW(nullptr, u"mornvale control panel"), w);
    EXPECT_EQ(FindWindowW(u"kxrecorder", u"Mornvale Control Panel"), w);
    EXPECT_EQ(FindWindowW(nullptr, u"Inner"), nullptr);  // children are not top-level
    EXPECT_EQ(FindWindowExW(w, nullptr, nullptr, u"Inner"), child);
    EXPECT_EQ(FindWindowW(u"NoSuchClass", nullptr), nullptr);
    WCHAR text[8];
    EXPECT_EQ(GetWindowTextW(w, text, 8), 7);
    EXPECT_EQ(std::u16string(text), u"Mornval");
    EXPECT_TRUE(SetWindowTextW(w, u"Other"));
    EXPECT_EQ(GetWindowTextLengthW(w), 5);
    DestroyWindow(w);
}

TEST(Windows, CreateFailsForUnknownClassAndChildWithoutParent)
{
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    EXPECT_EQ(CreateWindowExW(0, RecorderClass(), u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
}

TEST(Windows, DisabledWindowTakesNoFocusOrInput)
{
    MapWindow map;
    HWND w = CreateMapWindow(&map, 0, 0);
    HWND child = CreateRecorder(0, WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 0, 50, 50, w);
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), w);  // a disabled child passes the point on
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_TRUE(EnableWindow(child, TRUE));  // it was disabled
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), child);
    DestroyWindow(w);
}

TEST(Windows, UpdateAreaProducesOnePaintUntilValidated)
{
    HWND w = CreateRecorder(0, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    Pump();  // the first paint
    ClearLog();
    RECT r{10, 10, 20, 20};
    InvalidateRect(w, &r, FALSE);
    RECT u;
    EXPECT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_TRUE(EqualRect(&u, &r));
    Pump();  // the default procedure validates through BeginPaint
    EXPECT_EQ(Messages(WM_PAINT, WM_PAINT).size(), 1u);
    EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
    DestroyWindow(w);
}

}  // namespace
