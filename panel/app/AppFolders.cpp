#include "app/AppFolders.h"

#include "mfc/FileFind.h"
#include "win32/shellapi.h"
#include "win32/winbase.h"
#include "win32/winreg.h"

#include <vector>

namespace {

constexpr const WCHAR* kShellFolders = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

std::u16string WithBackslash(std::u16string path)
{
    if (!path.empty() && path.back() != u'\\')
        path += u'\\';
    return path;
}

// The value read whole, whatever its length; empty when it is missing or
// not a string.
std::u16string ReadStringValue(HKEY root, const WCHAR* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, kShellFolders, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    std::u16string text;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size >= sizeof(WCHAR)) {
        std::vector<WCHAR> buffer(size / sizeof(WCHAR) + 1, 0);
        DWORD got = size;
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &got) ==
            ERROR_SUCCESS)
            text.assign(buffer.data());  // up to the first terminator, which the extra unit guarantees
    }
    RegCloseKey(key);
    return text;
}

std::u16string Expanded(const std::u16string& text)
{
    if (text.find(u'%') == std::u16string::npos)
        return text;
    const DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (needed == 0)
        return {};
    std::vector<WCHAR> buffer(needed + 1, 0);
    if (ExpandEnvironmentStringsW(text.c_str(), buffer.data(), needed + 1) == 0)
        return {};
    return std::u16string(buffer.data());
}

std::u16string ExeFolderOfProgram()
{
    std::vector<WCHAR> buffer(MAX_PATH, 0);
    for (;;) {
        const DWORD got = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (got < buffer.size() - 1 || buffer.size() >= 32768) {
            std::u16string path(buffer.data(), got);
            return path.substr(0, path.rfind(u'\\') + 1);
        }
        buffer.assign(buffer.size() * 2, 0);
    }
}

}  // namespace

std::u16string ReadDataRoot(const std::u16string& exeFolder)
{
    const struct {
        HKEY root;
        const WCHAR* name;
    } sources[] = {{HKEY_CURRENT_USER, u"AppData"}, {HKEY_LOCAL_MACHINE, u"Common AppData"}};
    for (const auto& source : sources) {
        const std::u16string value = Expanded(ReadStringValue(source.root, source.name));
        if (!value.empty())
            return WithBackslash(value);
    }
    return exeFolder;
}

AppFolders InitAppFolders()
{
    AppFolders folders;
    folders.ExeFolder = ExeFolderOfProgram();
    folders.DataFolder = ReadDataRoot(folders.ExeFolder) + u"Mornvale\\";
    for (const std::u16string& folder :
         {folders.DataFolder, folders.DataFolder + u"Profile\\", folders.DataFolder + u"EffectPlugins\\"})
        SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    folders.SkinFolder = folders.ExeFolder + u"Skin\\Mornvale\\";
    folders.FactoryProfileFolder = folders.ExeFolder + u"profile\\";

    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    if (GetVersionExW(&version)) {
        const DWORD major = version.dwMajorVersion;
        const DWORD minor = version.dwMinorVersion;
        folders.VistaOrLater = major > 5 || (major == 5 && minor > 2) ? 1 : 0;
        if (folders.VistaOrLater)
            folders.Win7OrLater = major > 6 || (major == 6 && minor != 0) ? 1 : 0;
    }
    return folders;
}

void CleanDataFolder(const std::u16string& dataFolder)
{
    CFileFind finder;
    BOOL more = finder.FindFile((dataFolder + u"*.*").c_str());
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDirectory())
            continue;
        const CString path = finder.GetFilePath();
        if (path.Find(u"\\.", 1) > 0)
            continue;
        DeleteFileW(path.GetString());
    }
}
