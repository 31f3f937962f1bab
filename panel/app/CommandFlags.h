// The panel's command-line switches and the flag each sets. Arguments are
// compared exactly and case-sensitively; anything else is ignored.
#pragma once

#include "base/wintypes.h"

#include <string>
#include <vector>

enum CommandFlag : DWORD {
    // "/d": no device-missing box at start; without a device NoDevice is
    // added, and with the SystemTray setting 0 the program ends at once.
    kFlagTrayStart = 1,
    // "/h": the main window starts hidden (into the tray, else minimised).
    kFlagStartHidden = 2,
    // "/u": the data folder's files are deleted when the flags are applied
    // and again at exit.
    kFlagCleanUp = 4,
    // "/q": the program ends (alone, or the running one through Exit).
    kFlagQuit = 8,
    // "/i": the main handler opens the profile panel.
    kFlagOpenProfiles = 16,
    // Added at start-up under TrayStart when no device is there.
    kFlagNoDevice = 32,
};

// The flags of the arguments after the program's name (arguments[0]).
DWORD ParseCommandFlags(const std::vector<std::u16string>& arguments);
// The process's own arguments (GetCommandLineW split as the shell does).
std::vector<std::u16string> ProcessArguments();
