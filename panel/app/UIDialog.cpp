/*
 * Runs a skinned dialog from creation to destruction: OnInitDialog joins the main window's list,
 * loads the markup and refreshes the handler, and WindowProc leaves the list again on WM_DESTROY.
 * Private messages carry a bare address in wParam, which is matched against the live element tree
 * before it is used, so a message that outlives its handler finds no match once that handler has
 * left the tree.
 */
#include "app/UIDialog.h"

#include "app/AppServices.h"
#include "app/MornvaleDlg.h"
#include "app/PrivateMessage.h"
#include "markup/CmlController.h"
#include "mfc/DialogTemplate.h"
#include "mfc/WinApp.h"
#include "skin/Handler.h"
#include "skin/SkinCtrl.h"
#include "win32/winuser.h"

IMPLEMENT_DYNAMIC(CUIDialog, CxSkinDialog)

namespace {

// The skin object of an element that carries handler, looked for below
// element (itself included).
bool SubtreeCarries(CLayerWnd* element, const IHandler* handler)
{
    if (CxSkinObject* object = CxSkinObject::FromElement(element))
        if (object->GetHandler() == handler)
            return true;
    for (CLayerWnd* child = element->GetFirstChild(); child != nullptr; child = element->GetNextChild(child))
        if (SubtreeCarries(child, handler))
            return true;
    return false;
}

}  // namespace

void RegisterAppDialogTemplates()
{
    // One template without controls serves all three ids.
    DialogTemplate empty;
    empty.style = WS_POPUP;
    for (UINT id : {kMainDialogTemplate, kMessageBoxTemplate, kPopupDialogTemplate})
        AfxRegisterDialogTemplate(id, empty);
}

CUIDialog::CUIDialog(UINT templateId, CWnd* parent) : CxSkinDialog(templateId, parent) {}

CUIDialog::~CUIDialog() = default;

std::u16string CUIDialog::GetParam(const std::u16string& key) const
{
    // Uses find because operator[] would insert the key. A missing key and one set to an empty
    // text look the same to the caller.
    auto it = m_Params.find(key);
    return it != m_Params.end() ? it->second : std::u16string();
}

BOOL CUIDialog::OnInitDialog()
{
    CxSkinDialog::OnInitDialog();
    CMornvaleDlg* main = CMornvaleDlg::Main();
    if (main != nullptr && main != this)
        main->AddChildDialog(this);
    if (!m_strMarkupPath.empty()) {
        ICmlController* controller = AppServices().MarkupController();
        if (controller != nullptr && controller->LoadWindow(m_strMarkupPath.c_str(), this, nullptr)) {
            if (IHandler* handler = GetHandler())
                handler->Refresh();
        } else {
            // Posted so that the dialog is cancelled after its initialisation has finished, not in
            // the middle of it.
            PostMessage(WM_COMMAND, IDCANCEL, 0);
        }
    }
    // Centring comes after the load because the markup sets the size.
    CenterWindow();
    if (!m_bDestroyTreeOnNcDestroy)
        Redraw(TRUE);
    return TRUE;
}

void CUIDialog::Reshow()
{
    if (m_hWnd == nullptr || !::IsWindowVisible(m_hWnd))
        return;
    constexpr UINT kKeep = SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, kKeep | SWP_HIDEWINDOW);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, kKeep | SWP_SHOWWINDOW);
    Redraw(TRUE);
}

BOOL CUIDialog::PostUniqueMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_hWnd == nullptr)
        return FALSE;
    MSG pending;
    // Messages are matched by number alone, so a pending one with a different wParam is removed
    // too and the newest parameters win. PeekMessageW sees only the calling thread's queue, so
    // call this on the thread that owns the window.
    while (::PeekMessageW(&pending, m_hWnd, message, message, PM_REMOVE)) {
    }
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

IHandler* CUIDialog::FindAttachedHandler(WPARAM candidate)
{
    const auto* handler = reinterpret_cast<const IHandler*>(candidate);
    if (handler == nullptr)
        return nullptr;
    // The candidate is only compared, never dereferenced, until an element in the tree is found to
    // carry it.
    return SubtreeCarries(GetRoot(), handler) ? const_cast<IHandler*>(handler) : nullptr;
}

void CUIDialog::RedrawAttachedControl(WPARAM candidate)
{
    CLayerWnd* element = FindAttachedElement(reinterpret_cast<const void*>(candidate));
    if (auto* control = dynamic_cast<CxSkinCtrl*>(element))
        control->Invalidate(FALSE);
}

LRESULT CUIDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case PrivateMessage::RefreshHandler:
        if (IHandler* handler = FindAttachedHandler(wParam))
            handler->Refresh();
        break;
    case PrivateMessage::RedrawOwnControl:
    case PrivateMessage::RedrawControl:
        RedrawAttachedControl(wParam);
        break;
    case WM_DESTROY: {
        CMornvaleDlg* main = CMornvaleDlg::Main();
        // The main window never joined its own list, so it does not leave it either. Without the
        // removal the list would keep a pointer to a closed dialog.
        if (main != nullptr && main != this)
            main->RemoveChildDialog(this);
        break;
    }
    default:
        break;
    }
    // Handled messages go on to the base class as well, which WM_DESTROY needs for the normal
    // teardown.
    return CxSkinDialog::WindowProc(message, wParam, lParam);
}
