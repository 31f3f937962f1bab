// IAppServices: what the device access and the handler framework need of
// the application: its folders and system facts, the settings they read
// and write, the language texts, the markup controller, the main window's
// handler and the ENC prompt. The application object implements it and
// installs it at start-up (SetAppServices) before anything here runs;
// tests install a fake.
#pragma once

#include "base/wintypes.h"

#include <string>

class CWnd;
class ICmlController;
class IMainHandler;

// The inputs whose listen-to-device switch the settings remember.
enum class ListenInput { MicIn, LineIn, AuxIn };

class IAppServices {
public:
    // ---- Folders and system facts (each folder ends with a backslash) ------------
    // The program's own folder ("ExeFolder").
    virtual std::u16string ExeFolder() = 0;
    // The per-user data folder ("DataFolder"): Profile.xml lives there.
    virtual std::u16string DataFolder() = 0;
    // The skin folder: markup files of menus and panels.
    virtual std::u16string SkinFolder() = 0;
    // 1 on Windows Vista and later.
    virtual BOOL IsVistaOrLater() = 0;

    // ---- Settings (setting.ini, section "Setting") -------------------------------
    // LastAPOName: the endpoint panel shown last; empty when none.
    virtual std::u16string GetLastAPOName() = 0;
    // AudioDevice: the current device's friendly name (kept in memory; the
    // application saves it with the other settings).
    virtual std::u16string GetAudioDevice() = 0;
    virtual void SetAudioDevice(const std::u16string& name) = 0;
    // MicInListenToDevice, LineInListenToDevice, AuxInListenToDevice: 0 or 1.
    virtual int GetListenToDevice(ListenInput input) = 0;
    // Stores the switch and saves setting.ini at once (the volume pages'
    // listen-to-device button). The default keeps nothing.
    virtual void StoreListenToDevice(ListenInput input, int on) {}
    // EQIndex (quarter false) or QuarterEQIndex: the equaliser pages' user
    // profile list selection. The defaults keep nothing (0).
    virtual int GetEQIndex(bool quarter) { return 0; }
    virtual void SetEQIndex(bool quarter, int index) {}
    // Sets the flag an output terminal change raises (the settings page,
    // after its write succeeded); the main dialog's next device arrival
    // consumes it. The default keeps nothing.
    virtual void SetOutputTerminalSwitchPending() {}
    // UITransparent: the transparency level of the skinned windows.
    virtual int GetUITransparent() = 0;

    // ---- Language texts ---------------------------------------------------------------
    // An "ml_" key gives its text (or the key itself when it has none); any
    // other text is returned as it is.
    virtual std::u16string TranslateText(const std::u16string& text) = 0;
    // The text of a key in the current table; empty when there is none.
    virtual std::u16string GetLanguageText(const std::u16string& key) = 0;
    // The first key whose text equals the text exactly; empty when none.
    virtual std::u16string FindLanguageKey(const std::u16string& text) = 0;

    // ---- Windows ------------------------------------------------------------------------
    // The program's markup controller (windows, menus and panels are built by it).
    virtual ICmlController* MarkupController() = 0;
    // The main window's handler when dialog is the main window, else null.
    virtual IMainHandler* MainHandlerOf(CWnd* dialog) = 0;
    // Runs the modal ENC prompt ("Dialog_ENCPromptMsg", template 201) over
    // owner; the code its EndDialog gave.
    virtual int ShowENCPromptDialog(CWnd* owner) = 0;
    // The skinned message box over parent (text, title, the system's type
    // bits); the dialog's result. Without an application: nothing, 0.
    virtual int ShowMessageBox(CWnd* parent, const std::u16string& text, const std::u16string& title, UINT type)
    {
        return 0;
    }

protected:
    ~IAppServices() = default;
};

// The application's services; a null pointer uninstalls them.
void SetAppServices(IAppServices* services);
// The installed services. Without any (a program that never installed
// them), an inert set answers: empty folders and texts, Vista, settings 0.
IAppServices& AppServices();
