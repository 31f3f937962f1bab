#include "app/MornvaleDlg.h"

#include "app/CommandFlags.h"
#include "app/DriverEvents.h"
#include "app/DriverInstanceInterface.h"
#include "app/HandlerFactory.h"
#include "app/MainHandlerInterface.h"
#include "app/MornvaleApp.h"
#include "app/PrivateMessage.h"
#include "app/SystemTray.h"
#include "markup/CmlController.h"
#include "skin/FormatString.h"
#include "skin/Handler.h"
#include "win32/gdi.h"
#include "win32/mmsystem.h"
#include "win32/shellapi.h"
#include "win32/winuser.h"

#include <algorithm>
#include <atomic>

IMPLEMENT_DYNAMIC(CMornvaleDlg, CUIDialog)

namespace {

constexpr WPARAM kIconSmall = 0;
constexpr WPARAM kIconBig = 1;

// Read by the library threads' callbacks.
std::atomic<CMornvaleDlg*> g_mainDialog{nullptr};

CMornvaleApp& App() { return *MornvaleApp(); }

}  // namespace

CMornvaleDlg* CMornvaleDlg::Main() { return g_mainDialog.load(); }

CMornvaleDlg::CMornvaleDlg(CWnd* parent) : CUIDialog(kMainDialogTemplate, parent)
{
    m_hAppIcon = AfxGetApp() != nullptr ? AfxGetApp()->LoadIcon(kAppIconResource) : nullptr;
    m_TrayMessage = RegisterWindowMessageW(u"Mornvale tray notification");
    const std::u16string trayFile = App().SkinFolder() + u"Main\\SystemTray.ico";
    m_hTrayIcon = static_cast<HICON>(LoadImageW(nullptr, trayFile.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    m_bTrayIconFromFile = m_hTrayIcon != nullptr;
    if (m_hTrayIcon == nullptr)
        m_hTrayIcon = m_hAppIcon;
    if (CAppSettings* settings = App().Settings())
        m_bWelcomePending = settings->WelcomeMsg;
    ResetMainWindowFlags();
    g_mainDialog.store(this);
}

CMornvaleDlg::~CMornvaleDlg()
{
    // The window goes first, so its last messages still find the tray.
    if (m_hWnd != nullptr)
        DestroyWindow();
    m_pTray.reset();
    if (m_bTrayIconFromFile)
        DestroyIcon(m_hTrayIcon);
    ClearHidNotifyFunction();
    CMornvaleDlg* self = this;
    g_mainDialog.compare_exchange_strong(self, nullptr);
}

IMainHandler* CMornvaleDlg::MainHandler() { return MainHandlerFrom(GetHandler()); }

// ---- Child dialogs --------------------------------------------------------------------

void CMornvaleDlg::AddChildDialog(CUIDialog* dialog) { m_ChildDialogs.push_back(dialog); }

void CMornvaleDlg::RemoveChildDialog(CUIDialog* dialog)
{
    auto it = std::find(m_ChildDialogs.begin(), m_ChildDialogs.end(), dialog);
    if (it != m_ChildDialogs.end())
        m_ChildDialogs.erase(it);
}

void CMornvaleDlg::CloseChildDialogs()
{
    // Closing a dialog removes it from the list: work on a copy.
    const std::vector<CUIDialog*> open = m_ChildDialogs;
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (std::find(m_ChildDialogs.begin(), m_ChildDialogs.end(), *it) == m_ChildDialogs.end())
            continue;
        if (IHandler* handler = (*it)->GetHandler())
            handler->Deactivate();
        (*it)->SendMessage(WM_COMMAND, IDCANCEL, 0);
    }
    m_ChildDialogs.clear();
}

CUIDialog* CMornvaleDlg::ChildDialog(int index) const
{
    return index >= 0 && index < ChildDialogCount() ? m_ChildDialogs[static_cast<size_t>(index)] : nullptr;
}

BOOL CMornvaleDlg::IsChildDialogOpen(const std::u16string& name) const
{
    for (CUIDialog* dialog : m_ChildDialogs)
        if (dialog->GetName() == name)
            return TRUE;
    return FALSE;
}

// ---- Tray and flags ----------------------------------------------------------------------

void CMornvaleDlg::ShowTrayIcon(int show)
{
    if (!show) {
        if (m_pTray != nullptr)
            m_pTray->HideIcon();
        return;
    }
    if (m_pTray == nullptr) {
        m_pTray = std::make_unique<CSystemTray>();
        m_pTray->Create(nullptr, m_TrayMessage, CMornvaleApp::kWindowTitle, m_hTrayIcon, kTrayIconId);
    }
    m_pTray->ShowIcon();
}

void CMornvaleDlg::ApplyCommandFlags(DWORD flags)
{
    for (DWORD flag : {kFlagNoDevice, kFlagStartHidden, kFlagCleanUp, kFlagOpenProfiles, kFlagQuit})
        if ((flags & flag) != 0)
            ApplyCommand(flag);
}

void CMornvaleDlg::ApplyCommand(DWORD flag)
{
    CAppSettings* settings = App().Settings();
    switch (flag) {
    case kFlagStartHidden:
        if (settings != nullptr && settings->SystemTray == 1) {
            m_bHidePending = 1;
            PostMessage(WM_COMMAND, kCommandHideToTray, 0);
        } else {
            Redraw(FALSE);
            PostMessage(WM_COMMAND, kCommandMinimize, 0);
        }
        break;
    case kFlagCleanUp:
        App().CleanDataFolder();
        break;
    case kFlagQuit:
        PostMessage(WM_COMMAND, kCommandExit, 0);
        break;
    case kFlagOpenProfiles:
        if (IMainHandler* main = MainHandler())
            main->OpenProfilePanel();
        break;
    case kFlagNoDevice:
        PostMessage(WM_COMMAND, kCommandHideToTray, 0);
        ShowTrayIcon(0);
        break;
    default:
        break;
    }
}

void CMornvaleDlg::CloseAsioWindows()
{
    struct Search {
        HWND main;
        std::vector<HWND> found;
    } search{m_hWnd, {}};
    ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            if (::GetParent(window) != s->main && ::GetWindow(window, GW_OWNER) != s->main)
                return TRUE;
            WCHAR title[101] = {};
            ::GetWindowTextW(window, title, 101);
            if (std::u16string(title).find(u"ASIO") != std::u16string::npos)
                s->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    for (HWND window : search.found)
        ::SendMessageW(window, WM_CLOSE, 0, 0);
}

// ---- Commands ---------------------------------------------------------------------------

void CMornvaleDlg::HideToTray()
{
    CloseChildDialogs();
    HWND active = ::GetActiveWindow();
    if (active != nullptr && active != m_hWnd && ::GetParent(active) == m_hWnd && CWnd::FromHandlePermanent(active))
        ::ShowWindow(active, SW_HIDE);
    CDialog::ShowWindow(SW_HIDE);
    m_bHidePending = 0;
}

void CMornvaleDlg::OnMinimize()
{
    if (m_ChildDialogs.empty())
        CDialog::ShowWindow(SW_MINIMIZE);
}

void CMornvaleDlg::ShowWelcome()
{
    if (IsChildDialogOpen(u"Dialog_WelcomeMsg"))
        return;
    CloseChildDialogs();
    CUIDialog welcome(kPopupDialogTemplate, this);
    welcome.SetMarkupPath(FormatString(u"%s%s.cml", App().SkinFolder().c_str(), u"Dialog_WelcomeMsg"));
    welcome.DoModal();
}

void CMornvaleDlg::OnRestore()
{
    if (m_bHidePending)
        return;
    if (IMainHandler* main = MainHandler())
        main->RefreshAll(0);
    CDialog::ShowWindow(SW_RESTORE);
    if (m_bWelcomePending) {
        m_bWelcomePending = 0;
        PostMessage(WM_COMMAND, kCommandWelcome, 0);
    }
}

void CMornvaleDlg::OnExit()
{
    CloseChildDialogs();
    PostMessage(WM_COMMAND, kCommandExitFinal, 0);
}

void CMornvaleDlg::ShowSettings()
{
    if (IsChildDialogOpen(u"Dialog_AppSetting"))
        return;
    if (!m_ChildDialogs.empty()) {
        CloseChildDialogs();
        PostMessage(WM_COMMAND, kCommandSettings, 0);
        return;
    }
    if (IMainHandler* main = MainHandler())
        main->ShowAppSettingDialog();
}

void CMornvaleDlg::OnExitFinal()
{
    if (m_nPollTimer != 0) {
        KillTimer(m_nPollTimer);
        m_nPollTimer = 0;
    }
    if (!SetExitFlag())
        return;
    if (HWND taskbar = ::FindWindowW(u"Shell_TrayWnd", nullptr))
        if (HWND area = ::FindWindowExW(taskbar, nullptr, u"TrayNotifyWnd", nullptr))
            ::InvalidateRect(area, nullptr, TRUE);
    m_pTray.reset();
    DestroyWindow();
}

void CMornvaleDlg::OnOK() { CUIDialog::OnOK(); }

void CMornvaleDlg::OnCancel()
{
    CAppSettings* settings = App().Settings();
    PostMessage(WM_COMMAND, settings != nullptr && settings->SystemTray == 1 ? kCommandHideToTray : kCommandExitFinal,
                0);
}

BOOL CMornvaleDlg::OnCommandId(UINT id)
{
    switch (id) {
    case kCommandHideToTray:
        HideToTray();
        return TRUE;
    case kCommandMinimize:
        OnMinimize();
        return TRUE;
    case kCommandWelcome:
        ShowWelcome();
        return TRUE;
    case kCommandRestore:
        OnRestore();
        return TRUE;
    case kCommandExit:
        OnExit();
        return TRUE;
    case kCommandSettings:
        ShowSettings();
        return TRUE;
    case kCommandExitFinal:
        OnExitFinal();
        return TRUE;
    default:
        return FALSE;
    }
}

void CMornvaleDlg::Reshow()
{
    for (auto it = m_ChildDialogs.rbegin(); it != m_ChildDialogs.rend(); ++it)
        (*it)->Reshow();
    CUIDialog::Reshow();
}

// ---- Start --------------------------------------------------------------------------------

BOOL CMornvaleDlg::OnInitDialog()
{
    CMornvaleApp& app = App();
    CUIDialog::OnInitDialog();

    if (HDC screen = ::GetDC(::GetDesktopWindow())) {
        app.SystemDpi = ::GetDeviceCaps(screen, LOGPIXELSX);
        ::ReleaseDC(::GetDesktopWindow(), screen);
    }
    ModifyStyle(0, WS_SYSMENU | WS_MINIMIZEBOX);
    SendMessage(WM_SETICON, kIconBig, reinterpret_cast<LPARAM>(m_hAppIcon));
    SendMessage(WM_SETICON, kIconSmall, reinterpret_cast<LPARAM>(m_hAppIcon));
    const int transparency = app.GetUITransparent();
    SetTransparency(transparency, FALSE);

    if (!app.IsVistaOrLater()) {
        OpenMixer();
        RegisterAudioInterfaceNotification();
        RegisterWinmmDeviceChangeMessage();
    }

    IDriverInstance* driver = app.Driver();
    if (driver != nullptr) {
        driver->RegisterEventCallback(OnDriverEvent);
        driver->RefreshDeviceList();
        driver->StartHidDevice(OnHidButton, HidNotifySlot());
        driver->ReapplyEffects();
    }

    if (IHandler* handler = CreateHandlerByName(u"MainWindow")) {
        handler->SetWindow(GetRoot());
        SetHandler(handler);
    }

    const std::u16string markup = FormatString(u"%s%s.cml", app.SkinFolder().c_str(), u"MainWindow");
    ICmlController* controller = app.MarkupController();
    if (controller == nullptr || !controller->LoadWindow(markup.c_str(), this, nullptr)) {
        PostMessage(WM_COMMAND, kCommandExitFinal, 0);
    } else {
        if (GetTransparency() != transparency)
            SetTransparency(transparency, FALSE);
        const DWORD flags = app.CommandFlags();
        if ((flags & (kFlagStartHidden | kFlagNoDevice)) == 0) {
            if (IHandler* handler = GetHandler())
                handler->Refresh();
            Redraw(FALSE);
            if (driver != nullptr && driver->CountUsableDevices() > driver->GetDeviceCount()) {
                driver->RefreshDeviceList();
                if (IMainHandler* main = MainHandler())
                    main->RefreshAll(0);
            }
            if (m_bWelcomePending) {
                m_bWelcomePending = 0;
                PostMessage(WM_COMMAND, kCommandWelcome, 0);
            }
        }
        m_nPollTimer = SetTimer(kPollTimerId, kPollIntervalMs, nullptr);
        if (app.Settings() != nullptr && app.Settings()->SystemTray == 1)
            ShowTrayIcon(1);
        if (flags != 0)
            ApplyCommandFlags(flags);
    }

    if (driver != nullptr)
        driver->RestoreListenToDevice();

    APPBARDATA bar = {};
    bar.cbSize = sizeof(bar);
    bar.hWnd = m_hWnd;
    bar.uCallbackMessage = PrivateMessage::AppBarNotify;
    SHAppBarMessage(ABM_NEW, &bar);
    return TRUE;
}

// ---- Before Vista ----------------------------------------------------------------------------

int CMornvaleDlg::OpenMixer()
{
    CloseMixer();
    m_nMixerCount = mixerGetNumDevs();
    if (m_nMixerCount == 0)
        return 1;
    MIXERCAPSW caps = {};
    if (mixerOpen(&m_hMixer, 0, reinterpret_cast<DWORD_PTR>(m_hWnd), 0, CALLBACK_WINDOW) != MMSYSERR_NOERROR) {
        m_hMixer = nullptr;
        return 0;
    }
    return mixerGetDevCapsW(0, &caps, sizeof(caps)) == MMSYSERR_NOERROR ? 1 : 0;
}

int CMornvaleDlg::CloseMixer()
{
    if (m_hMixer == nullptr)
        return 1;
    const MMRESULT result = mixerClose(m_hMixer);
    m_hMixer = nullptr;
    return result == MMSYSERR_NOERROR ? 1 : 0;
}

int CMornvaleDlg::RegisterAudioInterfaceNotification()
{
    if (m_hDeviceNotify != nullptr) {
        UnregisterDeviceNotification(m_hDeviceNotify);
        m_hDeviceNotify = nullptr;
    }
    DEV_BROADCAST_DEVICEINTERFACE_W filter = {};
    filter.dbcc_size = 32;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = kAudioInterfaceClass;
    m_hDeviceNotify = RegisterDeviceNotificationW(m_hWnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    if (m_hDeviceNotify == nullptr) {
        MessageBoxW(nullptr, FormatString(u"RegisterDeviceNotification failed: %d\n", GetLastError()).c_str(),
                    u"Registration", MB_OK);
        return 0;
    }
    return 1;
}
