/*
 * Puts an icon in the notification area and turns its mouse messages into a panel, a menu or a
 * restore of the main window. Notifications reach WindowProc, which passes them to
 * OnTrayNotification. A left click records the icon's place and starts a timer, and the timer
 * message opens the panel; a right click opens the menu at once. Both pop-ups are owned here
 * through plain pointers, and are replaced on the next opening or destroyed on request or with
 * this window.
 */
#include "app/SystemTray.h"

#include "app/AppServices.h"
#include "app/DialogTemplates.h"
#include "app/DriverInstance.h"
#include "app/HandlerFactory.h"
#include "app/MornvaleApp.h"
#include "app/MornvaleDlg.h"
#include "app/PrivateMessage.h"
#include "markup/CmlController.h"
#include "skin/Handler.h"
#include "skin/SkinMenu.h"
#include "skin/SkinMenuItem.h"
#include "win32/oleacc.h"
#include "win32/winbase.h"
#include "win32/winuser.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kPopupGap = 2;
// Child positions down to the shell's button list.
constexpr LONG kToolbarListPath[] = {3};
// Each number is a zero-based child position at one level: child 3, then its child 0, then that
// one's child 3.
constexpr LONG kPagerListPath[] = {3, 0, 3};

// The child object at position index; null when there is none or it is a
// simple element.
IAccessible* ChildObjectAt(IAccessible* parent, LONG index)
{
    // The reference returned belongs to the caller, who must release it; the parent's is left
    // alone.
    LONG count = 0;
    if (FAILED(parent->get_accChildCount(&count)) || index >= count)
        return nullptr;
    VARIANT child;
    VariantInit(&child);
    LONG got = 0;
    IAccessible* object = nullptr;
    if (SUCCEEDED(AccessibleChildren(parent, index, 1, &child, &got)) && got == 1 && child.vt == VT_DISPATCH &&
        child.pdispVal != nullptr)
        child.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&object));
    // Releases only the variant's own reference; the one QueryInterface added stays with the
    // returned object.
    VariantClear(&child);
    return object;
}

}  // namespace

CSystemTray::~CSystemTray()
{
    // Goes first because the shell identifies the icon by its window and id, so the window should
    // still exist when the icon is deleted.
    RemoveIcon();
    if (m_hWnd != nullptr)
        DestroyWindow();
}

BOOL CSystemTray::Create(CWnd* owner, UINT callbackMessage, const WCHAR* tip, HICON icon, UINT id)
{
    // The low byte of GetVersion is the major Windows version.
    if ((GetVersion() & 0xFF) < 4)
        return FALSE;
    if (!CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr))
        return FALSE;
    m_Icon = {};
    m_Icon.cbSize = sizeof(m_Icon);
    m_Icon.hWnd = owner != nullptr ? owner->m_hWnd : m_hWnd;
    m_Icon.uID = id;
    m_Icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_Icon.uCallbackMessage = callbackMessage;
    m_Icon.hIcon = icon;
    // Cuts a long tip to leave the last character free; the structure was zeroed, so the tip stays
    // terminated.
    const size_t tipChars = std::min<size_t>(std::char_traits<char16_t>::length(tip), std::size(m_Icon.szTip) - 1);
    std::memcpy(m_Icon.szTip, tip, tipChars * sizeof(WCHAR));
    // When the shell refuses the icon this stays FALSE, and hiding, showing and removing then do
    // nothing.
    m_bPresent = Shell_NotifyIconW(NIM_ADD, &m_Icon);
    m_bHidden = FALSE;
    return m_bPresent;
}

void CSystemTray::HideIcon()
{
    if (!m_bPresent || m_bHidden)
        return;
    // The icon still counts as present, and its data stays in m_Icon for ShowIcon to add again.
    m_Icon.uFlags = NIF_ICON;
    Shell_NotifyIconW(NIM_DELETE, &m_Icon);
    m_bHidden = TRUE;
}

void CSystemTray::ShowIcon()
{
    if (!m_bPresent || !m_bHidden)
        return;
    // Must be set again because HideIcon narrowed the flags; without this the icon would come back
    // with no callback message and no tip.
    m_Icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    Shell_NotifyIconW(NIM_ADD, &m_Icon);
    m_bHidden = FALSE;
}

void CSystemTray::RemoveIcon()
{
    if (!m_bPresent)
        return;
    m_Icon.uFlags = 0;
    Shell_NotifyIconW(NIM_DELETE, &m_Icon);
    m_bPresent = FALSE;
}

void CSystemTray::RefreshPopup()
{
    if (m_pPopup != nullptr)
        if (IHandler* handler = m_pPopup->GetHandler())
            handler->Refresh();
}

void CSystemTray::ClosePopups()
{
    // Posted, not sent, so the pop-ups are destroyed only when this window handles the message,
    // not while the caller is still running.
    if (m_hWnd != nullptr)
        PostMessage(PrivateMessage::CloseTrayPopups, 0, 0);
}

int CSystemTray::EdgeCodeOf(const RECT& taskbar, int screenWidth, int screenHeight)
{
    // A taskbar must lie wholly in one half to match. On a 1920 by 1080 screen, one from (0, 1040)
    // to (1920, 1080) spans both horizontal halves and lies below 540, giving 2; one along the
    // right side matches none of the tests and gives 3.
    if (taskbar.left < screenWidth / 2 && taskbar.right < screenWidth / 2)
        return 0;
    if (taskbar.top < screenHeight / 2 && taskbar.bottom < screenHeight / 2)
        return 1;
    if (taskbar.top > screenHeight / 2 && taskbar.bottom > screenHeight / 2)
        return 2;
    return 3;
}

POINT CSystemTray::PlacePopup(const RECT& popup, const RECT& icon, int edge, int screenWidth)
{
    const int width = popup.right - popup.left;
    const int height = popup.bottom - popup.top;
    POINT at;
    // Centred on the icon, then moved inside the screen. A 300 by 200 pop-up for an icon at 1880
    // to 1904 with top 1050 starts at x 1742; it would end at 2042 on a 1920 screen, so x becomes
    // 1619. With the taskbar at the bottom, y is 1050 - 2 - 200 = 848.
    at.x = (icon.left + icon.right) / 2 - width / 2;
    at.y = edge == 1 ? icon.bottom + kPopupGap : icon.top - kPopupGap - height;
    if (at.x < 0)
        at.x = 1;
    else if (at.x + width > screenWidth)
        at.x = screenWidth - 1 - width;
    return at;
}

BOOL CSystemTray::FindIconRect(RECT* rect, int* edge)
{
    // Neither output is written before the button list is reached, so on FALSE the caller's
    // previous values stand.
    HWND taskbar = ::FindWindowW(u"Shell_TrayWnd", nullptr);
    if (taskbar == nullptr)
        return FALSE;
    RECT taskbarRect = {};
    ::GetWindowRect(taskbar, &taskbarRect);
    HWND area = ::FindWindowExW(taskbar, nullptr, u"TrayNotifyWnd", nullptr);
    if (area == nullptr)
        return FALSE;
    HWND host = ::FindWindowExW(area, nullptr, u"SysPager", nullptr);
    // The window class found decides which child path leads to the button list.
    const bool pager = host != nullptr;
    if (!pager)
        host = ::FindWindowExW(area, nullptr, u"ToolbarWindow32", nullptr);
    if (host == nullptr)
        return FALSE;
    IAccessible* list = nullptr;
    if (FAILED(AccessibleObjectFromWindow(host, OBJID_WINDOW, IID_IAccessible, reinterpret_cast<void**>(&list))) ||
        list == nullptr)
        return FALSE;
    const LONG* path = pager ? kPagerListPath : kToolbarListPath;
    const size_t steps = pager ? std::size(kPagerListPath) : std::size(kToolbarListPath);
    for (size_t i = 0; i < steps && list != nullptr; ++i) {
        IAccessible* next = ChildObjectAt(list, path[i]);
        // One reference is held at a time: the parent is released once its child is fetched, and a
        // missing child ends the walk with null.
        list->Release();
        list = next;
    }
    if (list == nullptr)
        return FALSE;

    bool found = false;
    LONG count = 0;
    list->get_accChildCount(&count);
    // Simple child elements are numbered from 1, as 0 means the object itself.
    for (LONG id = 1; id <= count && !found; ++id) {
        VARIANT child;
        VariantInit(&child);
        child.vt = VT_I4;
        child.lVal = id;
        BSTR name = nullptr;
        if (SUCCEEDED(list->get_accName(child, &name)) && name != nullptr &&
            std::u16string(name) == CMornvaleApp::kWindowTitle) {
            LONG left = 0, top = 0, width = 0, height = 0;
            // accLocation reports a width and a height, while the rectangle needs right and bottom
            // edges.
            if (SUCCEEDED(list->accLocation(&left, &top, &width, &height, child))) {
                *rect = RECT{left, top, left + width, top + height};
                found = true;
            }
        }
        SysFreeString(name);
    }
    list->Release();
    if (!found) {
        // A 2 by 2 rectangle around the cursor stands in for the button, so the call still
        // succeeds and placement works as usual.
        POINT cursor = {};
        ::GetCursorPos(&cursor);
        *rect = RECT{cursor.x, cursor.y - 1, cursor.x + 2, cursor.y + 1};
    }
    *edge = EdgeCodeOf(taskbarRect, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    return TRUE;
}

void CSystemTray::StopClickTimer()
{
    // Clearing the id makes repeated calls harmless.
    if (m_nClickTimer != 0) {
        KillTimer(m_nClickTimer);
        m_nClickTimer = 0;
    }
}

LRESULT CSystemTray::OnTrayNotification(WPARAM id, LPARAM mouseMessage)
{
    if (id != m_Icon.uID)
        return 0;
    CWnd* main = AfxGetMainWnd();
    // Handling a notification can send messages and open a menu, so another may arrive meanwhile;
    // it is answered but ignored. Each case below must break rather than return, or the flag would
    // stay set and block later clicks.
    if (m_bBusy)
        return 1;
    m_bBusy = TRUE;
    switch (static_cast<UINT>(mouseMessage)) {
    case WM_LBUTTONDOWN:
        m_bLeftDown = TRUE;
        break;
    case WM_LBUTTONUP:
        // The second press of a double click arrives as WM_LBUTTONDBLCLK, which does not set the
        // flag, so the release after it does not start the timer again.
        if (m_bLeftDown) {
            m_bLeftDown = FALSE;
            // Located at click time, because the panel opens 300 ms later and the cursor, which
            // may be the fallback position, can have moved by then.
            FindIconRect(&m_IconRect, &m_nEdge);
            m_nClickTimer = SetTimer(kClickTimerId, kClickTimeMs, nullptr);
        }
        break;
    case WM_LBUTTONDBLCLK:
        // Cancels the panel that the first click of the pair had scheduled.
        StopClickTimer();
        if (main != nullptr) {
            main->SendMessage(WM_COMMAND, kCommandRestore, 0);
            ::SetForegroundWindow(main->m_hWnd);
        }
        break;
    case WM_RBUTTONDOWN:
        StopClickTimer();
        break;
    case WM_RBUTTONUP:
        OpenMenu();
        break;
    default:
        break;
    }
    m_bBusy = FALSE;
    return 1;
}

void CSystemTray::DestroyPopup()
{
    if (m_pPopup == nullptr)
        return;
    CxSkinDialog* popup = m_pPopup;
    // Cleared before the window is destroyed, so a call that comes back here during the teardown
    // finds null and does not delete the dialog twice.
    m_pPopup = nullptr;
    if (popup->m_hWnd != nullptr)
        popup->DestroyWindow();
    delete popup;
}

void CSystemTray::DestroyMenu()
{
    if (m_pMenu == nullptr)
        return;
    CxSkinMenu* menu = m_pMenu;
    // Cleared first for the same reason as in DestroyPopup.
    m_pMenu = nullptr;
    if (menu->m_hWnd != nullptr)
        menu->DestroyWindow();
    delete menu;
}

void CSystemTray::OpenPopup()
{
    // A window timer repeats until killed, so without this the panel would be rebuilt every 300
    // ms.
    StopClickTimer();
    DestroyPopup();
    CWnd* main = AfxGetMainWnd();
    auto* popup = new CxSkinDialog();
    m_pPopup = popup;
    if (IHandler* handler = CreateHandlerByName(u"SystemTray")) {
        handler->SetWindow(popup->GetRoot());
        popup->SetHandler(handler);
    }
    popup->SetDestroyTreeOnNcDestroy(TRUE);
    popup->SetMovable(FALSE);
    const std::u16string path = AppServices().SkinFolder() + u"SystemTrayLClick.cml";
    ICmlController* markup = AppServices().MarkupController();
    if (!popup->Create(kPopupDialogTemplate, main) || markup == nullptr ||
        !markup->LoadWindow(path.c_str(), popup, nullptr)) {
        // Also deletes a dialog whose window was never created, as DestroyPopup checks the handle
        // separately.
        DestroyPopup();
        return;
    }
    if (IHandler* handler = popup->GetHandler())
        handler->Refresh();
    RECT window = {};
    // Measured after the markup is loaded, so placement uses the size the panel has then;
    // SWP_NOSIZE below keeps it.
    popup->GetWindowRect(&window);
    const POINT at = PlacePopup(window, m_IconRect, m_nEdge, ::GetSystemMetrics(SM_CXSCREEN));
    popup->SetWindowPos(nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    popup->CDialog::ShowWindow(SW_SHOW);
    // Its first picture: the markup built the surface but nothing drew it.
    popup->Redraw(TRUE);
}

void CSystemTray::OpenMenu()
{
    DestroyMenu();
    CWnd* main = AfxGetMainWnd();
    auto* menu = new CxSkinMenu(kPopupDialogTemplate, main);
    m_pMenu = menu;
    if (IHandler* handler = CreateHandlerByName(u"SystemTray")) {
        auto* mainDialog = dynamic_cast<CxSkinDialog*>(main);
        // The menu's handler works on the main dialog's root, unlike the panel's, which gets the
        // panel's own root.
        handler->SetWindow(mainDialog != nullptr ? mainDialog->GetRoot() : nullptr);
        menu->SetHandler(handler);
    }
    menu->SetDestroyTreeOnNcDestroy(TRUE);
    const std::u16string path = AppServices().SkinFolder() + u"SystemTrayRClick.cml";
    ICmlController* markup = AppServices().MarkupController();
    if (!menu->Create(kPopupDialogTemplate, main) || markup == nullptr ||
        !markup->LoadWindow(path.c_str(), menu, nullptr)) {
        DestroyMenu();
        return;
    }
    IDriverInstance* driver = CDriverInstance::Instance();
    // No driver counts as no ASIO support. The loop stops after the removal, since the item count
    // and positions no longer match.
    if (driver == nullptr || !driver->IsAsioSupported())
        for (unsigned i = 0; i < static_cast<unsigned>(menu->GetItemCount()); ++i)
            if (IxSkinMenuItem* item = menu->GetItem(i); item != nullptr && item->GetName() == u"ASIO") {
                menu->RemoveItem(i);
                break;
            }
    // Local variables keep the place recorded by a left click untouched.
    RECT icon = {};
    int edge = 3;
    if (!FindIconRect(&icon, &edge)) {
        POINT cursor = {};
        ::GetCursorPos(&cursor);
        menu->TrackPopup(cursor.x, cursor.y);
        return;
    }
    const int centre = (icon.left + icon.right) / 2;
    // The menu is anchored at the icon's bottom edge under a top taskbar and at its top edge
    // otherwise, centred across the icon.
    if (edge == 1) {
        menu->SetTrackingAlign(2);
        menu->TrackPopup(centre, icon.bottom);
    } else {
        menu->SetTrackingAlign(1);
        menu->TrackPopup(centre, icon.top);
    }
}

LRESULT CSystemTray::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Before Create the callback number is still 0, which equals WM_NULL; the second test keeps
    // such a message from being taken for a notification.
    if (message == m_Icon.uCallbackMessage && message != 0)
        return OnTrayNotification(wParam, lParam);
    switch (message) {
    case WM_TIMER:
        if (wParam == kClickTimerId) {
            OpenPopup();
            return 0;
        }
        break;
    case PrivateMessage::CloseTrayPopups:
        // The pop-ups are destroyed whole (window and object), not only
        // told WM_DESTROY, so nothing is left half torn down.
        DestroyMenu();
        DestroyPopup();
        return 0;
    case WM_DESTROY: {
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        // The pop-ups were created with the main window as parent, not this one, so they do not go
        // away with it and must be destroyed here.
        DestroyMenu();
        DestroyPopup();
        return result;
    }
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
