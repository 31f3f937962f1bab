// Files and folders of the simulated PC: path mapping, confinement to the
// tree, dispositions, attributes and finding.
#include "support/desktop.h"

#include "win32/shellapi.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace kx::win32;
using namespace kx::win32::test;

namespace {

class Files : public ::testing::Test {
protected:
    TempRoot m_root;
    std::string Host(const std::string& rel) { return m_root.Path() + "/" + rel; }
    static bool Put(LPCWSTR path, const std::string& text)
    {
        HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        DWORD n = 0;
        BOOL ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
        CloseHandle(h);
        return ok && n == text.size();
    }
};

TEST_F(Files, DotDotCannotLeaveTheTree)
{
    struct Case {
        LPCWSTR path;
        std::u16string normalized;
    } cases[] = {
        {u"C:\\..\\..\\..\\etc\\passwd", u"C:\\etc\\passwd"},
        {u"C:/a/b/../../../x", u"C:\\x"},
        {u"C:\\a\\.\\b\\..\\c.", u"C:\\a\\c"},     // trailing dots go
        {u"\\..\\y", u"C:\\y"},                   // rooted without a drive: the current drive
        {u"d:rel\\..\\..\\z", u"D:\\z"},          // drive-relative on another drive: its top
    };
    for (auto& c : cases) {
        std::u16string n;
        ASSERT_TRUE(NormalizeWindowsPath(c.path, &n)) << kx::WideToUtf8(c.path);
        EXPECT_EQ(n, c.normalized) << kx::WideToUtf8(c.path);
        std::string host;
        ASSERT_TRUE(HostPathFor(c.path, &host));
        EXPECT_EQ(host.rfind(m_root.Path() + "/", 0), 0u) << host;
    }
    ASSERT_TRUE(Put(u"C:\\..\\..\\escape.txt", "x"));
    EXPECT_TRUE(std::filesystem::exists(Host("C/escape.txt")));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_root.Path()).parent_path() / "escape.txt"));
}

TEST_F(Files, ALinkInTheTreeDoesNotLeadOut)
{
    std::filesystem::path outside = std::filesystem::path(m_root.Path()).parent_path() /
                                    ("kx-outside-" + std::to_string(::getpid()));
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(Host("C"));
    std::filesystem::create_directory_symlink(outside, Host("C/link"));
    EXPECT_FALSE(Put(u"C:\\link\\planted.txt", "x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(std::filesystem::exists(outside / "planted.txt"));
    std::filesystem::remove_all(outside);
}

TEST_F(Files, BadNamesAndNetworkPathsAreRefused)
{
    for (LPCWSTR bad : {u"C:\\a<b", u"C:\\x|y", u"\\\\server\\share\\f", u"", u"C:\\a\"b"}) {
        HANDLE h = CreateFileW(bad, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE) << kx::WideToUtf8(bad);
    }
}

TEST_F(Files, NamesMatchWhateverTheirCase)
{
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Mornvale Data", nullptr));
    EXPECT_FALSE(CreateDirectoryW(u"C:\\MORNVALE DATA", nullptr));  // the same folder
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ASSERT_TRUE(Put(u"C:\\MORNVALE DATA\\Readme.TXT", "hello"));
    EXPECT_TRUE(std::filesystem::exists(Host("C/Mornvale Data/Readme.TXT")));
    HANDLE h = CreateFileW(u"c:\\mornvale data\\README.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[16] = {};
    DWORD n = 0;
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "hello");
    EXPECT_EQ(GetFileSize(h, nullptr), 5u);
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // at the end: success, nothing read
    EXPECT_EQ(n, 0u);
    CloseHandle(h);
}

TEST_F(Files, DispositionsAndTheirErrors)
{
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;
    } cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS},          {CREATE_NEW, true, false, ERROR_FILE_EXISTS},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS},       {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND}, {OPEN_EXISTING, true, true, ERROR_SUCCESS},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS},         {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND}, {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS},
    };
    for (auto& c : cases) {
        DeleteFileW(u"C:\\f.bin");
        if (c.exists) {
            ASSERT_TRUE(Put(u"C:\\f.bin", "abc"));
        }
        HANDLE h = CreateFileW(u"C:\\f.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
        DWORD err = GetLastError();
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.disposition << " exists " << c.exists;
        EXPECT_EQ(err, c.error) << c.disposition << " exists " << c.exists;
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    HANDLE h = CreateFileW(u"C:\\NoFolder\\f.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(Files, HiddenAndReadOnlyAttributesPersistAndAct)
{
    ASSERT_TRUE(Put(u"C:\\secret.dat", "s"));
    EXPECT_EQ(GetFileAttributesW(u"C:\\secret.dat"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_TRUE(SetFileAttributesW(u"C:\\secret.dat", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    SetFileSystemRoot(m_root.Path());  // re-read from the tree
    EXPECT_EQ(GetFileAttributesW(u"C:\\SECRET.DAT"), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(DeleteFileW(u"C:\\secret.dat"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(CreateFileW(u"C:\\secret.dat", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileAttributesW(u"C:\\secret.dat", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileW(u"C:\\secret.dat"));
    EXPECT_EQ(GetFileAttributesW(u"C:\\secret.dat"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW(u"C:\\nofolder\\x"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // The attribute store is not a file of any drive.
    WIN32_FIND_DATAW fd;
    HANDLE f = FindFirstFileW(u"C:\\*", &fd);
    if (f != INVALID_HANDLE_VALUE) {
        do
            EXPECT_NE(std::u16string(fd.cFileName), u".attributes");
        while (FindNextFileW(f, &fd));
        FindClose(f);
    }
}

TEST_F(Files, FindListsMatchesInNameOrder)
{
    CreateDirectoryW(u"C:\\Profile", nullptr);
    for (LPCWSTR name : {u"C:\\Profile\\b.xml", u"C:\\Profile\\A.xml", u"C:\\Profile\\c.txt", u"C:\\Profile\\noext"})
        ASSERT_TRUE(Put(name, "1"));
    CreateDirectoryW(u"C:\\Profile\\Sub", nullptr);
    auto list = [](LPCWSTR pattern) {
        std::vector<std::u16string> names;
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW(pattern, &fd);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        do
            names.push_back(fd.cFileName);
        while (FindNextFileW(h, &fd));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        FindClose(h);
        return names;
    };
    EXPECT_EQ(list(u"C:\\Profile\\*.XML"), (std::vector<std::u16string>{u"A.xml", u"b.xml"}));
    EXPECT_EQ(list(u"C:\\Profile\\*.*"),
              (std::vector<std::u16string>{u".", u"..", u"A.xml", u"b.xml", u"c.txt", u"noext", u"Sub"}));
    EXPECT_EQ(list(u"C:\\Profile\\?.txt"), (std::vector<std::u16string>{u"c.txt"}));
    EXPECT_EQ(list(u"C:\\Profile\\*."), (std::vector<std::u16string>{u".", u"..", u"noext", u"Sub"}));
    WIN32_FIND_DATAW fd;
    EXPECT_EQ(FindFirstFileW(u"C:\\Profile\\*.wav", &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    HANDLE h = FindFirstFileW(u"C:\\Profile\\Sub", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);
}

TEST_F(Files, FoldersAndMoves)
{
    EXPECT_FALSE(CreateDirectoryW(u"C:\\a\\b", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(MakeSureDirectoryPathExists("C:\\ProgramData\\Mornvale\\Profile\\"));
    EXPECT_EQ(GetFileAttributesW(u"C:\\ProgramData\\Mornvale\\Profile"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    ASSERT_TRUE(Put(u"C:\\ProgramData\\Mornvale\\one.txt", "1"));
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\ProgramData\\Mornvale"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    ASSERT_TRUE(Put(u"C:\\ProgramData\\Mornvale\\two.txt", "2"));
    EXPECT_FALSE(MoveFileW(u"C:\\ProgramData\\Mornvale\\one.txt", u"C:\\ProgramData\\Mornvale\\two.txt"));
    EXPECT_TRUE(MoveFileExW(u"C:\\ProgramData\\Mornvale\\one.txt", u"C:\\ProgramData\\Mornvale\\two.txt",
                            MOVEFILE_REPLACE_EXISTING));
    EXPECT_TRUE(CopyFileW(u"C:\\ProgramData\\Mornvale\\two.txt", u"C:\\copy.txt", TRUE));
    EXPECT_FALSE(CopyFileW(u"C:\\ProgramData\\Mornvale\\two.txt", u"C:\\copy.txt", TRUE));
    std::ifstream in(Host("C/copy.txt"));
    std::string text;
    in >> text;
    EXPECT_EQ(text, "1");
}

TEST_F(Files, FolderChainsAreMadeWithWideNames)
{
    const WCHAR* deep = u"C:\\Users\\\u00c5sa\\AppData\\\u6f22\\Mornvale";
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, deep, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(GetFileAttributesW(deep), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, deep, nullptr), ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(Put(u"C:\\file", "x"));
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"C:\\file\\sub", nullptr), ERROR_ALREADY_EXISTS);
    SetFolderWriteDenied(u"C:\\Users", true);
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"C:\\Users\\Bo\\Data", nullptr), ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetFileAttributesW(u"C:\\Users\\Bo"), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(MakeSureDirectoryPathExists("C:\\Users\\Bo\\Data\\"));
    ClearFileFaults();
}

TEST_F(Files, ProgramPathGivesTheModuleNameAndCurrentFolder)
{
    SetProgramPath(u"C:\\Program Files\\Mornvale\\Mornvale.exe");
    WCHAR buf[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
    EXPECT_EQ(std::u16string(buf, n), u"C:\\Program Files\\Mornvale\\Mornvale.exe");
    WCHAR small[8];
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 8), 8u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::u16string(small), u"C:\\Prog");
    n = GetCurrentDirectoryW(MAX_PATH, buf);
    EXPECT_EQ(std::u16string(buf, n), u"C:\\Program Files\\Mornvale");
    std::u16string full;
    ASSERT_TRUE(NormalizeWindowsPath(u"setting.ini", &full));
    EXPECT_EQ(full, u"C:\\Program Files\\Mornvale\\setting.ini");
}

TEST_F(Files, PointerSizeAndEndOfFile)
{
    HANDLE h = CreateFileW(u"C:\\p.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n;
    WriteFile(h, "0123456789", 10, &n, nullptr);
    EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
    char c[4];
    ReadFile(h, c, 4, &n, nullptr);
    EXPECT_EQ(std::string(c, n), "6789");
    EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    SetFilePointer(h, 3, nullptr, FILE_BEGIN);
    EXPECT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 3u);
    CloseHandle(h);
    h = CreateFileW(u"C:\\p.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(h);
}

TEST_F(Files, AWriteDeniedFolderRefusesEveryChangeButReading)
{
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Locked", nullptr));
    ASSERT_TRUE(Put(u"C:\\Locked\\old.txt", "old"));
    SetFolderWriteDenied(u"c:\\locked\\", true);
    struct Change {
        const char* what;
        BOOL done;
    } changes[] = {
        {"create", Put(u"C:\\Locked\\new.txt", "x")},
        {"overwrite", Put(u"C:\\Locked\\old.txt", "x")},
        {"delete", DeleteFileW(u"C:\\Locked\\old.txt")},
        {"rename out", MoveFileExW(u"C:\\Locked\\old.txt", u"C:\\moved.txt", 0)},
        {"copy in", CopyFileW(u"C:\\Locked\\old.txt", u"C:\\Locked\\copy.txt", FALSE)},
        {"subfolder", CreateDirectoryW(u"C:\\Locked\\Sub", nullptr)},
    };
    for (const Change& c : changes)
        EXPECT_FALSE(c.done) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    HANDLE h = CreateFileW(u"C:\\Locked\\old.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char c[8];
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(h, c, sizeof c, &n, nullptr));
    EXPECT_EQ(std::string(c, n), "old");
    CloseHandle(h);
    EXPECT_TRUE(Put(u"C:\\LockedNot.txt", "x")) << "a sibling whose name starts alike is not inside";
    SetFolderWriteDenied(u"C:\\Locked", false);
    EXPECT_TRUE(Put(u"C:\\Locked\\new.txt", "x"));
}

TEST_F(Files, TheNthReadOrWriteMovesHalfItsBytesAndFails)
{
    FailNthFileWrite(2);
    HANDLE h = CreateFileW(u"C:\\f.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "0123", 4, &n, nullptr));
    EXPECT_FALSE(WriteFile(h, "456789", 6, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(n, 3u);
    EXPECT_TRUE(WriteFile(h, "!", 1, &n, nullptr)) << "the failure happens once";
    FailNthFileRead(1);
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    char c[16];
    EXPECT_FALSE(ReadFile(h, c, 8, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_READ_FAULT));
    EXPECT_EQ(std::string(c, n), "0123");
    FailNthFileRead(1);
    ClearFileFaults();
    EXPECT_TRUE(ReadFile(h, c, 8, &n, nullptr));
    EXPECT_EQ(std::string(c, n), "456!");
    CloseHandle(h);
}

}  // namespace
