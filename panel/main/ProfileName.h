// The name a user types for a profile: trimmed of spaces, then checked so
// that it makes two valid file names in its endpoint folder.
#pragma once

#include <string>
#include <string_view>

// Spaces (only " ") removed from the start, then from the end.
std::u16string TrimProfileName(std::u16string_view name);

// True when the name has none of / \ : * ? " < > |, no control character,
// is no reserved device name (CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9,
// alone or before an extension, in any case), does not end with "." or " ",
// and folder + name + ".profile" stays within 259 characters.
bool IsValidProfileName(std::u16string_view name, std::u16string_view folder);
