// Saving a user profile: both files, the entry's four attributes, and a
// failed save that leaves nothing behind.
#include "support/AppTestSupport.h"

#include "app/EndpointNames.h"
#include "main/ProfileFolders.h"
#include "main/UserProfileWriter.h"
#include "markup/ProfileControl.h"
#include "win32/shellapi.h"

using namespace kx::apptest;

namespace {

// Sets up one speaker with a stored setting, the profile folder for it and a small template.
// SaveUserProfile then has all it needs, and each test takes away or varies one part.
class UserProfiles : public DeviceAccessTest {
protected:
    void SetUp() override
    {
        DeviceAccessTest::SetUp();
        const LONG speaker = config.AddEndpoint(kEndpointSpeaker, kStateActive, u"usb\\s", u"4,0,0,0,0,0,0");
        config.SetValue(speaker, u"DefaultDeviceControl", u"1");
        config.SetValue(speaker, u"Enable_EQ_GFX", u"1");
        // The save does not make this folder itself: a save to a folder that was not made fails,
        // as the last check of the second test shows.
        ASSERT_TRUE(EnsureProfileFolder(kDataFolder, u"Speaker"));
        SHCreateDirectoryExW(nullptr, (std::u16string(kExeFolder) + u"profile").c_str(), nullptr);
        // The template covers three cases: Name and Tooltip are there to be replaced, Text and
        // Tooltip.Check are absent and must be added, and Width must come through unchanged.
        ASSERT_TRUE(kx::test::PutFile(templatePath, "<Button Name=\"UserDefine\" Tooltip=\"x\" Width=\"80\"/>\n"));
        StartWithDevices();
    }
    void TearDown() override
    {
        // The instance is shared by the whole process, so it is destroyed here and the next test
        // starts without this one's state.
        CProfileControl::GetInstance()->Destroy();
        DeviceAccessTest::TearDown();
    }
    const std::u16string templatePath = std::u16string(kExeFolder) + u"profile/UserDefineFormwork.cml";
};

}  // namespace

TEST_F(UserProfiles, BothFilesAreWrittenAndTheEntryCarriesTheNameAndDescription)
{
    // The description is empty, so the name takes its place: Tooltip changes from "x" to "Night"
    // and Tooltip.Check is added with the same text.
    EXPECT_TRUE(SaveUserProfile(*driver, kDataFolder, u"Speaker", {u"Night", u""}, templatePath));
    const std::string entry = kx::test::GetFile(ProfileEntryPath(kDataFolder, u"Speaker", u"Night"));
    EXPECT_NE(entry.find("Name=\"Night\""), std::string::npos) << entry;
    EXPECT_NE(entry.find("Text=\"Night\""), std::string::npos) << "the entry shows its name: " << entry;
    EXPECT_NE(entry.find("Tooltip=\"Night\""), std::string::npos) << "replaced: " << entry;
    EXPECT_NE(entry.find("Tooltip.Check=\"Night\""), std::string::npos) << "appended: " << entry;
    EXPECT_NE(entry.find("Width=\"80\""), std::string::npos) << entry;
    const std::string settings = kx::test::GetFile(ProfileSettingsPath(kDataFolder, u"Speaker", u"Night"));
    // The setting stored for the speaker in SetUp has to turn up in the saved file.
    EXPECT_NE(settings.find("Enable_EQ_GFX"), std::string::npos) << settings;
}

TEST_F(UserProfiles, AFailedSaveRemovesWhatWasWritten)
{
    // The folder and the device are in order here and the template alone is missing, so the
    // failure comes from the entry's half of the save.
    EXPECT_FALSE(SaveUserProfile(*driver, kDataFolder, u"Speaker", {u"Night", u"Late"},
                                 std::u16string(kExeFolder) + u"profile/Missing.cml"));
    // "<missing>" is what GetFile answers for a file that is not there. Neither half may stay
    // behind, or a profile would exist with one of its two files.
    EXPECT_EQ(kx::test::GetFile(ProfileSettingsPath(kDataFolder, u"Speaker", u"Night")), "<missing>");
    EXPECT_EQ(kx::test::GetFile(ProfileEntryPath(kDataFolder, u"Speaker", u"Night")), "<missing>");
    EXPECT_FALSE(SaveUserProfile(*driver, kDataFolder, u"NoSuchFolder", {u"Night", u""}, templatePath))
        << "the folder is not there";
}
