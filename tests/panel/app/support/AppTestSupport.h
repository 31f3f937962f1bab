// Shared pieces of the application layer's tests: the application's
// services as a test sets them, and a fixture with both fake libraries
// installed, the desktop on the simulated clock, and the device access
// built on demand.
#pragma once

#include "app/AppServices.h"
#include "app/DriverInstance.h"
#include "app/MainHandlerInterface.h"
#include "support/FakeLibraries.h"
#include "support/pc_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kx::apptest {

inline constexpr const char16_t* kExeFolder = u"C:\\Program Files\\Mornvale\\";
inline constexpr const char16_t* kDataFolder = u"C:\\Users\\u\\AppData\\Roaming\\Mornvale\\";
inline constexpr const char16_t* kSkinFolder = u"C:\\Program Files\\Mornvale\\Skin\\";

class FakeAppServices : public IAppServices {
public:
    std::u16string ExeFolder() override { return kExeFolder; }
    std::u16string DataFolder() override { return kDataFolder; }
    std::u16string SkinFolder() override { return kSkinFolder; }
    BOOL IsVistaOrLater() override { return vista; }
    std::u16string GetLastAPOName() override { return lastApoName; }
    std::u16string GetAudioDevice() override { return audioDevice; }
    void SetAudioDevice(const std::u16string& name) override { audioDevice = name; }
    int GetListenToDevice(ListenInput input) override { return listen[static_cast<int>(input)]; }
    int GetEQIndex(bool quarter) override { return eqIndex[quarter ? 1 : 0]; }
    void SetEQIndex(bool quarter, int index) override { eqIndex[quarter ? 1 : 0] = index; }
    void StoreListenToDevice(ListenInput input, int on) override
    {
        listen[static_cast<int>(input)] = on;
        ++listenSaves;
    }
    void SetOutputTerminalSwitchPending() override { ++terminalSwitches; }
    int GetUITransparent() override { return transparency; }
    std::u16string TranslateText(const std::u16string& text) override;
    std::u16string GetLanguageText(const std::u16string& key) override;
    std::u16string FindLanguageKey(const std::u16string& text) override;
    ICmlController* MarkupController() override { return controller; }
    IMainHandler* MainHandlerOf(CWnd* dialog) override { return dialog == mainDialog ? mainHandler : nullptr; }
    int ShowENCPromptDialog(CWnd*) override { return ++encPrompts; }
    int ShowMessageBox(CWnd*, const std::u16string& text, const std::u16string& title, UINT type) override
    {
        messages.push_back({text, title, type});
        return messageAnswer;
    }

    BOOL vista = TRUE;
    std::u16string lastApoName;
    std::u16string audioDevice;
    int listen[3] = {0, 0, 0};
    int transparency = 1;
    std::map<std::u16string, std::u16string> language;
    ICmlController* controller = nullptr;
    CWnd* mainDialog = nullptr;
    IMainHandler* mainHandler = nullptr;
    int encPrompts = 0;
    struct MessageBoxShown {
        std::u16string text, title;
        UINT type;
    };
    std::vector<MessageBoxShown> messages;
    int listenSaves = 0;
    int eqIndex[2] = {0, 0};
    int terminalSwitches = 0;
    // The answer of the message boxes shown.
    int messageAnswer = 1;
};

// A main handler that records what the pages asked of it.
class CRecordingMainHandler : public IMainHandler, public ISpeakerTestPlayer {
public:
    void OnPropertyChanged(const std::u16string& name, int changed) override;
    void ShowEndpointPanel(const std::u16string& name, int flag) override;
    void RefreshStatusOrProfile() override { log.push_back("RefreshStatusOrProfile"); }
    void SetMenuOpen(int open) override { log.push_back("SetMenuOpen " + std::to_string(open)); }
    ISpeakerTestPlayer* GetSpeakerTestPlayer() override { return this; }
    void ShowInfoDialog() override {}
    void ShowAppSettingDialog() override {}
    void RestoreMainWindow() override {}
    void ShowAsioPanel() override {}
    float GetMasterVolume() override { return 0.0f; }
    void RefreshAll(int) override {}
    void RefreshCurrentEndpointPanel() override {}
    void ShowStartPanelIfNone() override {}
    void ShowStartPanel(IxSkinObject*, const RECT&) override {}
    void OpenProfilePanel() override {}
    void ShowSettingPanel(int) override {}
    void ShowSurroundPanel(int) override {}
    void OnAudioDevicesChanged() override {}
    int RefreshVolumeState() override { return 0; }
    void OnTestSoundFinished() override {}
    int PollChanges(int*, int*, int*, std::u16string*) override { return 0; }
    void ApplyPolledChanges(int, int, int, const std::u16string&) override {}
    void ClosePopups() override {}
    int HasMixerVolumeChanged() override { return 0; }
    int RefreshCurrentPanelIfNamed(const std::u16string&) override { return 0; }
    void OnPropertyNotified(const std::u16string&) override {}
    // Reports of any thread: kept with the thread that made them.
    void PostPropertyChanged(const std::u16string& endpoint, const std::u16string& key) override;
    struct PostedReport {
        DWORD thread;
        std::string name;  // "endpoint.key"
    };
    std::vector<PostedReport> TakePosted();
    void ReloadCurrentPanel() override {}
    void ResetDeviceList() override {}
    void RefreshStatusPanel() override {}
    void RefreshSpeakerMute() override { ++muteRefreshes; }
    void RefreshSpeakerVolume() override { ++volumeRefreshes; }

    // ISpeakerTestPlayer: a player that believes a tone plays until stopped.
    BOOL IsPlaying() override { return playing; }
    void SetListener(ISoundPlayListener* l) override { listener = l; }
    void MarkStopped() override;
    // Logged ("SelectChannel 4", "PlaySequence 0 1", "Stop 1"); a tone then
    // plays (a sequence, for PlaySequence) until Stop.
    int SelectChannel(int code) override;
    int PlaySequence(std::vector<int> codes) override;
    int Stop(int wait) override;
    BOOL IsSequenceRunning() override { return sequence; }

    std::vector<std::string> log;
    int muteRefreshes = 0;
    int volumeRefreshes = 0;
    // Runs inside ShowEndpointPanel (before it is logged).
    std::function<void(const std::u16string&)> onShowPanel;
    BOOL playing = FALSE;
    BOOL sequence = FALSE;
    ISoundPlayListener* listener = nullptr;
    DWORD markedOnThread = 0;

private:
    std::mutex m_postedLock;
    std::vector<PostedReport> m_posted;
};

class DeviceAccessTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the device access over the fakes as they are now.
    CDriverInstance& Start();
    // Start, then RefreshDeviceList, with the fake's log cleared afterwards.
    CDriverInstance& StartWithDevices();
    // Ends the device access (when built).
    void Stop();

    FakeConfigLibrary& config = FakeConfigLibrary::Get();
    FakeHidLibrary& hid = FakeHidLibrary::Get();
    FakeAppServices services;
    CDriverInstance* driver = nullptr;

private:
    kx::test::TempPc m_pc;
};

// The application's button function as the main window makes it: toggles
// the button's property and, when notify holds the library's notify
// function, reports the new state back.
void ToggleButtonLikeTheApplication(HidButtonRecord* record, HidNotifyFunction notify);

// Reads through IDriverInstance as the pages do.
LONG ReadInteger(IDriverInstance& driver, const std::u16string& name, int* result = nullptr);

}  // namespace kx::apptest
