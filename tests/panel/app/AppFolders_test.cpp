// Where the data folder goes, what CleanDataFolder deletes, the system
// flags, and the command-line switches.
#include "app/AppFolders.h"
#include "app/CommandFlags.h"

#include "support/pc_files.h"
#include "win32/shellapi.h"
#include "win32/sim.h"
#include "win32/winbase.h"
#include "win32/winreg.h"

#include <gtest/gtest.h>

#include <vector>

using kx::test::FileExists;
using kx::test::PutFile;

namespace {

// The trailing backslash matters: ReadDataRoot is expected to hand this folder back unchanged when
// neither registry value serves.
constexpr const char16_t* kExe = u"C:\\Program Files\\Mornvale\\";
constexpr const char16_t* kShellFolders = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

class AppFoldersTest : public ::testing::Test {
protected:
    // The simulated registry is set anew on both sides of a test, because SetValue leaves its key
    // and values behind.
    void SetUp() override { kx::win32::SetRegistryFile(""); }
    void TearDown() override
    {
        kx::win32::ResetSystemFacts();
        kx::win32::SetRegistryFile("");
    }
    // The value written, or removed when type is REG_NONE.
    static void SetValue(HKEY root, const char16_t* name, DWORD type, const std::u16string& text)
    {
        HKEY key = nullptr;
        // The key is created on the first call and merely opened on later ones, so the case loop
        // can call this repeatedly. A failed ASSERT leaves only this helper; the calling test goes
        // on.
        ASSERT_EQ(RegCreateKeyExW(root, kShellFolders, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // A missing value has to be deleted, not just left unwritten, since an earlier case may
        // have set it. Written text counts its terminator in bytes: u"ab" is stored as (2 + 1) * 2
        // = 6 bytes, whatever the type says.
        if (type == REG_NONE)
            RegDeleteValueW(key, name);
        else
            RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
        RegCloseKey(key);
    }
    kx::test::TempPc pc;
};

TEST_F(AppFoldersTest, TheDataRootIsTheUsersAppDataElseTheMachinesElseTheProgramFolder)
{
    // 303 characters, more than the 260 of MAX_PATH, so a reader with a fixed path buffer would
    // cut or lose it.
    const std::u16string longFolder = u"D:\\" + std::u16string(300, u'a');
    const struct {
        const char* what;
        DWORD userType;
        std::u16string user;
        DWORD machineType;
        std::u16string machine;
        std::u16string root;
    } cases[] = {
        {"user", REG_SZ, u"C:\\Users\\u\\AppData\\Roaming", REG_SZ, u"C:\\ProgramData",
         u"C:\\Users\\u\\AppData\\Roaming\\"},
        {"expanded", REG_EXPAND_SZ, u"%USERPROFILE%\\AppData\\Roaming", REG_NONE, u"",
         u"C:\\Users\\User\\AppData\\Roaming\\"},
        {"trailing backslash", REG_SZ, u"E:\\Data\\", REG_NONE, u"", u"E:\\Data\\"},
        {"longer than a path buffer", REG_SZ, longFolder, REG_NONE, u"", longFolder + u"\\"},
        {"user missing", REG_NONE, u"", REG_SZ, u"C:\\ProgramData", u"C:\\ProgramData\\"},
        {"user empty", REG_SZ, u"", REG_SZ, u"C:\\ProgramData", u"C:\\ProgramData\\"},
        {"user not a string", REG_DWORD, u"ab", REG_SZ, u"C:\\ProgramData", u"C:\\ProgramData\\"},
        {"neither", REG_NONE, u"", REG_NONE, u"", kExe},
        {"neither is a string", REG_BINARY, u"C:\\x", REG_MULTI_SZ, u"C:\\y", kExe},
    };
    // Both values are set or removed in each round, so no row depends on the one before it.
    for (const auto& c : cases) {
        SetValue(HKEY_CURRENT_USER, u"AppData", c.userType, c.user);
        SetValue(HKEY_LOCAL_MACHINE, u"Common AppData", c.machineType, c.machine);
        EXPECT_EQ(ReadDataRoot(kExe), c.root) << c.what;
    }
}

TEST_F(AppFoldersTest, TheFoldersAreMadeUnderTheProgramAndTheUsersData)
{
    SetValue(HKEY_CURRENT_USER, u"AppData", REG_SZ, u"C:\\Users\\u\\AppData\\Roaming");
    kx::win32::SetProgramPath(u"C:\\Program Files\\Mornvale\\Mornvale.exe");
    // Nothing else in this test makes a folder, so the directories checked below must come from
    // this call.
    const AppFolders folders = InitAppFolders();
    EXPECT_EQ(folders.ExeFolder, kExe);
    EXPECT_EQ(folders.DataFolder, u"C:\\Users\\u\\AppData\\Roaming\\Mornvale\\");
    EXPECT_EQ(folders.SkinFolder, u"C:\\Program Files\\Mornvale\\Skin\\Mornvale\\");
    EXPECT_EQ(folders.FactoryProfileFolder, u"C:\\Program Files\\Mornvale\\profile\\");
    // The empty entry checks the data folder itself.
    for (const char16_t* sub : {u"", u"Profile\\", u"EffectPlugins\\"}) {
        const DWORD attributes = GetFileAttributesW((folders.DataFolder + sub).c_str());
        // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so without the
        // first comparison a missing folder would pass.
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    }
}

TEST_F(AppFoldersTest, TheSystemFlagsFollowTheVersion)
{
    // The rows sit on both sides of each limit. 5.3 already counts as Vista or later, so the limit
    // is "above 5.2" and not "major 6". 10.0 has a lower minor number than 6.1 but is still later,
    // so major has to be compared first.
    const struct {
        DWORD major, minor;
        int vista, win7;
    } cases[] = {{5, 1, 0, 0}, {5, 2, 0, 0}, {5, 3, 1, 0}, {6, 0, 1, 0}, {6, 1, 1, 1}, {6, 2, 1, 1}, {10, 0, 1, 1}};
    for (const auto& c : cases) {
        kx::win32::WindowsVersion version;
        version.major = c.major;
        version.minor = c.minor;
        kx::win32::SetWindowsVersion(version);
        const AppFolders folders = InitAppFolders();
        EXPECT_EQ(folders.VistaOrLater, c.vista) << c.major << "." << c.minor;
        EXPECT_EQ(folders.Win7OrLater, c.win7) << c.major << "." << c.minor;
    }
}

TEST_F(AppFoldersTest, CleaningTheDataFolderDeletesOnlyItsOwnPlainFiles)
{
    const std::u16string data = u"C:\\Users\\u\\AppData\\Roaming\\Mornvale\\";
    // SHCreateDirectoryExW makes the missing parents too, so the data folder exists after this
    // call.
    SHCreateDirectoryExW(nullptr, (data + u"Profile").c_str(), nullptr);
    SHCreateDirectoryExW(nullptr, (data + u"EffectPlugins").c_str(), nullptr);
    for (const char16_t* file :
         {u"setting.ini", u"Profile.xml", u".keep", u"Profile\\Mine.xml", u"EffectPlugins\\p.dll"})
        ASSERT_TRUE(PutFile(data + file, "x"));
    // Only files directly in the folder go. The name that begins with a dot stays, and the
    // subfolders are not entered, so the user's own profiles and plug-ins survive.
    CleanDataFolder(data);
    EXPECT_FALSE(FileExists(data + u"setting.ini"));
    EXPECT_FALSE(FileExists(data + u"Profile.xml"));
    EXPECT_TRUE(FileExists(data + u".keep"));
    EXPECT_TRUE(FileExists(data + u"Profile\\Mine.xml"));
    EXPECT_TRUE(FileExists(data + u"EffectPlugins\\p.dll"));
}

TEST(CommandFlags, OnlyTheExactSwitchesCount)
{
    // The first argument is taken as the program and skipped, so a lone /d sets nothing. Matching
    // is by whole argument and case, a repeated switch changes nothing, and an unknown argument
    // does not stop the scan. The last row compares with a plain number, which pins the flags' bit
    // values as well.
    const struct {
        std::vector<std::u16string> arguments;
        DWORD flags;
    } cases[] = {
        {{u"Mornvale.exe", u"/d", u"/h"}, kFlagTrayStart | kFlagStartHidden},
        {{u"Mornvale.exe", u"/D"}, 0},
        {{u"Mornvale.exe", u"/dx"}, 0},
        {{u"Mornvale.exe", u"-d"}, 0},
        {{u"/d"}, 0},
        {{u"Mornvale.exe", u"/i", u"/q", u"/u", u"/i"}, kFlagOpenProfiles | kFlagQuit | kFlagCleanUp},
        {{u"Mornvale.exe", u"/d", u"x", u"/i"}, 17},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseCommandFlags(c.arguments), c.flags) << c.arguments.size();
}

TEST(CommandFlags, TheProcessArgumentsAreSplitAsTheShellDoes)
{
    // The quotes keep the path with its space in one piece and are then removed, so a quoted "/h"
    // arrives as the exact switch ParseCommandFlags looks for.
    kx::win32::SetCommandLine(u"\"C:\\Program Files\\Mornvale\\Mornvale.exe\" /d \"/h\"");
    EXPECT_EQ(ProcessArguments(), (std::vector<std::u16string>{u"C:\\Program Files\\Mornvale\\Mornvale.exe", u"/d",
                                                               u"/h"}));
    // The simulated command line outlives the test and no fixture resets it here.
    kx::win32::SetCommandLine(u"");
}

}  // namespace
