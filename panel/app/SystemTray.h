// CSystemTray: the notification-area icon. A hidden window of its own adds,
// hides and removes the shell icon, gets the icon's mouse messages, tells a
// single left click (300 ms without a second) from a double click, finds
// where the icon sits, and opens two skinned pop-ups next to it: a panel on
// a left click ("SystemTrayLClick": speaker volume and mute) and a menu on
// a right click ("SystemTrayRClick"), both served by the "SystemTray"
// handler. The main window creates it on first need and deletes it at exit.
//
// Taskbar edge codes: 0 the taskbar lies in the left half, 1 at the top,
// 2 at the bottom, 3 anywhere else. Pop-ups open below the icon at the
// top, above it elsewhere.
#pragma once

#include "mfc/Wnd.h"
#include "win32/shellapi.h"

class CxSkinDialog;
class CxSkinMenu;

class CSystemTray : public CWnd {
public:
    static constexpr UINT_PTR kClickTimerId = 3456;
    static constexpr UINT kClickTimeMs = 300;

    CSystemTray() = default;
    ~CSystemTray() override;

    // Makes the hidden window and adds the icon; the owner of the icon's
    // messages is owner, else this window.
    using CWnd::Create;
    BOOL Create(CWnd* owner, UINT callbackMessage, const WCHAR* tip, HICON icon, UINT id);
    void HideIcon();
    void ShowIcon();
    void RemoveIcon();
    BOOL IsIconPresent() const { return m_bPresent; }
    BOOL IsIconHidden() const { return m_bHidden; }
    void RefreshPopup();
    void ClosePopups();
    // The icon's screen rectangle (the cursor's spot when its button is not
    // found) and the taskbar's edge code; 0 without a taskbar to look in.
    BOOL FindIconRect(RECT* rect, int* edge);
    // Where a pop-up of that window rectangle goes next to the icon.
    static POINT PlacePopup(const RECT& popup, const RECT& icon, int edge, int screenWidth);
    // The edge code of a taskbar rectangle on a screen of that size.
    static int EdgeCodeOf(const RECT& taskbar, int screenWidth, int screenHeight);

    virtual LRESULT OnTrayNotification(WPARAM id, LPARAM mouseMessage);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CxSkinDialog* Popup() const { return m_pPopup; }
    CxSkinMenu* Menu() const { return m_pMenu; }

private:
    void StopClickTimer();
    void OpenPopup();
    void OpenMenu();
    void DestroyPopup();
    void DestroyMenu();

    NOTIFYICONDATAW m_Icon = {};
    BOOL m_bPresent = FALSE;
    BOOL m_bHidden = FALSE;
    UINT_PTR m_nClickTimer = 0;
    BOOL m_bLeftDown = FALSE;
    BOOL m_bBusy = FALSE;
    CxSkinDialog* m_pPopup = nullptr;
    CxSkinMenu* m_pMenu = nullptr;
    RECT m_IconRect = {};
    int m_nEdge = 3;
};
