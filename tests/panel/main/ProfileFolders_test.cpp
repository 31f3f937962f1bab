// The endpoint folders of user profiles and their files' paths.
#include "main/ProfileFolders.h"
#include "support/pc_files.h"

#include "win32/winbase.h"

#include <gtest/gtest.h>

TEST(ProfileFolders, PathsOfAProfilesTwoFiles)
{
    // The data folder comes with its closing backslash, and the profile folder is expected with
    // one too. The two files of a profile differ only in their extension.
    const std::u16string data = u"C:\\Users\\u\\AppData\\Roaming\\Mornvale\\";
    EXPECT_EQ(ProfileFolder(data, u"Speaker"), data + u"Profile\\Speaker\\");
    EXPECT_EQ(ProfileSettingsPath(data, u"HeadPhone", u"Night"), data + u"Profile\\HeadPhone\\Night.profile");
    EXPECT_EQ(ProfileEntryPath(data, u"HeadPhone", u"Night"), data + u"Profile\\HeadPhone\\Night.cml");
}

TEST(ProfileFolders, FoldersAreMadeWithTheirParentsUnderAnyUserName)
{
    kx::test::TempPc pc;
    // A user name the narrow code page cannot hold.
    const std::u16string data = u"C:\\Users\\\u0416\u0435\u043d\u044f \u5f20\\AppData\\Roaming\\Mornvale\\";
    // Nothing has made the parent folders before this call, so it must create the whole chain.
    EXPECT_TRUE(EnsureProfileFolder(data, u"Speaker"));
    // An existing folder counts as success, so callers can ask before every save.
    EXPECT_TRUE(EnsureProfileFolder(data, u"Speaker")) << "already there";
    // Proves that the folder can really be written to under that name.
    EXPECT_TRUE(kx::test::PutFile(ProfileSettingsPath(data, u"Speaker", u"Night"), "<Profile/>"));
    EXPECT_EQ(kx::test::GetFile(ProfileSettingsPath(data, u"Speaker", u"Night")), "<Profile/>");
}
