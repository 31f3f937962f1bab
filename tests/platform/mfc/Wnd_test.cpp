#include "MfcTestSupport.h"
#include "mfc/Afx.h"

#include <string>

namespace {

using WndTest = kx::mfc::test::SimulatedDesktop;

TEST_F(WndTest, GeometryTextAndStylesGoThroughTheWindow)
{
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"first", WS_POPUP, 10, 20, 300, 200, nullptr, nullptr));
    CString text;
    wnd.GetWindowText(text);
    EXPECT_TRUE(text == u"first");
    wnd.SetWindowText(u"Tandrel Audio Engine");
    wnd.GetWindowText(text);
    EXPECT_TRUE(text == u"Tandrel Audio Engine");
    EXPECT_EQ(wnd.GetWindowTextLength(), 20);

    wnd.MoveWindow(CRect(100, 50, 400, 250), FALSE);
    CRect rc;
    wnd.GetWindowRect(&rc);
    EXPECT_EQ(rc, CRect(100, 50, 400, 250));
    CPoint pt(5, 6);
    wnd.ClientToScreen(&pt);
    EXPECT_EQ(pt, CPoint(105, 56));
    CRect client(0, 0, 10, 10);
    wnd.ClientToScreen(&client);
    EXPECT_EQ(client, CRect(100, 50, 110, 60));

    EXPECT_TRUE(wnd.ModifyStyleEx(0, WS_EX_LAYERED));
    EXPECT_FALSE(wnd.ModifyStyleEx(0, WS_EX_LAYERED)) << "no change";
    EXPECT_NE(wnd.GetExStyle() & WS_EX_LAYERED, 0u);
    EXPECT_TRUE(wnd.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_NE(wnd.GetExStyle() & WS_EX_TOPMOST, 0u);
}

TEST_F(WndTest, RelationsAnswerWrappersOfTheRelatedWindows)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    CWnd popup;
    ASSERT_TRUE(popup.CreateEx(0, nullptr, u"", WS_POPUP, 0, 0, 10, 10, owner.m_hWnd, nullptr));
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, u"", WS_VISIBLE, CRect(1, 1, 5, 5), &popup, 42));
    EXPECT_EQ(child.GetParent(), &popup);
    EXPECT_EQ(popup.GetParent(), &owner) << "a popup's parent is its owner";
    EXPECT_EQ(child.GetTopLevelParent(), &owner);
    EXPECT_EQ(popup.GetDlgItem(42), &child);
    EXPECT_EQ(child.GetDlgCtrlID(), 42);
    EXPECT_EQ(popup.GetDlgItem(43), nullptr);
    EXPECT_TRUE(popup.IsChild(&child));
    EXPECT_EQ(AfxGetSafeHwnd(nullptr), nullptr);
    EXPECT_EQ(AfxGetSafeHwnd(&child), child.m_hWnd);
}

TEST_F(WndTest, DestroyingTheObjectDestroysItsWindow)
{
    HWND hWnd = nullptr;
    {
        CWnd wnd;
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        hWnd = wnd.m_hWnd;
        EXPECT_FALSE(wnd.CreateEx(0, nullptr, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr)) << "already has one";
    }
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
}

// Owns itself, as pop-up windows that outlive their creator's scope do.
class CSelfDeletingWnd : public CWnd {
public:
    explicit CSelfDeletingWnd(int* deleted) : m_deleted(deleted) {}
    ~CSelfDeletingWnd() override { ++*m_deleted; }
    void PostNcDestroy() override { delete this; }

private:
    int* m_deleted;
};

class CRefusingWnd : public CSelfDeletingWnd {
public:
    using CSelfDeletingWnd::CSelfDeletingWnd;
    int OnCreate(LPCREATESTRUCTW) { return -1; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRefusingWnd, CSelfDeletingWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

TEST_F(WndTest, PostNcDestroyMayDeleteTheObject)
{
    int deleted = 0;
    auto* wnd = new CSelfDeletingWnd(&deleted);
    ASSERT_TRUE(wnd->CreateEx(0, nullptr, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    HWND hWnd = wnd->m_hWnd;
    ::DestroyWindow(hWnd);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);

    // A creation that OnCreate refuses ends the same way, and CreateEx fails.
    auto* refused = new CRefusingWnd(&deleted);
    EXPECT_FALSE(refused->CreateEx(0, nullptr, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(deleted, 2);
}

class CThrowingWnd : public CWnd {
public:
    int calls = 0;
    LRESULT OnFail(WPARAM, LPARAM)
    {
        ++calls;
        throw new CNotSupportedException;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CThrowingWnd, CWnd)
    ON_MESSAGE(WM_APP + 1, &CThrowingWnd::OnFail)
END_MESSAGE_MAP()

TEST_F(WndTest, ExceptionFromAHandlerEndsOnlyThatMessage)
{
    CThrowingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(wnd.SendMessage(WM_APP + 1), 0);
    wnd.PostMessage(WM_APP + 1);
    kx::mfc::test::PumpPending();
    EXPECT_EQ(wnd.calls, 2);
    EXPECT_TRUE(::IsWindow(wnd.m_hWnd));  // and ASan sees both exceptions freed
}

}  // namespace
