/*
 * Formats the paths of an endpoint's profile folder and of the two files kept there, and creates
 * that folder on request. The path functions only join strings: they neither check a name nor
 * touch the disk.
 */
#include "main/ProfileFolders.h"

#include "skin/FormatString.h"
#include "win32/shellapi.h"
#include "win32/winbase.h"
#include "win32/winerror.h"

std::u16string ProfileFolder(const std::u16string& dataFolder, const std::u16string& endpoint)
{
    // No backslash is added after dataFolder: "D:\Data\" with "HDMI" gives
    // "D:\Data\Profile\HDMI\".
    return FormatString(u"%sProfile\\%s\\", dataFolder.c_str(), endpoint.c_str());
}

std::u16string ProfileSettingsPath(const std::u16string& dataFolder, const std::u16string& endpoint,
                                   const std::u16string& name)
{
    return FormatString(u"%sProfile\\%s\\%s.profile", dataFolder.c_str(), endpoint.c_str(), name.c_str());
}

std::u16string ProfileEntryPath(const std::u16string& dataFolder, const std::u16string& endpoint,
                                const std::u16string& name)
{
    return FormatString(u"%sProfile\\%s\\%s.cml", dataFolder.c_str(), endpoint.c_str(), name.c_str());
}

bool EnsureProfileFolder(const std::u16string& dataFolder, const std::u16string& endpoint)
{
    const std::u16string folder = ProfileFolder(dataFolder, endpoint);
    const int result = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (result != ERROR_SUCCESS && result != ERROR_ALREADY_EXISTS)
        return false;
    // An existing name may belong to a plain file, so the attributes decide.
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
