/*
 * Looks up the system's substitute font face in the registry and keeps the first answer for the
 * life of the process.
 */
#include "skin/DefaultFaceName.h"

#include "win32/winreg.h"

#include <mutex>

namespace {

constexpr const WCHAR* kFallbackFace = u"Tahoma";
constexpr DWORD kValueBytes = 100;

}  // namespace

std::u16string ReadDefaultFaceName()
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes", 0,
                        KEY_READ, &key) != ERROR_SUCCESS)
        return kFallbackFace;
    WCHAR data[kValueBytes / sizeof(WCHAR)] = {};
    // In bytes on both sides of the query: the capacity going in, the length read coming out. 100
    // bytes hold 50 characters, so the longest face accepted has 49 and a terminator.
    DWORD type = 0, size = kValueBytes;
    const LSTATUS status =
        ::RegQueryValueExW(key, u"MS Shell Dlg 2", nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return kFallbackFace;
    // The text must end inside what was read.
    const size_t chars = size / sizeof(WCHAR);
    size_t length = 0;
    while (length < chars && data[length] != 0)
        ++length;
    if (length == chars || length == 0)
        return kFallbackFace;
    return std::u16string(data, length);
}

const std::u16string& DefaultFaceName()
{
    static std::once_flag once;
    static std::u16string face;
    // Safe for concurrent first calls; a later change in the registry is not seen.
    std::call_once(once, [] { face = ReadDefaultFaceName(); });
    return face;
}
