// Paths in markup and its dictionaries: one whose second character is not
// ':' is relative to the skin folder, which is put in front of it with no
// separator added (so "\x.png" is still relative); an empty path stays empty.
#pragma once

#include <string>

std::u16string ResolveSkinRelative(const std::u16string& skinFolder, const std::u16string& path);
