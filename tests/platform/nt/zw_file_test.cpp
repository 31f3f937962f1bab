// File services: "\SystemRoot\" reads at an offset, sizes, and names that
// would leave the system folder.
#include "support/io_fixture.h"

#include "base/wstring.h"

#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::nt::test {
namespace {

class ZwFileTest : public IoTest {
protected:
    void SetUp() override
    {
        IoTest::SetUp();
        char pattern[] = "/tmp/kx_sysroot_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_top = pattern;
        m_root = m_top + "/Windows";
        ASSERT_EQ(mkdir(m_root.c_str(), 0755), 0);
        ASSERT_EQ(mkdir((m_root + "/System32").c_str(), 0755), 0);
        for (int i = 0; i < 256; ++i)
            m_data.push_back(char(i));
        Write(m_root + "/System32/filter.dat", m_data);
        Write(m_top + "/secret.txt", "outside");
        ASSERT_EQ(symlink((m_top + "/secret.txt").c_str(), (m_root + "/System32/link.txt").c_str()), 0);
        SetSystemRoot(m_root);
    }

    void TearDown() override
    {
        std::remove((m_root + "/System32/link.txt").c_str());
        std::remove((m_root + "/System32/filter.dat").c_str());
        rmdir((m_root + "/System32").c_str());
        rmdir(m_root.c_str());
        std::remove((m_top + "/secret.txt").c_str());
        rmdir(m_top.c_str());
        IoTest::TearDown();
    }

    static void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static NTSTATUS Open(const char16_t* path, HANDLE* file, ACCESS_MASK access = GENERIC_READ,
                         ULONG options = FILE_SYNCHRONOUS_IO_NONALERT | FILE_NON_DIRECTORY_FILE)
    {
        UNICODE_STRING name = Us(path);
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
        IO_STATUS_BLOCK iosb = {};
        NTSTATUS status = ZwCreateFile(file, access, &attributes, &iosb, nullptr, FILE_ATTRIBUTE_NORMAL,
                                       FILE_SHARE_READ, FILE_OPEN, options, nullptr, 0);
        EXPECT_EQ(iosb.Status, status);
        if (status == STATUS_SUCCESS) {
            EXPECT_EQ(iosb.Information, FILE_OPENED);
        }
        return status;
    }

    std::string m_top;
    std::string m_root;
    std::string m_data;
};

TEST_F(ZwFileTest, ReadsAtAnOffsetAndReportsTheSize)
{
    HANDLE file = nullptr;
    ASSERT_EQ(Open(u"\\SystemRoot\\system32\\FILTER.DAT", &file), STATUS_SUCCESS);

    FILE_STANDARD_INFORMATION info = {};
    IO_STATUS_BLOCK iosb = {};
    ASSERT_EQ(ZwQueryInformationFile(file, &iosb, &info, sizeof(info), FileStandardInformation), STATUS_SUCCESS);
    EXPECT_EQ(info.EndOfFile.QuadPart, 256);
    EXPECT_FALSE(info.Directory);

    struct Case {
        LONGLONG offset;
        ULONG length;
        NTSTATUS status;
        ULONG_PTR read;
    } cases[] = {
        {0, 16, STATUS_SUCCESS, 16},
        {200, 16, STATUS_SUCCESS, 16},
        {250, 16, STATUS_SUCCESS, 6},  // short read at the end
        {256, 16, STATUS_END_OF_FILE, 0},
        {100000, 1, STATUS_END_OF_FILE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        UCHAR buffer[16] = {};
        LARGE_INTEGER offset;
        offset.QuadPart = c.offset;
        iosb = {};
        EXPECT_EQ(ZwReadFile(file, nullptr, nullptr, nullptr, &iosb, buffer, c.length, &offset, nullptr), c.status);
        EXPECT_EQ(iosb.Information, c.read);
        for (ULONG_PTR i = 0; i < c.read; ++i)
            EXPECT_EQ(buffer[i], UCHAR(c.offset + LONGLONG(i)));
    }

    // Without an offset a synchronous file reads on from where the last read ended.
    UCHAR next[4];
    LARGE_INTEGER at;
    at.QuadPart = 10;
    ASSERT_EQ(ZwReadFile(file, nullptr, nullptr, nullptr, &iosb, next, 4, &at, nullptr), STATUS_SUCCESS);
    ASSERT_EQ(ZwReadFile(file, nullptr, nullptr, nullptr, &iosb, next, 4, nullptr, nullptr), STATUS_SUCCESS);
    EXPECT_EQ(next[0], 14);

    iosb = {};
    EXPECT_EQ(ZwQueryInformationFile(file, &iosb, &info, sizeof(info) - 1, FileStandardInformation),
              STATUS_INFO_LENGTH_MISMATCH);
    EXPECT_EQ(ZwClose(file), STATUS_SUCCESS);
}

TEST_F(ZwFileTest, NamesOutsideTheSystemFolderAreRefused)
{
    struct Case {
        const char16_t* path;
        NTSTATUS status;
    } cases[] = {
        {u"\\SystemRoot\\..\\secret.txt", STATUS_OBJECT_NAME_INVALID},
        {u"\\SystemRoot\\System32\\..\\..\\secret.txt", STATUS_OBJECT_NAME_INVALID},
        {u"\\SystemRoot\\System32\\.\\filter.dat", STATUS_OBJECT_NAME_INVALID},
        {u"\\SystemRoot\\System32/../../secret.txt", STATUS_OBJECT_NAME_INVALID},
        {u"\\SystemRoot\\System32\\\\filter.dat", STATUS_OBJECT_NAME_INVALID},
        {u"\\SystemRoot\\System32\\link.txt", STATUS_ACCESS_DENIED},
        {u"\\??\\C:\\secret.txt", STATUS_OBJECT_PATH_NOT_FOUND},
        {u"\\SystemRoot\\System32\\missing.dat", STATUS_OBJECT_NAME_NOT_FOUND},
        {u"\\SystemRoot\\System\\filter.dat", STATUS_OBJECT_PATH_NOT_FOUND},
        {u"\\SystemRoot\\System32", STATUS_FILE_IS_A_DIRECTORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.path));
        HANDLE file = reinterpret_cast<HANDLE>(1);
        EXPECT_EQ(Open(c.path, &file), c.status);
        EXPECT_EQ(file, nullptr);
    }
}

TEST_F(ZwFileTest, TheSystemFolderIsReadOnly)
{
    HANDLE file = nullptr;
    EXPECT_EQ(Open(u"\\SystemRoot\\System32\\filter.dat", &file, GENERIC_WRITE), STATUS_ACCESS_DENIED);
    EXPECT_EQ(Open(u"\\SystemRoot\\System32\\filter.dat", &file, FILE_READ_DATA | FILE_WRITE_DATA),
              STATUS_ACCESS_DENIED);
    // A handle without read access cannot read.
    ASSERT_EQ(Open(u"\\SystemRoot\\System32\\filter.dat", &file, FILE_READ_ATTRIBUTES), STATUS_SUCCESS);
    UCHAR byte;
    LARGE_INTEGER offset = {};
    IO_STATUS_BLOCK iosb = {};
    EXPECT_EQ(ZwReadFile(file, nullptr, nullptr, nullptr, &iosb, &byte, 1, &offset, nullptr), STATUS_ACCESS_DENIED);
    ZwClose(file);
}

}  // namespace
}  // namespace kx::nt::test
