// CKernelFile over the system folder of the simulated PC: opening from the
// system root or by full path, the three seek origins, reads that advance
// the position and end short at the end of the file, and a handle the
// destructor closes.
#include "KernelFile.h"
#include "TempPath.h"

#include "nt/ob.h"
#include "nt/sim.h"
#include "nt/verifier.h"
#include "nt/zw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class KernelFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        m_root = kx::test::ProcessTempPath(std::string("kernel-file-") +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_root / "Folder");
        std::ofstream(m_root / "Folder" / "Data.bin", std::ios::binary) << "0123456789";
        kx::nt::SetSystemRoot(m_root.string());
    }
    void TearDown() override
    {
        kx::nt::SetSystemRoot("");
        std::filesystem::remove_all(m_root);
        EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
    }
    std::filesystem::path m_root;
};

TEST_F(KernelFileTest, OpensFromTheSystemRootOrByItsFullPathAndRefusesTheRest)
{
    const std::u16string tooLong(kKernelFileMaxPathChars, u'a');
    const struct {
        const char16_t* path;
        BOOLEAN fromSystemRoot;
        ULONG opened;
    } cases[] = {
        {u"Folder\\Data.bin", TRUE, 1},
        {u"folder\\DATA.BIN", TRUE, 1},  // names compare without case
        {u"\\SystemRoot\\Folder\\Data.bin", FALSE, 1},
        {u"Folder\\Missing.bin", TRUE, 0},
        {u"Folder", TRUE, 0},  // a folder is not a file
        {u"..\\Data.bin", TRUE, 0},
        {tooLong.c_str(), TRUE, 0},
        {nullptr, TRUE, 0},
    };
    for (const auto& c : cases) {
        CKernelFile file;
        EXPECT_EQ(file.Open(c.path, c.fromSystemRoot), c.opened) << (c.path ? c.path[0] : '-');
        ULONGLONG size = 0;
        EXPECT_EQ(file.Size(&size), c.opened);
        if (c.opened) {
            EXPECT_EQ(size, 10u);
        }
    }
}

TEST_F(KernelFileTest, ReadsAdvanceFromWhereTheSeekPutThePosition)
{
    CKernelFile file;
    ASSERT_EQ(file.Open(u"Folder\\Data.bin", TRUE), 1u);
    char buffer[16] = {};
    ULONG read = 0;
    const struct {
        LONG offset;
        ULONG origin;  // -1: no seek before the read
        ULONG count;
        const char* expected;
    } steps[] = {
        {0, ~0u, 3, "012"},
        {0, ~0u, 3, "345"},                          // the position moved on
        {2, KernelFileFromStart, 2, "23"},
        {3, KernelFileFromCurrent, 2, "78"},
        {-4, KernelFileFromEnd, 16, "6789"},          // ends short at the end
        {0, ~0u, 4, ""},                              // nothing left
        {20, KernelFileFromStart, 4, ""},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.expected);
        if (s.origin != ~0u)
            file.Seek(s.offset, s.origin);
        std::fill(std::begin(buffer), std::end(buffer), 0);
        const ULONG result = file.Read(buffer, s.count, &read);
        EXPECT_EQ(std::string(buffer, read), s.expected);
        // Data read: 1; at or past the end: 0 and nothing read.
        EXPECT_EQ(result, *s.expected ? 1u : 0u);
    }
    file.Close();
    EXPECT_EQ(file.Read(buffer, 1, &read), 0u);
    EXPECT_EQ(read, 0u);
}

TEST_F(KernelFileTest, TheDestructorClosesAFileStillOpen)
{
    const ULONG before = ObOpenHandleCount();
    {
        CKernelFile file;
        ASSERT_EQ(file.Open(u"Folder\\Data.bin", TRUE), 1u);
        EXPECT_EQ(ObOpenHandleCount(), before + 1);
        // Opening again closes the first handle; a failed open leaves none.
        ASSERT_EQ(file.Open(u"Folder\\Data.bin", TRUE), 1u);
        EXPECT_EQ(ObOpenHandleCount(), before + 1);
        ASSERT_EQ(file.Open(u"Folder\\Missing.bin", TRUE), 0u);
        EXPECT_EQ(ObOpenHandleCount(), before);
        ASSERT_EQ(file.Open(u"Folder\\Data.bin", TRUE), 1u);
    }
    EXPECT_EQ(ObOpenHandleCount(), before);
}

}  // namespace
