// IMainHandler: what the pages, the tray and the main dialog ask of the
// main window's handler, and ISpeakerTestPlayer, what they ask of its
// speaker test. The main window's handler implements both (the
// main-window subsystem) besides IHandler; a page reaches them through
// CBaseHandler::GetMainHandler, the main dialog through the handler it
// created for "MainWindow" (MainHandlerFrom).
//
// IPanelProfileList is what the "PanelProfileListContent" embed asks of
// the profile panel's handler.
#pragma once

#include "base/wintypes.h"
#include "win32/windef.h"

#include <string>
#include <vector>

class IHandler;
class ISoundPlayListener;
class IxSkinObject;

class ISpeakerTestPlayer {
public:
    // 1 while a tone (single or sequence) is believed to play.
    virtual BOOL IsPlaying() = 0;
    // The page told about tones; null: nobody.
    virtual void SetListener(ISoundPlayListener* listener) = 0;
    // Stop's own bookkeeping, without the driver: forgets the tone and the
    // sequence (idle) and tells the listener the tone finished. The
    // driver's test sound is stopped separately (IDriverInstance::StopTestSound).
    virtual void MarkStopped() = 0;
    // Plays one channel (codes 0..7: front left, front right, back left,
    // back right, centre, low-frequency effects, side left, side right),
    // stopping what plays; 0 when it is the current channel.
    virtual int SelectChannel(int code) = 0;
    // Plays the channels one after another; 1 when the sequence started,
    // 0 while one runs or for an empty list.
    virtual int PlaySequence(std::vector<int> codes) = 0;
    // Stops the tone (the listener hears its end); wait 1 then pauses
    // briefly so the device settles. 0.
    virtual int Stop(int wait) = 0;
    // 1 while a sequence (not a single channel) plays.
    virtual BOOL IsSequenceRunning() = 0;

protected:
    ~ISpeakerTestPlayer() = default;
};

class IMainHandler {
public:
    // A page changed the driver property `name` (the conflict rules pass 1).
    virtual void OnPropertyChanged(const std::u16string& name, int changed) = 0;
    // Shows the panel of that name in the panel area (an endpoint label such
    // as "SpeakerVol" or a page name such as "SpeakerEQ"); an empty name
    // when a menu closed without a choice.
    virtual void ShowEndpointPanel(const std::u16string& name, int flag) = 0;
    // Refreshes the main handler, then the status or the profile panel.
    virtual void RefreshStatusOrProfile() = 0;
    // 1 enables the main window's tooltips, 0 disables them (a menu is open).
    virtual void SetMenuOpen(int open) = 0;
    // The speaker test of the main window.
    virtual ISpeakerTestPlayer* GetSpeakerTestPlayer() = 0;
    // The dialogs and windows the main window opens for the tray and the pages.
    virtual void ShowInfoDialog() = 0;
    virtual void ShowAppSettingDialog() = 0;
    virtual void RestoreMainWindow() = 0;
    virtual void ShowAsioPanel() = 0;
    // 0..1: VolumeScalarControl of the render endpoints.
    virtual float GetMasterVolume() = 0;

    // ---- What the main dialog asks (its commands, messages and device events) ----
    // The main handler, the device list, the status or profile panel, then
    // the shown endpoint panel; full 1 also re-reads the profiles.
    virtual void RefreshAll(int full) = 0;
    // The shown endpoint panel refreshed, or the default device's panel
    // shown when its endpoint is gone.
    virtual void RefreshCurrentEndpointPanel() = 0;
    // The start panel when no endpoint panel is shown.
    virtual void ShowStartPanelIfNone() = 0;
    // The "FrameContent" embed: the frame of the endpoint panels, and the
    // start panel shown in it (host is not used).
    virtual void ShowStartPanel(IxSkinObject* host, const RECT& rect) = 0;
    // The profile panel (command flag 16).
    virtual void OpenProfilePanel() = 0;
    // RefreshSettingPanel (1124) and RefreshVirtualPanels (1141).
    virtual void ShowSettingPanel(int endpointType) = 0;
    virtual void ShowSurroundPanel(int endpointType) = 0;
    // AudioDevicesChanged (1129).
    virtual void OnAudioDevicesChanged() = 0;
    // RefreshVolume (1131); 1 when a volume page was refreshed.
    virtual int RefreshVolumeState() = 0;
    // TestSoundFinished (1134).
    virtual void OnTestSoundFinished() = 0;
    // The 500 ms poll: nonzero when something changed; its findings then go
    // to ApplyPolledChanges.
    virtual int PollChanges(int* main, int* status, int* panel, std::u16string* name) = 0;
    virtual void ApplyPolledChanges(int main, int status, int panel, const std::u16string& name) = 0;
    // The device list's pop-up closed (the window moved off the screen).
    virtual void ClosePopups() = 0;
    // Before Vista: the mixer's mute or master volume differ from those shown.
    virtual int HasMixerVolumeChanged() = 0;
    // 1 when the shown panel's name contains word (and it was refreshed
    // when its values changed).
    virtual int RefreshCurrentPanelIfNamed(const std::u16string& word) = 0;
    // A headset button toggled the property.
    virtual void OnPropertyNotified(const std::u16string& name) = 0;
    // From any thread: a change of the endpoint's property, reported to
    // OnPropertyChanged ("endpoint.key") later on this handler's thread. A
    // main handler that takes no reports from other threads drops it.
    virtual void PostPropertyChanged(const std::u16string& endpoint, const std::u16string& key) {}
    // Takes the property changes other threads queued and reports each on this
    // thread; answers how many were taken.
    virtual int DrainPostedProperties() { return 0; }
    // After a language change.
    virtual void ReloadCurrentPanel() = 0;
    virtual void ResetDeviceList() = 0;
    virtual void RefreshStatusPanel() = 0;
    // The main window's "SpeakerMute" button and "SpeakerVol" slider.
    virtual void RefreshSpeakerMute() = 0;
    virtual void RefreshSpeakerVolume() = 0;

protected:
    ~IMainHandler() = default;
};

class IPanelProfileList {
public:
    // Builds the profile list's entries inside host at rect.
    virtual void LoadProfileList(IxSkinObject* host, const RECT& rect) = 0;

protected:
    ~IPanelProfileList() = default;
};

// The main-window side of a handler made for "MainWindow" (null for any
// other handler), and the profile-list side of one made for "PanelProfile".
IMainHandler* MainHandlerFrom(IHandler* handler);
IPanelProfileList* PanelProfileListFrom(IHandler* handler);
