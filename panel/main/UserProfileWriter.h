// Saves the default render endpoint's current settings as a user profile:
// the settings document "<name>.profile" first, then the entry "<name>.cml"
// (the entry template with Name, Text, Tooltip and Tooltip.Check set on its
// root). When either file cannot be written, both are removed again, so a
// failed save leaves no half profile behind.
#pragma once

#include <string>

class IDriverInstance;

struct UserProfile {
    std::u16string name;         // trimmed, already checked with IsValidProfileName
    std::u16string description;  // the name when empty
};

// templatePath is the factory folder's UserDefineFormwork.cml. True when both files were saved.
bool SaveUserProfile(IDriverInstance& driver, const std::u16string& dataFolder, const std::u16string& endpoint,
                     const UserProfile& profile, const std::u16string& templatePath);
