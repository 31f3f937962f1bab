// The filter data loader on files in a simulated system folder: the
// generator's file reads back into its 13 records, damaged files and failed
// allocations leave an empty table and no pool block behind, and the table
// operations.
#include "EngineAlloc.h"
#include "FilterData.h"
#include "ShippedRooms.h"

#include "nt/sim.h"
#include "nt/verifier.h"
#include "nt/zw.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

using kx::filterdata::Record;

namespace {

constexpr char kFileName[] = "Kestflt.dll";
const ULONG kEngineTag = kEnginePoolTag;

// The generator's records and file, made once.
const std::vector<Record>& ShippedRecords()
{
    static const std::vector<Record> records = [] {
        std::vector<Record> r;
        EXPECT_TRUE(kx::filterdata::BuildShippedRecords(&r));
        return r;
    }();
    return records;
}

std::vector<uint8_t> FileOf(const std::vector<Record>& records)
{
    return kx::filterdata::BuildFilterDataFile(records, kx::filterdata::ShippedPreamble());
}

class FilterDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        m_root = kx::test::ProcessTempPath(std::string("filters-") +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_root);
        kx::nt::SetSystemRoot(m_root.string());
        m_blocks = NtPoolOutstandingBlocksWithTag(NT_POOL_OWNER_ANY, kEngineTag);
    }
    void TearDown() override
    {
        NtVerifierClearFaultInjection();
        kx::nt::SetSystemRoot("");
        std::filesystem::remove_all(m_root);
    }

    void Install(const char* folder, const std::vector<uint8_t>& bytes)
    {
        std::filesystem::create_directories(m_root / folder);
        std::ofstream(m_root / folder / kFileName, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static bool Empty(const FILTER_DATA_TABLE& table)
    {
        for (const UCHAR* r : table.Records)
            if (r)
                return false;
        return true;
    }
    // The table holds exactly these records.
    static void ExpectRecords(const FILTER_DATA_TABLE& table, const std::vector<Record>& records)
    {
        for (size_t r = 0; r < kFilterRecordCount; ++r) {
            ASSERT_NE(table.Records[r], nullptr) << "record " << r;
            EXPECT_EQ(FilterRecordLength(table.Records[r]), records[r].size()) << "record " << r;
            EXPECT_TRUE(std::equal(records[r].begin(), records[r].end(), table.Records[r])) << "record " << r;
        }
    }
    ULONG LiveEngineBlocks() const { return NtPoolOutstandingBlocksWithTag(NT_POOL_OWNER_ANY, kEngineTag) - m_blocks; }

    std::filesystem::path m_root;
    ULONG m_blocks = 0;
};

TEST_F(FilterDataTest, TheGeneratorsFileLoadsBackIntoItsThirteenRecords)
{
    Install("System32", FileOf(ShippedRecords()));
    FILTER_DATA_TABLE table = {};
    ASSERT_EQ(LoadFilterData(&table, kFileName), 1u);
    ExpectRecords(table, ShippedRecords());
    EXPECT_EQ(LiveEngineBlocks(), kFilterRecordCount);
    FreeFilterData(&table);
    EXPECT_TRUE(Empty(table));
    EXPECT_EQ(LiveEngineBlocks(), 0u);
}

// The file in resources/ is the generator's output as it stands.
TEST_F(FilterDataTest, TheShippedFileIsWhatTheGeneratorWrites)
{
    std::ifstream shipped(KX_RESOURCES_DIR "/Kestflt.dll", std::ios::binary);
    ASSERT_TRUE(shipped) << "resources/Kestflt.dll is missing";
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(bytes == FileOf(ShippedRecords())) << "run kelvanex-make-filter-data to write it again";
}

TEST_F(FilterDataTest, TheSystemFolderComesBeforeSystem32)
{
    std::vector<Record> other = ShippedRecords();
    std::swap(other[0], other[1]);
    Install("System32", FileOf(other));
    FILTER_DATA_TABLE table = {};
    ASSERT_EQ(LoadFilterData(&table, kFileName), 1u);
    ExpectRecords(table, other);
    FreeFilterData(&table);

    Install("System", FileOf(ShippedRecords()));
    ASSERT_EQ(LoadFilterData(&table, kFileName), 1u);
    ExpectRecords(table, ShippedRecords());
    FreeFilterData(&table);
}

TEST_F(FilterDataTest, APresentTableIsKeptAndAMissingFileLeavesTheTableEmpty)
{
    FILTER_DATA_TABLE table = {};
    EXPECT_EQ(LoadFilterData(&table, kFileName), 0u);
    EXPECT_TRUE(Empty(table));
    // Present: nothing is read, even without a file.
    UCHAR record[kFilterHeaderBytes] = {2, kFilterHeaderBytes};
    table.Records[0] = record;
    EXPECT_EQ(LoadFilterData(&table, kFileName), 1u);
    EXPECT_EQ(table.Records[0], record);
    EXPECT_EQ(table.Records[1], nullptr);
    EXPECT_EQ(LiveEngineBlocks(), 0u);
}

// Damaged files are refused whole: the table stays empty and every record
// read so far goes back to the pool.
TEST_F(FilterDataTest, DamagedFilesAreRefusedWithoutALeak)
{
    auto setLength = [](std::vector<Record>* records, size_t r, uint32_t length) {
        for (int i = 0; i < 4; ++i)
            (*records)[r][1 + i] = static_cast<uint8_t>(length >> (8 * i));
    };
    const size_t total = FileOf(ShippedRecords()).size();
    const size_t lastRecord = ShippedRecords().back().size();
    struct Case {
        const char* name;
        std::function<void(std::vector<Record>*)> records;  // plain records
        std::function<void(std::vector<uint8_t>*)> file;    // the scrambled file
    } cases[] = {
        {"shorter than the records' offset", nullptr, [](auto* f) { f->resize(kFilterDataOffset - 1); }},
        {"no records", nullptr, [](auto* f) { f->resize(kFilterDataOffset); }},
        {"cut in a header", nullptr, [&](auto* f) { f->resize(total - lastRecord + 4); }},
        {"cut in a body", nullptr, [](auto* f) { f->pop_back(); }},
        {"length 0", [&](auto* r) { setLength(r, 0, 0); }, nullptr},
        {"length below the header", [&](auto* r) { setLength(r, 3, kFilterHeaderBytes - 1); }, nullptr},
        {"length past the file", [&](auto* r) { setLength(r, 12, static_cast<uint32_t>(lastRecord + 1)); }, nullptr},
        {"length 4 GiB - 1", [&](auto* r) { setLength(r, 5, 0xFFFFFFFFu); }, nullptr},
        {"scrambled with another key position", nullptr,
         [](auto* f) {
             ApplyRunningKey(f->data() + kFilterDataOffset, f->size() - kFilterDataOffset, 0);
             ApplyRunningKey(f->data() + kFilterDataOffset, f->size() - kFilterDataOffset, 1);
         }},
    };
    for (const Case& c : cases) {
        std::vector<Record> records = ShippedRecords();
        if (c.records)
            c.records(&records);
        std::vector<uint8_t> file = FileOf(records);
        if (c.file)
            c.file(&file);
        Install("System32", file);
        FILTER_DATA_TABLE table = {};
        EXPECT_EQ(LoadFilterData(&table, kFileName), 0u) << c.name;
        EXPECT_TRUE(Empty(table)) << c.name;
        EXPECT_EQ(LiveEngineBlocks(), 0u) << c.name;
    }
}

// Every allocation the load makes fails once in turn: each refusal leaves
// an empty table and nothing allocated.
TEST_F(FilterDataTest, AFailedAllocationAnywhereLeavesAnEmptyTable)
{
    Install("System32", FileOf(ShippedRecords()));
    ULONG failures = 0;
    for (ULONG n = 1;; ++n) {
        ASSERT_LT(n, 1000u);
        NtVerifierClearFaultInjection();
        NtVerifierFailNthAllocation(n);
        FILTER_DATA_TABLE table = {};
        const ULONG loaded = LoadFilterData(&table, kFileName);
        const bool injected = NtVerifierInjectedFailureCount() > 0;
        NtVerifierClearFaultInjection();
        if (!injected) {
            ASSERT_EQ(loaded, 1u);
            ExpectRecords(table, ShippedRecords());
            FreeFilterData(&table);
            break;
        }
        ++failures;
        EXPECT_EQ(loaded, 0u) << "allocation " << n;
        EXPECT_TRUE(Empty(table)) << "allocation " << n;
        EXPECT_EQ(LiveEngineBlocks(), 0u) << "allocation " << n;
    }
    EXPECT_GE(failures, kFilterRecordCount);
}

TEST_F(FilterDataTest, CopyClearAndFreeOfEmptyAndPresentTables)
{
    UCHAR a[kFilterHeaderBytes] = {2, kFilterHeaderBytes}, b[kFilterHeaderBytes] = {2, kFilterHeaderBytes};
    FILTER_DATA_TABLE empty = {}, target = {};
    target.Records[4] = a;
    EXPECT_EQ(CopyFilterData(&empty, &target), 0u);
    EXPECT_TRUE(Empty(target));

    FILTER_DATA_TABLE source = {};
    source.Records[0] = a;
    source.Records[12] = b;
    EXPECT_EQ(CopyFilterData(&source, &target), 1u);
    EXPECT_EQ(target.Records[0], a);
    EXPECT_EQ(target.Records[12], b);
    EXPECT_EQ(ClearFilterData(&target), &target);
    EXPECT_TRUE(Empty(target));

    FreeFilterData(&empty);
    EXPECT_TRUE(Empty(empty));
}

// The keystream: key byte t mod 29 plus a counter of whole keys, taken
// modulo 256, from any starting position.
TEST(RunningKeyTest, KeyBytesGainOneEveryTwentyNineAndMayStartAnywhere)
{
    std::vector<UCHAR> stream(29 * 300, 0);
    ApplyRunningKey(stream.data(), stream.size(), 0);
    for (size_t t = 0; t < stream.size(); t += 97)
        EXPECT_EQ(stream[t], static_cast<UCHAR>(kFilterDataKey[t % 29] + t / 29)) << t;
    std::vector<UCHAR> tail(stream.size() - 1000, 0);
    ApplyRunningKey(tail.data(), tail.size(), 1000);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), stream.begin() + 1000));
}

}  // namespace
