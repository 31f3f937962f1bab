#include "MfcTestSupport.h"
#include "mfc/Afx.h"
#include "win32/input.h"

#include <string>
#include <vector>

namespace {

using kx::mfc::test::PumpPending;

UINT g_registeredPing = 0;

// Records every handled message as one text line.
class CRecorderWnd : public CWnd {
public:
    std::vector<std::string> log;
    bool consumeKeys = false;
    int created = 0;
    int ncDestroyed = 0;

    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (consumeKeys && pMsg->message == WM_KEYDOWN)
            return TRUE;
        return CWnd::PreTranslateMessage(pMsg);
    }

    int OnCreate(LPCREATESTRUCTW cs)
    {
        created = cs != nullptr && m_hWnd != nullptr ? 1 : -1;
        return CWnd::OnCreate(cs);
    }
    void OnLButtonDown(UINT flags, CPoint pt) { Add("ldown", flags, pt.x, pt.y); }
    void OnLButtonUp(UINT flags, CPoint pt) { Add("lup", flags, pt.x, pt.y); }
    void OnMouseMove(UINT flags, CPoint pt) { Add("move", flags, pt.x, pt.y); }
    void OnRButtonDown(UINT flags, CPoint pt) { Add("rdown", flags, pt.x, pt.y); }
    BOOL OnMouseWheel(UINT flags, short delta, CPoint pt)
    {
        Add("wheel", flags, delta, pt.x, pt.y);
        return TRUE;
    }
    void OnKeyDown(UINT key, UINT repeat, UINT flags) { Add("keydown", key, repeat); }
    void OnKeyUp(UINT key, UINT, UINT) { Add("keyup", key); }
    void OnChar(UINT ch, UINT, UINT) { Add("char", ch); }
    LRESULT OnPrivate(WPARAM w, LPARAM l)
    {
        Add("private", static_cast<long>(w), static_cast<long>(l));
        return 77;
    }
    LRESULT OnPing(WPARAM w, LPARAM)
    {
        Add("ping", static_cast<long>(w));
        return 5;
    }
    void OnCommandOne() { Add("cmd", 1001); }
    void OnCommandRange(UINT id) { Add("range", id); }
    void OnClose()
    {
        Add("close");
        CWnd::OnClose();  // the default destroys the window
    }
    void OnNcDestroy()
    {
        ++ncDestroyed;
        CWnd::OnNcDestroy();
    }
    void PostNcDestroy() override { log.push_back("postncdestroy"); }

    template <typename... Args>
    void Add(const char* what, Args... args)
    {
        std::string line = what;
        ((line += " " + std::to_string(args)), ...);
        log.push_back(line);
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRecorderWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_RBUTTONDOWN()
    ON_WM_MOUSEWHEEL()
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_CHAR()
    ON_WM_CLOSE()
    ON_WM_NCDESTROY()
    ON_MESSAGE(WM_APP + 5, &CRecorderWnd::OnPrivate)
    ON_REGISTERED_MESSAGE(g_registeredPing, &CRecorderWnd::OnPing)
    ON_COMMAND(1001, &CRecorderWnd::OnCommandOne)
    ON_COMMAND_RANGE(2000, 2009, &CRecorderWnd::OnCommandRange)
END_MESSAGE_MAP()

// Replaces one entry of its base and adds one.
class CDerivedWnd : public CRecorderWnd {
public:
    void OnLButtonDown(UINT, CPoint pt) { Add("derived-ldown", pt.x, pt.y); }
    void OnTimer(UINT_PTR id) { Add("timer", static_cast<long>(id)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedWnd, CRecorderWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_TIMER()
END_MESSAGE_MAP()

// A plain popup at (100, 100), 300 x 200, visible, with keyboard focus.
template <typename W>
void CreatePopup(W& wnd, int x = 100, int y = 100)
{
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"recorder", WS_POPUP | WS_VISIBLE, x, y, 300, 200, nullptr, nullptr));
    wnd.SetFocus();
}

std::vector<std::string> RunScript(CRecorderWnd& wnd, const char* script)
{
    wnd.log.clear();
    std::string error;
    EXPECT_TRUE(kx::win32::RunInputScript(script, &error)) << error;
    PumpPending();
    return wnd.log;
}

using MessageMapTest = kx::mfc::test::SimulatedDesktop;

TEST_F(MessageMapTest, ScriptedMouseAndKeysReachTheTypedHandlers)
{
    CRecorderWnd wnd;
    CreatePopup(wnd);
    EXPECT_EQ(wnd.created, 1) << "OnCreate runs on the bound object";
    std::vector<std::string> want = {
        "move 0 50 60",   "ldown 1 50 60", "lup 0 50 60",   "rdown 2 50 60",   "wheel 0 120 150 160",
        "keydown 65 1",   "char 97",       "keyup 65",
    };
    EXPECT_EQ(RunScript(wnd, "move 150 160\ndown left\nup left\ndown right\nup right\nwheel 120\nkey A\n"), want);
}

TEST_F(MessageMapTest, ConsumedPretranslationStopsDispatch)
{
    CRecorderWnd wnd;
    CreatePopup(wnd);
    wnd.consumeKeys = true;
    // Key-down is consumed before translation, so no WM_CHAR appears either.
    EXPECT_EQ(RunScript(wnd, "key B\nmove 120 110\n"), (std::vector<std::string>{"keyup 66", "move 0 20 10"}));
}

TEST_F(MessageMapTest, ParentPretranslationStopsTheChildsMessage)
{
    CRecorderWnd parent;
    CreatePopup(parent);
    CRecorderWnd child;
    ASSERT_TRUE(child.Create(nullptr, u"child", WS_VISIBLE, CRect(10, 10, 110, 60), &parent, 7));
    child.SetFocus();
    parent.consumeKeys = true;
    EXPECT_EQ(RunScript(child, "key C\nmove 120 115\n"), (std::vector<std::string>{"keyup 67", "move 0 10 5"}));
    EXPECT_TRUE(parent.log.empty());
}

TEST_F(MessageMapTest, DerivedMapWinsAndBaseEntriesStillHandle)
{
    CDerivedWnd wnd;
    CreatePopup(wnd);
    EXPECT_EQ(RunScript(wnd, "move 101 102\ndown left\nup left\n"),
              (std::vector<std::string>{"move 0 1 2", "derived-ldown 1 2", "lup 0 1 2"}));
    wnd.log.clear();
    wnd.SetTimer(9, 10);
    MSG msg;
    for (int i = 0; i < 10 && wnd.log.empty() && ::GetMessageW(&msg, nullptr, 0, 0) > 0; ++i)
        ::DispatchMessageW(&msg);
    wnd.KillTimer(9);
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"timer 9"}));
}

TEST_F(MessageMapTest, MessageCommandAndRegisteredEntriesAnswerTheirResults)
{
    g_registeredPing = ::RegisterWindowMessageW(u"kx test ping");
    ASSERT_NE(g_registeredPing, 0u);
    CRecorderWnd wnd;
    CreatePopup(wnd);
    EXPECT_EQ(wnd.SendMessage(WM_APP + 5, 3, -4), 77);
    EXPECT_EQ(wnd.SendMessage(g_registeredPing, 8), 5);
    EXPECT_EQ(wnd.SendMessage(WM_APP + 6), 0) << "no entry: default processing";
    wnd.SendMessage(WM_COMMAND, 1001);
    wnd.SendMessage(WM_COMMAND, 2009);
    wnd.SendMessage(WM_COMMAND, 2010);  // outside the range: nobody
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(1001, 5));  // another notification code
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"private 3 -4", "ping 8", "cmd 1001", "range 2009"}));
}

TEST_F(MessageMapTest, DefaultCloseDestroysAndUnbindsTheWindow)
{
    CRecorderWnd wnd;
    CreatePopup(wnd);
    HWND hWnd = wnd.m_hWnd;
    EXPECT_EQ(CWnd::FromHandle(hWnd), &wnd);
    wnd.PostMessage(WM_CLOSE);
    PumpPending();
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"close", "postncdestroy"}));
    EXPECT_EQ(wnd.ncDestroyed, 1);
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
}

TEST_F(MessageMapTest, ForeignWindowsGetTemporaryWrappersAndSubclassing)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        return m == WM_APP + 9 ? 1234 : ::DefWindowProcW(h, m, w, l);
    };
    wc.lpszClassName = u"KxForeign";
    ::RegisterClassExW(&wc);
    HWND foreign = ::CreateWindowExW(0, u"KxForeign", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(foreign, nullptr);
    CWnd* temp = CWnd::FromHandle(foreign);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(CWnd::FromHandle(foreign), temp);
    EXPECT_EQ(CWnd::FromHandlePermanent(foreign), nullptr);

    CRecorderWnd wnd;
    ASSERT_TRUE(wnd.SubclassWindow(foreign));
    EXPECT_EQ(::SendMessageW(foreign, WM_APP + 5, 1, 2), 77) << "our map first";
    EXPECT_EQ(::SendMessageW(foreign, WM_APP + 9, 0, 0), 1234) << "its own procedure for the rest";
    EXPECT_EQ(wnd.UnsubclassWindow(), foreign);
    EXPECT_EQ(::SendMessageW(foreign, WM_APP + 5, 1, 2), 0);
    CWnd::DeleteTempMap();
    ::DestroyWindow(foreign);
}

TEST_F(MessageMapTest, RegisteredClassesAreSharedPerStyle)
{
    LPCWSTR a = AfxRegisterWndClass(CS_DBLCLKS | CS_OWNDC);
    LPCWSTR b = AfxRegisterWndClass(CS_DBLCLKS | CS_OWNDC);
    LPCWSTR c = AfxRegisterWndClass(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_NE(std::u16string(a), std::u16string(c));
    CRecorderWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(WS_EX_TOOLWINDOW, a, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(wnd.SendMessage(WM_APP + 5, 1, 1), 77);
    EXPECT_EQ(::GetClassLongPtrW(wnd.m_hWnd, GCL_STYLE), static_cast<ULONG_PTR>(CS_DBLCLKS | CS_OWNDC));
}

}  // namespace
