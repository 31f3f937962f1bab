// The main window's dispatcher: private messages, device and power events,
// the hand-over from a second instance, timers, the shell's notices.
#include "app/CommandFlags.h"
#include "app/DriverEvents.h"
#include "app/DriverInstanceInterface.h"
#include "app/MainHandlerInterface.h"
#include "app/MornvaleApp.h"
#include "app/MornvaleDlg.h"
#include "app/PrivateMessage.h"
#include "app/SystemTray.h"
#include "skin/Handler.h"
#include "win32/dbt.h"
#include "win32/shellapi.h"
#include "win32/winuser.h"

#include <cstring>

namespace {

// A minimised window sits near -32000.
constexpr int kOffScreen = 10000;
constexpr int kValueKindNone = 0;

CMornvaleApp& App() { return *MornvaleApp(); }

int ValueKindOf(UINT message)
{
    switch (message) {
    case PrivateMessage::ValueChanged128:
        return 128;
    case PrivateMessage::ValueChanged256:
        return 256;
    case PrivateMessage::ValueChanged512:
        return 512;
    case PrivateMessage::ValueChanged1024:
        return 1024;
    default:
        return kValueKindNone;
    }
}

}  // namespace

void CMornvaleDlg::QueuePropertyNotification(const std::u16string& name)
{
    {
        std::lock_guard<std::mutex> hold(m_NotificationLock);
        m_PendingNotifications.push_back(name);
    }
    PostMessage(PrivateMessage::HidPropertyToggled, 0, 0);
}

void CMornvaleDlg::TakePropertyNotifications()
{
    std::vector<std::u16string> names;
    {
        std::lock_guard<std::mutex> hold(m_NotificationLock);
        names.swap(m_PendingNotifications);
    }
    for (const std::u16string& name : names)
        ForwardPropertyNotification(name);
}

void CMornvaleDlg::ForwardPropertyNotification(const std::u16string& name)
{
    if (IMainHandler* main = MainHandler())
        main->OnPropertyNotified(name);
}

void CMornvaleDlg::OnPollTimer()
{
    if (!TakePollRequest())
        return;
    IMainHandler* main = MainHandler();
    if (main == nullptr)
        return;
    int mainChanged = 0, status = 0, panel = 0;
    std::u16string name;
    if (main->PollChanges(&mainChanged, &status, &panel, &name))
        main->ApplyPolledChanges(mainChanged, status, panel, name);
}

void CMornvaleDlg::OnActivation(WPARAM wParam)
{
    if (wParam >= 1 && wParam <= kFlagOpenProfiles) {
        App().SetCommandFlags(static_cast<DWORD>(wParam));
        ApplyCommandFlags(static_cast<DWORD>(wParam));
        return;
    }
    IDriverInstance* driver = App().Driver();
    if (driver == nullptr || driver->GetActiveDeviceCount() < 1) {
        App().ShowDeviceMissingBox();
        return;
    }
    SendMessage(WM_COMMAND, kCommandRestore, 0);
    ::SetForegroundWindow(m_hWnd);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CMornvaleDlg::OnAppBarNotice(WPARAM notice, LPARAM lParam)
{
    if (notice != ABN_FULLSCREENAPP)
        return;
    if (lParam != 0) {
        m_bFullScreen = 1;
    } else if (m_bFullScreen) {
        m_bFullScreen = 0;
        PostMessage(PrivateMessage::Reshow, 0, 0);
    }
}

void CMornvaleDlg::OnMixerChange()
{
    IMainHandler* main = MainHandler();
    if (main == nullptr)
        return;
    if (main->HasMixerVolumeChanged()) {
        main->RefreshVolumeState();
        if (m_pTray != nullptr)
            m_pTray->RefreshPopup();
        return;
    }
    if (!main->RefreshCurrentPanelIfNamed(u"AGC"))
        main->RefreshCurrentPanelIfNamed(u"Boost");
    main->RefreshCurrentPanelIfNamed(u"HWEQ");
}

void CMornvaleDlg::OnDeviceInterfaceChange(WPARAM event, LPARAM lParam)
{
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE)
        return;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    if (header == nullptr || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
        header->dbch_size < sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) - sizeof(WCHAR))
        return;
    const auto* record = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(lParam);
    if (std::memcmp(&record->dbcc_classguid, &kAudioInterfaceClass, sizeof(GUID)) != 0)
        return;
    if (event == DBT_DEVICEARRIVAL) {
        if (!App().IsVistaOrLater())
            OpenMixer();
        PostUniqueMessage(PrivateMessage::DeviceArrived, 0, 0);
    } else {
        PostUniqueMessage(PrivateMessage::DeviceRemoved, 0, 0);
    }
}

void CMornvaleDlg::OnDeviceListChanged(int arrived, WPARAM, LPARAM)
{
    IMainHandler* main = MainHandler();
    IDriverInstance* driver = App().Driver();
    if (main == nullptr || driver == nullptr)
        return;
    if (!arrived) {
        const int usable = driver->CountUsableDevices();
        if (usable >= driver->GetDeviceCount())
            return;
        const std::u16string current = driver->GetCurrentDeviceName();
        if (usable == 0)
            driver->StopAllListenToDevice(1);
        driver->RefreshDeviceList();
        if (usable == 0) {
            CloseAsioWindows();
            HideToTray();
            ShowTrayIcon(0);
            return;
        }
        if (driver->GetEndpointState(current) != 1)
            main->ShowEndpointPanel(driver->GetDeviceLabel(driver->GetCurrentDeviceName()), 0);
        main->RefreshAll(1);
        return;
    }
    // Arrivals wait in a one-shot timer (the window keeps running);
    // further arrivals within it are merged into one.
    if (!m_bArrivalPending) {
        m_bArrivalPending = true;
        SetTimer(kArrivalTimerId, kArrivalDelayMs, nullptr);
    }
}

void CMornvaleDlg::OnArrivalTimer()
{
    KillTimer(kArrivalTimerId);
    m_bArrivalPending = false;
    IMainHandler* main = MainHandler();
    IDriverInstance* driver = App().Driver();
    if (main == nullptr || driver == nullptr)
        return;
    driver->StopAllListenToDevice(0);
    if (driver->CountUsableDevices() <= 0)
        return;
    if (driver->GetDeviceCount() == 0)
        CloseChildDialogs();
    driver->RefreshDeviceList();
    driver->ReapplyEffects();
    CMornvaleApp& app = App();
    if (app.TerminalTypeChangePending == 1) {
        LONG value = 0;
        LONG extra = 1;
        if (driver->GetRenderProperty(u"DefaultDeviceControl", &value, kValueInteger, sizeof(value), &extra,
                                      kValueInteger, sizeof(extra), 1, 0) == 0 &&
            value == 0)
            driver->SetRenderProperty(u"DefaultDeviceControl", &value, kValueInteger, sizeof(value), &extra,
                                      kValueInteger, sizeof(extra));
        if (driver->GetRenderDeviceName() != driver->GetCurrentDeviceName())
            main->ShowEndpointPanel(driver->GetDeviceLabel(driver->GetRenderDeviceName()), 0);
        app.TerminalTypeChangePending = 0;
    }
    main->RefreshAll(1);
    if (app.Settings() != nullptr && app.Settings()->SystemTray == 1)
        ShowTrayIcon(1);
    main->ShowStartPanelIfNone();
    driver->RestoreListenToDevice();
    driver->StartHidDevice(OnHidButton, HidNotifySlot());
}

LRESULT CMornvaleDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    IMainHandler* main = MainHandler();
    switch (message) {
    case WM_COMMAND:
        if (OnCommandId(LOWORD(wParam)))
            return 0;
        break;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE && !m_ChildDialogs.empty()) {
            CUIDialog* last = m_ChildDialogs.back();
            if (IHandler* handler = last->GetHandler())
                handler->Deactivate();
            last->SendMessage(WM_COMMAND, IDCANCEL, 0);
            return 0;
        }
        break;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<LRESULT>(m_hAppIcon);
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            const LRESULT result = CUIDialog::WindowProc(message, wParam, lParam);
            ClearMouseState();
            return result;
        }
        break;
    case WM_DESTROY:
        if (IHandler* handler = GetHandler())
            handler->Deactivate();
        if (!App().IsVistaOrLater()) {
            CloseMixer();
            if (m_hDeviceNotify != nullptr) {
                UnregisterDeviceNotification(m_hDeviceNotify);
                m_hDeviceNotify = nullptr;
            }
        }
        break;
    case WM_TIMER:
        if (wParam == kPollTimerId)
            OnPollTimer();
        else if (wParam == kArrivalTimerId)
            OnArrivalTimer();
        break;
    case WM_MOVE: {
        RECT rect = {};
        GetWindowRect(&rect);
        if (rect.left < -kOffScreen || rect.left > kOffScreen || rect.top < -kOffScreen || rect.top > kOffScreen) {
            if (main != nullptr)
                main->ClosePopups();
            if (m_pTray != nullptr)
                m_pTray->ClosePopups();
        }
        break;
    }
    case WM_QUERYENDSESSION:
        if (CAppSettings* settings = App().Settings())
            settings->Save();
        break;
    case WM_DISPLAYCHANGE:
        if (!m_bFullScreen)
            PostMessage(PrivateMessage::Reshow, 0, 0);
        break;
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMRESUMESUSPEND && App().Driver() != nullptr)
            App().Driver()->SyncHidButtons();
        break;
    case WM_DEVICECHANGE:
        OnDeviceInterfaceChange(wParam, lParam);
        break;
    case MM_MIXM_LINE_CHANGE:
    case MM_MIXM_CONTROL_CHANGE:
        if (!App().IsVistaOrLater())
            OnMixerChange();
        break;
    case PrivateMessage::Repost:
        if (wParam != 0)
            PostUniqueMessage(static_cast<UINT>(wParam), 0, 0);
        break;
    case PrivateMessage::RefreshSettingPanel:
        if (main != nullptr)
            main->ShowSettingPanel(static_cast<int>(wParam));
        break;
    case PrivateMessage::RefreshVirtualPanels:
        if (main != nullptr)
            main->ShowSurroundPanel(static_cast<int>(wParam));
        break;
    case PrivateMessage::DeviceRemoved:
        OnDeviceListChanged(0, wParam, lParam);
        break;
    case PrivateMessage::DeviceArrived:
        OnDeviceListChanged(1, wParam, lParam);
        break;
    case PrivateMessage::AudioDevicesChanged:
        if (main != nullptr)
            main->OnAudioDevicesChanged();
        break;
    case PrivateMessage::ValueChanged0:
    case PrivateMessage::ValueChanged128:
    case PrivateMessage::ValueChanged256:
    case PrivateMessage::ValueChanged512:
    case PrivateMessage::ValueChanged1024:
        if (IHandler* handler = GetHandler(); handler != nullptr && main != nullptr)
            handler->OnDeviceValueChanged(nullptr, ValueKindOf(message));
        break;
    case PrivateMessage::RefreshVolume:
        if (main != nullptr) {
            main->RefreshVolumeState();
            if (m_pTray != nullptr)
                m_pTray->RefreshPopup();
        }
        break;
    case PrivateMessage::TestSoundFinished:
        if (main != nullptr)
            main->OnTestSoundFinished();
        break;
    case PrivateMessage::Reshow:
        Reshow();
        break;
    case PrivateMessage::RefreshPanelIfNamed:
        if (main != nullptr)
            main->RefreshCurrentPanelIfNamed(wParam == PrivateMessage::kPanelWordAGC ? u"AGC" : u"Boost");
        break;
    case PrivateMessage::HidPropertyToggled:
        TakePropertyNotifications();
        break;
    case PrivateMessage::PropertyChangedPosted:
        if (main != nullptr)
            main->DrainPostedProperties();
        break;
    case PrivateMessage::AppBarNotify:
        OnAppBarNotice(wParam, lParam);
        break;
    default:
        if (message == App().ActivationMessage() && message != 0)
            OnActivation(wParam);
        else if (message == WinmmDeviceChangeMessage() && message != 0)
            PostUniqueMessage(PrivateMessage::AudioDevicesChanged, 0, 0);
        break;
    }
    return CUIDialog::WindowProc(message, wParam, lParam);
}
