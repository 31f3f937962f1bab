#include "IniImport.h"

#include "PortClassDevice.h"
#include "Settings.h"
#include "nt/dbg.h"
#include "nt/zw.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

class IniImportTest : public kx::test::PortClassDeviceTest {
protected:
    void SetUp() override
    {
        PortClassDeviceTest::SetUp();
        m_root = std::filesystem::temp_directory_path() / ("kx-ini-" + std::to_string(::getpid()) + "-" +
                                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_root);
        kx::nt::SetSystemRoot(m_root.string());
    }
    void TearDown() override
    {
        kx::nt::SetSystemRoot("");
        std::filesystem::remove_all(m_root);
        PortClassDeviceTest::TearDown();
    }

    void WriteIni(const std::string& text) { std::ofstream(m_root / "KELVANEX.INI", std::ios::binary) << text; }

    ULONG ReadDword(const char16_t* subKey, const char16_t* name)
    {
        ULONG v = 0xFFFFFFFF;
        if (!NT_SUCCESS(AccessSetting(FunctionalDevice(), SettingRead, subKey, name, REG_DWORD, &v, sizeof(v))))
            return 0xFFFFFFFF;
        return v;
    }
    void WriteDword(const char16_t* name, ULONG v)
    {
        ASSERT_EQ(AccessSetting(FunctionalDevice(), SettingWrite, nullptr, name, REG_DWORD, &v, sizeof(v)),
                  STATUS_SUCCESS);
    }

    std::filesystem::path m_root;
};

TEST_F(IniImportTest, ImportsOncePerVersion)
{
    WriteIni("[Version]\nVersion=1\n[Settings]\nEqEnable=dword:1\n[Settings\\Mic]\nEcho=dword:30\n");
    ASSERT_EQ(ImportIniSettings(FunctionalDevice()), STATUS_SUCCESS);
    EXPECT_EQ(ReadDword(nullptr, u"EqEnable"), 1u);
    EXPECT_EQ(ReadDword(u"Mic", u"Echo"), 30u);
    EXPECT_EQ(ReadDword(nullptr, u"IniVersion"), 1u);

    // The user changes a setting; the same INI does not undo it.
    WriteDword(u"EqEnable", 0);
    ASSERT_EQ(ImportIniSettings(FunctionalDevice()), STATUS_SUCCESS);
    EXPECT_EQ(ReadDword(nullptr, u"EqEnable"), 0u);
    EXPECT_TRUE(DbgLogContains("version 1 already imported"));

    // A new version seeds again.
    WriteIni("[Version]\nVersion=2\n[Settings]\nEqEnable=dword:1\n");
    ASSERT_EQ(ImportIniSettings(FunctionalDevice()), STATUS_SUCCESS);
    EXPECT_EQ(ReadDword(nullptr, u"EqEnable"), 1u);
    EXPECT_EQ(ReadDword(nullptr, u"IniVersion"), 2u);
}

TEST_F(IniImportTest, MalformedLineIsLoggedAndSkipped)
{
    WriteIni("[Version]\nVersion=5\n[Settings]\nGood=dword:7\nBad=dword:7x\nAfter=dword:8\n");
    ASSERT_EQ(ImportIniSettings(FunctionalDevice()), STATUS_SUCCESS);
    EXPECT_EQ(ReadDword(nullptr, u"Good"), 7u);
    EXPECT_EQ(ReadDword(nullptr, u"Bad"), 0xFFFFFFFFu);
    EXPECT_EQ(ReadDword(nullptr, u"After"), 8u);
    EXPECT_TRUE(DbgLogContains("KELVANEX.INI line 5 skipped: value does not parse"));
}

TEST_F(IniImportTest, NothingToImportIsNotAnError)
{
    EXPECT_EQ(ImportIniSettings(FunctionalDevice()), STATUS_SUCCESS);  // no file
    WriteIni("[Settings]\nA=dword:1\n");                                // no version
    EXPECT_EQ(ImportIniSettings(FunctionalDevice()), STATUS_SUCCESS);
    EXPECT_EQ(ReadDword(nullptr, u"A"), 0xFFFFFFFFu);
    WriteIni(std::string(kIniMaxFileBytes + 1, ';'));  // too large
    EXPECT_EQ(ImportIniSettings(FunctionalDevice()), STATUS_SUCCESS);
    EXPECT_TRUE(DbgLogContains("KELVANEX.INI skipped, size 262145"));
}

TEST_F(IniImportTest, OutOfMemoryIsReported)
{
    WriteIni("[Version]\nVersion=1\n");
    NtVerifierFailAllocationsWithTag(KX_POOL_TAG("Ini "), TRUE);
    EXPECT_EQ(ImportIniSettings(FunctionalDevice()), STATUS_INSUFFICIENT_RESOURCES);
    NtVerifierClearFaultInjection();
    NtVerifierFailNthAllocation(2);  // the record after the file buffer
    EXPECT_EQ(ImportIniSettings(FunctionalDevice()), STATUS_INSUFFICIENT_RESOURCES);
    NtVerifierClearFaultInjection();
}

// The INI example of the README, as a user would copy it.
std::string ReadmeIniExample()
{
    std::ifstream readme(std::string(KX_FIXTURES_DIR) + "/../../README.md");
    std::string line, block;
    bool inSection = false, inBlock = false;
    while (std::getline(readme, line)) {
        if (line.rfind("## ", 0) == 0)
            inSection = line == "## KELVANEX.INI";
        else if (inSection && !inBlock && line == "```ini")
            inBlock = true;
        else if (inBlock && line == "```")
            break;
        else if (inBlock)
            block += line + "\n";
    }
    return block;
}

TEST_F(IniImportTest, TheReadmesExampleSeedsEveryValueAsItStands)
{
    const std::string example = ReadmeIniExample();
    ASSERT_NE(example.find("[Settings\\Mic]"), std::string::npos) << example;
    WriteIni(example);
    DbgLogClear();
    ASSERT_EQ(ImportIniSettings(FunctionalDevice()), STATUS_SUCCESS);
    EXPECT_FALSE(DbgLogContains("skipped"));
    EXPECT_EQ(ReadDword(nullptr, u"IniVersion"), 2u);
    EXPECT_EQ(ReadDword(nullptr, u"EqEnable"), 1u);
    WCHAR name[16] = {};
    ASSERT_EQ(AccessSetting(FunctionalDevice(), SettingRead, nullptr, u"DeviceName", REG_SZ, name, sizeof(name)),
              STATUS_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"Headset");
    UCHAR curve[8] = {};
    ASSERT_EQ(AccessSetting(FunctionalDevice(), SettingRead, u"Mic", u"Curve", REG_BINARY, curve, sizeof(curve)),
              STATUS_SUCCESS);
    EXPECT_EQ(curve[0], 0x01);
    EXPECT_EQ(curve[1], 0x0a);
    EXPECT_EQ(curve[2], 0xff);
}

}  // namespace
