// Where user profiles live: one folder per render endpoint below the
// per-user data folder ("<data>Profile\<Endpoint>\"), and the paths of a
// profile's two files in it. Folders are made with the wide calls, so any
// user name or data folder works.
#pragma once

#include <string>

// "<data folder>Profile\<endpoint>\" (the data folder ends with a backslash).
std::u16string ProfileFolder(const std::u16string& dataFolder, const std::u16string& endpoint);
// "<folder><name>.profile" and "<folder><name>.cml".
std::u16string ProfileSettingsPath(const std::u16string& dataFolder, const std::u16string& endpoint,
                                   const std::u16string& name);
std::u16string ProfileEntryPath(const std::u16string& dataFolder, const std::u16string& endpoint,
                                const std::u16string& name);
// Makes the endpoint's folder with every missing parent; true when it exists afterwards.
bool EnsureProfileFolder(const std::u16string& dataFolder, const std::u16string& endpoint);
