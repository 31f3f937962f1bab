// CSystemTrayHandler: the handler of both tray pop-ups ("SystemTray"):
// the left-click panel's "SpeakerMute" button and "SpeakerVol" slider act
// on the whole render group (Speaker, HeadPhone, SPDIFOut, SpeakerQuarter),
// and the right-click menu's items open the main window, the ASIO panel,
// the settings, Windows' sound tools, or exit.
//
// The group counts as muted when every type's MuteControl is 1 or cannot
// be read (a type with no active device). The slider moves every type's
// VolumeScalarControl by the same amount (new position - master volume),
// each kept within 0..1.
#pragma once

#include "app/BaseHandler.h"
#include "win32/windef.h"

class CSystemTrayHandler : public CBaseHandler {
public:
    CSystemTrayHandler();

    void Refresh() override;
    void RefreshControls(BOOL redraw);
    BOOL OnClick(const std::u16string& name) override;
    void OnSliderChanged(const std::u16string& name, float value, BOOL final) override;
    void OnMenuCommand(const std::u16string& menuName, int itemId, const std::u16string& itemName) override;

    // 1 when every type of the render group is muted (or absent).
    int IsGroupMuted();
};

// The Windows version as a code: 0 95, 1 98, 2 98 SE, 3 Me, 4 NT 4,
// 5 2000, 6 XP / 2003, 7 Vista, 9 Windows 7, 20 anything else.
int GetWindowsVersionCode();

// Windows' tools (ShellExecuteW results).
HINSTANCE RunVolumeControl();
HINSTANCE RunMediaPlayer();
HINSTANCE RunSoundRecorder();
HINSTANCE RunMultimediaProperties();
