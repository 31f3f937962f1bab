/*
 * Turns events from the tray pop-ups into driver property calls and main-window updates.
 * RefreshControls shows the current state, OnClick writes the opposite of what IsGroupMuted finds,
 * and OnSliderChanged shifts the four levels by one difference. Mute state is read from the driver
 * each time rather than kept here, and after a write the main handler is told to refresh its own
 * speaker controls. Menu items go to the main handler, are posted as commands to the owner dialog,
 * or start a Windows tool, some of them chosen by the version code.
 */
#include "app/SystemTrayHandler.h"

#include "app/DeviceRecord.h"
#include "app/DriverInstanceInterface.h"
#include "app/EndpointNames.h"
#include "app/MainHandlerInterface.h"
#include "app/MornvaleDlg.h"
#include "skin/LayerWnd.h"
#include "skin/SkinButton.h"
#include "skin/SkinSlider.h"
#include "win32/shellapi.h"
#include "win32/winbase.h"
#include "win32/winuser.h"

#include <algorithm>
#include <array>

namespace {

// The render group: the order reads and mute writes go in.
constexpr std::array<int, 4> kReadOrder{kEndpointSpeaker, kEndpointHeadPhone, kEndpointSpdifOut,
                                        kEndpointSpeakerQuarter};
constexpr std::array<int, 4> kMuteWriteOrder{kEndpointSpeaker, kEndpointSpeakerQuarter, kEndpointHeadPhone,
                                             kEndpointSpdifOut};
constexpr LONG kAllChannels = -1;
constexpr int kMissingDevice = -1;
// ShellExecuteW results above this are successes.
constexpr INT_PTR kShellFailureLimit = 32;

HINSTANCE Run(const WCHAR* file, const WCHAR* parameters = nullptr)
{
    return ShellExecuteW(nullptr, nullptr, file, parameters, nullptr, SW_SHOWNORMAL);
}

// Picks between the two generations of tool names. Every other code, 20 included, gets the older
// executables.
bool IsVistaOrSeven()
{
    const int code = GetWindowsVersionCode();
    return code == 7 || code == 9;
}

}  // namespace

CSystemTrayHandler::CSystemTrayHandler() : CBaseHandler(u"SystemTrayHandler") {}

// Only a result of -1 counts as absent and is skipped. Any other nonzero result, or a mute value
// other than 1, ends the loop with 0. With Speaker muted, HeadPhone absent and the other two muted
// the answer is 1, and it is also 1 when all four are absent.
int CSystemTrayHandler::IsGroupMuted()
{
    IDriverInstance* driver = GetDriverInstance();
    for (int type : kReadOrder) {
        LONG mute = 0;
        const int result = driver->GetPropertyByType(type, u"MuteControl", &mute, kValueInteger, sizeof(mute),
                                                     nullptr, 0, 0, 1, 0);
        if (result != kMissingDevice && !(result == 0 && mute == 1))
            return 0;
    }
    return 1;
}

void CSystemTrayHandler::Refresh() { RefreshControls(TRUE); }

void CSystemTrayHandler::RefreshControls(BOOL redraw)
{
    IDriverInstance* driver = GetDriverInstance();
    const bool render = driver->HasRenderDevice() == 1;
    // The cast gives null for a missing control as well as for one of another kind, so a pop-up
    // without this button is simply passed over.
    if (auto* mute = dynamic_cast<CxSkinButton*>(FindControl(u"SpeakerMute"))) {
        if (render)
            mute->SetCheck(IsGroupMuted(), redraw);
        else
            mute->SetEnabled(FALSE, redraw);
        if (redraw)
            mute->Invalidate(FALSE);
    }
    if (auto* volume = dynamic_cast<CxSkinSlider*>(FindControl(u"SpeakerVol"))) {
        IMainHandler* main = GetMainHandler();
        // The slider's scale is 100 times the master volume's, so 0.35 is shown as 35. With a
        // render device but no main handler, the position stays as it was.
        if (render && main != nullptr)
            volume->SetPos(main->GetMasterVolume() * 100.0f, redraw);
        else if (!render)
            volume->SetEnabled(FALSE, redraw);
        if (redraw)
            volume->Invalidate(FALSE);
    }
}

BOOL CSystemTrayHandler::OnClick(const std::u16string& name)
{
    if (name != u"SpeakerMute")
        return TRUE;
    IDriverInstance* driver = GetDriverInstance();
    // A partly muted group counts as not muted: the first click writes 1 to all four types, and
    // the next one, finding them muted, writes 0.
    LONG mute = IsGroupMuted() ? 0 : 1;
    for (int type : kMuteWriteOrder)
        driver->SetPropertyByType(type, u"MuteControl", &mute, kValueInteger, sizeof(mute), nullptr, 0, 0);
    if (IMainHandler* main = GetMainHandler()) {
        main->RefreshSpeakerMute();
        main->RefreshCurrentEndpointPanel();
    }
    return TRUE;
}

void CSystemTrayHandler::OnSliderChanged(const std::u16string& name, float value, BOOL)
{
    if (name != u"SpeakerVol")
        return;
    IDriverInstance* driver = GetDriverInstance();
    IMainHandler* main = GetMainHandler();
    // The slider moves the group relative to the master volume, which keeps the differences
    // between the types until one reaches a limit. With the master at 0.5 and the slider moved to
    // 70, delta is 0.2: a type at 0.3 goes to 0.5, and one at 0.9 stops at 1.0.
    const float delta = value / 100.0f - (main != nullptr ? main->GetMasterVolume() : 0.0f);
    // All new levels are worked out before the first write, so each one starts from the level its
    // type had before the move.
    std::array<float, 4> levels{};
    for (size_t i = 0; i < kReadOrder.size(); ++i) {
        LONG extra = kAllChannels;
        float level = 0.0f;
        driver->GetPropertyByType(kReadOrder[i], u"VolumeScalarControl", &level, kValueFloat, sizeof(level), &extra,
                                  kValueInteger, sizeof(extra), 1, 0);
        levels[i] = std::clamp(level + delta, 0.0f, 1.0f);
    }
    // Speaker, HeadPhone, SPDIFOut, then SpeakerQuarter: the read order.
    for (size_t i = 0; i < kReadOrder.size(); ++i) {
        LONG extra = kAllChannels;
        driver->SetPropertyByType(kReadOrder[i], u"VolumeScalarControl", &levels[i], kValueFloat, sizeof(float),
                                  &extra, kValueInteger, sizeof(extra));
    }
    if (main != nullptr) {
        main->RefreshSpeakerVolume();
        main->RefreshCurrentEndpointPanel();
    }
}

void CSystemTrayHandler::OnMenuCommand(const std::u16string&, int, const std::u16string& item)
{
    IMainHandler* main = GetMainHandler();
    CWnd* owner = GetWindow() != nullptr ? GetWindow()->GetOwnerDialog() : nullptr;
    if (item == u"OpenMainWnd") {
        if (main != nullptr)
            main->RestoreMainWindow();
    } else if (item == u"VolumeControl") {
        RunVolumeControl();
    } else if (item == u"WindowMediaPlayer") {
        RunMediaPlayer();
    } else if (item == u"SoundRecorder") {
        RunSoundRecorder();
    } else if (item == u"MultimediaProperties") {
        RunMultimediaProperties();
    } else if (item == u"ASIO") {
        if (main != nullptr)
            main->ShowAsioPanel();
    } else if (item == u"Settings") {
        if (owner != nullptr)
            owner->PostMessage(WM_COMMAND, kCommandSettings, 0);
    } else if (item == u"AppClose") {
        if (main != nullptr) {
            main->RestoreMainWindow();
            if (CMornvaleDlg* dialog = CMornvaleDlg::Main())
                if (IHandler* handler = dialog->GetHandler())
                    handler->OnDeviceValueChanged(nullptr, kCommandExit);
        }
        // The command is posted, not sent, so the owner handles it only after this menu handler
        // has returned.
        if (owner != nullptr)
            owner->PostMessage(WM_COMMAND, kCommandExit, 0);
    }
}

int GetWindowsVersionCode()
{
    OSVERSIONINFOW version = {};
    // GetVersionExW fails unless the structure's size is filled in first.
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionExW(&version))
        return 20;
    const DWORD major = version.dwMajorVersion;
    const DWORD minor = version.dwMinorVersion;
    // Platform 1 is the Windows 95 family, and platform 2 below is the NT family.
    if (version.dwPlatformId == 1) {
        if (major != 4)
            return 20;
        if (minor == 0)
            return 0;
        // Windows 98 SE shares version 4.10 with Windows 98 and differs in the service pack text,
        // whose second character is 'A'.
        if (minor == 10)
            return version.szCSDVersion[1] == u'A' ? 2 : 1;
        return minor == 90 ? 3 : 20;
    }
    if (version.dwPlatformId == 2) {
        if (major <= 4)
            return 4;
        if (major == 5)
            return minor == 0 ? 5 : 6;
        // Within major 6, minor 1 gives 9 and every other minor gives 7; a major above 6 falls
        // through to 20.
        if (major == 6)
            return minor == 1 ? 9 : 7;
    }
    return 20;
}

HINSTANCE RunVolumeControl() { return Run(IsVistaOrSeven() ? u"sndvol.exe" : u"sndvol32.exe"); }

HINSTANCE RunSoundRecorder() { return Run(IsVistaOrSeven() ? u"SoundRecorder.exe" : u"sndrec32.exe"); }

HINSTANCE RunMediaPlayer()
{
    HINSTANCE result = Run(u"wmplayer.exe");
    // A missing program makes ShellExecuteW return 2, which is not above 32, so the older player
    // is tried. The caller gets the result of the last attempt.
    if (reinterpret_cast<INT_PTR>(result) <= kShellFailureLimit)
        result = Run(u"mplayer2.exe");
    return result;
}

HINSTANCE RunMultimediaProperties() { return Run(u"control.exe", u"mmsys.cpl"); }
