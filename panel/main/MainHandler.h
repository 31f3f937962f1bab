// CMainHandler ("MainWindow"): the page handler of the main window. It
// owns what is not an endpoint page: the panel area (one endpoint panel
// shown at a time in the rectangle of "FrameContent", persistent panels
// kept hidden when the user switches away), the master volume and mute
// over every render endpoint, the title-area effect switches, the window
// buttons, the status/profile area and the speaker test; and it follows
// the driver's and the pages' change reports and the dialog's 500 ms poll.
//
// Threads: everything runs on the user-interface thread. The panel lock
// (recursive) guards the current panel, its name and the kept panels;
// ShowEndpointPanel is entered again while RefreshCurrentEndpointPanel
// holds it. PostPropertyChanged is the one entry from other threads: it
// queues the report and posts one collapsed private message, drained here
// into OnPropertyChanged.
#pragma once

#include "app/BaseHandler.h"
#include "app/MainHandlerInterface.h"
#include "main/SpeakerTestPlayer.h"
#include "skin/CriticalSection.h"
#include "win32/winbase.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CAppSettings;
class CxSkinDialog;
class IPanelDeviceListHandler;
class IProfilePanel;
class CPanelStatusHandler;

class CMainHandler : public CBaseHandler, public IMainHandler {
public:
    // A persistent panel kept alive, hidden, after the user switched away.
    struct KeptPanel {
        std::u16string name;
        CLayerWnd* panel = nullptr;  // owned while in the list
    };

    CMainHandler();
    ~CMainHandler() override;

    // ---- IHandler -------------------------------------------------------------------
    void Refresh() override;
    void OnDeviceValueChanged(DeviceRecord* record, int kind) override;
    void Deactivate() override;
    BOOL PollChanged() override;
    BOOL OnClick(const std::u16string& name) override;
    void OnSliderChanged(const std::u16string& name, float value, BOOL final) override;
    void OnTestToneStarted(int) override {}
    void OnTestToneFinished(int) override {}

    // ---- IMainHandler --------------------------------------------------------------
    void OnPropertyChanged(const std::u16string& name, int refresh) override;
    void ShowEndpointPanel(const std::u16string& name, int force) override;
    void RefreshStatusOrProfile() override;
    void SetMenuOpen(int open) override { EnableToolTips(open); }
    ISpeakerTestPlayer* GetSpeakerTestPlayer() override { return &m_player; }
    void ShowInfoDialog() override;
    void ShowAppSettingDialog() override;
    void RestoreMainWindow() override;
    void ShowAsioPanel() override;
    float GetMasterVolume() override;
    void RefreshAll(int full) override;
    void RefreshCurrentEndpointPanel() override;
    void ShowStartPanelIfNone() override;
    void ShowStartPanel(IxSkinObject* host, const RECT& rect) override;
    void OpenProfilePanel() override;
    void ShowSettingPanel(int endpointType) override;
    void ShowSurroundPanel(int endpointType) override;
    void OnAudioDevicesChanged() override;
    int RefreshVolumeState() override;
    void OnTestSoundFinished() override { m_player.OnPlayFinished(); }
    int PollChanges(int* main, int* status, int* panel, std::u16string* name) override;
    void ApplyPolledChanges(int main, int status, int panel, const std::u16string& name) override;
    void ClosePopups() override;
    int HasMixerVolumeChanged() override;
    int RefreshCurrentPanelIfNamed(const std::u16string& word) override;
    void OnPropertyNotified(const std::u16string& name) override;
    void ReloadCurrentPanel() override;
    void ResetDeviceList() override;
    void RefreshStatusPanel() override;
    void RefreshSpeakerMute() override;
    void RefreshSpeakerVolume() override;

    // ---- The main window's own operations ------------------------------------------------
    void MinimizeMainWindow();
    void CloseMainWindow();
    void NotifyValueChanged(int kind) { OnDeviceValueChanged(nullptr, kind); }
    // Opens the file or address with the shell's "open" verb.
    void RunProgram(const std::u16string& file);
    // mode 1 the status panel, 2 the profile panel; it ends shown and the other hidden.
    void SwitchStatusProfile(int mode, int animate);
    void StopVirtualRooms();
    // 0 while a menu of the window is open.
    void EnableToolTips(int enable);
    // From any thread: the report is queued and handed to OnPropertyChanged
    // ("endpoint.key", refresh 1) on the user-interface thread.
    void PostPropertyChanged(const std::u16string& endpoint, const std::u16string& key) override;
    // The user-interface side of PostPropertyChanged (its private message):
    // the reports handed on.
    int DrainPostedProperties() override;

    // The application's settings record (LastAPOName, SystemTray, the ENC
    // prompt and the microphone's listen-to-device). Unset, the running
    // application's record serves; without either the defaults hold and
    // LastAPOName is read from the application's services.
    void SetSettings(CAppSettings* settings) { m_pSettings = settings; }
    CAppSettings* Settings() const;

    CSpeakerTestPlayer& Player() { return m_player; }
    CLayerWnd* GetCurrentPanel() const { return m_pCurrentPanel; }
    const std::u16string& GetCurrentPanelName() const { return m_strCurrentPanelName; }
    const std::vector<std::unique_ptr<KeptPanel>>& GetKeptPanels() const { return m_keptPanels; }
    int GetAreaMode() const { return m_nAreaMode; }

private:
    int LoadEndpointPanel(const std::u16string& name, const RECT& rect);
    void DestroyKeptPanels();
    static void DestroyPanel(CLayerWnd* panel);
    IHandler* CurrentPanelHandler() const;
    IPanelDeviceListHandler* DeviceList();
    // The device list's own Refresh: its rows follow the device records.
    void LayOutDeviceList();
    IProfilePanel* ProfilePanel() const;
    CPanelStatusHandler* StatusPanel() const;
    CxSkinDialog* OwnerDialog() const;
    void PostCommand(UINT command);
    void RunMarkupDialog(const char16_t* file);

    // Volume, mute and the title switches (MainHandlerVolume.cpp).
    void RefreshVolumeWidgets(int redraw);
    void RefreshMuteBox(BOOL redraw);
    void RefreshVolumeSlider(BOOL redraw, bool recordShown);
    int AreAllRenderEndpointsMuted();
    void ToggleMasterMute();
    int OnMasterSlider(const std::u16string& name, float value);
    void RefreshMainSwitches(int redraw);
    void ToggleTitleSwitch(const std::u16string& control);

    // The virtualiser, channel copy and GFSControl rules (MainHandlerNotifications.cpp).
    void ApplyChannelConflictRules();
    void CheckChannelConflictsOnRefresh();

    CLayerWnd* m_pCurrentPanel = nullptr;
    std::u16string m_strCurrentPanelName;
    RECT m_startRect{0, 0, 0, 0};
    int m_nAreaMode = 0;
    IHandler* m_pStatusHandler = nullptr;
    IHandler* m_pProfileHandler = nullptr;
    CSpeakerTestPlayer m_player;
    std::vector<std::unique_ptr<KeptPanel>> m_keptPanels;
    CRITICAL_SECTION m_panelLock;
    CAppSettings* m_pSettings = nullptr;
    int m_bStartPanelShown = 0;
    // Set once the device list's rows were laid out: the markup refreshes
    // only the window's own handler when it is built, so the first Refresh
    // lays out the list, and RefreshAll keeps it following the devices.
    bool m_bDeviceListLaidOut = false;
    int m_nShownVolumePercent = 0;
    float m_fMasterVolume = 0.0f;

    std::mutex m_postedLock;
    std::vector<std::u16string> m_posted;
    bool m_bPostedMessagePending = false;
};
