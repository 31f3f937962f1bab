/*
 * Opens a published filter for the commands and makes the text their messages need. OpenFilter
 * takes a name with a leading backslash as it stands and looks up any other with FindFilter; both
 * ways end in the same Open call. Its failures are told through *error, worded with StatusText and
 * NarrowText.
 */
#include "FilterAccess.h"

#include <cstdio>

namespace kx::sim {

std::string StatusText(NTSTATUS status)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(status));
    return text;
}

// Works on single UTF-16 units, so a character stored as a surrogate pair gives two question
// marks.
std::string NarrowText(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

bool OpenFilter(const std::string& name, kx::ksclient::KsFilter* filter, std::string* error)
{
    kx::ksclient::FilterEntry entry;
    if (!name.empty() && name[0] == '\\')
        entry.name = std::u16string(name.begin(), name.end());  // a symbolic link
    else if (!kx::ksclient::FindFilter(std::u16string(name.begin(), name.end()), &entry)) {
        std::string known;
        // The reason lists the filters published at this moment, so that the user can pick a valid
        // name.
        for (const auto& f : kx::ksclient::ListFilters())
            known += (known.empty() ? "" : ", ") + NarrowText(f.name);
        *error = "unknown filter '" + name + "' (published: " + known + ")";
        return false;
    }
    NTSTATUS status = filter->Open(entry.name);
    if (!NT_SUCCESS(status)) {
        *error = "cannot open filter " + name + " (" + StatusText(status) + ")";
        return false;
    }
    return true;
}

}  // namespace kx::sim
