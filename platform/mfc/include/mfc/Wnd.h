// CWnd: a class-library object bound to one window of the desktop stand-in.
//
// Binding: windows of the class library's classes (AfxWnd, AfxDialog and
// every AfxRegisterWndClass class) run AfxWndProc, which finds the CWnd of
// a handle in the process-wide handle map. CreateEx binds the object before
// the window's first message (WM_NCCREATE), so OnCreate already runs on the
// object; a window of a foreign class is bound and subclassed right after
// its creation. FromHandle of an unbound window gives a temporary wrapper
// (see GdiObject.h on temporaries).
//
// Dispatch: WindowProc -> OnWndMsg (WM_COMMAND through OnCommand/OnCmdMsg,
// everything else through the message map) -> DefWindowProc when no entry
// handled it. Inside a handler, Default() runs the default processing of
// the message being handled; the CWnd::OnXxx handlers below do exactly
// that, so a derived handler calls its base's OnXxx for default behaviour.
//
// A CException* thrown by a handler ends that message only: AfxWndProc
// deletes it and answers 0 (-1 for WM_CREATE, which refuses the window).
//
// Destruction: after WM_NCDESTROY the object is unbound (m_hWnd null) and
// PostNcDestroy runs; classes that own themselves delete there. Destroying
// a CWnd object that still has a window destroys the window.
#pragma once

#include "mfc/Dc.h"
#include "mfc/Geometry.h"
#include "mfc/MessageMap.h"
#include "mfc/String.h"
#include "win32/winuser.h"

#include <type_traits>

class CWnd;
class CFont;

// Window procedure of every class-library window class.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

// Registers (once per distinct set of arguments) a window class that runs
// AfxWndProc and answers its name; the name stays valid for the process.
// Null when registration fails.
LPCWSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                            HICON hIcon = nullptr);

// Class names of the library's own window classes.
inline constexpr const WCHAR* kAfxWndClass = u"AfxWnd";
inline constexpr const WCHAR* kAfxDialogClass = u"AfxDialog";

// The window of pWnd, null for a null pointer (GetSafeHwnd needs an object).
inline HWND AfxGetSafeHwnd(const CWnd* pWnd);

// The message the current thread is dispatching through AfxWndProc (the
// one Default() processes); a zeroed MSG outside dispatch.
const MSG* AfxGetCurrentMessage();

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // ---- Handle map ---------------------------------------------------------
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd);
    static void DeleteTempMap();
    BOOL Attach(HWND hWndNew);
    HWND Detach();
    // Routes an existing window's messages through this object.
    BOOL SubclassWindow(HWND hWnd);
    HWND UnsubclassWindow();
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // Z-order markers for SetWindowPos (&CWnd::wndTopMost ...).
    static const CWnd& wndTop;
    static const CWnd& wndBottom;
    static const CWnd& wndTopMost;
    static const CWnd& wndNoTopMost;

    // ---- Creation -------------------------------------------------------------
    // lpszClassName null: the default class (AfxWnd).
    virtual BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    virtual BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, int x, int y,
                          int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
    virtual BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle,
                          const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    virtual BOOL DestroyWindow();
    // May change the creation parameters; FALSE cancels the creation.
    virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);

    // ---- Message processing -------------------------------------------------------
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // Called for each message of the thread before it is dispatched (see
    // CWinThread::PreTranslateMessage); TRUE consumes the message.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual void PostNcDestroy();
    LRESULT Default();
    // Offers pMsg to PreTranslateMessage of the window it is for and of each
    // parent up to, and including, hWndStop (null: the top-level window).
    static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    // ---- Modal loop (dialogs and other modal windows) -------------------------------
    // Dispatches the thread's messages, timers included, until EndModalLoop
    // or the window's destruction; answers the code given to EndModalLoop
    // (-1 when the loop ended otherwise, or on WM_QUIT, which is re-posted).
    int RunModalLoop(DWORD dwFlags = 0);
    virtual BOOL ContinueModal();
    virtual void EndModalLoop(int nResult);

    // ---- State and geometry -------------------------------------------------------
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    BOOL IsWindowEnabled() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    // pWndInsertAfter may also be one of the HWND_* markers as a CWnd*.
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    BOOL BringWindowToTop();
    void GetWindowRect(LPRECT lpRect) const;
    void GetClientRect(LPRECT lpRect) const;
    void ClientToScreen(LPPOINT lpPoint) const;
    void ClientToScreen(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    // Centres on pAlternateOwner, else the parent (or owner) when it is
    // visible and not minimised, else the monitor's work area; the result
    // is kept inside the work area.
    void CenterWindow(CWnd* pAlternateOwner = nullptr);

    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);

    void SetWindowText(LPCWSTR lpszString);
    int GetWindowText(LPWSTR lpszStringBuf, int nMaxCount) const;
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const;
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int nID);
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    HICON GetIcon(BOOL bBigIcon) const;
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    CFont* GetFont() const;

    // ---- Relations -----------------------------------------------------------------
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* pWndNewParent);
    CWnd* GetOwner() const;
    CWnd* GetTopLevelParent() const;
    CWnd* GetDlgItem(int nID) const;
    CWnd* GetWindow(UINT nCmd) const;
    BOOL IsChild(const CWnd* pWnd) const;
    static CWnd* GetDesktopWindow();
    static CWnd* FindWindow(LPCWSTR lpszClassName, LPCWSTR lpszWindowName);
    static CWnd* WindowFromPoint(POINT point);

    // ---- Focus, capture, activation ---------------------------------------------------
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetCapture();
    static CWnd* GetCapture();
    CWnd* SetActiveWindow();
    static CWnd* GetActiveWindow();
    BOOL SetForegroundWindow();
    static CWnd* GetForegroundWindow();

    // ---- Timers ------------------------------------------------------------------------
    // WM_TIMER with nIDEvent every nElapse ms (OnTimer), or lpfnTimer calls.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);

    // ---- Painting ----------------------------------------------------------------------
    // A wrapper of the window's DC, valid until ReleaseDC.
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* pDC);
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    void ValidateRect(LPCRECT lpRect);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, CRgn* prgnUpdate = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_ERASE);
    BOOL UpdateLayeredWindow(CDC* pDCDst, POINT* pptDst, SIZE* psize, CDC* pDCSrc, POINT* pptSrc, COLORREF crKey,
                             BLENDFUNCTION* pblend, DWORD dwFlags);
    BOOL SetLayeredWindowAttributes(COLORREF crKey, BYTE bAlpha, DWORD dwFlags);

    int MessageBox(LPCWSTR lpszText, LPCWSTR lpszCaption = nullptr, UINT nType = MB_OK);

    // ---- Default handlers (each runs Default()) ------------------------------------------
    int OnCreate(LPCREATESTRUCTW lpCreateStruct);
    void OnDestroy();
    void OnNcDestroy();
    void OnMove(int x, int y);
    void OnSize(UINT nType, int cx, int cy);
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    void OnActivateApp(BOOL bActive, DWORD dwThreadID);
    void OnSetFocus(CWnd* pOldWnd);
    void OnKillFocus(CWnd* pNewWnd);
    void OnEnable(BOOL bEnable);
    void OnPaint();
    void OnClose();
    BOOL OnQueryEndSession();
    void OnEndSession(BOOL bEnding);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnShowWindow(BOOL bShow, UINT nStatus);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    void OnWindowPosChanging(WINDOWPOS* lpwndpos);
    void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    LRESULT OnNcHitTest(CPoint point);
    UINT OnGetDlgCode();
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnSysChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnTimer(UINT_PTR nIDEvent);
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    void OnRButtonDblClk(UINT nFlags, CPoint point);
    void OnMButtonDown(UINT nFlags, CPoint point);
    void OnMButtonUp(UINT nFlags, CPoint point);
    void OnMButtonDblClk(UINT nFlags, CPoint point);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    void OnMouseHWheel(UINT nFlags, short zDelta, CPoint pt);
    void OnMouseLeave();
    void OnMouseHover(UINT nFlags, CPoint point);
    void OnNcLButtonDown(UINT nHitTest, CPoint point);
    void OnNcLButtonDblClk(UINT nHitTest, CPoint point);
    void OnNcRButtonDown(UINT nHitTest, CPoint point);
    void OnNcMouseMove(UINT nHitTest, CPoint point);
    void OnCaptureChanged(CWnd* pWnd);
    void OnCancelMode();
    void OnContextMenu(CWnd* pWnd, CPoint pos);
    HCURSOR OnQueryDragIcon();
    BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData);
    UINT OnPowerBroadcast(UINT nPowerEvent, LPARAM nEventData);
    void OnDisplayChange(UINT nImageDepth, int cxScreen, int cyScreen);
    void OnSettingChange(UINT uFlags, LPCWSTR lpszSection);

    HWND m_hWnd = nullptr;

protected:
    // Flags of m_nFlags.
    static constexpr UINT kFlagModalLoop = 0x0001;
    static constexpr UINT kFlagContinueModal = 0x0002;

    WNDPROC m_pfnSuper = nullptr;  // the procedure a subclassed window had
    UINT m_nFlags = 0;
    int m_nModalResult = -1;

private:
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    void FinishNcDestroy();

    DECLARE_MESSAGE_MAP()
};

inline HWND AfxGetSafeHwnd(const CWnd* pWnd) { return pWnd != nullptr ? pWnd->m_hWnd : nullptr; }

// ---- Thunks of the window-message entries -------------------------------------------

struct AfxWndThunks {
    template <auto Pmf>
    static LRESULT Void(CCmdTarget* p, UINT, WPARAM, LPARAM)
    {
        (AfxThunkTarget<Pmf>(p)->*Pmf)();
        return 0;
    }
    // BOOL/int/UINT/LRESULT fn()
    template <auto Pmf>
    static LRESULT Result(CCmdTarget* p, UINT, WPARAM, LPARAM)
    {
        return static_cast<LRESULT>((AfxThunkTarget<Pmf>(p)->*Pmf)());
    }
    template <auto Pmf>
    static LRESULT Handle(CCmdTarget* p, UINT, WPARAM, LPARAM)
    {
        return reinterpret_cast<LRESULT>((AfxThunkTarget<Pmf>(p)->*Pmf)());
    }
    template <auto Pmf>
    static LRESULT Create(CCmdTarget* p, UINT, WPARAM, LPARAM l)
    {
        return static_cast<LRESULT>((AfxThunkTarget<Pmf>(p)->*Pmf)(reinterpret_cast<LPCREATESTRUCTW>(l)));
    }
    // void fn(int x, int y) from lParam's signed halves
    template <auto Pmf>
    static LRESULT Move(CCmdTarget* p, UINT, WPARAM, LPARAM l)
    {
        (AfxThunkTarget<Pmf>(p)->*Pmf)(GET_X_LPARAM(l), GET_Y_LPARAM(l));
        return 0;
    }
    // void fn(UINT type, int cx, int cy) from wParam and lParam's halves
    template <auto Pmf>
    static LRESULT Size(CCmdTarget* p, UINT, WPARAM w, LPARAM l)
    {
        (AfxThunkTarget<Pmf>(p)->*Pmf)(static_cast<UINT>(w), LOWORD(l), HIWORD(l));
        return 0;
    }
    template <auto Pmf>
    static LRESULT Activate(CCmdTarget* p, UINT, WPARAM w, LPARAM l)
    {
        (AfxThunkTarget<Pmf>(p)->*Pmf)(LOWORD(w), CWnd::FromHandle(reinterpret_cast<HWND>(l)),
                                         HIWORD(w) != 0 ? TRUE : FALSE);
        return 0;
    }
    // void fn(BOOL, DWORD)
    template <auto Pmf>
    static LRESULT BoolDword(CCmdTarget* p, UINT, WPARAM w, LPARAM l)
    {
        (AfxThunkTarget<Pmf>(p)->*Pmf)(w != 0 ? TRUE : FALSE, static_cast<DWORD>(l));
        return 0;
    }
    // void fn(CWnd*) from wParam's handle
    template <auto Pmf>
    static LRESULT WndW(CCmdTarget* p, UINT, WPARAM w, LPARAM)
    {
        (AfxThunkTarget<Pmf>(p)->*Pmf)(CWnd::FromHandle(reinterpret_cast<HWND>(w)));
        return 0;
    }
    // void fn(CWnd*) from lParam's handle
    template <auto Pmf>
    static LRESULT WndL(CCmdTarget* p, UINT, WPARAM, LPARAM l)
    {
        (AfxThunkTarget<Pmf>(p)->*Pmf)(CWnd::FromHandle(reinterpret_cast<HWND>(l)));
        return 0;
    }
    // void fn(BOOL)
    template <auto Pmf>
    static LRESULT Bool(CCmdTarget* p, UINT, WPARAM w, LPARAM)
    {
        (AfxThunkTarget<Pmf>(p)->*Pmf)(w != 0 ? TRUE : FALSE);
        return 0;
    }
    template <auto Pmf>
    static LRESULT EraseBkgnd(CCmdTarget* p, UINT, WPARAM w, LPARAM)
    {
        return (AfxThunkTarget<Pmf>(p)->*Pmf)(CDC::FromHandle(reinterpret_cast<HDC>(w))) ? 1 : 0;
    }
    template <auto Pmf>
    static LRESULT ShowWindow(CCmdTarget* p, UINT, WPARAM w, LPARAM l)
    {
        (AfxThunkTarget<Pmf>(p)->*Pmf)(w != 0 ? TRUE : FALSE, static_cast<UINT>(l));
        return 0;
    }
    // BOOL/int fn(CWnd*, UINT hit, UINT message)
    template <auto Pmf>
    static LRESULT SetCursor(CCmdTarget* p, UINT, WPARAM w, LPARAM l)
    {
        return static_cast<LRESULT>(
            (AfxThunkTarget<Pmf>(p)->*Pmf)(CWnd::FromHandle(reinterpret_cast<HWND>(w)), LOWORD(l), HIWORD(l)));
    }
    // void fn(T*) from lParam
    template <auto Pmf, typename T>
    static LRESULT PointerL(CCmdTarget* p, UINT, WPARAM, LPARAM l)
    {
        (AfxThunkTarget<Pmf>(p)->*Pmf)(reinterpret_cast<T*>(l));
        return 0;
    }
    template <auto Pmf>
    static LRESULT HitTest(CCmdTarget* p, UINT, WPARAM, LPARAM l)
    {
        return static_cast<LRESULT>((AfxThunkTarget<Pmf>(p)->*Pmf)(CPoint(l)));
    }
    // void fn(UINT nChar, UINT nRepCnt, UINT nFlags)
    template <auto Pmf>
    static LRESULT Key(CCmdTarget* p, UINT, WPARAM w, LPARAM l)
    {
        (AfxThunkTarget<Pmf>(p)->*Pmf)(static_cast<UINT>(w), LOWORD(l), HIWORD(l));
        return 0;
    }
    template <auto Pmf>
    static LRESULT Timer(CCmdTarget* p, UINT, WPARAM w, LPARAM)
    {
        (AfxThunkTarget<Pmf>(p)->*Pmf)(static_cast<UINT_PTR>(w));
        return 0;
    }
    template <auto Pmf>
    static LRESULT SysCommand(CCmdTarget* p, UINT, WPARAM w, LPARAM l)
    {
        (AfxThunkTarget<Pmf>(p)->*Pmf)(static_cast<UINT>(w), l);
        return 0;
    }
    // void fn(UINT flags, CPoint) for client and non-client mouse messages
    template <auto Pmf>
    static LRESULT Mouse(CCmdTarget* p, UINT, WPARAM w, LPARAM l)
    {
        (AfxThunkTarget<Pmf>(p)->*Pmf)(static_cast<UINT>(w), CPoint(l));
        return 0;
    }
    // BOOL/void fn(UINT flags, short delta, CPoint screenPoint)
    template <auto Pmf>
    static LRESULT Wheel(CCmdTarget* p, UINT, WPARAM w, LPARAM l)
    {
        using R = typename AfxMemberClass<decltype(Pmf)>::result;
        if constexpr (std::is_void_v<R>) {
            (AfxThunkTarget<Pmf>(p)->*Pmf)(LOWORD(w), GET_WHEEL_DELTA_WPARAM(w), CPoint(l));
            return 0;
        } else {
            return (AfxThunkTarget<Pmf>(p)->*Pmf)(LOWORD(w), GET_WHEEL_DELTA_WPARAM(w), CPoint(l)) ? 1 : 0;
        }
    }
    template <auto Pmf>
    static LRESULT ContextMenu(CCmdTarget* p, UINT, WPARAM w, LPARAM l)
    {
        (AfxThunkTarget<Pmf>(p)->*Pmf)(CWnd::FromHandle(reinterpret_cast<HWND>(w)), CPoint(l));
        return 0;
    }
    template <auto Pmf>
    static LRESULT DeviceChange(CCmdTarget* p, UINT, WPARAM w, LPARAM l)
    {
        return static_cast<LRESULT>((AfxThunkTarget<Pmf>(p)->*Pmf)(static_cast<UINT>(w), static_cast<DWORD_PTR>(l)));
    }
    template <auto Pmf>
    static LRESULT PowerBroadcast(CCmdTarget* p, UINT, WPARAM w, LPARAM l)
    {
        return static_cast<LRESULT>((AfxThunkTarget<Pmf>(p)->*Pmf)(static_cast<UINT>(w), l));
    }
    template <auto Pmf>
    static LRESULT DisplayChange(CCmdTarget* p, UINT, WPARAM w, LPARAM l)
    {
        (AfxThunkTarget<Pmf>(p)->*Pmf)(static_cast<UINT>(w), LOWORD(l), HIWORD(l));
        return 0;
    }
    template <auto Pmf>
    static LRESULT SettingChange(CCmdTarget* p, UINT, WPARAM w, LPARAM l)
    {
        (AfxThunkTarget<Pmf>(p)->*Pmf)(static_cast<UINT>(w), reinterpret_cast<LPCWSTR>(l));
        return 0;
    }
};

#define KX_ON_WM(message, thunk, fn) {message, 0, 0, 0, nullptr, &AfxWndThunks::thunk<&ThisClass::fn>},

#define ON_WM_CREATE() KX_ON_WM(WM_CREATE, Create, OnCreate)
#define ON_WM_DESTROY() KX_ON_WM(WM_DESTROY, Void, OnDestroy)
#define ON_WM_NCDESTROY() KX_ON_WM(WM_NCDESTROY, Void, OnNcDestroy)
#define ON_WM_MOVE() KX_ON_WM(WM_MOVE, Move, OnMove)
#define ON_WM_SIZE() KX_ON_WM(WM_SIZE, Size, OnSize)
#define ON_WM_ACTIVATE() KX_ON_WM(WM_ACTIVATE, Activate, OnActivate)
#define ON_WM_ACTIVATEAPP() KX_ON_WM(WM_ACTIVATEAPP, BoolDword, OnActivateApp)
#define ON_WM_SETFOCUS() KX_ON_WM(WM_SETFOCUS, WndW, OnSetFocus)
#define ON_WM_KILLFOCUS() KX_ON_WM(WM_KILLFOCUS, WndW, OnKillFocus)
#define ON_WM_ENABLE() KX_ON_WM(WM_ENABLE, Bool, OnEnable)
#define ON_WM_PAINT() KX_ON_WM(WM_PAINT, Void, OnPaint)
#define ON_WM_CLOSE() KX_ON_WM(WM_CLOSE, Void, OnClose)
#define ON_WM_QUERYENDSESSION() KX_ON_WM(WM_QUERYENDSESSION, Result, OnQueryEndSession)
#define ON_WM_ENDSESSION() KX_ON_WM(WM_ENDSESSION, Bool, OnEndSession)
#define ON_WM_ERASEBKGND() KX_ON_WM(WM_ERASEBKGND, EraseBkgnd, OnEraseBkgnd)
#define ON_WM_SHOWWINDOW() KX_ON_WM(WM_SHOWWINDOW, ShowWindow, OnShowWindow)
#define ON_WM_SETCURSOR() KX_ON_WM(WM_SETCURSOR, SetCursor, OnSetCursor)
#define ON_WM_MOUSEACTIVATE() KX_ON_WM(WM_MOUSEACTIVATE, SetCursor, OnMouseActivate)
#define ON_WM_GETMINMAXINFO() \
    {WM_GETMINMAXINFO, 0, 0, 0, nullptr, &AfxWndThunks::PointerL<&ThisClass::OnGetMinMaxInfo, MINMAXINFO>},
#define ON_WM_WINDOWPOSCHANGING() \
    {WM_WINDOWPOSCHANGING, 0, 0, 0, nullptr, &AfxWndThunks::PointerL<&ThisClass::OnWindowPosChanging, WINDOWPOS>},
#define ON_WM_WINDOWPOSCHANGED() \
    {WM_WINDOWPOSCHANGED, 0, 0, 0, nullptr, &AfxWndThunks::PointerL<&ThisClass::OnWindowPosChanged, WINDOWPOS>},
#define ON_WM_NCHITTEST() KX_ON_WM(WM_NCHITTEST, HitTest, OnNcHitTest)
#define ON_WM_GETDLGCODE() KX_ON_WM(WM_GETDLGCODE, Result, OnGetDlgCode)
#define ON_WM_KEYDOWN() KX_ON_WM(WM_KEYDOWN, Key, OnKeyDown)
#define ON_WM_KEYUP() KX_ON_WM(WM_KEYUP, Key, OnKeyUp)
#define ON_WM_CHAR() KX_ON_WM(WM_CHAR, Key, OnChar)
#define ON_WM_SYSKEYDOWN() KX_ON_WM(WM_SYSKEYDOWN, Key, OnSysKeyDown)
#define ON_WM_SYSKEYUP() KX_ON_WM(WM_SYSKEYUP, Key, OnSysKeyUp)
#define ON_WM_SYSCHAR() KX_ON_WM(WM_SYSCHAR, Key, OnSysChar)
#define ON_WM_TIMER() KX_ON_WM(WM_TIMER, Timer, OnTimer)
#define ON_WM_SYSCOMMAND() KX_ON_WM(WM_SYSCOMMAND, SysCommand, OnSysCommand)
#define ON_WM_MOUSEMOVE() KX_ON_WM(WM_MOUSEMOVE, Mouse, OnMouseMove)
#define ON_WM_LBUTTONDOWN() KX_ON_WM(WM_LBUTTONDOWN, Mouse, OnLButtonDown)
#define ON_WM_LBUTTONUP() KX_ON_WM(WM_LBUTTONUP, Mouse, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() KX_ON_WM(WM_LBUTTONDBLCLK, Mouse, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() KX_ON_WM(WM_RBUTTONDOWN, Mouse, OnRButtonDown)
#define ON_WM_RBUTTONUP() KX_ON_WM(WM_RBUTTONUP, Mouse, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() KX_ON_WM(WM_RBUTTONDBLCLK, Mouse, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() KX_ON_WM(WM_MBUTTONDOWN, Mouse, OnMButtonDown)
#define ON_WM_MBUTTONUP() KX_ON_WM(WM_MBUTTONUP, Mouse, OnMButtonUp)
#define ON_WM_MBUTTONDBLCLK() KX_ON_WM(WM_MBUTTONDBLCLK, Mouse, OnMButtonDblClk)
#define ON_WM_MOUSEWHEEL() KX_ON_WM(WM_MOUSEWHEEL, Wheel, OnMouseWheel)
#define ON_WM_MOUSEHWHEEL() KX_ON_WM(WM_MOUSEHWHEEL, Wheel, OnMouseHWheel)
#define ON_WM_MOUSELEAVE() KX_ON_WM(WM_MOUSELEAVE, Void, OnMouseLeave)
#define ON_WM_MOUSEHOVER() KX_ON_WM(WM_MOUSEHOVER, Mouse, OnMouseHover)
#define ON_WM_NCLBUTTONDOWN() KX_ON_WM(WM_NCLBUTTONDOWN, Mouse, OnNcLButtonDown)
#define ON_WM_NCLBUTTONDBLCLK() KX_ON_WM(WM_NCLBUTTONDBLCLK, Mouse, OnNcLButtonDblClk)
#define ON_WM_NCRBUTTONDOWN() KX_ON_WM(WM_NCRBUTTONDOWN, Mouse, OnNcRButtonDown)
#define ON_WM_NCMOUSEMOVE() KX_ON_WM(WM_NCMOUSEMOVE, Mouse, OnNcMouseMove)
#define ON_WM_CAPTURECHANGED() KX_ON_WM(WM_CAPTURECHANGED, WndL, OnCaptureChanged)
#define ON_WM_CANCELMODE() KX_ON_WM(WM_CANCELMODE, Void, OnCancelMode)
#define ON_WM_CONTEXTMENU() KX_ON_WM(WM_CONTEXTMENU, ContextMenu, OnContextMenu)
#define ON_WM_QUERYDRAGICON() KX_ON_WM(WM_QUERYDRAGICON, Handle, OnQueryDragIcon)
#define ON_WM_DEVICECHANGE() KX_ON_WM(WM_DEVICECHANGE, DeviceChange, OnDeviceChange)
#define ON_WM_POWERBROADCAST() KX_ON_WM(WM_POWERBROADCAST, PowerBroadcast, OnPowerBroadcast)
#define ON_WM_DISPLAYCHANGE() KX_ON_WM(WM_DISPLAYCHANGE, DisplayChange, OnDisplayChange)
#define ON_WM_SETTINGCHANGE() KX_ON_WM(WM_SETTINGCHANGE, SettingChange, OnSettingChange)
