// CDialog: a window made from a registered template (DialogTemplate.h),
// run modally (DoModal) or modelessly (Create).
//
// DoModal creates the window with the parent (or else the application's
// main window) as owner, disables that owner, sends WM_INITDIALOG
// (OnInitDialog), shows the window whatever the template's WS_VISIBLE (as
// the system's dialog manager does; a modeless Create shows it only with
// WS_VISIBLE) and dispatches the thread's messages, timers and posted messages included,
// with the usual pretranslation, until EndDialog. It then hides and
// destroys the window, re-enables the owner and answers EndDialog's code;
// -1 when the template is missing, the window cannot be made, or the
// window was destroyed without EndDialog.
//
// Dialog keys: Escape sends WM_COMMAND IDCANCEL and Enter IDOK to the
// dialog, unless the window the key is for (a child, or the dialog itself)
// answers WM_GETDLGCODE with DLGC_WANTALLKEYS. WM_CLOSE sends IDCANCEL. IDOK and
// IDCANCEL run the virtual OnOK and OnCancel, which end the dialog.
#pragma once

#include "mfc/DialogTemplate.h"
#include "mfc/Wnd.h"

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    using CWnd::Create;
    // Modeless creation.
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateFromTemplate(HWND hWndParent, bool modal);
};
