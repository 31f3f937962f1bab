// CxSkinDropList: the combo box's popup, a skin dialog of its own that
// lists the items under the combo box. It highlights the row under the
// pointer or the keyboard, scrolls with a vertical slider, two repeat
// buttons and the wheel, shows the whole text of a row too wide for it as
// a tip (an area tool of its tooltip), and closes on a click, a key or the
// loss of the focus; each closing tells its listener (the combo box) the
// row chosen: its index, -1 for none, -2 when a key cancelled.
//
//   +-----------------------+--+
//   | row 0                 |^ |  up button   ("Button_Scroll_Up", 1000)
//   | row 1 (highlighted)   |# |  scroll bar  (a vertical CxSkinSlider,
//   | row 2                 |# |              its maximum at the top)
//   | row 3                 |v |  down button ("Button_Scroll_Down", 1001)
//   +-----------------------+--+
//   <------ item area ------>    inside the margins
//
// Return chooses the highlighted row as a click does; every other key but
// Up and Down cancels. The keys reach the list's own key handling: its
// pretranslation lets them through (the skin dialog would keep Return).
#pragma once

#include "skin/DropListItem.h"
#include "skin/SkinButton.h"
#include "skin/SkinDialog.h"
#include "skin/SkinListeners.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CxSkinRepeatButton;
class CxSkinSlider;

class CxSkinDropList : public CxSkinDialog, public IxSkinSliderListener, public IxSkinButtonListener {
    DECLARE_DYNAMIC(CxSkinDropList)
public:
    // What a closing reports besides a row index.
    static constexpr int kNoChoice = -1;
    static constexpr int kCancelled = -2;
    static constexpr UINT kScrollUpId = 1000;
    static constexpr UINT kScrollDownId = 1001;
    // The columns of the background picture kept unstretched at the left,
    // and what the right column adds to the scroll bar's width.
    static constexpr int kBackgroundSide = 15;
    // An empty list opens this many rows high.
    static constexpr int kEmptyRows = 3;

    CxSkinDropList();
    // Destroys an open window first, then releases what is left.
    ~CxSkinDropList() override;

    // Creates the hidden popup window owned by owner (not yet shown).
    BOOL CreatePopup(CWnd* owner, int width, int height);
    void SetListener(IxSkinComboBoxListener* listener) { m_pListener = listener; }

    // ---- Rows ---------------------------------------------------------------------------
    int GetCount() const { return static_cast<int>(m_items.size()); }
    int GetCurSel() const { return m_nSelectedIndex; }
    // -1 clears; any other index outside the rows is refused (-1, nothing
    // changes); else stored and returned.
    int SetCurSel(int index);
    // The index of the new row.
    int AddItem(const std::u16string& text);
    // The new count, or -1 for a bad index; the choice follows its row.
    int RemoveItem(int index);
    void RemoveAll();
    // Null for a bad index.
    CDropListItem* GetItem(int index) const;

    // ---- Look -------------------------------------------------------------------------------
    DropListStyle& Style(int state) { return m_styles[static_cast<size_t>(state == kDropListSelected)]; }
    void SetItemHeight(int height) { m_nItemHeight = height; }
    int GetItemHeight() const { return m_nItemHeight; }
    void SetBottomHeight(int height) { m_nBottomHeight = height; }
    void SetMargins(int left, int top, int right, int bottom) { m_margins = RECT{left, top, right, bottom}; }
    // Throws "DropList background: failed to load %s".
    void SetBackgroundImage(const std::u16string& path) override;
    // Through the scroll bar's own setters (their messages), then loaded
    // again here.
    void SetScrollBackgroundImage(const std::u16string& path);
    void SetScrollThumbImage(const std::u16string& path);
    // State 0 normal, 1 over, 2 down, 3 disabled; others do nothing.
    void SetScrollButtonImage(const std::u16string& path, BOOL top, int state);
    // The rows' size (Measure, below), an empty list three rows high.
    SIZE Measure();
    int GetScrollBackgroundWidth() const;

    // ---- Root layer -------------------------------------------------------------------------
    // The background, the scroll bar and buttons, then the rows in view.
    void Draw(CDC* dc, const RECT* clip) override;
    void DrawTo(CDC* dc, const RECT* rc) override { Draw(dc, rc); }
    BOOL PreTranslateMessage(MSG* msg) override;

    // ---- Scroll bar and buttons ---------------------------------------------------------------
    void OnSliderChanged(const std::u16string& name, float value, BOOL final) override;
    BOOL OnClick(const std::u16string& name) override;
    BOOL OnRightClick(const std::u16string&) override { return FALSE; }
    BOOL OnDoubleClick(const std::u16string&) override { return FALSE; }

    // ---- State of the open list, for the combo box and tests ------------------------------------
    int GetHotIndex() const { return m_nHotIndex; }
    int GetClickedIndex() const { return m_nClickedIndex; }
    int GetScrollOffset() const { return m_nScrollOffset; }
    int GetOverflow() const { return m_nOverflow; }
    const RECT& GetItemArea() const { return m_area; }
    CxSkinSlider* GetScrollBar() const { return m_pScrollBar; }
    BOOL IsScrollBarShown() const;
    CxSkinRepeatButton* GetScrollButton(BOOL top) const { return top ? m_pUpButton : m_pDownButton; }
    int GetToolCount() const { return m_nToolCount; }

protected:
    LRESULT OnWmCreate(WPARAM, LPARAM);
    LRESULT OnWmDestroy(WPARAM, LPARAM);
    LRESULT OnWmMouseMove(WPARAM, LPARAM);
    LRESULT OnWmLButtonDown(WPARAM, LPARAM);
    LRESULT OnWmLButtonUp(WPARAM, LPARAM);
    LRESULT OnWmKillFocus(WPARAM, LPARAM);
    LRESULT OnWmShowWindow(WPARAM, LPARAM);
    LRESULT OnWmClose(WPARAM, LPARAM) { return 0; }
    LRESULT OnWmMouseWheel(WPARAM, LPARAM);
    LRESULT OnWmKeyDown(WPARAM, LPARAM);
    void OnScrollUp() { ScrollBy(-1); }
    void OnScrollDown() { ScrollBy(1); }

    DECLARE_MESSAGE_MAP()

private:
    // Area, scroll bar and buttons for the rows and the size of the window.
    void LayOut();
    void PlaceScrollBar(const RECT& bar);
    void PlaceScrollButton(CxSkinRepeatButton* button, const RECT& rect, BOOL& created, const char16_t* name,
                           UINT id);
    void ShowScrollParts(BOOL shown);
    // One row up (-1) or down (1), from a scroll button.
    void ScrollBy(int rows);
    // Moves the scroll bar's thumb to the offset (its maximum is at the top).
    void SyncScrollBar(BOOL redraw);
    void RedrawArea();
    void RedrawItem(int index);
    void Close();
    void ReportClosing();
    void Release();
    void MakeFonts();
    // Keeps path and loads it again into slot (the scroll bar has it too);
    // throws message when it does not load.
    void LoadScrollPicture(std::unique_ptr<Gdiplus::Bitmap>& slot, std::u16string& keptPath,
                           const std::u16string& path, const char16_t* message);

    IxSkinComboBoxListener* m_pListener = nullptr;
    std::u16string m_strBackgroundPath;
    std::u16string m_strScrollBackgroundPath, m_strScrollThumbPath;
    std::unique_ptr<Gdiplus::Bitmap> m_pScrollBackground, m_pScrollThumb;
    // Elements of the list's tree once created (the tree deletes them);
    // owned here until then.
    CxSkinRepeatButton* m_pUpButton = nullptr;
    CxSkinRepeatButton* m_pDownButton = nullptr;
    CxSkinSlider* m_pScrollBar = nullptr;
    BOOL m_bUpCreated = FALSE;
    BOOL m_bDownCreated = FALSE;
    BOOL m_bScrollBarCreated = FALSE;
    std::array<DropListStyle, kDropListStates> m_styles;
    int m_nToolCount = 0;
    RECT m_margins{0, 0, 0, 0};
    RECT m_area{0, 0, 0, 0};
    int m_nItemWidth = 0;
    int m_nItemHeight = 0;
    int m_nScrollOffset = 0;
    int m_nOverflow = 0;
    int m_nSelectedIndex = -1;
    int m_nClickedIndex = kNoChoice;
    int m_nHotIndex = -1;
    std::vector<std::unique_ptr<CDropListItem>> m_items;
    int m_nBottomHeight = 0;
    BOOL m_bAlive = TRUE;
    // Shown since the last closing report.
    BOOL m_bOpen = FALSE;
};
