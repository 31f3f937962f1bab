// CxSkinMenu and IxSkinMenu: the popup menu. A skin dialog of its own,
// shown topmost beside a screen point and shaped as a balloon with a small
// pointer, whose items (CxSkinMenuItem) are drawn straight into its layered
// surface. The item under the mouse lights up over ten frames of timer 10,
// an item with a submenu opens it beside itself, and every hide tells the
// handler OnMenuShown(FALSE) and then OnMenuCommand with the chosen item
// (0 and an empty name when none was chosen).
//
// The pointer sits on the left edge (align 0, the menu opens to the right
// and below), on the bottom edge (align 1, the menu opens above) or on the
// top edge (align 2). A menu pushed back into the work area keeps its
// pointer on the requested point as far as its side allows.
//
//   align 0: pointer on the left edge     align 1: pointer below
//      +--------+                           +--------+
//     <         |                           |        |
//      +--------+                           +--v-----+
//   align 2: pointer above
//      +--^-----+
//      |        |
//      +--------+
#pragma once

#include "skin/SkinDialog.h"
#include "skin/SkinListeners.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CxSkinMenuItem;
class IxSkinMenuItem;

class IxSkinMenu {
public:
    // The menu takes the item (it must be a CxSkinMenuItem) and owns it.
    virtual void AddItem(IxSkinMenuItem* item) = 0;
    // Null past the end.
    virtual IxSkinMenuItem* GetItem(unsigned index) = 0;
    // Deletes the item; nothing past the end; no redraw.
    virtual void RemoveItem(unsigned index) = 0;
    // Every item of that name becomes enabled or disabled; its check mark
    // goes (a separator stays one).
    virtual void EnableItem(const std::u16string& name, BOOL enable) = 0;
    virtual void SetBackgroundColor(Gdiplus::ARGB colour) = 0;
    virtual void SetBackgroundImage(const std::u16string& path) = 0;
    // Added to the point given to TrackPopup.
    virtual void SetTrackingOffset(int dx, int dy) = 0;
    // Left: the pointer's size for align 0; bottom: for aligns 1 and 2.
    virtual void SetBackgroundMargin(int left, int top, int right, int bottom) = 0;
    // Room between the balloon's edge and the items; also kept as the
    // margin that SetTrackingAlign starts from.
    virtual void SetItemMargin(int left, int top, int right, int bottom) = 0;
    virtual void SetMaxWidth(int width) = 0;
    // TRUE: items keep their own width up to the maximum; FALSE: every
    // item is as wide as the maximum.
    virtual void SetDynamicWidth(BOOL dynamic) = 0;
    virtual void SetName(const std::u16string& name) = 0;
    // 0, 1 or 2 (see above); align 2 swaps the item margin's top and bottom.
    virtual void SetTrackingAlign(int align) = 0;
    // Lays the menu out at the screen point and shows it; FALSE (nothing
    // shown) for a menu without items.
    virtual BOOL TrackPopup(int x, int y) = 0;

protected:
    ~IxSkinMenu() = default;
};

// The eight points of the balloon of a width x height menu with a pointer
// of pointerSize, its pointer moved along its edge by shift (the opposite
// of how far the menu moved to stay in the work area).
std::array<Gdiplus::Point, 8> BalloonOutline(int align, int width, int height, int pointerSize, int shift);

class CxSkinMenu : public CxSkinDialog, public IxSkinMenu {
    DECLARE_DYNAMIC(CxSkinMenu)
public:
    // The hover animation's window timer, its period and frame count.
    static constexpr UINT_PTR kHoverTimer = 10;
    static constexpr UINT kHoverPeriodMs = 50;
    static constexpr int kHoverFrames = 10;
    static constexpr int kNoMaxWidth = -1;

    CxSkinMenu();
    explicit CxSkinMenu(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // Destroys an open window first, then the items (and their submenus).
    ~CxSkinMenu() override;

    // The menu a skin object is (its layer is a menu's root), or null.
    static CxSkinMenu* FromSkinObject(IxSkinObject* object);

    // ---- IxSkinObject --------------------------------------------------------------------
    std::u16string GetType() override { return u"SkinMenu"; }
    // The skin dialog that owns parent (itself when it is one); null clears.
    void SetParent(IxSkinObject* parent) override;

    // ---- IxSkinMenu ------------------------------------------------------------------------
    void AddItem(IxSkinMenuItem* item) override;
    IxSkinMenuItem* GetItem(unsigned index) override;
    void RemoveItem(unsigned index) override;
    void EnableItem(const std::u16string& name, BOOL enable) override;
    void SetBackgroundColor(Gdiplus::ARGB colour) override { m_background = colour; }
    void SetBackgroundImage(const std::u16string& path) override { CxSkinDialog::SetBackgroundImage(path); }
    void SetTrackingOffset(int dx, int dy) override { m_trackingOffset = POINT{dx, dy}; }
    void SetBackgroundMargin(int left, int top, int right, int bottom) override;
    void SetItemMargin(int left, int top, int right, int bottom) override;
    void SetMaxWidth(int width) override { m_nMaxWidth = width; }
    void SetDynamicWidth(BOOL dynamic) override { m_bDynamicWidth = dynamic; }
    // The name is the dialog's (the same as SetName(const WCHAR*)).
    void SetName(const std::u16string& name) override { CxSkinDialog::SetName(name.c_str()); }
    using CxSkinDialog::SetName;
    void SetTrackingAlign(int align) override;
    BOOL TrackPopup(int x, int y) override;

    // ---- Root layer and surface --------------------------------------------------------------
    // The composed background, then every item at its place.
    void Draw(CDC* dc, const RECT* clip) override;
    void DrawTo(CDC* dc, const RECT* rc) override { Draw(dc, rc); }
    // The background picture stretched over the surface, or the background
    // colour, clipped to clip, with the border stroked along clip.
    void BuildSurface(int width, int height, Gdiplus::GraphicsPath* clip, int borderWidth,
                      Gdiplus::ARGB borderColor) override;

    // ---- Own operations -----------------------------------------------------------------------
    void SetBorderWidth(int width) { m_nBorderWidth = width; }
    void SetBorderColor(Gdiplus::ARGB colour) { m_borderColour = colour; }
    int GetBorderWidth() const { return m_nBorderWidth; }
    Gdiplus::ARGB GetBorderColor() const { return m_borderColour; }
    // The listener of a creator that attaches no handler (not owned).
    void SetListener(IxSkinMenuListener* listener) { m_pDirectListener = listener; }
    // Who hears of this menu: the attached handler, else the direct
    // listener, else (a submenu) whoever hears of the menu it belongs to.
    IxSkinMenuListener* GetListener();
    // A submenu's owner: the menu whose item holds it (SetSubMenu); it
    // also becomes the parent when none is set.
    void SetOwnerMenu(CxSkinMenu* owner);

    // ---- State of the last layout and of the mouse, for tests --------------------------------
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    SIZE GetMenuSize() const { return m_menuSize; }
    const RECT& GetItemsArea() const { return m_itemsArea; }
    int GetItemWidth() const { return m_nItemWidth; }
    const RECT& GetItemMargin() const { return m_itemMargin; }
    const std::array<Gdiplus::Point, 8>& GetOutline() const { return m_outline; }
    int GetHoverIndex() const { return m_nHoverIndex; }
    int GetHoverStep() const { return m_nHoverStep; }
    CxSkinMenu* GetOpenSubMenu() const { return m_pOpenSubMenu; }
    CxSkinDialog* GetParentDialog() const { return m_pParentDialog; }
    int GetToolTipCount() const { return m_nToolTipCount; }

protected:
    LRESULT OnWmSetCursor(WPARAM, LPARAM) { return TRUE; }
    LRESULT OnWmMouseMove(WPARAM, LPARAM);
    LRESULT OnWmLButtonDown(WPARAM, LPARAM) { return Default(); }
    LRESULT OnWmLButtonUp(WPARAM, LPARAM);
    LRESULT OnWmPaint(WPARAM, LPARAM);
    LRESULT OnWmShowWindow(WPARAM, LPARAM);
    LRESULT OnWmClose(WPARAM, LPARAM) { return 0; }
    LRESULT OnWmTimer(WPARAM, LPARAM);
    LRESULT OnWmActivate(WPARAM, LPARAM);

    DECLARE_MESSAGE_MAP()

private:
    // Menu size, items area and item width from the items' heights and
    // the widths they ask for, limited by the maximum width.
    void LayOut();
    // Hover tracking of a move at pt (client coordinates).
    void TrackHoverAt(POINT pt);
    // Opens sub beside the item at index (the open submenu so far hides).
    void OpenSubMenu(CxSkinMenu* sub, int index);
    // Hides and forgets the open submenu; reactivate: this menu takes the
    // activation back when it stays shown.
    void HideOpenSubMenu(BOOL reactivate);
    // Hides the menu, and the parent when that is a menu.
    void HideWithParent();
    // One frame of the hover animation.
    void DrawHoverFrame();
    void Report(BOOL shown);

    std::vector<std::unique_ptr<CxSkinMenuItem>> m_items;
    Gdiplus::ARGB m_background = 0xFFFFFFFF;
    int m_nBorderWidth = 2;
    Gdiplus::ARGB m_borderColour = 0xFFD3D3D3;
    RECT m_itemMargin{0, 0, 0, 0};
    RECT m_savedMargin{0, 0, 0, 0};
    RECT m_backgroundMargin{0, 0, 0, 0};
    POINT m_trackingOffset{0, 0};
    int m_nTrackingAlign = 0;
    int m_nMaxWidth = kNoMaxWidth;
    BOOL m_bDynamicWidth = TRUE;
    SIZE m_menuSize{0, 0};
    RECT m_itemsArea{0, 0, 0, 0};
    int m_nItemWidth = 0;
    std::array<Gdiplus::Point, 8> m_outline{};
    int m_nHoverIndex = -1;
    int m_nHoverStep = 0;
    CxSkinMenu* m_pOpenSubMenu = nullptr;
    // Set while a submenu is being opened: the activation it moves is not
    // this menu's deactivation.
    BOOL m_bOpeningSubMenu = FALSE;
    CxSkinMenuItem* m_pSelected = nullptr;
    CxSkinDialog* m_pParentDialog = nullptr;
    CxSkinMenu* m_pOwnerMenu = nullptr;
    IxSkinMenuListener* m_pDirectListener = nullptr;
    int m_nToolTipCount = 0;
};
