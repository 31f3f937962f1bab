#include "mfc/FileFind.h"
#include "base/wstring.h"
#include "win32/sim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

std::string Utf8(const CString& s) { return kx::WideToUtf8(s.Str()); }

class FileFindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kx-mfc-find-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        kx::win32::SetFileSystemRoot(m_root);
        ASSERT_TRUE(::CreateDirectoryW(u"C:\\Data", nullptr));
        ASSERT_TRUE(::CreateDirectoryW(u"C:\\Data\\Profile", nullptr));
        Write(u"C:\\Data\\setting.ini", "[Setting]\n");
        Write(u"C:\\Data\\notes.txt", "12345");
        Write(u"C:\\Data\\Profile\\a.profile", "x");
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    static void Write(const WCHAR* path, const std::string& text)
    {
        HANDLE h = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
        ::CloseHandle(h);
    }

    std::string m_root;
};

TEST_F(FileFindTest, EnumeratesEveryEntryWithItsFullPath)
{
    CFileFind finder;
    std::map<std::string, std::string> found;  // path -> kind and size
    BOOL more = finder.FindFile(u"C:\\Data\\*.*");
    ASSERT_TRUE(more);
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots())
            continue;
        found[Utf8(finder.GetFilePath())] =
            finder.IsDirectory() ? "dir" : "file " + std::to_string(finder.GetLength());
    }
    EXPECT_EQ(found, (std::map<std::string, std::string>{{"C:\\Data\\Profile", "dir"},
                                                         {"C:\\Data\\notes.txt", "file 5"},
                                                         {"C:\\Data\\setting.ini", "file 10"}}));
    EXPECT_EQ(Utf8(finder.GetRoot()), "C:\\Data\\");
}

TEST_F(FileFindTest, NamePartsOfOneMatch)
{
    CFileFind finder;
    ASSERT_TRUE(finder.FindFile(u"C:\\Data\\*.ini"));
    EXPECT_FALSE(finder.FindNextFile()) << "the only match";
    EXPECT_EQ(Utf8(finder.GetFileName()), "setting.ini");
    EXPECT_EQ(Utf8(finder.GetFileTitle()), "setting");
    EXPECT_FALSE(finder.IsDirectory());
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_EQ(Utf8(finder.GetFileName()), "setting.ini") << "stays on the last entry";
}

TEST_F(FileFindTest, NothingMatchesOrBadPatterns)
{
    CFileFind finder;
    EXPECT_FALSE(finder.FindFile(u"C:\\Data\\*.wav"));
    EXPECT_FALSE(finder.FindFile(u"C:\\Missing\\*.*"));
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_TRUE(finder.GetFilePath().IsEmpty());
    std::u16string tooLong = u"C:\\" + std::u16string(400, u'a');
    EXPECT_FALSE(finder.FindFile(tooLong.c_str()));
}

}  // namespace
