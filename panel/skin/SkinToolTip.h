// CxSkinToolTip: the tooltip of a skin dialog, one topmost popup window per
// dialog. The elements are windowless, so the tip hit-tests the dialog's
// element tree itself, fed with the messages the dialog relays to it before
// dispatch (RelayEvent); it runs a delay timer (1) and a check timer (2)
// and paints itself in the system's tooltip colours.
//
// A text of two parts separated by a carriage return shows its first part
// with a right-pointing triangle; a click on the tip switches to the second
// part, with a left-pointing triangle, and back.
//
// Tools: an element with an id and a text. A tool registered with an area
// (the popup menu's items, all on its own root layer) is hit by that area,
// in the owner's client coordinates; any other tool by its element's whole
// rectangle, when that element is the one under the pointer. Only elements
// attached to the owner's tree can be registered, and a subtree leaving the
// tree takes its tools with it (RemoveToolsWithin).
#pragma once

#include "mfc/Wnd.h"
#include "skin/LayerWnd.h"

#include <string>
#include <vector>

class CxSkinDialog;

class CxSkinToolTipInfo : public CObject {
public:
    CLayerWnd* element = nullptr;  // not owned
    UINT id = 0;
    std::u16string text;
    BOOL hasArea = FALSE;
    RECT area{};
};

class CxSkinToolTip : public CWnd {
public:
    // Timers of the tip window.
    static constexpr UINT_PTR kDelayTimer = 1;
    static constexpr UINT_PTR kCheckTimer = 2;

    CxSkinToolTip();
    ~CxSkinToolTip() override;

    using CWnd::Create;
    BOOL Create(CxSkinDialog* owner);
    // FALSE for a null or unattached element; area may be null.
    BOOL AddTool(CLayerWnd* element, const WCHAR* text, const RECT* area, UINT id);
    // The first tool of that element and id; the tip hides when it is shown.
    void RemoveTool(CLayerWnd* element, UINT id);
    // Every tool whose element lies in subtree.
    void RemoveToolsWithin(const CLayerWnd* subtree);
    BOOL HasTool(const CLayerWnd* element, UINT id) const;
    // The text of the first tool of element; no resize, no repaint.
    void UpdateToolText(const WCHAR* text, CLayerWnd* element);
    void RelayEvent(const MSG* msg);
    // Hides the window and keeps the current tool from coming back.
    void Hide();
    BOOL SetTipFont(const LOGFONTW* font, BOOL redraw);
    virtual RECT PlaceTipRect(const RECT* rect, POINT pt, CxSkinToolTipInfo* tool);
    virtual RECT CalcTipRect(std::u16string text);

    // The system's status font (SPI_GETNONCLIENTMETRICS), else height 15,
    // weight 500 and the toolkit's default face.
    static LOGFONTW SystemStatusFont();

    // State, for the owner and for tests.
    CxSkinToolTipInfo* GetCurrentTool() const { return m_pCurrentTool; }
    BOOL IsDismissed() const { return m_bDismissed; }
    BOOL IsExpanded() const { return m_bExpanded; }
    BOOL FollowsSystemFont() const { return m_bFollowSystemFont; }
    const LOGFONTW& GetTipLogFont() const { return m_logFont; }
    int GetToolCount() const { return static_cast<int>(m_tools.size()); }

protected:
    LRESULT OnWmPaint(WPARAM, LPARAM);
    LRESULT OnWmTimer(WPARAM, LPARAM);
    LRESULT OnWmLButtonDown(WPARAM, LPARAM);
    LRESULT OnWmSetFocus(WPARAM, LPARAM);
    LRESULT OnWmDestroy(WPARAM, LPARAM);
    LRESULT OnWmSettingChange(WPARAM, LPARAM);
    LRESULT OnWmMouseActivate(WPARAM, LPARAM);
    LRESULT OnWmSetFont(WPARAM, LPARAM);
    LRESULT OnWmGetFont(WPARAM, LPARAM);

    DECLARE_MESSAGE_MAP()

private:
    CxSkinToolTipInfo* ToolFromPoint(POINT pt) const;
    // Whether pt (owner client coordinates) is over tool's area or element.
    BOOL IsOverTool(const CxSkinToolTipInfo* tool, POINT pt) const;
    BOOL CursorOverCurrentTool() const;
    BOOL CursorOverTip() const;
    POINT CursorInOwner() const;
    void StartTool(CxSkinToolTipInfo* tool);
    std::u16string GetToolText(const CxSkinToolTipInfo* tool);
    void ShowAt(POINT pt, BOOL expanded);

    CxSkinDialog* m_pOwner = nullptr;
    RECT m_margins{2, 2, 3, 3};
    POINT m_cursorOffset{0, 20};
    CFont m_font;
    LOGFONTW m_logFont{};
    UINT m_nDrawFormat = DT_WORDBREAK | DT_EXPANDTABS | DT_EXTERNALLEADING | DT_NOPREFIX;
    BOOL m_bFollowSystemFont = TRUE;
    CxSkinToolTipInfo* m_pCurrentTool = nullptr;
    UINT m_nCheckPeriod = 500;
    UINT m_nAutoPopTime = 5000;
    UINT m_nElapsed = 0;
    UINT m_nInitialDelay = 500;
    BOOL m_bDismissed = FALSE;
    BOOL m_bTwoPart = FALSE;
    BOOL m_bExpanded = FALSE;
    HWND m_hFocusReturn = nullptr;
    std::vector<CxSkinToolTipInfo*> m_tools;
};
