#include "Settings.h"

#include "PortClassDevice.h"
#include "nt/pnp.h"
#include "nt/zw.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using SettingsTest = kx::test::PortClassDeviceTest;

TEST_F(SettingsTest, WriteThenReadThroughSubKeysThatDidNotExist)
{
    ULONG written = 0x0BADF00D;
    ASSERT_EQ(AccessSetting(FunctionalDevice(), SettingWrite, u"Mic", u"Echo", REG_DWORD, &written, 4), STATUS_SUCCESS);
    ULONG read[2] = {0, 0xAAAAAAAA};
    EXPECT_EQ(AccessSetting(FunctionalDevice(), SettingRead, u"Mic", u"Echo", REG_DWORD, read, 8), STATUS_SUCCESS);
    EXPECT_EQ(read[0], written);
    EXPECT_EQ(read[1], 0xAAAAAAAAu);  // only the stored 4 bytes are copied
    // The value lives in the sub-key, not in Settings itself.
    EXPECT_EQ(AccessSetting(FunctionalDevice(), SettingRead, nullptr, u"Echo", REG_DWORD, read, 8),
              STATUS_OBJECT_NAME_NOT_FOUND);
}

TEST_F(SettingsTest, StoredValueLongerThanTheBufferIsRefusedUntouched)
{
    UCHAR twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_EQ(AccessSetting(FunctionalDevice(), SettingWrite, nullptr, u"Blob", REG_BINARY, twelve, 12),
              STATUS_SUCCESS);
    UCHAR eight[8];
    std::memset(eight, 0xEE, sizeof(eight));
    EXPECT_EQ(AccessSetting(FunctionalDevice(), SettingRead, nullptr, u"Blob", REG_BINARY, eight, 8),
              STATUS_UNSUCCESSFUL);
    for (UCHAR b : eight)
        EXPECT_EQ(b, 0xEE);
    UCHAR big[300];
    ASSERT_EQ(AccessSetting(FunctionalDevice(), SettingWrite, nullptr, u"Big", REG_BINARY, big, sizeof(big)),
              STATUS_SUCCESS);
    EXPECT_EQ(AccessSetting(FunctionalDevice(), SettingRead, nullptr, u"Big", REG_BINARY, eight, 8),
              STATUS_UNSUCCESSFUL);
}

TEST_F(SettingsTest, UnsupportedTypeIsRefusedBeforeAnythingOpens)
{
    ULONG v = 1;
    EXPECT_EQ(AccessSetting(FunctionalDevice(), SettingWrite, nullptr, u"X", 7 /* REG_MULTI_SZ */, &v, 4),
              STATUS_UNSUCCESSFUL);
    EXPECT_EQ(AccessSetting(nullptr, SettingWrite, nullptr, u"X", 7, &v, 4), STATUS_UNSUCCESSFUL);
}

TEST_F(SettingsTest, IndexedSettingNamesTheValueByPrefixAndIndex)
{
    UCHAR format[40] = {0xFE, 0xFF};
    ASSERT_EQ(AccessIndexedSetting(FunctionalDevice(), SettingWrite, format, sizeof(format), u"CurrentFormat", 258),
              STATUS_SUCCESS);
    UCHAR back[40] = {};
    EXPECT_EQ(AccessSetting(FunctionalDevice(), SettingRead, nullptr, u"CurrentFormat258", REG_BINARY, back, 40),
              STATUS_SUCCESS);
    EXPECT_EQ(std::memcmp(back, format, 40), 0);

    // A prefix that leaves no room for the index would name another value.
    const char16_t* longPrefix = u"ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGH";  // 48 characters
    EXPECT_EQ(AccessIndexedSetting(FunctionalDevice(), SettingWrite, format, 4, longPrefix, 7), STATUS_SUCCESS);
    EXPECT_EQ(AccessIndexedSetting(FunctionalDevice(), SettingWrite, format, 4, longPrefix, 17),
              STATUS_INVALID_PARAMETER);
}

TEST_F(SettingsTest, SettingSurvivesReplugOfTheDevice)
{
    ULONG written = 42;
    ASSERT_EQ(AccessSetting(FunctionalDevice(), SettingWrite, nullptr, u"Volume", REG_DWORD, &written, 4),
              STATUS_SUCCESS);
    Replug();
    ULONG read = 0;
    EXPECT_EQ(AccessSetting(FunctionalDevice(), SettingRead, nullptr, u"Volume", REG_DWORD, &read, 4), STATUS_SUCCESS);
    EXPECT_EQ(read, 42u);
}

TEST_F(SettingsTest, FailedReadBufferAllocationIsReported)
{
    ULONG v = 5;
    ASSERT_EQ(AccessSetting(FunctionalDevice(), SettingWrite, nullptr, u"V", REG_DWORD, &v, 4), STATUS_SUCCESS);
    NtVerifierFailAllocationsWithTag(KX_POOL_TAG("hlep"), TRUE);
    EXPECT_EQ(AccessSetting(FunctionalDevice(), SettingRead, nullptr, u"V", REG_DWORD, &v, 4),
              STATUS_INSUFFICIENT_RESOURCES);
    NtVerifierClearFaultInjection();
}

}  // namespace
