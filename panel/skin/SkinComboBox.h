// CxSkinComboBox and IxSkinComboBox: the skinned drop-down list. A
// windowless control that shows the chosen item's text on a label picture
// with a drop button at its side; a click anywhere on it opens its drop
// list (CxSkinDropList) under it, and the item chosen there reaches the
// handler above as OnSelectionChanged. The drop button is checked exactly
// while the list is open; the click that closes an open list on the combo
// box itself is swallowed, so it does not open the list again.
//
//   +-----------------------------+----+
//   | label text (labelRect)      | \/ |  drop button (dropButtonRect, id 100)
//   +-----------------------------+----+
//   +-----------------------------+        the drop list, at the combo
//   | item 0                      |        box's left edge, listWidth to
//   | item 1                      |        2 x listWidth wide when it
//   +-----------------------------+        grows with its items
#pragma once

#include "skin/SkinCtrl.h"
#include "skin/SkinListeners.h"

#include <memory>
#include <string>

class CxSkinButton;
class CxSkinDropList;

class IxSkinComboBox {
public:
    virtual int GetCount() = 0;
    virtual int GetCurSel() = 0;
    // The item's text in the label (no listener is told); -1 clears the
    // choice, any other index outside the items is refused (-1).
    virtual int SetCurSel(int index, BOOL redraw) = 0;
    virtual void ResetContent() = 0;
    virtual int AddString(const std::u16string& text) = 0;
    // The new count, or -1 for a bad index; deleting the chosen item
    // clears the label.
    virtual int DeleteString(int index) = 0;
    // A second text stored with an item; the index, or -1.
    virtual int SetItemName(int index, const std::u16string& name) = 0;
    // Empty for a bad index.
    virtual std::u16string GetItemName(int index) = 0;
    // -1 for a bad index.
    virtual INT_PTR GetItemData(int index) = 0;
    virtual int SetItemData(int index, INT_PTR data) = 0;
    // out unchanged for a bad index.
    virtual void GetItemText(int index, std::u16string& out) = 0;
    virtual void SetLabelBkImage(const std::u16string& path) = 0;
    virtual void SetBackColor(Gdiplus::ARGB colour) = 0;
    virtual void SetTextColor(Gdiplus::ARGB colour) = 0;
    virtual void SetLabelRect(int x, int y, int width, int height) = 0;
    virtual void SetLabelLeft(int x) = 0;
    virtual void SetLabelTop(int y) = 0;
    virtual void SetLabelWidth(int width) = 0;
    virtual void SetLabelHeight(int height) = 0;
    virtual void SetDropButtonRect(const RECT* rect) = 0;
    virtual void SetDropButtonLeft(int x) = 0;
    virtual void SetDropButtonTop(int y) = 0;
    virtual void SetDropButtonWidth(int width) = 0;
    virtual void SetDropButtonHeight(int height) = 0;
    // Throws for an empty path.
    virtual void SetDropButtonNormalImage(const std::u16string& path) = 0;
    virtual void SetDropButtonSelectedImage(const std::u16string& path) = 0;
    virtual void SetDropButtonOverImage(const std::u16string& path) = 0;
    virtual void SetDropButtonDisableImage(const std::u16string& path) = 0;
    // 0: the combo box's width.
    virtual void SetDropListWidth(int width) = 0;
    virtual void SetDropListDynamicWidth(BOOL dynamic) = 0;
    // The list's greatest height; 0: no greatest height.
    virtual void SetDropListHeight(int height) = 0;
    virtual void SetItemHeight(int height) = 0;
    // Also the list's greatest height while none is set.
    virtual void SetDropListBackgroundImage(const std::u16string& path) = 0;
    virtual void SetBottomHeight(int height) = 0;
    // State 0 normal, 1 highlighted.
    virtual void SetItemImage(int state, const std::u16string& path) = 0;
    virtual void SetDropListMargin(int left, int top, int right, int bottom) = 0;
    virtual void SetItemBackColor(int state, Gdiplus::ARGB colour) = 0;
    virtual void SetItemTextColor(int state, Gdiplus::ARGB colour) = 0;
    // Also the combo box's own font.
    virtual void SetItemFontName(int state, const std::u16string& name) = 0;
    virtual void SetItemFontWeight(int state, int style) = 0;
    virtual void SetItemFontHeight(int state, int size) = 0;
    virtual void SetScrollBackgroundImage(const std::u16string& path) = 0;
    virtual void SetScrollThumbImage(const std::u16string& path) = 0;
    // The up (top) or down scroll button's picture for state 0 normal,
    // 1 over, 2 down, 3 disabled.
    virtual void SetScrollButtonImage(const std::u16string& path, BOOL top, int state) = 0;

    // The names the pages know them by.
    int SetItemValue(int index, const std::u16string& value) { return SetItemName(index, value); }
    std::u16string GetItemValue(int index) { return GetItemName(index); }

protected:
    ~IxSkinComboBox() = default;
};

class CxSkinComboBox : public CxSkinCtrl,
                       public virtual IxSkinCtrl,
                       public IxSkinComboBox,
                       public IxSkinComboBoxListener,
                       public IxSkinButtonListener {
public:
    static constexpr int kDropButtonId = 100;
    // The label picture's unstretched left end.
    static constexpr int kLabelSliceCap = 15;

    CxSkinComboBox();
    // Leaves the tree, then destroys the drop list (window and object).
    ~CxSkinComboBox() override;

    // ---- Skin object: creates the element and its drop button, binds the
    // listener, registers for the dialog's tooltip --------------------------------
    BOOL Create() override;
    using CxSkinCtrl::Create;

    // ---- IxSkinComboBox ----------------------------------------------------------------
    int GetCount() override;
    int GetCurSel() override;
    int SetCurSel(int index, BOOL redraw) override;
    void ResetContent() override;
    int AddString(const std::u16string& text) override;
    int DeleteString(int index) override;
    int SetItemName(int index, const std::u16string& name) override;
    std::u16string GetItemName(int index) override;
    INT_PTR GetItemData(int index) override;
    int SetItemData(int index, INT_PTR data) override;
    void GetItemText(int index, std::u16string& out) override;
    void SetLabelBkImage(const std::u16string& path) override;
    void SetBackColor(Gdiplus::ARGB colour) override { SetBackground(colour); }
    void SetTextColor(Gdiplus::ARGB colour) override { SetForeground(colour); }
    void SetLabelRect(int x, int y, int width, int height) override;
    void SetLabelLeft(int x) override;
    void SetLabelTop(int y) override;
    void SetLabelWidth(int width) override { m_labelRect.right = m_labelRect.left + width; }
    void SetLabelHeight(int height) override { m_labelRect.bottom = m_labelRect.top + height; }
    void SetDropButtonRect(const RECT* rect) override;
    void SetDropButtonLeft(int x) override;
    void SetDropButtonTop(int y) override;
    void SetDropButtonWidth(int width) override;
    void SetDropButtonHeight(int height) override;
    void SetDropButtonNormalImage(const std::u16string& path) override;
    void SetDropButtonSelectedImage(const std::u16string& path) override;
    void SetDropButtonOverImage(const std::u16string& path) override;
    void SetDropButtonDisableImage(const std::u16string& path) override;
    void SetDropListWidth(int width) override { m_nListWidth = width; }
    void SetDropListDynamicWidth(BOOL dynamic) override { m_bDynamicWidth = dynamic; }
    void SetDropListHeight(int height) override { m_nListHeight = height; }
    void SetItemHeight(int height) override;
    void SetDropListBackgroundImage(const std::u16string& path) override;
    void SetBottomHeight(int height) override;
    void SetItemImage(int state, const std::u16string& path) override;
    void SetDropListMargin(int left, int top, int right, int bottom) override;
    void SetItemBackColor(int state, Gdiplus::ARGB colour) override;
    void SetItemTextColor(int state, Gdiplus::ARGB colour) override;
    void SetItemFontName(int state, const std::u16string& name) override;
    void SetItemFontWeight(int state, int style) override;
    void SetItemFontHeight(int state, int size) override;
    void SetScrollBackgroundImage(const std::u16string& path) override;
    void SetScrollThumbImage(const std::u16string& path) override;
    void SetScrollButtonImage(const std::u16string& path, BOOL top, int state) override;

    // ---- What the drop list and the drop button report -------------------------------------
    void OnSelectionChanged(const std::u16string& name, int index) override;
    BOOL OnClick(const std::u16string& name) override;
    BOOL OnRightClick(const std::u16string&) override;
    BOOL OnDoubleClick(const std::u16string&) override;

    // ---- Element and control -------------------------------------------------------------------
    void Draw(CDC* dc, const RECT* clip) override;
    BOOL Paint(CDC* dc, const RECT* clip) override;
    void OnLButtonDown(UINT flags, POINT pt) override { CxSkinCtrl::OnLButtonDown(flags, pt); }
    void OnMouseMove(UINT flags, POINT pt) override { CLayerWnd::OnMouseMove(flags, pt); }
    // Opens (or closes) the list, then the routing to the drop button.
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnRButtonUp(UINT flags, POINT pt) override { CLayerWnd::OnRButtonUp(flags, pt); }

    // ---- State, for tests ------------------------------------------------------------------------
    CxSkinDropList* GetDropList() const { return m_pDropList.get(); }
    CxSkinButton* GetDropButton() const { return m_pDropButton; }
    const RECT& GetLabelRect() const { return m_labelRect; }
    const std::u16string& GetLabelText() const { return m_strLabel; }
    BOOL IsClickSuppressed() const { return m_bSuppressClick; }
    int GetDropListWidth() const { return m_nListWidth; }

private:
    // Opens the list under the combo box, or closes it; a swallowed click
    // does neither.
    void Drop();
    // The drop button's content pictures for the list open or closed.
    void ShowButtonOpen(BOOL open);
    void SetLabel(const std::u16string& text, BOOL redraw);

    std::unique_ptr<Gdiplus::Bitmap> m_pLabelImage;
    RECT m_labelRect{0, 0, 0, 0};
    RECT m_dropButtonRect{0, 0, 0, 0};
    std::u16string m_strLabel;
    std::unique_ptr<CxSkinDropList> m_pDropList;
    // A child element once created (the tree deletes it then).
    CxSkinButton* m_pDropButton;
    BOOL m_bDropButtonCreated = FALSE;
    int m_nListWidth = 0;
    int m_nListHeight = 0;
    BOOL m_bDynamicWidth = TRUE;
    std::u16string m_strButtonNormalPath, m_strButtonSelectedPath, m_strButtonOverPath;
    IxSkinComboBoxListener* m_pListener = nullptr;
    BOOL m_bSuppressClick = FALSE;
};
