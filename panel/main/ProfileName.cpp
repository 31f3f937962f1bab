/*
 * Trims and checks a typed profile name by its characters alone, without asking the file system.
 * Trimming comes first, since a trailing space makes the check fail.
 */
#include "main/ProfileName.h"

#include <iterator>

namespace {

constexpr std::u16string_view kForbidden = u"/\\:*?\"<>|";
constexpr std::u16string_view kSettingsExtension = u".profile";
// MAX_PATH (260) less the terminating null.
constexpr size_t kMaxPath = 259;
constexpr std::u16string_view kReservedNames[] = {u"CON", u"PRN", u"AUX", u"NUL"};
constexpr std::u16string_view kNumberedNames[] = {u"COM", u"LPT"};

// Folds ASCII letters only, which is enough for the reserved names.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    }
    return true;
}

// The device names are reserved with any extension ("CON.txt").
bool IsReservedDeviceName(std::u16string_view name)
{
    // Without a dot find gives npos and substr keeps the whole name; "con.old.txt" is cut to
    // "con".
    const std::u16string_view stem = name.substr(0, name.find(u'.'));
    for (std::u16string_view reserved : kReservedNames) {
        if (SameIgnoringCase(stem, reserved))
            return true;
    }
    for (std::u16string_view prefix : kNumberedNames) {
        // Exactly one digit from 1 to 9 counts, so "COM0" and "COM10" pass.
        if (stem.size() == 4 && SameIgnoringCase(stem.substr(0, 3), prefix) && stem[3] >= u'1' && stem[3] <= u'9')
            return true;
    }
    return false;
}

}  // namespace

std::u16string TrimProfileName(std::u16string_view name)
{
    const size_t first = name.find_first_not_of(u' ');
    if (first == std::u16string_view::npos)
        return {};
    const size_t last = name.find_last_not_of(u' ');
    return std::u16string(name.substr(first, last - first + 1));
}

bool IsValidProfileName(std::u16string_view name, std::u16string_view folder)
{
    if (name.empty() || name.back() == u'.' || name.back() == u' ')
        return false;
    for (char16_t c : name) {
        if (c < 0x20 || c == 0x7F || kForbidden.find(c) != std::u16string_view::npos)
            return false;
    }
    if (IsReservedDeviceName(name))
        return false;
    // ".profile" is the longer of the two extensions, so ".cml" fits as well. A folder of 100
    // characters leaves 151 for the name.
    return folder.size() + name.size() + kSettingsExtension.size() <= kMaxPath;
}
