// The desktop's registry over a hive file.
#include "support/desktop.h"

#include "win32/winreg.h"


using namespace kx::win32;
using namespace kx::win32::test;

namespace {

class Registry : public ::testing::Test {
protected:
    void SetUp() override { SetRegistryFile(m_root.Path() + "/registry.hive"); }
    void TearDown() override
    {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\KxTest");
        SetRegistryFile("");
    }
    TempRoot m_root;
};

TEST_F(Registry, CreateSetQueryWithTheSizeRules)
{
    HKEY k;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\KxTest\\Shell Folders", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    const WCHAR folder[] = u"C:\\ProgramData";
    ASSERT_EQ(RegSetValueExW(k, u"Common AppData", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder), sizeof folder),
              ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExW(k, u"common appdata", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, sizeof folder);
    WCHAR small[4];
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExW(k, u"Common AppData", nullptr, &type, reinterpret_cast<BYTE*>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof folder);
    WCHAR buf[260];
    size = sizeof buf;
    EXPECT_EQ(RegQueryValueExW(k, u"Common AppData", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(buf), u"C:\\ProgramData");
    EXPECT_EQ(RegQueryValueExW(k, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    DWORD dw = 5;
    EXPECT_EQ(RegSetValueExW(k, u"Bad", 0, REG_DWORD, reinterpret_cast<BYTE*>(&dw), 2), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, ReadOnlyKeyRefusesWritesAndMissingKeyIsNotFound)
{
    HKEY k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\KxTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\KxTest\\Nope", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\kxtest", 0, KEY_READ, &k), ERROR_SUCCESS);
    DWORD v = 1;
    EXPECT_EQ(RegSetValueExW(k, u"x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_ACCESS_DENIED);
    RegCloseKey(k);
}

TEST_F(Registry, ValuesSurviveARestartFromTheHiveFile)
{
    HKEY k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\KxTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                              nullptr),
              ERROR_SUCCESS);
    DWORD v = 0x1234;
    RegSetValueExW(k, u"Level", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
    SetRegistryFile(m_root.Path() + "/registry.hive");  // a restart of the PC
    DWORD got = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(k, u"Level", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size),
              ERROR_INVALID_HANDLE);  // keys open before it are gone
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\KxTest", 0, KEY_READ, &k), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(k, u"Level", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
    EXPECT_EQ(got, 0x1234u);
    RegCloseKey(k);
    SetRegistryFile(m_root.Path() + "/other.hive");  // another, fresh PC
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\KxTest", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, EnumerationAndDeletion)
{
    HKEY k, sub;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\KxTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    for (LPCWSTR name : {u"b", u"A", u"c"}) {
        RegCreateKeyExW(k, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr);
        RegCloseKey(sub);
    }
    std::vector<std::u16string> names;
    WCHAR name[32];
    for (DWORD i = 0;; ++i) {
        DWORD n = 32;
        LSTATUS s = RegEnumKeyExW(k, i, name, &n, nullptr, nullptr, nullptr, nullptr);
        if (s == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(s, ERROR_SUCCESS);
        names.push_back(std::u16string(name, n));
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A", u"b", u"c"}));
    RegCreateKeyExW(k, u"A\\deeper", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr);
    RegCloseKey(sub);
    EXPECT_EQ(RegDeleteKeyW(k, u"A"), ERROR_ACCESS_DENIED);  // it has a sub-key
    EXPECT_EQ(RegDeleteKeyW(k, u"A\\deeper"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(k, u"A"), ERROR_SUCCESS);
    DWORD subKeys = 0;
    RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr);
    EXPECT_EQ(subKeys, 2u);
    RegCloseKey(k);
}

}  // namespace

namespace {

TEST(RegistryFreshPc, HoldsTheValuesProgramsRead)
{
    TempRoot root;
    SetRegistryFile(root.Path() + "/fresh.hive");  // no file yet: a fresh PC
    struct Case {
        LPCWSTR key;
        LPCWSTR value;
        std::u16string want;
    } cases[] = {
        {u"Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes", u"MS Shell Dlg 2", u"Tahoma"},
        {u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", u"Common AppData",
         u"C:\\ProgramData"},
    };
    for (auto& c : cases) {
        HKEY k;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, c.key, 0, KEY_READ, &k), ERROR_SUCCESS);
        BYTE buf[100];
        DWORD size = sizeof buf, type = 0;
        ASSERT_EQ(RegQueryValueExW(k, c.value, nullptr, &type, buf, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(buf)), c.want);
        RegCloseKey(k);
    }
    EXPECT_EQ(GetFileAttributesW(u"C:\\ProgramData"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    SetRegistryFile("");
}

TEST(RegistryFreshPc, OneFolderHoldsTreeAndRegistry)
{
    TempRoot root;
    UsePcFolder(root.Path());
    HKEY k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\KxTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(k);
    UsePcFolder(root.Path());  // restart
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\KxTest", 0, KEY_READ, &k), ERROR_SUCCESS);
    RegCloseKey(k);
    WIN32_FIND_DATAW fd;
    EXPECT_EQ(FindFirstFileW(u"C:\\.desktop.hive", &fd), INVALID_HANDLE_VALUE);  // not on any drive
    SetRegistryFile("");
}

}  // namespace
