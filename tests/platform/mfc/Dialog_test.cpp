#include "MfcTestSupport.h"
#include "mfc/Afx.h"
#include "win32/input.h"

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr UINT kTemplatePopup = 201;
constexpr UINT kTemplateMissing = 999;
constexpr UINT kTemplateHidden = 998;
constexpr UINT kMsgEndWith = WM_APP + 1;

// A dialog whose behaviour the test plugs in.
class CScriptedDialog : public CDialog {
public:
    explicit CScriptedDialog(CWnd* parent = nullptr) : CDialog(kTemplatePopup, parent) {}

    std::function<void(CScriptedDialog&)> onInit;
    std::function<void(CScriptedDialog&, UINT_PTR)> onTimer;
    std::vector<std::string> log;
    bool visibleAtInit = true;

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        visibleAtInit = IsWindowVisible();
        log.push_back("init");
        if (onInit)
            onInit(*this);
        return TRUE;
    }
    void OnOK() override
    {
        log.push_back("ok");
        CDialog::OnOK();
    }
    void OnCancel() override
    {
        log.push_back("cancel");
        CDialog::OnCancel();
    }
    void OnTimer(UINT_PTR id)
    {
        if (onTimer)
            onTimer(*this, id);
    }
    LRESULT OnEndWith(WPARAM code, LPARAM)
    {
        log.push_back("posted " + std::to_string(code));
        EndDialog(static_cast<int>(code));
        return 0;
    }
    void PostNcDestroy() override { log.push_back("gone"); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CScriptedDialog, CDialog)
    ON_WM_TIMER()
    ON_MESSAGE(kMsgEndWith, &CScriptedDialog::OnEndWith)
END_MESSAGE_MAP()

class DialogTest : public kx::mfc::test::SimulatedDesktop {
protected:
    void SetUp() override
    {
        SimulatedDesktop::SetUp();
        DialogTemplate popup;
        popup.style = WS_POPUP | WS_VISIBLE;
        popup.cx = 200;
        popup.cy = 100;
        ASSERT_TRUE(AfxRegisterDialogTemplate(kTemplatePopup, popup));
        AfxUnregisterDialogTemplate(kTemplateMissing);
    }
};

TEST_F(DialogTest, ModalLoopRunsTimersAndAnswersEndDialogsCode)
{
    CScriptedDialog dlg;
    int ticks = 0;
    HWND seen = nullptr;
    dlg.onInit = [&](CScriptedDialog& d) {
        seen = d.m_hWnd;
        d.SetTimer(1, 20);
    };
    dlg.onTimer = [&](CScriptedDialog& d, UINT_PTR id) {
        if (id == 1 && ++ticks == 3)
            d.EndDialog(42);
    };
    EXPECT_EQ(dlg.DoModal(), 42);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_FALSE(::IsWindow(seen));
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"init", "gone"}));
}

TEST_F(DialogTest, AModalDialogIsShownWhateverItsTemplate)
{
    DialogTemplate hidden;
    hidden.style = WS_POPUP;
    ASSERT_TRUE(AfxRegisterDialogTemplate(kTemplateHidden, hidden));
    CScriptedDialog modal;
    modal.m_nIDTemplate = kTemplateHidden;
    bool shown = false;
    modal.onInit = [&](CScriptedDialog& d) { d.SetTimer(1, 10); };
    modal.onTimer = [&](CScriptedDialog& d, UINT_PTR) {
        shown = ::IsWindowVisible(d.m_hWnd) != FALSE;
        d.EndDialog(1);
    };
    EXPECT_EQ(modal.DoModal(), 1);
    EXPECT_TRUE(shown);
    CScriptedDialog modeless;
    ASSERT_TRUE(modeless.Create(kTemplateHidden));
    EXPECT_FALSE(::IsWindowVisible(modeless.m_hWnd));
    modeless.DestroyWindow();
    AfxUnregisterDialogTemplate(kTemplateHidden);
}

TEST_F(DialogTest, MessagePostedFromAnotherThreadEndsTheLoop)
{
    CScriptedDialog dlg;
    CWinThread* worker = nullptr;
    dlg.onInit = [&](CScriptedDialog& d) {
        worker = AfxBeginThread(
            [](LPVOID p) -> UINT {
                ::Sleep(30);
                ::PostMessageW(static_cast<HWND>(p), kMsgEndWith, 7, 0);
                return 0;
            },
            d.m_hWnd, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
        ASSERT_NE(worker, nullptr);
        worker->m_bAutoDelete = FALSE;
        worker->ResumeThread();
    };
    EXPECT_EQ(dlg.DoModal(), 7);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(::WaitForSingleObject(worker->m_hThread, 5000), WAIT_OBJECT_0);
    delete worker;
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"init", "posted 7", "gone"}));
}

TEST_F(DialogTest, WaysToEndADialogGiveTheirCodes)
{
    struct Case {
        const char* name;
        std::function<void(CScriptedDialog&)> atInit;
        INT_PTR want;
        std::vector<std::string> wantLog;
    } cases[] = {
        {"EndDialog in OnInitDialog", [](CScriptedDialog& d) { d.EndDialog(9); }, 9, {"init", "gone"}},
        {"Escape",
         [](CScriptedDialog& d) {
             d.SetFocus();
             kx::win32::InputKeyPress(VK_ESCAPE);
         }, IDCANCEL,
         {"init", "cancel", "gone"}},
        {"Enter",
         [](CScriptedDialog& d) {
             d.SetFocus();
             kx::win32::InputKeyPress(VK_RETURN);
         }, IDOK, {"init", "ok", "gone"}},
        {"WM_CLOSE", [](CScriptedDialog& d) { d.PostMessage(WM_CLOSE); }, IDCANCEL, {"init", "cancel", "gone"}},
        {"DestroyWindow", [](CScriptedDialog& d) { d.DestroyWindow(); }, -1,
         {"init", "gone"}},
        {"WM_QUIT", [](CScriptedDialog& d) { ::PostQuitMessage(3); }, -1, {"init", "gone"}},
    };
    for (const Case& c : cases) {
        CScriptedDialog dlg;
        dlg.onInit = c.atInit;
        EXPECT_EQ(dlg.DoModal(), c.want) << c.name;
        EXPECT_EQ(dlg.log, c.wantLog) << c.name;
        MSG msg;
        bool quitLeft = ::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
        EXPECT_EQ(quitLeft, std::string(c.name) == "WM_QUIT") << c.name << ": WM_QUIT is passed on";
    }
}

// A child control that keeps every key for itself (an edit field).
class CAllKeysChild : public CWnd {
public:
    std::vector<UINT> keys;
    UINT OnGetDlgCode() { return DLGC_WANTALLKEYS; }
    void OnKeyDown(UINT key, UINT, UINT) { keys.push_back(key); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CAllKeysChild, CWnd)
    ON_WM_GETDLGCODE()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

// Once the dialog is up (its first timer), focus() picks the window for the
// key, the key is pressed, and a later timer (timers come after input)
// ends the dialog with endCode.
void PressKeyOnceShown(CScriptedDialog& dlg, std::function<void()> focus, UINT key, int endCode)
{
    dlg.onTimer = [=](CScriptedDialog& d, UINT_PTR id) {
        d.KillTimer(id);
        if (id == 1) {
            focus();
            kx::win32::InputKeyPress(key);
            d.SetTimer(2, 10);
        } else {
            d.PostMessage(kMsgEndWith, endCode);
        }
    };
}

TEST_F(DialogTest, ChildThatWantsAllKeysGetsEscapeInsteadOfTheDialog)
{
    CScriptedDialog dlg;
    CAllKeysChild child;
    dlg.onInit = [&](CScriptedDialog& d) {
        ASSERT_TRUE(child.Create(nullptr, u"", WS_VISIBLE, CRect(0, 0, 50, 20), &d, 100));
        d.SetTimer(1, 10);
    };
    PressKeyOnceShown(dlg, [&] { child.SetFocus(); }, VK_ESCAPE, 3);
    EXPECT_EQ(dlg.DoModal(), 3);
    EXPECT_EQ(child.keys, (std::vector<UINT>{VK_ESCAPE}));
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"init", "posted 3", "gone"})) << "no OnCancel";
}

// A dialog that keeps every key for itself (a skinned dialog routes keys to
// its own elements).
class CAllKeysDialog : public CScriptedDialog {
public:
    std::vector<UINT> keys;
    UINT OnGetDlgCode() { return DLGC_WANTALLKEYS; }
    void OnKeyDown(UINT key, UINT, UINT) { keys.push_back(key); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CAllKeysDialog, CScriptedDialog)
    ON_WM_GETDLGCODE()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

TEST_F(DialogTest, DialogThatWantsAllKeysStaysOpenOnEscapeAndEnter)
{
    for (UINT key : {UINT(VK_ESCAPE), UINT(VK_RETURN)}) {
        CAllKeysDialog dlg;
        dlg.onInit = [](CScriptedDialog& d) { d.SetTimer(1, 10); };
        PressKeyOnceShown(dlg, [&] { dlg.SetFocus(); }, key, 4);
        EXPECT_EQ(dlg.DoModal(), 4) << key;
        EXPECT_EQ(dlg.keys, (std::vector<UINT>{key}));
        EXPECT_EQ(dlg.log, (std::vector<std::string>{"init", "posted 4", "gone"})) << "neither OnOK nor OnCancel";
    }
}

TEST_F(DialogTest, MissingTemplateFailsWithoutAWindow)
{
    CScriptedDialog dlg;
    dlg.m_nIDTemplate = kTemplateMissing;
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_TRUE(dlg.log.empty());
}

TEST_F(DialogTest, ModalDialogDisablesItsOwnerAndNestsInsideAnother)
{
    CScriptedDialog outer;
    std::vector<std::string> order;
    bool ownerDisabledDuringInner = false;
    outer.onInit = [&](CScriptedDialog& d) { d.SetTimer(1, 10); };
    outer.onTimer = [&](CScriptedDialog& d, UINT_PTR) {
        d.KillTimer(1);
        CScriptedDialog inner(&d);
        inner.onInit = [&](CScriptedDialog& i) {
            ownerDisabledDuringInner = !d.IsWindowEnabled() && ::GetParent(i.m_hWnd) == d.m_hWnd;
            i.SetTimer(2, 10);
        };
        inner.onTimer = [&](CScriptedDialog& i, UINT_PTR) { i.EndDialog(5); };
        order.push_back("inner " + std::to_string(inner.DoModal()));
        order.push_back(d.IsWindowEnabled() ? "owner enabled" : "owner disabled");
        d.EndDialog(6);
    };
    order.push_back("outer " + std::to_string(outer.DoModal()));
    EXPECT_TRUE(ownerDisabledDuringInner);
    EXPECT_EQ(order, (std::vector<std::string>{"inner 5", "owner enabled", "outer 6"}));
}

TEST_F(DialogTest, VisibleTemplateShowsAfterInitAndCenterWindowUsesTheOwner)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 500, 300, nullptr, nullptr));
    CScriptedDialog dlg(&owner);
    CRect placed;
    dlg.onInit = [&](CScriptedDialog& d) {
        d.CenterWindow();
        d.GetWindowRect(&placed);
        d.PostMessage(kMsgEndWith, 1);
    };
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_FALSE(dlg.visibleAtInit) << "shown only after OnInitDialog";
    EXPECT_EQ(placed, CRect(250, 200, 450, 300));

    // Near the screen's corner the centred dialog is pulled into the work area.
    owner.MoveWindow(-150, -100, 100, 100);
    CScriptedDialog edge(&owner);
    edge.onInit = [&](CScriptedDialog& d) {
        d.CenterWindow();
        d.GetWindowRect(&placed);
        d.EndDialog(0);
    };
    edge.DoModal();
    EXPECT_EQ(placed.TopLeft(), CPoint(0, 0));
}

TEST_F(DialogTest, ModelessDialogStaysUntilDestroyed)
{
    CScriptedDialog dlg;
    ASSERT_TRUE(dlg.Create(kTemplatePopup));
    EXPECT_TRUE(dlg.IsWindowVisible());
    dlg.PostMessage(WM_CLOSE);
    kx::mfc::test::PumpPending();
    EXPECT_NE(dlg.m_hWnd, nullptr) << "EndDialog only hides a modeless dialog";
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_TRUE(dlg.DestroyWindow());
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"init", "cancel", "gone"}));
}

}  // namespace
