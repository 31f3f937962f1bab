#include "mfc/Dialog.h"

#include "mfc/WinApp.h"

#include <map>
#include <mutex>

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

namespace kx::mfc {
void RegisterLibraryClasses();
}

namespace {

struct TemplateRegistry {
    std::mutex lock;
    std::map<UINT, DialogTemplate> templates;
};

TemplateRegistry& Templates()
{
    static TemplateRegistry registry;
    return registry;
}

}  // namespace

BOOL AfxRegisterDialogTemplate(UINT nID, const DialogTemplate& dialogTemplate)
{
    if (nID == 0)
        return FALSE;
    TemplateRegistry& registry = Templates();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.templates[nID] = dialogTemplate;
    return TRUE;
}

BOOL AfxUnregisterDialogTemplate(UINT nID)
{
    TemplateRegistry& registry = Templates();
    std::lock_guard<std::mutex> guard(registry.lock);
    return registry.templates.erase(nID) != 0 ? TRUE : FALSE;
}

BOOL AfxFindDialogTemplate(UINT nID, DialogTemplate* pTemplate)
{
    TemplateRegistry& registry = Templates();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.templates.find(nID);
    if (it == registry.templates.end())
        return FALSE;
    if (pTemplate != nullptr)
        *pTemplate = it->second;
    return TRUE;
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog()
{
    if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

BOOL CDialog::CreateFromTemplate(HWND hWndParent, bool modal)
{
    DialogTemplate dialogTemplate;
    if (!AfxFindDialogTemplate(m_nIDTemplate, &dialogTemplate))
        return FALSE;
    kx::mfc::RegisterLibraryClasses();
    const DWORD style = dialogTemplate.style & ~WS_VISIBLE;
    if (!CreateEx(dialogTemplate.exStyle, kAfxDialogClass, dialogTemplate.caption.c_str(), style, dialogTemplate.x,
                  dialogTemplate.y, dialogTemplate.cx, dialogTemplate.cy, hWndParent, nullptr, nullptr))
        return FALSE;
    if ((dialogTemplate.style & DS_CENTER) != 0)
        CenterWindow();
    if (SendMessage(WM_INITDIALOG) != 0 && m_hWnd != nullptr)
        SetFocus();
    if (m_hWnd == nullptr)
        return FALSE;
    // A modal dialog is shown whatever its template says, as the system's
    // dialog manager does; a modeless one only with WS_VISIBLE.
    const bool ending = modal && (m_nFlags & kFlagContinueModal) == 0;
    if ((modal || (dialogTemplate.style & WS_VISIBLE) != 0) && !ending)
        ShowWindow(SW_SHOWNORMAL);
    return TRUE;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    if (m_hWnd != nullptr)
        return FALSE;
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    return CreateFromTemplate(pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr, false);
}

INT_PTR CDialog::DoModal()
{
    if (m_hWnd != nullptr)
        return -1;
    HWND hParent = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    if (hParent == nullptr) {
        CWnd* pMain = AfxGetMainWnd();
        if (pMain != nullptr && pMain != this)
            hParent = pMain->m_hWnd;
    }
    DialogTemplate dialogTemplate;
    if (hParent != nullptr && AfxFindDialogTemplate(m_nIDTemplate, &dialogTemplate) &&
        (dialogTemplate.style & WS_CHILD) == 0) {
        // A top-level dialog is owned by its parent's top-level window.
        HWND root = ::GetAncestor(hParent, GA_ROOT);
        if (root != nullptr)
            hParent = root;
    }
    bool enableParent = false;
    if (hParent != nullptr && ::IsWindowEnabled(hParent)) {
        ::EnableWindow(hParent, FALSE);
        enableParent = true;
    }

    m_nModalResult = -1;
    m_nFlags |= kFlagContinueModal;
    if (CreateFromTemplate(hParent, true)) {
        if ((m_nFlags & kFlagContinueModal) != 0)
            RunModalLoop();
        if (m_hWnd != nullptr)
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    m_nFlags &= ~(kFlagModalLoop | kFlagContinueModal);

    if (enableParent)
        ::EnableWindow(hParent, TRUE);
    if (hParent != nullptr && m_hWnd != nullptr && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(hParent);
    if (m_hWnd != nullptr)
        DestroyWindow();
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult)
{
    if ((m_nFlags & (kFlagModalLoop | kFlagContinueModal)) != 0) {
        EndModalLoop(nResult);
        return;
    }
    m_nModalResult = nResult;
    if (m_hWnd != nullptr)
        ShowWindow(SW_HIDE);
}

BOOL CDialog::OnInitDialog() { return TRUE; }
void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg == nullptr || m_hWnd == nullptr || pMsg->message != WM_KEYDOWN)
        return FALSE;
    if (pMsg->wParam != VK_ESCAPE && pMsg->wParam != VK_RETURN)
        return FALSE;
    if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd))
        return FALSE;
    // The window the key is for decides, the dialog itself included: a
    // dialog that wants every key keeps Escape and Enter for itself.
    const LRESULT code = ::SendMessageW(pMsg->hwnd, WM_GETDLGCODE, pMsg->wParam, reinterpret_cast<LPARAM>(pMsg));
    if ((code & DLGC_WANTALLKEYS) != 0)
        return FALSE;
    SendMessage(WM_COMMAND, pMsg->wParam == VK_ESCAPE ? IDCANCEL : IDOK, 0);
    return TRUE;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        SendMessage(WM_COMMAND, IDCANCEL, 0);
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}
