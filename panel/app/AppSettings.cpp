#include "app/AppSettings.h"

#include "app/MornvaleDlg.h"
#include "skin/FormatString.h"
#include "win32/winuser.h"
#include "win32/winbase.h"

#include <array>
#include <utility>

namespace {

constexpr const WCHAR* kSection = u"Setting";
// A value keeps at most 99 characters.
constexpr DWORD kStringCapacity = 100;

struct StringKey {
    const WCHAR* key;
    std::u16string CAppSettings::*member;
};
struct IntKey {
    const WCHAR* key;
    int CAppSettings::*member;
};

// The file's order.
constexpr std::array<StringKey, 5> kStringKeys{{
    {u"AudioDevice", &CAppSettings::AudioDevice},
    {u"AsioDriver", &CAppSettings::AsioDriver},
    {u"MultiLanguage", &CAppSettings::MultiLanguage},
    {u"Skin", &CAppSettings::Skin},
    {u"LastAPOName", &CAppSettings::LastAPOName},
}};
constexpr std::array<IntKey, 8> kIntKeys{{
    {u"UITransparent", &CAppSettings::UITransparent},
    {u"SystemTray", &CAppSettings::SystemTray},
    {u"WelcomeMsg", &CAppSettings::WelcomeMsg},
    {u"MicInListenToDevice", &CAppSettings::MicInListenToDevice},
    {u"LineInListenToDevice", &CAppSettings::LineInListenToDevice},
    {u"AuxInListenToDevice", &CAppSettings::AuxInListenToDevice},
    {u"EQIndex", &CAppSettings::EQIndex},
    {u"QuarterEQIndex", &CAppSettings::QuarterEQIndex},
}};

}  // namespace

CAppSettings::CAppSettings(std::u16string dataFolder, std::u16string defaultLocale)
    : MultiLanguage(std::move(defaultLocale)), m_strDataFolder(std::move(dataFolder))
{
    Load();
}

void CAppSettings::Load()
{
    const std::u16string path = SettingsPath();
    for (const StringKey& row : kStringKeys) {
        WCHAR buffer[kStringCapacity] = {};
        const DWORD got = GetPrivateProfileStringW(kSection, row.key, u"", buffer, kStringCapacity, path.c_str());
        if (got > 0)
            this->*row.member = std::u16string(buffer, got);
    }
    for (const IntKey& row : kIntKeys)
        this->*row.member =
            static_cast<int>(GetPrivateProfileIntW(kSection, row.key, this->*row.member, path.c_str()));
}

void CAppSettings::Save() const
{
    const std::u16string path = SettingsPath();
    for (const StringKey& row : kStringKeys) {
        const std::u16string& value = this->*row.member;
        WritePrivateProfileStringW(kSection, row.key, value.empty() ? nullptr : value.c_str(), path.c_str());
    }
    for (const IntKey& row : kIntKeys)
        WritePrivateProfileStringW(kSection, row.key, FormatString(u"%d", this->*row.member).c_str(), path.c_str());
}

void CAppSettings::SetSystemTray(int value)
{
    if (value == SystemTray)
        return;
    if (CMornvaleDlg* main = CMornvaleDlg::Main()) {
        main->ShowTrayIcon(value);
        if (value == 0 && !::IsWindowVisible(main->m_hWnd))
            main->CDialog::ShowWindow(SW_RESTORE);
    }
    SystemTray = value;
}
