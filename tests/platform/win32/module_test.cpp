// Run-time libraries loaded by their Windows paths.
#include "support/desktop.h"

#include <filesystem>

using namespace kx::win32;
using namespace kx::win32::test;

namespace {

class Modules : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearModuleMappings();
        SetProgramPath(u"C:\\Program Files\\Mornvale\\Mornvale.exe");
    }
    void TearDown() override { ClearModuleMappings(); }
    TempRoot m_root;
};

using InitFn = int (*)();
using CountFn = int (*)(int);

TEST_F(Modules, MappedPathResolvesItsFunctionsAndAMissingOneReadsAsMissing)
{
    MapModule(u"C:\\Program Files\\Mornvale\\Driver\\x64\\vista\\Orvancfg.dll", KX_TEST_LIBRARY);
    // The program builds the path with forward slashes after its folder.
    HMODULE m = LoadLibraryW(u"C:\\Program Files\\Mornvale\\Driver/x64/vista/Orvancfg.dll");
    ASSERT_NE(m, nullptr);
    auto init = reinterpret_cast<InitFn>(GetProcAddress(m, "ConfLibInit"));
    auto count = reinterpret_cast<CountFn>(GetProcAddress(m, "GetDeviceCount"));
    ASSERT_NE(init, nullptr);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(init(), 7);
    EXPECT_EQ(count(40), 42);
    EXPECT_EQ(GetProcAddress(m, "ShowAsioPanel"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    WCHAR name[MAX_PATH];
    DWORD n = GetModuleFileNameW(m, name, MAX_PATH);
    EXPECT_EQ(std::u16string(name, n), u"C:\\Program Files\\Mornvale\\Driver\\x64\\vista\\Orvancfg.dll");
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_FALSE(FreeLibrary(m));
}

TEST_F(Modules, UnmappedLibraryIsNotFound)
{
    EXPECT_EQ(LoadLibraryW(u"C:\\Program Files\\Mornvale\\Driver/TDHID/TDHID_X64.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(Modules, NameMappingAndUseCount)
{
    MapModule(u"tdhid_x64.DLL", KX_TEST_LIBRARY);
    HMODULE a = LoadLibraryW(u"C:\\Program Files\\Mornvale\\Driver/TDHID/TDHID_X64.dll");
    HMODULE b = LoadLibraryW(u"c:\\program files\\mornvale\\driver\\tdhid\\tdhid_x64.dll");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_NE(GetProcAddress(b, "ConfLibInit"), nullptr);  // still loaded once
    EXPECT_TRUE(FreeLibrary(b));
    EXPECT_EQ(GetProcAddress(b, "ConfLibInit"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Modules, SharedObjectPlacedInTheTreeLoadsFromThere)
{
    std::string host;
    ASSERT_TRUE(HostPathFor(u"C:\\Program Files\\Mornvale\\Driver\\TDHID\\TDHID_X64.dll", &host));
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::filesystem::copy_file(KX_TEST_LIBRARY, host);
    HMODULE m = LoadLibraryW(u"C:\\Program Files\\Mornvale\\Driver/TDHID/TDHID_X64.dll");
    ASSERT_NE(m, nullptr);
    EXPECT_NE(GetProcAddress(m, "GetDeviceCount"), nullptr);
    FreeLibrary(m);
    // Any other file there is no library.
    ASSERT_TRUE(HostPathFor(u"C:\\Program Files\\Mornvale\\fake.dll", &host));
    FILE* f = std::fopen(host.c_str(), "w");
    std::fputs("MZ not a library", f);
    std::fclose(f);
    EXPECT_EQ(LoadLibraryW(u"C:\\Program Files\\Mornvale\\fake.dll"), nullptr);
}

int g_probed = 0;
void WINAPI Probe() { g_probed = 99; }

TEST_F(Modules, BuiltinModulesLoadByNameWithTheirTable)
{
    HMODULE d3d = LoadLibraryW(u"D3D9.DLL");
    ASSERT_NE(d3d, nullptr);
    EXPECT_TRUE(FreeLibrary(d3d));
    RegisterBuiltinModule(u"kxprobe.dll", {{"Probe", Probe}});
    HMODULE m = LoadLibraryW(u"C:\\Windows\\system32\\KXPROBE.DLL");
    ASSERT_NE(m, nullptr);
    FARPROC p = GetProcAddress(m, "Probe");
    ASSERT_NE(p, nullptr);
    p();
    EXPECT_EQ(g_probed, 99);
    EXPECT_EQ(GetProcAddress(m, "Other"), nullptr);
    FreeLibrary(m);
    UnregisterBuiltinModule(u"kxprobe.dll");
    EXPECT_EQ(LoadLibraryW(u"kxprobe.dll"), nullptr);
}

}  // namespace
