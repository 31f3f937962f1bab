// Profile entries on disk: an entry is a markup file ("<name>.cml") with a
// settings document beside it ("<name>.profile"). Factory entries are
// listed as "<base>*", user entries as "<endpoint folder>_<base>", the
// user-defined entry as "UserDefine$".
#pragma once

#include <string>
#include <vector>

inline constexpr const char16_t* kUserDefineEntry = u"UserDefine$";

// Up to and including the last "\" (empty without one).
std::u16string DirectoryOfPath(const std::u16string& path);
// The text between the last "\" and the last "."; empty when either is
// missing or the "\" does not come first.
std::u16string ProfileBaseName(const std::u16string& path);
// "<base>*" for a factory entry; "<folder>_<base>" for a user entry, the
// folder being the one that holds the file. Empty without a base name.
std::u16string ProfileEntryName(const std::u16string& path, bool factory);
// The path up to its last "." followed by ".profile"; empty without a ".".
std::u16string ProfileFileOfCml(const std::u16string& path);
// Appends the files matching pattern ("<folder>\*.cml") in the order the
// file system lists them, as full paths: excluded paths (exact) are passed
// over, and with requireCompanion a file whose ".profile" is missing too.
// Answers how many files the list held before.
int AppendProfileFiles(const std::u16string& pattern, const std::vector<std::u16string>& excluded,
                       bool requireCompanion, std::vector<std::u16string>& files);
// Whether the file exists (and is no folder).
bool ProfileFileExists(const std::u16string& path);
