// Threads and the application object.
//
// CWinThread is a thread of the class library: a worker (AfxBeginThread with
// a function) or a user-interface thread with its own message loop (Run).
// The current thread's object answers AfxGetThread; the process's single
// CWinApp is the main thread's, made as a static object before AfxWinMain
// runs it: InitApplication, InitInstance, then Run when InitInstance
// succeeded; ExitInstance is called in every case and its result is the
// process's exit code.
//
// Pretranslation: every loop of the library (Run, PumpMessage, modal loops)
// offers each message first to AfxPreTranslateMessage: thread messages
// (no window) go to the thread's message map (ON_THREAD_MESSAGE); window
// messages go up the window's parent chain (CWnd::WalkPreTranslateTree) and
// finally to the main window when it was not on that chain. A TRUE answer
// consumes the message: it is neither translated nor dispatched.
#pragma once

#include "mfc/String.h"
#include "mfc/Wnd.h"
#include "win32/winbase.h"

typedef UINT (*AFX_THREADPROC)(LPVOID);

class CWinThread : public CCmdTarget {
    DECLARE_DYNCREATE(CWinThread)
public:
    CWinThread() = default;
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    ~CWinThread() override;

    // Starts the thread (suspended when dwCreateFlags has CREATE_SUSPENDED).
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0,
                      LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
    DWORD ResumeThread();
    int GetThreadPriority();
    BOOL SetThreadPriority(int nPriority);
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // The message loop: idle processing when the queue is empty, then
    // PumpMessage, until WM_QUIT; answers ExitInstance().
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Gets, pretranslates and dispatches one message; FALSE on WM_QUIT.
    virtual BOOL PumpMessage();
    // lCount 0 frees the thread's temporary wrappers. TRUE asks for more.
    virtual BOOL OnIdle(LONG lCount);
    virtual CWnd* GetMainWnd();
    // Frees the object when m_bAutoDelete (called when the thread ends).
    virtual void Delete();

    CWnd* m_pMainWnd = nullptr;
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;
    MSG m_msgCur = {};
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;

protected:
    BOOL DispatchThreadMessageEx(MSG* pMsg);
    static DWORD WINAPI ThreadEntry(LPVOID pParam);

    DECLARE_MESSAGE_MAP()
};

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    // Becomes the process's application object (AfxGetApp) and the
    // constructing thread's CWinThread.
    explicit CWinApp(LPCWSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitApplication();
    BOOL InitInstance() override;
    int ExitInstance() override;

    HICON LoadIcon(UINT nIDResource) const;
    HICON LoadIcon(LPCWSTR lpszResourceName) const;
    HICON LoadStandardIcon(LPCWSTR lpszIconName) const;
    HCURSOR LoadCursor(UINT nIDResource) const;
    HCURSOR LoadStandardCursor(LPCWSTR lpszCursorName) const;

    HINSTANCE m_hInstance = nullptr;
    LPWSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    LPCWSTR m_pszAppName = nullptr;

private:
    CString m_strAppName;
};

// Runs the application object (see above); -1 when there is none.
int AfxWinMain(HINSTANCE hInstance, LPWSTR lpCmdLine, int nCmdShow);

CWinApp* AfxGetApp();
CWinThread* AfxGetThread();
// The current thread's main window, else the application's.
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
LPCWSTR AfxGetAppName();
BOOL AfxPreTranslateMessage(MSG* pMsg);
// One round of the current thread's loop (CWinThread::PumpMessage, or the
// same without a thread object); FALSE on WM_QUIT.
BOOL AfxPumpMessage();
// Dispatches every message already queued for the calling thread, each
// offered to AfxPreTranslateMessage first, without waiting for more (a
// WM_QUIT is left in the queue); answers how many were dispatched.
int AfxPumpPendingMessages();
// The class library's container support for embedded controls; there are
// no embedded controls here, so enabling it has no effect.
void AfxEnableControlContainer();
int AfxMessageBox(LPCWSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);

// A worker thread running pfnThreadProc(pParam); the object deletes itself
// when the thread ends unless m_bAutoDelete is cleared first (start it
// CREATE_SUSPENDED to do that safely). Null when the thread cannot start.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// A user-interface thread of a DYNCREATE class derived from CWinThread: it
// runs InitInstance, then Run (or ExitInstance when InitInstance fails).
CWinThread* AfxBeginThread(const CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
