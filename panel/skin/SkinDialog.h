// CxSkinDialog and IxSkinDialog: the skinned top-level window. A framework
// dialog whose whole client area is the layered surface of its root layer
// (CLayerDialog) and whose content is an element tree built from markup.
// It turns the window's mouse and key messages into calls on the elements:
// it tracks the hovered element, the capture element (the one that holds
// the mouse while a button is down) and the focus element (the one that
// gets keys); an empty-background press drags a movable window; element
// messages 2025..3023 reach the attached element they name; and it owns
// the window's tooltip.
//
// Enter never closes a skinned dialog and, since it wants every key
// (WM_GETDLGCODE), neither does Escape: both go to the focus element.
#pragma once

#include "mfc/Dialog.h"
#include "skin/LayerDialog.h"
#include "skin/SkinObject.h"

#include <string>

class CxSkinToolTip;

class IxSkinDialog {
public:
    virtual void SetTransparency(int percent, BOOL redraw) = 0;
    virtual int GetTransparency() = 0;
    virtual void SetTitle(const WCHAR* text) = 0;
    virtual BOOL PreTranslateMessage(MSG* msg) = 0;
    // The background, then the visible elements meeting rc (null: all).
    virtual void DrawTo(CDC* dc, const RECT* rc) = 0;
    virtual void SetBackgroundImage(const std::u16string& path) = 0;
    virtual void SetName(const WCHAR* name) = 0;
    virtual void SetFocusElement(CLayerWnd* element) = 0;
    virtual CLayerWnd* GetFocusElement() = 0;
    // Hide the window when it is deactivated.
    virtual void SetAutoHide(BOOL autoHide) = 0;
    // While set, the dialog swallows mouse messages (keys still pass).
    virtual void SetInputLocked(BOOL locked) = 0;

protected:
    ~IxSkinDialog() = default;
};

class CxSkinDialog : public CDialog, public CLayerDialog, public CxSkinObject, public IxSkinDialog {
    DECLARE_DYNAMIC(CxSkinDialog)
public:
    CxSkinDialog();
    explicit CxSkinDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // Destroys a window still open first, so its last messages find the
    // whole object.
    ~CxSkinDialog() override;

    // The dialog whose tree element belongs to (attached or not), or null.
    static CxSkinDialog* FromElement(const CLayerWnd* element);
    // That dialog's tooltip, or null.
    static CxSkinToolTip* ToolTipOf(const CLayerWnd* element);

    // ---- IxSkinObject: builds the surface (rounded with a border when
    // CornerRadius, Width and Height are positive) --------------------------------
    using CDialog::Create;
    using CLayerDialog::Create;
    BOOL Create() override;
    std::u16string GetType() override { return u"Dialog"; }

    // ---- IxSkinDialog ------------------------------------------------------------
    void SetTransparency(int percent, BOOL redraw) override;
    using CLayerDialog::SetTransparency;
    int GetTransparency() override { return m_nTransparency; }
    void SetTitle(const WCHAR* text) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void DrawTo(CDC* dc, const RECT* rc) override;
    void SetBackgroundImage(const std::u16string& path) override;
    void SetName(const WCHAR* name) override { m_strName = name != nullptr ? name : u""; }
    void SetFocusElement(CLayerWnd* element) override;
    CLayerWnd* GetFocusElement() override { return m_pFocusElement; }
    void SetAutoHide(BOOL autoHide) override { m_bAutoHide = autoHide; }
    void SetInputLocked(BOOL locked) override { m_bInputLocked = locked; }

    // ---- Root layer ------------------------------------------------------------------
    void Draw(CDC* dc, const RECT* clip) override;
    void SetCaptureElement(CLayerWnd* element) override;
    CLayerWnd* GetCaptureElement() override { return m_pCaptureElement; }

    // ---- Own operations -----------------------------------------------------------------
    // Feeds the tooltip or not; disabling hides a shown tip.
    void EnableToolTip(BOOL enable);
    BOOL IsToolTipEnabled() const { return m_bToolTipEnabled; }
    // Capture and focus elements let go, every element's hover cleared.
    void ClearMouseState();
    CxSkinToolTip* GetToolTip() const { return m_pToolTip; }
    const std::u16string& GetName() const { return m_strName; }
    void SetMovable(BOOL movable) { m_bMovable = movable; }
    void SetSurfaceWidth(int width) { m_nWidth = width; }
    void SetSurfaceHeight(int height) { m_nHeight = height; }
    void SetCornerRadius(int radius) { m_nCornerRadius = radius; }
    void SetDestroyTreeOnNcDestroy(BOOL destroy) { m_bDestroyTreeOnNcDestroy = destroy; }
    CLayerDialog* GetRoot() { return this; }

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

protected:
    void OnSubtreeLeaving(CLayerWnd* subtree) override;
    // Binds the root layer to the window and makes the window's tooltip:
    // what a dialog does when it initialises, and a skin window created
    // from a window class (a drop list) when it is created.
    void AttachWindow();

    LRESULT OnWmDestroy(WPARAM, LPARAM);
    LRESULT OnWmEraseBkgnd(WPARAM, LPARAM) { return TRUE; }
    LRESULT OnWmLButtonDown(WPARAM, LPARAM);
    LRESULT OnWmLButtonUp(WPARAM, LPARAM);
    LRESULT OnWmMouseMove(WPARAM, LPARAM);
    LRESULT OnWmRButtonDown(WPARAM, LPARAM);
    LRESULT OnWmRButtonUp(WPARAM, LPARAM);
    LRESULT OnWmMouseWheel(WPARAM, LPARAM);
    LRESULT OnWmLButtonDblClk(WPARAM, LPARAM);
    LRESULT OnWmKeyDown(WPARAM, LPARAM);
    LRESULT OnWmSize(WPARAM, LPARAM);
    LRESULT OnWmShowWindow(WPARAM, LPARAM);
    LRESULT OnWmGetDlgCode(WPARAM, LPARAM) { return DLGC_WANTALLKEYS; }
    LRESULT OnWmActivate(WPARAM, LPARAM);
    LRESULT OnWmMouseLeave(WPARAM, LPARAM);
    void OnHelpCommand() {}

    DECLARE_MESSAGE_MAP()

    std::u16string m_strName;
    CLayerWnd* m_pFocusElement = nullptr;
    BOOL m_bAutoHide = FALSE;
    CLayerWnd* m_pCaptureElement = nullptr;
    CxSkinToolTip* m_pToolTip = nullptr;
    BOOL m_bMovable = TRUE;
    BOOL m_bDestroyTreeOnNcDestroy = FALSE;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nCornerRadius = 0;
    BOOL m_bToolTipEnabled = TRUE;
    BOOL m_bLeftButtonDown = FALSE;

private:
    // Asks for WM_MOUSELEAVE once per entry of the pointer.
    void TrackLeave();
    void TearDownTree();

    BOOL m_bTrackingLeave = FALSE;
};
