/*
 * Takes profile paths apart as backslash-separated text and scans a folder for profile files. The
 * scan builds on the helpers: it takes the folder from the pattern, then tests each hit against
 * the exclusions and, on request, for a ".profile" file beside it.
 */
#include "main/ProfileEntries.h"

#include "win32/winbase.h"

#include <algorithm>

std::u16string DirectoryOfPath(const std::u16string& path)
{
    const size_t slash = path.rfind(u'\\');
    // Keeps the trailing backslash, so a file name can be appended directly.
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

std::u16string ProfileBaseName(const std::u16string& path)
{
    const size_t slash = path.rfind(u'\\');
    const size_t dot = path.rfind(u'.');
    // The last test refuses a dot that belongs to a folder, as in "C:\a.b\file".
    if (slash == std::u16string::npos || dot == std::u16string::npos || dot < slash)
        return {};
    return path.substr(slash + 1, dot - slash - 1);
}

// "C:\P\Music\Rock.cml" gives "Music_Rock", or "Rock*" as a factory profile.
std::u16string ProfileEntryName(const std::u16string& path, bool factory)
{
    const std::u16string base = ProfileBaseName(path);
    if (base.empty())
        return {};
    if (factory)
        return base + u"*";
    const size_t slash = path.rfind(u'\\');
    // With slash at 0, slash - 1 would wrap round and search the whole path.
    const size_t before = slash == 0 ? std::u16string::npos : path.rfind(u'\\', slash - 1);
    const std::u16string folder =
        path.substr(before == std::u16string::npos ? 0 : before + 1, slash - (before == std::u16string::npos ? 0 : before + 1));
    return folder + u"_" + base;
}

std::u16string ProfileFileOfCml(const std::u16string& path)
{
    const size_t dot = path.rfind(u'.');
    return dot == std::u16string::npos ? std::u16string() : path.substr(0, dot) + u".profile";
}

bool ProfileFileExists(const std::u16string& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int AppendProfileFiles(const std::u16string& pattern, const std::vector<std::u16string>& excluded,
                       bool requireCompanion, std::vector<std::u16string>& files)
{
    // Returned on every path: the index of the first file added, equal to files.size() when none
    // was.
    const int before = static_cast<int>(files.size());
    const std::u16string folder = DirectoryOfPath(pattern);
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return before;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::u16string path = folder + data.cFileName;
        // An exact comparison, so letter case counts.
        if (std::find(excluded.begin(), excluded.end(), path) != excluded.end())
            continue;
        if (requireCompanion && !ProfileFileExists(ProfileFileOfCml(path)))
            continue;
        files.push_back(path);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return before;
}
