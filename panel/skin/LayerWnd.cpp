#include "skin/LayerWnd.h"

#include "mfc/Wnd.h"
#include "skin/LayerDialog.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CLayerWnd, CObject)

namespace {

POINT Relative(POINT pt, const RECT& rc) { return POINT{pt.x - rc.left, pt.y - rc.top}; }

// Whether a child taken from a copy of the list is still a child: a
// handler may remove or delete elements while input is routed.
bool StillIn(const std::vector<CLayerWnd*>& children, const CLayerWnd* child)
{
    return std::find(children.begin(), children.end(), child) != children.end();
}

}  // namespace

CLayerWnd::CLayerWnd() = default;

CLayerWnd::~CLayerWnd()
{
    LeaveTree();
    for (CLayerWnd* child : m_children)
        if (child->m_pParent == this)
            child->m_pParent = nullptr;
}

void CLayerWnd::LeaveTree()
{
    if (CLayerDialog* root = GetRootLayer(); root != nullptr && root != this && root->IsRegistered(this))
        root->ForgetSubtree(this);
    if (m_pParent != nullptr) {
        auto& siblings = m_pParent->m_children;
        auto it = std::find(siblings.begin(), siblings.end(), this);
        if (it != siblings.end())
            siblings.erase(it);
    }
}

// ---- Virtual operations -----------------------------------------------------

void CLayerWnd::RefreshSelf(CLayerWnd*)
{
    if (CLayerDialog* root = GetRootLayer(); root != nullptr && IsAttached())
        root->RefreshSelf(this);
}

BOOL CLayerWnd::Create(const RECT* rect, CLayerWnd* parent, int id)
{
    if (rect != nullptr)
        m_rect = *rect;
    m_nId = id;
    m_pParent = parent;
    if (parent != nullptr)
        parent->AddChild(this);
    m_bCreated = TRUE;
    return TRUE;
}

void CLayerWnd::DestroyChildren()
{
    // The list is taken first, so a child's destruction finds it empty.
    std::vector<CLayerWnd*> children;
    children.swap(m_children);
    for (CLayerWnd* child : children) {
        child->DestroyChildren();
        delete child;
    }
}

void CLayerWnd::Draw(CDC* dc, const RECT* clip)
{
    if (dc == nullptr)
        return;
    for (CLayerWnd* child : m_children) {
        if (!child->m_bVisible)
            continue;
        RECT inOwner;
        child->GetRectInOwner(&inOwner);
        RECT meet;
        if (clip != nullptr && !::IntersectRect(&meet, &inOwner, clip))
            continue;
        RECT paint;
        child->GetPaintRect(&paint);
        const CPoint saved = dc->GetViewportOrg();
        dc->SetViewportOrg(paint.left, paint.top);
        child->Draw(dc, nullptr);
        dc->SetViewportOrg(saved);
    }
}

void CLayerWnd::GetClientRect(RECT* out) const
{
    if (out != nullptr)
        *out = RECT{0, 0, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top};
}

void CLayerWnd::GetRect(RECT* out) const
{
    if (out != nullptr)
        *out = m_rect;
}

void CLayerWnd::GetPaintRect(RECT* out) const { GetRect(out); }

template <typename Op>
void CLayerWnd::RouteButton(UINT flags, POINT pt, Op op)
{
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        CLayerWnd* child = *it;
        if (!child->m_bVisible || !child->IsEnabled(TRUE) || !child->HitTest(pt, FALSE))
            continue;
        RECT rc;
        child->GetRect(&rc);
        (child->*op)(flags, Relative(pt, rc));
        return;
    }
}

void CLayerWnd::OnLButtonDown(UINT flags, POINT pt) { RouteButton(flags, pt, &CLayerWnd::OnLButtonDown); }
void CLayerWnd::OnRButtonDown(UINT flags, POINT pt) { RouteButton(flags, pt, &CLayerWnd::OnRButtonDown); }
void CLayerWnd::OnLButtonUp(UINT flags, POINT pt) { RouteButton(flags, pt, &CLayerWnd::OnLButtonUp); }
void CLayerWnd::OnLButtonDblClk(UINT flags, POINT pt) { RouteButton(flags, pt, &CLayerWnd::OnLButtonDblClk); }
void CLayerWnd::OnRButtonUp(UINT flags, POINT pt) { RouteButton(flags, pt, &CLayerWnd::OnRButtonUp); }

void CLayerWnd::OnMouseMove(UINT flags, POINT pt)
{
    const std::vector<CLayerWnd*> children = m_children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        CLayerWnd* child = *it;
        if (!StillIn(m_children, child) || !child->m_bVisible || !child->IsEnabled(TRUE))
            continue;
        RECT rc;
        child->GetRect(&rc);
        if (child->IsContainer()) {
            child->OnMouseMove(flags, Relative(pt, rc));
        } else if (child->HitTest(pt, FALSE)) {
            child->m_bHovered = TRUE;
            child->OnMouseMove(flags, Relative(pt, rc));
        } else if (child->m_bHovered) {
            child->OnMouseLeave(0, 0);
        }
    }
}

void CLayerWnd::LeaveChildren()
{
    const std::vector<CLayerWnd*> children = m_children;
    for (CLayerWnd* child : children)
        if (StillIn(m_children, child) && child->m_bHovered && child->m_bVisible && child->IsEnabled(TRUE))
            child->OnMouseLeave(0, 0);
}

LRESULT CLayerWnd::OnMouseLeave(WPARAM, LPARAM)
{
    m_bHovered = FALSE;
    return 0;
}

BOOL CLayerWnd::OnMouseWheel(UINT flags, short delta, POINT pt)
{
    if (!m_bVisible || !IsEnabled(TRUE))
        return FALSE;
    const std::vector<CLayerWnd*> children = m_children;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (StillIn(m_children, *it) && (*it)->OnMouseWheel(flags, delta, pt))
            return TRUE;
    return FALSE;
}

void CLayerWnd::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    const std::vector<CLayerWnd*> children = m_children;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (StillIn(m_children, *it) && (*it)->m_bVisible && (*it)->IsEnabled(TRUE))
            (*it)->OnKeyDown(key, repeat, flags);
}

BOOL CLayerWnd::PreTranslateMessage(MSG* msg)
{
    const std::vector<CLayerWnd*> children = m_children;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (StillIn(m_children, *it) && (*it)->m_bVisible && (*it)->IsEnabled(TRUE))
            (*it)->PreTranslateMessage(msg);
    return FALSE;
}

void CLayerWnd::OnKillFocus(CLayerWnd*) {}

BOOL CLayerWnd::HitTest(POINT pt, BOOL)
{
    RECT rc;
    GetRect(&rc);
    return ::PtInRect(&rc, pt);
}

void CLayerWnd::RedrawRect(const RECT* rc, BOOL full)
{
    if (m_pParent == nullptr)
        return;
    RECT moved = rc != nullptr ? *rc : RECT{};
    RECT mine;
    GetRect(&mine);
    ::OffsetRect(&moved, mine.left, mine.top);
    if (m_pAnimation != nullptr && (m_pAnimMatrix != nullptr || m_nAnimLevel > 0))
        moved = m_animRect;
    m_pParent->RedrawRect(rc != nullptr || m_pAnimation != nullptr ? &moved : nullptr, full);
}

void CLayerWnd::SetFocus()
{
    if (CLayerWnd* top = GetTopLayer())
        top->SetFocusElement(this);
}

void CLayerWnd::KillFocus()
{
    if (CLayerWnd* top = GetTopLayer())
        top->SetFocusElement(nullptr);
}

void CLayerWnd::ReleaseCapture()
{
    if (CLayerWnd* top = GetTopLayer())
        top->SetCaptureElement(nullptr);
}

void CLayerWnd::DrawInto(CDC* dc)
{
    if (dc == nullptr)
        return;
    RECT inOwner;
    GetRectInOwner(&inOwner);
    const CPoint saved = dc->GetViewportOrg();
    dc->SetViewportOrg(inOwner.left, inOwner.top);
    RECT clip = m_rect;
    Draw(dc, &clip);
    dc->SetViewportOrg(saved);
}

CLayerWnd* CLayerWnd::ElementFromPoint(const POINT* pt)
{
    if (pt == nullptr)
        return nullptr;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        CLayerWnd* child = *it;
        if (!child->m_bVisible || !child->HitTest(*pt, FALSE))
            continue;
        if (!child->IsContainer())
            return child;
        RECT rc;
        child->GetRect(&rc);
        const POINT inner = Relative(*pt, rc);
        if (CLayerWnd* found = child->ElementFromPoint(&inner))
            return found;
    }
    return nullptr;
}

BOOL CLayerWnd::IsContainer() { return TRUE; }
void CLayerWnd::SetFocusElement(CLayerWnd*) {}
CLayerWnd* CLayerWnd::GetFocusElement() { return nullptr; }
void CLayerWnd::SetCaptureElement(CLayerWnd*) {}
CLayerWnd* CLayerWnd::GetCaptureElement() { return nullptr; }
BOOL CLayerWnd::NeedsFrameRedraw() { return FALSE; }
LRESULT CLayerWnd::OnPrivateMessage(UINT, LPARAM, int) { return 0; }
void CLayerWnd::OnAttachedToTree() {}

// ---- Tree and window ----------------------------------------------------------

CLayerWnd* CLayerWnd::GetTopLayer() const
{
    for (const CLayerWnd* e = this; e != nullptr; e = e->m_pParent)
        if (e->m_pOwner != nullptr)
            return const_cast<CLayerWnd*>(e);
    return nullptr;
}

CLayerDialog* CLayerWnd::GetRootLayer() const
{
    // Only CLayerDialog::Attach sets a window, so the top layer is a root.
    return static_cast<CLayerDialog*>(GetTopLayer());
}

BOOL CLayerWnd::IsAttached() const
{
    const CLayerDialog* root = GetRootLayer();
    return root != nullptr && root->IsRegistered(this) ? TRUE : FALSE;
}

CWnd* CLayerWnd::GetOwnerDialog() const
{
    const CLayerWnd* top = GetTopLayer();
    return top != nullptr ? top->m_pOwner : nullptr;
}

CDC* CLayerWnd::GetOwnerDC() const
{
    CWnd* owner = GetOwnerDialog();
    return owner != nullptr && owner->GetSafeHwnd() != nullptr ? owner->GetDC() : nullptr;
}

void CLayerWnd::ReleaseOwnerDC(CDC* dc) const
{
    CWnd* owner = GetOwnerDialog();
    if (dc != nullptr && owner != nullptr)
        owner->ReleaseDC(dc);
}

BOOL CLayerWnd::PostMessageToOwner(UINT msg, WPARAM wParam, LPARAM lParam) const
{
    CWnd* owner = GetOwnerDialog();
    HWND hwnd = owner != nullptr ? owner->GetSafeHwnd() : nullptr;
    return hwnd != nullptr ? ::PostMessageW(hwnd, msg, wParam, lParam) : FALSE;
}

BOOL CLayerWnd::IsEnabled(BOOL withAncestors) const
{
    if (!m_bEnabled)
        return FALSE;
    return withAncestors && m_pParent != nullptr ? m_pParent->IsEnabled(TRUE) : TRUE;
}

void CLayerWnd::GetRectInOwner(RECT* out) const
{
    if (out == nullptr)
        return;
    if (m_pOwner != nullptr) {
        GetClientRect(out);
        return;
    }
    if (m_pParent == nullptr)
        return;
    RECT parent{};
    m_pParent->GetRectInOwner(&parent);
    GetRect(out);
    ::OffsetRect(out, parent.left, parent.top);
}

void CLayerWnd::ElementToScreen(POINT* pt) const
{
    if (pt == nullptr)
        return;
    RECT r{};
    GetRectInOwner(&r);
    pt->x += r.left;
    pt->y += r.top;
    CWnd* owner = GetOwnerDialog();
    if (owner != nullptr && owner->GetSafeHwnd() != nullptr)
        owner->ClientToScreen(pt);
}

void CLayerWnd::RectToScreen(RECT* rc) const
{
    if (rc == nullptr)
        return;
    POINT origin{0, 0};
    ElementToScreen(&origin);
    ::OffsetRect(rc, origin.x, origin.y);
}

void CLayerWnd::Redraw(BOOL full)
{
    RECT client;
    GetClientRect(&client);
    RedrawRect(&client, full);
}

void CLayerWnd::SetRect(const RECT* rc, BOOL redraw)
{
    if (rc != nullptr)
        m_rect = *rc;
    if (redraw)
        Redraw(TRUE);
}

void CLayerWnd::SetVisible(BOOL visible, BOOL redraw)
{
    visible = visible ? TRUE : FALSE;
    if (visible == m_bVisible)
        return;
    m_bVisible = visible;
    if (redraw)
        Redraw(FALSE);
}

void CLayerWnd::ShowWindow(int nCmdShow) { SetVisible(nCmdShow == SW_SHOW, TRUE); }

void CLayerWnd::MoveTo(int x, int y)
{
    const int w = m_rect.right - m_rect.left, h = m_rect.bottom - m_rect.top;
    m_rect = RECT{x, y, x + w, y + h};
}

POINT CLayerWnd::GetPosition() const { return POINT{m_rect.left, m_rect.top}; }

void CLayerWnd::AddChild(CLayerWnd* child)
{
    if (child == nullptr || child == this)
        return;
    m_children.push_back(child);
    child->m_pParent = this;
    if (IsAttached())
        GetRootLayer()->RegisterSubtree(child);
}

void CLayerWnd::RemoveChild(CLayerWnd* child)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return;
    m_children.erase(it);
    if (CLayerDialog* root = GetRootLayer(); root != nullptr && root->IsRegistered(child))
        root->ForgetSubtree(child);
}

void CLayerWnd::SendChildToBack(CLayerWnd* child)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return;
    m_children.erase(it);
    m_children.insert(m_children.begin(), child);
}

CLayerWnd* CLayerWnd::GetChild(int index) const
{
    return index >= 0 && index < GetChildCount() ? m_children[static_cast<size_t>(index)] : nullptr;
}

CLayerWnd* CLayerWnd::GetFirstChild() const { return GetChild(0); }

CLayerWnd* CLayerWnd::GetNextChild(const CLayerWnd* child) const
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    return it != m_children.end() && it + 1 != m_children.end() ? *(it + 1) : nullptr;
}

CLayerWnd* CLayerWnd::GetNextSibling() const { return m_pParent != nullptr ? m_pParent->GetNextChild(this) : nullptr; }

BOOL CLayerWnd::IsDescendant(const CLayerWnd* element)
{
    for (CLayerWnd* child : m_children)
        if (child == element || (child->IsContainer() && child->IsDescendant(element)))
            return TRUE;
    return FALSE;
}

BOOL CLayerWnd::ContainsInSubtree(const CLayerWnd* element) const
{
    for (const CLayerWnd* e = element; e != nullptr; e = e->m_pParent)
        if (e == this)
            return TRUE;
    return FALSE;
}

BOOL CLayerWnd::HitTestChildren(POINT pt, BOOL shallow)
{
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        CLayerWnd* child = *it;
        if (!child->m_bVisible)
            continue;
        if (shallow || !child->IsContainer()) {
            if (child->HitTest(pt, TRUE))
                return TRUE;
            continue;
        }
        RECT rc;
        child->GetRect(&rc);
        if (child->HitTestChildren(Relative(pt, rc), TRUE))
            return TRUE;
    }
    return FALSE;
}

void CLayerWnd::ClearHoverTree()
{
    const std::vector<CLayerWnd*> children = m_children;
    for (CLayerWnd* child : children) {
        if (!StillIn(m_children, child) || !child->m_bVisible)
            continue;
        child->m_bHovered = FALSE;
        child->OnMouseLeave(0, 0);
        if (child->IsContainer())
            child->ClearHoverTree();
    }
}

void CLayerWnd::CollectFrameRedrawElements(std::vector<CLayerWnd*>& out)
{
    for (CLayerWnd* child : m_children) {
        if (child->NeedsFrameRedraw())
            out.push_back(child);
        else if (child->IsContainer())
            child->CollectFrameRedrawElements(out);
    }
}
