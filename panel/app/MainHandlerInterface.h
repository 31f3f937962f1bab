// IMainHandler: what the pages and the application layer ask of the main
// window's handler, and ISpeakerTestPlayer, what they ask of its speaker
// test. The main window's handler implements both (the main-window
// subsystem); a page reaches them through CBaseHandler::GetMainHandler.
#pragma once

#include "base/wintypes.h"

#include <string>

class ISoundPlayListener;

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

protected:
    ~IMainHandler() = default;
};
