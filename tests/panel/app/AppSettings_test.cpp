// setting.ini: the first save on a fresh folder, values that do not parse,
// empty and long values, a cleared string, the session-only ENC prompt.
#include "app/AppSettings.h"

#include "support/pc_files.h"
#include "win32/shellapi.h"
#include "win32/winbase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using kx::test::GetFile;
using kx::test::PutFile;

namespace {

constexpr const char16_t* kData = u"C:\\Users\\u\\AppData\\Roaming\\Mornvale\\";
// Must be the path CAppSettings builds from kData, since the tests write and read the file behind
// its back; kData therefore ends in a backslash.
const std::u16string kIni = std::u16string(kData) + u"setting.ini";

// Binary mode keeps the line ends as they are, because the saved file is compared byte for byte.
// If the fixture cannot be opened the text is empty, and the failure shows in the comparison.
std::string Fixture(const char* name)
{
    std::ifstream in(std::string(KX_FIXTURES_DIR) + "/panel/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class AppSettingsTest : public ::testing::Test {
protected:
    // Makes the folder but no setting.ini, so each test starts as a first run until it writes the
    // file itself.
    void SetUp() override { SHCreateDirectoryExW(nullptr, kData, nullptr); }
    kx::test::TempPc pc;
};

TEST_F(AppSettingsTest, AFreshFolderGivesTheDefaultsAndTheFirstSaveMatchesTheFixture)
{
    // The second argument is the language to use while the file names none.
    CAppSettings settings(kData, u"de-DE");
    EXPECT_EQ(settings.MultiLanguage, u"de-DE");
    EXPECT_EQ(settings.Skin, u"Mornvale");
    EXPECT_EQ(settings.UITransparent, 1);
    EXPECT_EQ(settings.SystemTray, 1);
    EXPECT_EQ(settings.WelcomeMsg, 1);
    EXPECT_EQ(settings.ENCPromptEnabled, 1);
    EXPECT_TRUE(settings.AudioDevice.empty() && settings.AsioDriver.empty() && settings.LastAPOName.empty());
    EXPECT_EQ(settings.MicInListenToDevice + settings.LineInListenToDevice + settings.AuxInListenToDevice +
                  settings.EQIndex + settings.QuarterEQIndex,
              0);
    settings.Save();
    EXPECT_EQ(GetFile(kIni), Fixture("setting.ini")) << "no AudioDevice, AsioDriver or LastAPOName";
}

TEST_F(AppSettingsTest, ValuesThatDoNotParseOrAreEmptyOrLong)
{
    const std::string longName(120, 'x');
    // Numbers are read from their leading digits: 12z gives 12, and abc gives 0 rather than the
    // default 1 of SystemTray. WelcomeMsg is left out on purpose, to tell a missing key from an
    // unreadable one.
    ASSERT_TRUE(PutFile(kIni, "[Setting]\r\nSystemTray=abc\r\nMultiLanguage=\r\nUITransparent=-7\r\n"
                              "AudioDevice=" + longName + "\r\nEQIndex=12z\r\n"));
    CAppSettings settings(kData, u"fr-FR");
    EXPECT_EQ(settings.SystemTray, 0) << "a value that is no number reads 0";
    EXPECT_EQ(settings.MultiLanguage, u"fr-FR") << "an empty value keeps the default";
    EXPECT_EQ(settings.UITransparent, -7);
    EXPECT_EQ(settings.EQIndex, 12);
    EXPECT_EQ(settings.AudioDevice, std::u16string(99, u'x')) << "cut to 99 characters";
    EXPECT_EQ(settings.WelcomeMsg, 1) << "a missing key keeps the default";
}

TEST_F(AppSettingsTest, SavedValuesComeBackAndAClearedStringStaysCleared)
{
    {
        // The inner scopes end one settings object before the next is made, so each new object
        // gets its values from the file, as a new run would.
        CAppSettings settings(kData, u"en-US");
        settings.AudioDevice = u"Headset (USB)";
        settings.LastAPOName = u"SpeakerSettingHandler";
        settings.UITransparent = 15;
        settings.QuarterEQIndex = 3;
        settings.ENCPromptEnabled = 0;
        settings.Save();
    }
    {
        CAppSettings settings(kData, u"en-US");
        EXPECT_EQ(settings.AudioDevice, u"Headset (USB)");
        EXPECT_EQ(settings.LastAPOName, u"SpeakerSettingHandler");
        EXPECT_EQ(settings.UITransparent, 15);
        EXPECT_EQ(settings.QuarterEQIndex, 3);
        EXPECT_EQ(settings.ENCPromptEnabled, 1) << "the ENC prompt is on again in a new run";
        // Saving has to remove the key that is already in the file. If it merely skipped empty
        // strings, the old device name would come back in the next object.
        settings.AudioDevice.clear();
        settings.Save();
    }
    CAppSettings settings(kData, u"en-US");
    EXPECT_TRUE(settings.AudioDevice.empty());
    EXPECT_EQ(GetFile(kIni).find("AudioDevice"), std::string::npos);
    // The prompt was saved as 0 above, so its absence shows that Save never writes it.
    EXPECT_EQ(GetFile(kIni).find("ENCPrompt"), std::string::npos);
}

}  // namespace
