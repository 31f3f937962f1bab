#include "MfcTestSupport.h"
#include "mfc/Afx.h"
#include "win32/input.h"

#include <atomic>
#include <string>
#include <vector>

namespace {

constexpr UINT kMsgCloseMain = WM_APP + 1;
constexpr UINT kMsgAdd = WM_APP + 2;
constexpr UINT kMsgQuit = WM_APP + 3;

std::vector<std::string> g_log;

class CMainWnd : public CWnd {
public:
    WPARAM consumedKey = 0;
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN) {
            g_log.push_back("main pretranslates " + std::to_string(pMsg->wParam));
            return pMsg->wParam == consumedKey ? TRUE : FALSE;
        }
        return FALSE;
    }
    LRESULT OnCloseMain(WPARAM, LPARAM)
    {
        g_log.push_back("close main");
        DestroyWindow();
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMainWnd, CWnd)
    ON_MESSAGE(kMsgCloseMain, &CMainWnd::OnCloseMain)
END_MESSAGE_MAP()

class CKeyWnd : public CWnd {
public:
    void OnKeyDown(UINT key, UINT, UINT)
    {
        g_log.push_back("key " + std::to_string(key));
        if (key == 'M')
            AfxGetMainWnd()->PostMessage(kMsgCloseMain);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CKeyWnd, CWnd)
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

class CTestApp : public CWinApp {
public:
    explicit CTestApp(BOOL initResult) : CWinApp(u"Test App"), m_initResult(initResult) {}

    BOOL InitInstance() override
    {
        g_log.push_back("init");
        if (!m_initResult)
            return FALSE;
        m_main.CreateEx(0, nullptr, u"main", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr);
        m_pMainWnd = &m_main;
        m_other.CreateEx(0, nullptr, u"other", WS_POPUP | WS_VISIBLE, 500, 500, 100, 100, nullptr, nullptr);
        m_other.SetFocus();
        m_main.consumedKey = 'L';
        for (UINT key : {'K', 'L', 'M'})
            kx::win32::InputKeyPress(key);
        return TRUE;
    }
    int ExitInstance() override
    {
        g_log.push_back(std::string("exit ") + (m_pMainWnd == nullptr ? "without" : "with") + " main window");
        CWinApp::ExitInstance();
        return 11;
    }

private:
    BOOL m_initResult;
    CMainWnd m_main;
    CKeyWnd m_other;
};

using WinAppTest = kx::mfc::test::SimulatedDesktop;

TEST_F(WinAppTest, FailedInitInstanceStillRunsExitInstance)
{
    g_log.clear();
    CTestApp app(FALSE);
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(AfxWinMain(nullptr, nullptr, SW_SHOW), 11);
    EXPECT_EQ(g_log, (std::vector<std::string>{"init", "exit without main window"}));
}

TEST_F(WinAppTest, RunEndsWhenTheMainWindowIsDestroyedAndTheMainWindowPretranslatesLast)
{
    g_log.clear();
    {
        CTestApp app(TRUE);
        EXPECT_STREQ(reinterpret_cast<const char*>(AfxGetAppName()), reinterpret_cast<const char*>(u"Test App"));
        EXPECT_EQ(AfxWinMain(nullptr, nullptr, SW_SHOW), 11);
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
    // Keys of a window outside the main window's tree are offered to the
    // main window last; its TRUE answer consumes L.
    EXPECT_EQ(g_log, (std::vector<std::string>{"init", "main pretranslates 75", "key 75", "main pretranslates 76",
                                               "main pretranslates 77", "key 77", "close main",
                                               "exit without main window"}));
}

// A user-interface thread that sums the values posted to it.
std::atomic<int> g_sum{0};
HANDLE g_ready = nullptr;

class CAdderThread : public CWinThread {
    DECLARE_DYNCREATE(CAdderThread)
public:
    BOOL InitInstance() override
    {
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // make sure the queue exists
        ::SetEvent(g_ready);
        return TRUE;
    }
    int ExitInstance() override
    {
        CWinThread::ExitInstance();
        return g_sum.load();
    }
    void OnAdd(WPARAM w, LPARAM) { g_sum += static_cast<int>(w); }
    void OnQuit(WPARAM, LPARAM) { ::PostQuitMessage(0); }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CAdderThread, CWinThread)

BEGIN_MESSAGE_MAP(CAdderThread, CWinThread)
    ON_THREAD_MESSAGE(kMsgAdd, &CAdderThread::OnAdd)
    ON_THREAD_MESSAGE(kMsgQuit, &CAdderThread::OnQuit)
END_MESSAGE_MAP()

TEST_F(WinAppTest, UserInterfaceThreadDispatchesThreadMessagesThroughItsMap)
{
    g_sum = 0;
    g_ready = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CAdderThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    ASSERT_EQ(::WaitForSingleObject(g_ready, 5000), WAIT_OBJECT_0);
    for (int v : {1, 2, 39})
        EXPECT_TRUE(thread->PostThreadMessage(kMsgAdd, static_cast<WPARAM>(v), 0));
    EXPECT_TRUE(thread->PostThreadMessage(kMsgQuit, 0, 0));
    ASSERT_EQ(::WaitForSingleObject(thread->m_hThread, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(::GetExitCodeThread(thread->m_hThread, &code));
    EXPECT_EQ(code, 42u);
    delete thread;
    ::CloseHandle(g_ready);
}

TEST_F(WinAppTest, BeginThreadRefusesWhatItCannotRun)
{
    EXPECT_EQ(AfxBeginThread(static_cast<AFX_THREADPROC>(nullptr), nullptr), nullptr);
    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CWnd)), nullptr) << "not a thread class";
}

}  // namespace
