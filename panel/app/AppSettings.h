// CAppSettings: the panel's own settings record, kept in setting.ini
// (section "Setting") in the per-user data folder: window transparency,
// tray icon, welcome message, language, the endpoint panel shown last, the
// listen-to-device switches and the chosen equaliser entries. A plain
// record: the dialogs and handlers read and change its members on the
// user-interface thread and call Save when a change must reach the disk.
#pragma once

#include <string>

class CAppSettings {
public:
    // Every member at its default, then Load. dataFolder ends with a
    // backslash; defaultLocale is the MultiLanguage default.
    CAppSettings(std::u16string dataFolder, std::u16string defaultLocale);

    // Strings longer than 99 characters are cut to 99; a missing or empty
    // key keeps the member's value; a number that does not parse reads 0.
    void Load();
    // Strings, then the integers as signed decimals, in the members' order.
    // An empty string deletes its key, so a cleared value stays cleared.
    // ENCPromptEnabled is never written.
    void Save() const;

    std::u16string GetLanguage() const { return MultiLanguage; }
    // Shows (1) or removes (0) the main window's tray icon; without the icon
    // a hidden main window is restored, so the program never has neither.
    // The caller saves.
    void SetSystemTray(int value);
    std::u16string SettingsPath() const { return m_strDataFolder + u"setting.ini"; }

    std::u16string AudioDevice;
    std::u16string AsioDriver;
    std::u16string MultiLanguage;
    std::u16string Skin = u"Mornvale";
    int UITransparent = 1;
    int SystemTray = 1;
    int WelcomeMsg = 1;
    int ENCPromptEnabled = 1;  // for this run only
    int MicInListenToDevice = 0;
    int LineInListenToDevice = 0;
    int AuxInListenToDevice = 0;
    std::u16string LastAPOName;
    int EQIndex = 0;
    int QuarterEQIndex = 0;

private:
    std::u16string m_strDataFolder;
};
