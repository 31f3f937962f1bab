// The popup menu's items, listener, parent and submenus, and its window
// messages: hover with submenus and the light animation, clicks, showing,
// hiding and deactivation. Layout and surface are in SkinMenuLayout.cpp.
#include "skin/SkinMenu.h"

#include "skin/CriticalSection.h"
#include "skin/Handler.h"
#include "skin/SkinMenuItem.h"

IMPLEMENT_DYNAMIC(CxSkinMenu, CxSkinDialog)

BEGIN_MESSAGE_MAP(CxSkinMenu, CxSkinDialog)
    ON_MESSAGE(WM_SETCURSOR, &CxSkinMenu::OnWmSetCursor)
    ON_MESSAGE(WM_MOUSEMOVE, &CxSkinMenu::OnWmMouseMove)
    ON_MESSAGE(WM_LBUTTONDOWN, &CxSkinMenu::OnWmLButtonDown)
    ON_MESSAGE(WM_LBUTTONUP, &CxSkinMenu::OnWmLButtonUp)
    ON_MESSAGE(WM_PAINT, &CxSkinMenu::OnWmPaint)
    ON_MESSAGE(WM_SHOWWINDOW, &CxSkinMenu::OnWmShowWindow)
    ON_MESSAGE(WM_CLOSE, &CxSkinMenu::OnWmClose)
    ON_MESSAGE(WM_TIMER, &CxSkinMenu::OnWmTimer)
    ON_MESSAGE(WM_ACTIVATE, &CxSkinMenu::OnWmActivate)
END_MESSAGE_MAP()

namespace {

POINT ClientPoint(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// The skin dialog whose root layer is element, or null.
CxSkinDialog* DialogOfRoot(CLayerWnd* element)
{
    if (element == nullptr || !element->IsKindOf(RUNTIME_CLASS(CxSkinDialog)))
        return nullptr;
    return static_cast<CxSkinDialog*>(static_cast<CLayerDialog*>(element));
}

}  // namespace

CxSkinMenu::CxSkinMenu() = default;

CxSkinMenu::CxSkinMenu(UINT nIDTemplate, CWnd* pParentWnd) : CxSkinDialog(nIDTemplate, pParentWnd) {}

CxSkinMenu::~CxSkinMenu()
{
    // The window goes while the object is still a menu.
    if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
    m_pOpenSubMenu = nullptr;
    m_pSelected = nullptr;
    m_items.clear();
}

CxSkinMenu* CxSkinMenu::FromSkinObject(IxSkinObject* object)
{
    if (object == nullptr)
        return nullptr;
    CLayerWnd* layer = static_cast<CxSkinObject*>(object)->GetLayer();
    if (layer == nullptr || !layer->IsKindOf(RUNTIME_CLASS(CxSkinMenu)))
        return nullptr;
    return static_cast<CxSkinMenu*>(static_cast<CLayerDialog*>(layer));
}

// ---- Parent, owner and listener ------------------------------------------------------------

void CxSkinMenu::SetParent(IxSkinObject* parent)
{
    if (parent == nullptr) {
        m_pParentDialog = nullptr;
        return;
    }
    // A dialog (or menu) itself, or the dialog that holds a control.
    CLayerWnd* layer = static_cast<CxSkinObject*>(parent)->GetLayer();
    CxSkinDialog* dialog = DialogOfRoot(layer);
    m_pParentDialog = dialog != nullptr ? dialog : CxSkinDialog::FromElement(layer);
}

void CxSkinMenu::SetOwnerMenu(CxSkinMenu* owner)
{
    m_pOwnerMenu = owner;
    if (m_pParentDialog == nullptr)
        m_pParentDialog = owner;
}

IxSkinMenuListener* CxSkinMenu::GetListener()
{
    if (IHandler* handler = GetHandler())
        return handler;
    if (m_pDirectListener != nullptr)
        return m_pDirectListener;
    return m_pOwnerMenu != nullptr ? m_pOwnerMenu->GetListener() : nullptr;
}

// ---- Items -------------------------------------------------------------------------------------

void CxSkinMenu::AddItem(IxSkinMenuItem* item)
{
    if (item == nullptr)
        return;
    auto* concrete = static_cast<CxSkinMenuItem*>(item);
    concrete->SetOwnerMenu(this);
    m_items.emplace_back(concrete);
}

IxSkinMenuItem* CxSkinMenu::GetItem(unsigned index) { return index < m_items.size() ? m_items[index].get() : nullptr; }

void CxSkinMenu::RemoveItem(unsigned index)
{
    if (index >= m_items.size())
        return;
    CxSkinMenuItem* item = m_items[index].get();
    // Nothing may name the item (or its submenu) once it is gone.
    if (m_pSelected == item)
        m_pSelected = nullptr;
    if (m_pOpenSubMenu != nullptr && m_pOpenSubMenu == item->GetSubMenu())
        m_pOpenSubMenu = nullptr;
    const int removed = static_cast<int>(index);
    if (m_nHoverIndex == removed)
        m_nHoverIndex = -1;
    else if (m_nHoverIndex > removed)
        --m_nHoverIndex;
    m_items.erase(m_items.begin() + removed);
}

void CxSkinMenu::EnableItem(const std::u16string& name, BOOL enable)
{
    // A separator keeps its bit (enabled, it would become clickable); the
    // check mark and every other flag go.
    for (const auto& item : m_items)
        if (item->GetName() == name)
            item->SetFlags((item->GetFlags() & kSeparatorItem) | (enable ? 0 : kDisabledItem));
}

void CxSkinMenu::SetBackgroundMargin(int left, int top, int right, int bottom)
{
    m_backgroundMargin = RECT{left, top, right, bottom};
}

void CxSkinMenu::SetItemMargin(int left, int top, int right, int bottom)
{
    m_itemMargin = RECT{left, top, right, bottom};
    m_savedMargin = m_itemMargin;
}

void CxSkinMenu::SetTrackingAlign(int align)
{
    if (align == m_nTrackingAlign)
        return;
    m_nTrackingAlign = align;
    // With the pointer on top, the room for it moves to the top.
    const bool top = align == 2;
    m_itemMargin.top = top ? m_savedMargin.bottom : m_savedMargin.top;
    m_itemMargin.bottom = top ? m_savedMargin.top : m_savedMargin.bottom;
}

// ---- Hover and submenus --------------------------------------------------------------------------

void CxSkinMenu::TrackHoverAt(POINT pt)
{
    int index = -1;
    if (::PtInRect(&m_itemsArea, pt)) {
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i]->TrackHover(pt)) {
                index = static_cast<int>(i);
                break;
            }
        }
        if (index != -1) {
            CxSkinMenu* sub = m_items[static_cast<size_t>(index)]->GetSubMenu();
            if (sub != m_pOpenSubMenu)
                OpenSubMenu(sub, index);
        }
    }
    if (index == m_nHoverIndex)
        return;
    const int old = m_nHoverIndex;
    m_nHoverIndex = index;
    if (old >= 0 && old < GetItemCount()) {
        RECT rect;
        m_items[static_cast<size_t>(old)]->GetRect(&rect);
        RedrawRect(&rect, TRUE);
    }
    if (index != -1) {
        m_nHoverStep = 0;
        SetTimer(kHoverTimer, kHoverPeriodMs);
    }
}

void CxSkinMenu::HideOpenSubMenu(BOOL reactivate)
{
    CxSkinMenu* sub = m_pOpenSubMenu;
    m_pOpenSubMenu = nullptr;
    if (sub == nullptr || sub->GetSafeHwnd() == nullptr || !sub->IsWindowVisible())
        return;
    sub->CWnd::ShowWindow(SW_HIDE);
    // The hidden submenu took the activation with it: back to this menu,
    // so that a click elsewhere still closes it.
    if (reactivate && IsWindowVisible())
        SetActiveWindow();
}

void CxSkinMenu::OpenSubMenu(CxSkinMenu* sub, int index)
{
    HideOpenSubMenu(TRUE);
    m_pOpenSubMenu = sub;
    if (sub == nullptr)
        return;
    RECT rect;
    m_items[static_cast<size_t>(index)]->GetRect(&rect);
    ClientToScreen(&rect);
    sub->SetTrackingAlign(0);
    m_bOpeningSubMenu = TRUE;
    sub->TrackPopup(rect.right, (rect.top + rect.bottom) / 2);
    m_bOpeningSubMenu = FALSE;
}

void CxSkinMenu::HideWithParent()
{
    CWnd::ShowWindow(SW_HIDE);
    // Only a menu parent closes with it.
    CWnd* parent = m_pParentDialog;
    if (parent != nullptr && parent->IsKindOf(RUNTIME_CLASS(CxSkinMenu)) &&
        m_pParentDialog->GetSafeHwnd() != nullptr)
        m_pParentDialog->CWnd::ShowWindow(SW_HIDE);
}

void CxSkinMenu::DrawHoverFrame()
{
    CxSkinMenuItem* item = m_items[static_cast<size_t>(m_nHoverIndex)].get();
    CriticalSectionScope render(&m_renderLock);
    Draw(&m_memDC, nullptr);
    for (int i = 0; i < m_nHoverStep; ++i)
        item->DrawLightEffect(&m_memDC);
    item->Draw(&m_memDC, TRUE);
    Present();
}

// ---- Messages ----------------------------------------------------------------------------------------

LRESULT CxSkinMenu::OnWmMouseMove(WPARAM wParam, LPARAM lParam)
{
    TrackHoverAt(ClientPoint(lParam));
    const LRESULT result = CxSkinDialog::OnWmMouseMove(wParam, lParam);
    // After the dialog's own handling, which sets the arrow over a surface
    // without elements.
    const bool arrow = m_nHoverIndex == -1 || m_pOpenSubMenu != nullptr;
    ::SetCursor(::LoadCursorW(nullptr, arrow ? IDC_ARROW : IDC_HAND));
    return result;
}

LRESULT CxSkinMenu::OnWmLButtonUp(WPARAM, LPARAM lParam)
{
    const POINT pt = ClientPoint(lParam);
    if (!::PtInRect(&m_itemsArea, pt)) {
        RECT client;
        CWnd::GetClientRect(&client);
        if (!::PtInRect(&client, pt))
            CWnd::ShowWindow(SW_HIDE);
        return Default();
    }
    for (const auto& item : m_items) {
        if (item->IsClickable(pt)) {
            m_pSelected = item.get();
            HideWithParent();
            break;
        }
    }
    return Default();
}

LRESULT CxSkinMenu::OnWmPaint(WPARAM, LPARAM)
{
    // The surface is presented by the menu itself.
    ValidateRect(nullptr);
    return 0;
}

LRESULT CxSkinMenu::OnWmShowWindow(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CxSkinDialog::OnWmShowWindow(wParam, lParam);
    const BOOL shown = wParam != 0 ? TRUE : FALSE;
    if (shown) {
        m_nHoverIndex = -1;
        CWnd::SetFocus();
    } else {
        // An open submenu closes with its menu.
        HideOpenSubMenu(FALSE);
        KillTimer(kHoverTimer);
    }
    Report(shown);
    return result;
}

void CxSkinMenu::Report(BOOL shown)
{
    IxSkinMenuListener* listener = GetListener();
    const std::u16string name = GetName();
    if (listener != nullptr)
        listener->OnMenuShown(name, shown);
    if (shown)
        return;
    // Read after OnMenuShown: the handler may have removed the item.
    CxSkinMenuItem* chosen = m_pSelected;
    m_pSelected = nullptr;
    if (listener != nullptr)
        listener->OnMenuCommand(name, chosen != nullptr ? chosen->GetId() : 0,
                                chosen != nullptr ? chosen->GetName() : std::u16string());
}

LRESULT CxSkinMenu::OnWmTimer(WPARAM wParam, LPARAM)
{
    if (wParam != kHoverTimer)
        return Default();
    if (m_nHoverStep < kHoverFrames) {
        if (m_nHoverIndex >= 0 && m_nHoverIndex < GetItemCount())
            DrawHoverFrame();
        ++m_nHoverStep;
    }
    if (m_nHoverStep >= kHoverFrames)
        KillTimer(kHoverTimer);
    return 0;
}

LRESULT CxSkinMenu::OnWmActivate(WPARAM wParam, LPARAM)
{
    if (LOWORD(wParam) == WA_INACTIVE && IsWindowVisible()) {
        // A submenu showing (or being opened) takes the activation; this
        // menu stays open beside it.
        const bool subShown =
            m_pOpenSubMenu != nullptr && (m_bOpeningSubMenu || m_pOpenSubMenu->IsWindowVisible());
        if (!subShown)
            HideWithParent();
    }
    return Default();
}
