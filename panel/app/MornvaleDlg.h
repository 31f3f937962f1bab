// CMornvaleDlg: the main window, run modally for the whole life of the
// program. It creates the main handler ("MainWindow"), loads the
// "MainWindow" markup, wires the device-access callbacks, owns the tray
// icon, keeps the list of open child dialogs, turns the command flags into
// actions and carries out the window commands:
//   1001  hide to the tray          32887  restore
//   1002  minimise                  32888  exit (closes the children first)
//   1010  the welcome dialog        32889  the settings dialog
//                                   32890  the final exit
// Everything other threads want of it arrives as a private message
// (PrivateMessage.h, handled in MainWindowMessages.cpp).
#pragma once

#include "app/UIDialog.h"
#include "win32/dbt.h"
#include "win32/mmsystem.h"
#include "win32/winuser.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CSystemTray;
class IMainHandler;

// The device-interface class whose arrivals and removals the main window
// hears before Vista: KSCATEGORY_AUDIO {6994AD04-93EF-11D0-A3CC-00A0C9223196}.
inline constexpr GUID kAudioInterfaceClass = {0x6994AD04, 0x93EF, 0x11D0,
                                              {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

enum MainWindowCommand : UINT {
    kCommandHideToTray = 1001,
    kCommandMinimize = 1002,
    kCommandWelcome = 1010,
    kCommandRestore = 32887,
    kCommandExit = 32888,
    kCommandSettings = 32889,
    kCommandExitFinal = 32890,
};

class CMornvaleDlg : public CUIDialog {
    DECLARE_DYNAMIC(CMornvaleDlg)
public:
    static constexpr UINT kTrayIconId = 484;
    static constexpr UINT kAppIconResource = 128;
    static constexpr UINT_PTR kPollTimerId = 1234;
    static constexpr UINT kPollIntervalMs = 500;
    // A device arrival waits this long (merging further arrivals) before
    // the device list is read again.
    static constexpr UINT_PTR kArrivalTimerId = 1235;
    static constexpr UINT kArrivalDelayMs = 500;

    explicit CMornvaleDlg(CWnd* parent = nullptr);
    ~CMornvaleDlg() override;

    // The program's main window while one exists.
    static CMornvaleDlg* Main();

    IMainHandler* MainHandler();
    CSystemTray* Tray() const { return m_pTray.get(); }

    // ---- Child dialogs ---------------------------------------------------------------
    void AddChildDialog(CUIDialog* dialog);
    void RemoveChildDialog(CUIDialog* dialog);
    // Last to first: the handler's Deactivate, then IDCANCEL.
    void CloseChildDialogs();
    BOOL IsChildDialogOpen(const std::u16string& name) const;
    int ChildDialogCount() const { return static_cast<int>(m_ChildDialogs.size()); }
    // In opening order; null past the end.
    CUIDialog* ChildDialog(int index) const;

    // ---- Commands and flags ----------------------------------------------------------
    void ShowTrayIcon(int show);
    // NoDevice, StartHidden, CleanUp, OpenProfiles, Quit: in that order.
    void ApplyCommandFlags(DWORD flags);
    void ApplyCommand(DWORD flag);
    void CloseAsioWindows();
    void HideToTray();
    void OnMinimize();
    void ShowWelcome();
    void OnRestore();
    void OnExit();
    void ShowSettings();
    void OnExitFinal();

    // ---- Device events (MainWindowMessages.cpp) ----------------------------------------
    void OnDeviceListChanged(int arrived, WPARAM wParam, LPARAM lParam);
    void ForwardPropertyNotification(const std::u16string& name);
    // A headset button's property name, queued for the user-interface
    // thread by the HID library's thread (message 1143 follows).
    void QueuePropertyNotification(const std::u16string& name);

    // ---- Before Vista --------------------------------------------------------------------
    int OpenMixer();
    int CloseMixer();
    int RegisterAudioInterfaceNotification();

    void Reshow() override;
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

    int IsHidePending() const { return m_bHidePending; }
    int IsFullScreen() const { return m_bFullScreen; }

private:
    BOOL OnCommandId(UINT id);
    void OnArrivalTimer();
    void OnPollTimer();
    void OnActivation(WPARAM wParam);
    void OnAppBarNotice(WPARAM notice, LPARAM lParam);
    void OnMixerChange();
    void OnDeviceInterfaceChange(WPARAM event, LPARAM lParam);
    void TakePropertyNotifications();

    HICON m_hAppIcon = nullptr;
    HICON m_hTrayIcon = nullptr;
    bool m_bTrayIconFromFile = false;
    std::unique_ptr<CSystemTray> m_pTray;
    UINT m_TrayMessage = 0;
    HMIXER m_hMixer = nullptr;
    UINT m_nMixerCount = 0;
    HDEVNOTIFY m_hDeviceNotify = nullptr;
    UINT_PTR m_nPollTimer = 0;
    int m_bWelcomePending = 0;
    int m_bHidePending = 0;
    int m_bFullScreen = 0;
    bool m_bArrivalPending = false;
    std::vector<CUIDialog*> m_ChildDialogs;
    std::mutex m_NotificationLock;
    std::vector<std::u16string> m_PendingNotifications;
};
