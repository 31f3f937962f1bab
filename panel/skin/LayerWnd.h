// CLayerWnd: a windowless element of a skinned window's element tree.
//
// An element has no handle and no messages of its own: the skin dialog
// feeds input into the root (the window's CLayerDialog) and the root routes
// it down; the root renders the tree into the window's surface. Child order
// is paint order (index 0 at the bottom); input and hit tests visit the
// children from the last to the first, so the topmost is asked first.
// Rectangles are in the parent's space; points handed to the input
// operations are in the element's own space (origin at its top-left).
//
// An element is attached while it belongs to the tree of a root whose
// window is set (the root keeps a registry of its attached elements, see
// LayerDialog.h). Whatever needs the window (redraw, posting, device
// contexts, focus, capture) does nothing on a detached element. An element
// leaving an attached tree, by RemoveChild or by its destruction, takes
// every reference the dialog holds to it and its subtree (hover, capture,
// focus, tooltip tools, registry) with it.
#pragma once

#include "mfc/Dc.h"
#include "mfc/Object.h"
#include "win32/gdiplus.h"

#include <vector>

class CWnd;
class CLayerDialog;
class CItemAnimation;

// Window messages by which other threads reach an element on the user-
// interface thread: posted to the owner window (PostMessageToOwner) with
// the element in wParam, handed to its OnPrivateMessage.
inline constexpr UINT kFirstElementMessage = 2025;
inline constexpr UINT kLastElementMessage = 3023;

// How a picture is fitted into an element (markup "Stretch").
inline constexpr int kStretchFill = 0;
inline constexpr int kStretchNone = 1;
inline constexpr int kStretchUniform = 2;
inline constexpr int kStretchUniformToFill = 3;

class CLayerWnd : public CObject {
    DECLARE_DYNAMIC(CLayerWnd)
public:
    CLayerWnd();
    // Leaves the tree (see above) and leaves its children orphaned (parent
    // null); it does not delete them (DestroyChildren does).
    ~CLayerWnd() override;
    CLayerWnd(const CLayerWnd&) = delete;
    CLayerWnd& operator=(const CLayerWnd&) = delete;

    // ---- Virtual operations ------------------------------------------------
    // Repaints only this element over the current surface and presents.
    virtual void RefreshSelf(CLayerWnd* element);
    // Copies rect, stores id and parent, joins the parent's children.
    virtual BOOL Create(const RECT* rect, CLayerWnd* parent, int id);
    // Destroys and deletes the children, depth first, and empties the list.
    virtual void DestroyChildren();
    // Draws the visible children meeting clip (root coordinates; null: all).
    virtual void Draw(CDC* dc, const RECT* clip);
    virtual void GetClientRect(RECT* out) const;
    virtual void GetRect(RECT* out) const;
    virtual void GetPaintRect(RECT* out) const;
    virtual void OnLButtonDown(UINT flags, POINT pt);
    virtual void OnRButtonDown(UINT flags, POINT pt);
    virtual void OnMouseMove(UINT flags, POINT pt);
    virtual void OnLButtonUp(UINT flags, POINT pt);
    virtual void OnLButtonDblClk(UINT flags, POINT pt);
    virtual void OnRButtonUp(UINT flags, POINT pt);
    // Every hovered, visible and enabled child receives OnMouseLeave.
    virtual void LeaveChildren();
    virtual LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
    // pt is the screen position of the wheel message.
    virtual BOOL OnMouseWheel(UINT flags, short delta, POINT pt);
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual void OnKillFocus(CLayerWnd* newFocus);
    // pt in the parent's space; flag is for overrides.
    virtual BOOL HitTest(POINT pt, BOOL flag);
    // rc in the element's own space; climbs to the root, which renders.
    virtual void RedrawRect(const RECT* rc, BOOL full);
    virtual void SetFocus();
    virtual void KillFocus();
    virtual void ReleaseCapture();
    // Draws this element into dc at its place in root coordinates.
    virtual void DrawInto(CDC* dc);
    // The deepest non-container element under pt (this element's space).
    virtual CLayerWnd* ElementFromPoint(const POINT* pt);
    virtual BOOL IsContainer();
    virtual void SetFocusElement(CLayerWnd* element);
    virtual CLayerWnd* GetFocusElement();
    virtual void SetCaptureElement(CLayerWnd* element);
    virtual CLayerWnd* GetCaptureElement();
    // TRUE: repaint on every frame of a panel scroll or show animation.
    virtual BOOL NeedsFrameRedraw();
    // A message of kFirstElementMessage..kLastElementMessage for this
    // element, on the user-interface thread. Receivers act only on the
    // messages they posted themselves; the base ignores every message.
    virtual LRESULT OnPrivateMessage(UINT msg, LPARAM lParam, int reserved);
    // Called on each element of a subtree that joined an attached tree,
    // once the whole subtree is attached (controls register their tooltip).
    virtual void OnAttachedToTree();

    // ---- Tree and window -----------------------------------------------------
    // The first element up from this one (itself included) whose window is set.
    CLayerWnd* GetTopLayer() const;
    // GetTopLayer as the root it always is; null when there is none.
    CLayerDialog* GetRootLayer() const;
    // Whether this element belongs to an attached tree.
    BOOL IsAttached() const;
    CWnd* GetOwnerDialog() const;
    CDC* GetOwnerDC() const;
    void ReleaseOwnerDC(CDC* dc) const;
    // Safe from any thread; 0 without posting when there is no window.
    BOOL PostMessageToOwner(UINT msg, WPARAM wParam, LPARAM lParam) const;
    CLayerWnd* GetParentElement() const { return m_pParent; }

    void SetHovered(BOOL hovered) { m_bHovered = hovered; }
    BOOL IsHovered() const { return m_bHovered; }
    BOOL IsVisible() const { return m_bVisible; }
    BOOL IsCreated() const { return m_bCreated; }
    int GetId() const { return m_nId; }
    // The enabled flag; with withAncestors every ancestor must be enabled.
    BOOL IsEnabled(BOOL withAncestors) const;
    // Stores the enabled flag only (controls use IxSkinCtrl::SetEnabled).
    void SetEnabledFlag(BOOL enabled) { m_bEnabled = enabled; }
    void GetRectInOwner(RECT* out) const;
    void ElementToScreen(POINT* pt) const;
    void RectToScreen(RECT* rc) const;
    void Redraw(BOOL full);
    void SetRect(const RECT* rc, BOOL redraw);
    // Changes nothing (and draws nothing) when the value is unchanged.
    void SetVisible(BOOL visible, BOOL redraw);
    // Only SW_SHOW shows; every other command hides.
    void ShowWindow(int nCmdShow);
    void MoveTo(int x, int y);
    POINT GetPosition() const;
    int GetStretchMode() const { return m_nStretchMode; }
    void SetStretchMode(int mode) { m_nStretchMode = mode; }
    BOOL IsInputLocked() const { return m_bInputLocked; }

    // Appends the child (and makes this its parent); a child joining an
    // attached tree is registered with its subtree and re-registers tools.
    void AddChild(CLayerWnd* child);
    // Erases the first occurrence; the child is not deleted and keeps its
    // parent pointer, but it and its subtree are no longer attached.
    void RemoveChild(CLayerWnd* child);
    void SendChildToBack(CLayerWnd* child);
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    CLayerWnd* GetChild(int index) const;
    CLayerWnd* GetFirstChild() const;
    CLayerWnd* GetNextChild(const CLayerWnd* child) const;
    CLayerWnd* GetNextSibling() const;
    // A child, or a descendant reached through children that are containers.
    BOOL IsDescendant(const CLayerWnd* element);
    // Whether element is this one or lies anywhere below it.
    BOOL ContainsInSubtree(const CLayerWnd* element) const;
    BOOL HitTestChildren(POINT pt, BOOL shallow);
    void ClearHoverTree();
    void CollectFrameRedrawElements(std::vector<CLayerWnd*>& out);

    // ---- Show animation --------------------------------------------------------
    // Runs a show or hide animation of this element synchronously (see
    // ItemAnimation.h): with force the fade style (which also becomes the
    // element's showAnimStyle) shows the element; without it the element's
    // showAnimStyle hides it. Frames follow each other as fast as they
    // render; mouse input of the top layer is locked meanwhile and the
    // mouse messages queued by then are dropped at the end.
    void PlayShowAnimation(BOOL force);
    // 0 none, 1 zoom, 2 fade: the style of an unforced PlayShowAnimation.
    void SetShowAnimStyle(int style) { m_nShowAnimStyle = style; }
    int GetShowAnimStyle() const { return m_nShowAnimStyle; }

    // State of the running animation (it drives these).
    BOOL IsAnimating() const { return m_pAnimation != nullptr; }
    CItemAnimation* GetAnimation() const { return m_pAnimation; }
    Gdiplus::Matrix* GetAnimMatrix() const { return m_pAnimMatrix; }
    // Not owned: the running animation's frame matrix, or null.
    void SetAnimMatrix(Gdiplus::Matrix* matrix) { m_pAnimMatrix = matrix; }
    int GetAnimLevel() const { return m_nAnimLevel; }
    // 0..100: how far a fading element is from opaque.
    void SetAnimLevel(int level) { m_nAnimLevel = level; }

protected:
    // Takes this element out of its root's tree (references, registry) and
    // out of its parent's children; does nothing a second time. Destructors
    // of derived classes call it first, so nothing reaches a half-destroyed
    // element.
    void LeaveTree();

    int m_nId = 0;
    BOOL m_bHovered = FALSE;
    BOOL m_bVisible = TRUE;
    std::vector<CLayerWnd*> m_children;
    BOOL m_bCreated = FALSE;
    RECT m_rect{};
    CLayerWnd* m_pParent = nullptr;
    CWnd* m_pOwner = nullptr;  // set on a root only (CLayerDialog::Attach)
    Gdiplus::Matrix* m_pAnimMatrix = nullptr;
    CItemAnimation* m_pAnimation = nullptr;
    RECT m_animRect{};
    int m_nAnimLevel = 0;
    int m_nShowAnimStyle = 0;
    BOOL m_bInputLocked = FALSE;
    int m_nStretchMode = kStretchFill;
    BOOL m_bEnabled = TRUE;

private:
    // The first visible, enabled child hit by pt receives the operation.
    template <typename Op>
    void RouteButton(UINT flags, POINT pt, Op op);
};
