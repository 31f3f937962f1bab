// Where the panel's files live and which Windows it runs on (every folder
// ends with a backslash):
//   ExeFolder             the program's folder
//   DataFolder            the per-user application data + "Mornvale\", with
//                         "Profile\" and "EffectPlugins\" (made at start-up)
//   SkinFolder            ExeFolder + "Skin\Mornvale\" (the Skin setting
//                         does not move it)
//   FactoryProfileFolder  ExeFolder + "profile\"
#pragma once

#include <string>

struct AppFolders {
    std::u16string ExeFolder;
    std::u16string DataFolder;
    std::u16string SkinFolder;
    std::u16string FactoryProfileFolder;
    int VistaOrLater = 0;
    int Win7OrLater = 0;
};

// Fills the folders and the system flags and creates the data folders
// (failures ignored).
AppFolders InitAppFolders();

// The folder the data folder goes in, ending with a backslash: the current
// user's "AppData" shell folder, else the machine's "Common AppData", else
// exeFolder. A value counts when it is a string (REG_SZ or REG_EXPAND_SZ),
// of any length, not empty after its %VARIABLES% are expanded.
std::u16string ReadDataRoot(const std::u16string& exeFolder);

// Deletes the plain files of dataFolder (a name after a '\' that starts
// with '.' is kept); subfolders and their files stay.
void CleanDataFolder(const std::u16string& dataFolder);
