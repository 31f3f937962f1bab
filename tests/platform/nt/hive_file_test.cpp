// Hive persistence: round trip through a save and reload, saves cut short
// by a crash, and damaged files.
#include "support/io_fixture.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <unistd.h>

namespace kx::nt::test {
namespace {

class HiveFileTest : public IoTest {
protected:
    void SetUp() override
    {
        IoTest::SetUp();
        char pattern[] = "/tmp/kx_hive_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_path = m_dir + "/SYSTEM.hive";
    }

    void TearDown() override
    {
        RegistryDetachFile();
        std::remove(m_path.c_str());
        std::remove((m_path + ".tmp").c_str());
        rmdir(m_dir.c_str());
        IoTest::TearDown();
    }

    static HANDLE Create(const char16_t* path)
    {
        UNICODE_STRING name = Us(path);
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
        HANDLE key = nullptr;
        EXPECT_EQ(ZwCreateKey(&key, KEY_ALL_ACCESS, &attributes, 0, nullptr, 0, nullptr), STATUS_SUCCESS);
        return key;
    }

    static void Set(HANDLE key, const char16_t* valueName, ULONG type, const void* data, ULONG size)
    {
        UNICODE_STRING name = Us(valueName);
        ASSERT_EQ(ZwSetValueKey(key, &name, 0, type, const_cast<void*>(data), size), STATUS_SUCCESS);
    }

    // The stored value as (type, bytes); type 0xFFFFFFFF when missing.
    static std::pair<ULONG, std::vector<UCHAR>> Get(const char16_t* path, const char16_t* valueName)
    {
        UNICODE_STRING keyName = Us(path);
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes(&attributes, &keyName, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
        HANDLE key = nullptr;
        if (ZwOpenKey(&key, KEY_READ, &attributes) != STATUS_SUCCESS)
            return {0xFFFFFFFF, {}};
        UNICODE_STRING name = Us(valueName);
        alignas(8) UCHAR buffer[256];
        ULONG result = 0;
        NTSTATUS status = ZwQueryValueKey(key, &name, KeyValuePartialInformation, buffer, sizeof(buffer), &result);
        ZwClose(key);
        if (status != STATUS_SUCCESS)
            return {0xFFFFFFFF, {}};
        auto* info = reinterpret_cast<PKEY_VALUE_PARTIAL_INFORMATION>(buffer);
        return {info->Type, std::vector<UCHAR>(info->Data, info->Data + info->DataLength)};
    }

    static ULONG GetDword(const char16_t* path, const char16_t* valueName)
    {
        auto [type, bytes] = Get(path, valueName);
        ULONG v = 0xFFFFFFFF;
        if (type == REG_DWORD && bytes.size() == 4)
            std::memcpy(&v, bytes.data(), 4);
        return v;
    }

    std::vector<UCHAR> ReadFile() const
    {
        std::ifstream in(m_path, std::ios::binary);
        return std::vector<UCHAR>(std::istreambuf_iterator<char>(in), {});
    }

    void WriteFile(const std::string& path, const std::vector<UCHAR>& bytes) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::string m_dir;
    std::string m_path;
};

constexpr const char16_t* kSettings = u"\\Registry\\Machine\\Software\\Kelvanex\\Settings";

TEST_F(HiveFileTest, ValuesSurviveSaveAndReload)
{
    ASSERT_EQ(RegistryAttachFile(m_path), STATUS_SUCCESS);
    HANDLE top = Create(u"\\Registry\\Machine\\Software\\Kelvanex");
    HANDLE settings = Create(kSettings);
    const char16_t text[] = u"SPKOut00";
    const ULONG dword = 0xCAFE0001;
    const UCHAR blob[5] = {0, 0xFF, 0x10, 0x80, 0x7F};
    Set(settings, u"Name", REG_SZ, text, sizeof(text));
    Set(settings, u"Level", REG_DWORD, &dword, sizeof(dword));
    Set(settings, u"CurrentFormat258", REG_BINARY, blob, sizeof(blob));
    Set(settings, u"Empty", REG_BINARY, nullptr, 0);
    ZwClose(settings);
    ZwClose(top);

    // A restart: the hive in memory is gone, the file is all there is.
    RegistryReset();
    ASSERT_EQ(Get(kSettings, u"Level").first, 0xFFFFFFFFu);
    ASSERT_EQ(RegistryAttachFile(m_path), STATUS_SUCCESS);

    EXPECT_EQ(Get(kSettings, u"Name"),
              std::make_pair(REG_SZ, std::vector<UCHAR>(reinterpret_cast<const UCHAR*>(text),
                                                        reinterpret_cast<const UCHAR*>(text) + sizeof(text))));
    EXPECT_EQ(GetDword(kSettings, u"level"), dword);
    EXPECT_EQ(Get(kSettings, u"CurrentFormat258"),
              std::make_pair(REG_BINARY, std::vector<UCHAR>(blob, blob + sizeof(blob))));
    EXPECT_EQ(Get(kSettings, u"Empty"), std::make_pair(REG_BINARY, std::vector<UCHAR>()));
}

TEST_F(HiveFileTest, WithoutAutoSaveChangesWaitForAFlush)
{
    ASSERT_EQ(RegistryAttachFile(m_path), STATUS_SUCCESS);
    RegistrySetAutoSave(false);
    HANDLE top = Create(u"\\Registry\\Machine\\Software\\Kelvanex");
    const ULONG v = 42;
    Set(top, u"Level", REG_DWORD, &v, sizeof(v));
    const std::vector<UCHAR> before = ReadFile();
    EXPECT_EQ(ZwFlushKey(top), STATUS_SUCCESS);
    EXPECT_NE(ReadFile(), before);
    ZwClose(top);
    RegistryReset();
    ASSERT_EQ(RegistryAttachFile(m_path), STATUS_SUCCESS);
    EXPECT_EQ(GetDword(u"\\Registry\\Machine\\Software\\Kelvanex", u"Level"), v);
}

TEST_F(HiveFileTest, VolatileKeysAreNotSaved)
{
    ASSERT_EQ(RegistryAttachFile(m_path), STATUS_SUCCESS);
    UNICODE_STRING name = Us(u"\\Registry\\Machine\\Software\\Session");
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    HANDLE key = nullptr;
    ASSERT_EQ(ZwCreateKey(&key, KEY_ALL_ACCESS, &attributes, 0, nullptr, REG_OPTION_VOLATILE, nullptr), STATUS_SUCCESS);
    const ULONG one = 1;
    Set(key, u"Live", REG_DWORD, &one, sizeof(one));
    ZwClose(key);
    RegistryReset();
    ASSERT_EQ(RegistryAttachFile(m_path), STATUS_SUCCESS);
    EXPECT_EQ(GetDword(u"\\Registry\\Machine\\Software\\Session", u"Live"), 0xFFFFFFFFu);
}

TEST_F(HiveFileTest, SaveCutShortKeepsThePreviousHive)
{
    for (Hive::SaveFault fault : {Hive::SaveFault::BeforeRename, Hive::SaveFault::HalfWrittenTemp}) {
        SCOPED_TRACE(static_cast<int>(fault));
        RegistryReset();
        std::remove(m_path.c_str());
        ASSERT_EQ(RegistryAttachFile(m_path), STATUS_SUCCESS);
        HANDLE top = Create(u"\\Registry\\Machine\\Software\\Kelvanex");
        HANDLE settings = Create(kSettings);
        const ULONG before = 1111, after = 2222;
        Set(settings, u"Level", REG_DWORD, &before, sizeof(before));
        const std::vector<UCHAR> saved = ReadFile();

        RegistryHive().SetSaveFault(fault);
        Set(settings, u"Level", REG_DWORD, &after, sizeof(after));
        RegistryHive().SetSaveFault(Hive::SaveFault::None);
        ZwClose(settings);
        ZwClose(top);

        EXPECT_EQ(ReadFile(), saved) << "the hive file must be untouched";
        RegistryReset();
        ASSERT_EQ(RegistryAttachFile(m_path), STATUS_SUCCESS) << "the temp file left behind is ignored";
        EXPECT_EQ(GetDword(kSettings, u"Level"), before);
    }
}

// Builds a hive file around a payload with a valid header and CRC, so the
// structural checks behind the CRC are what is exercised.
std::vector<UCHAR> Framed(const std::vector<UCHAR>& payload)
{
    Hive h;
    std::vector<UCHAR> empty = h.Serialize();  // header + empty root
    std::vector<UCHAR> file(empty.begin(), empty.begin() + 8);
    uint32_t length = uint32_t(payload.size());
    uint32_t crc = 0xFFFFFFFFu;
    for (UCHAR b : payload) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i)
        file.push_back(UCHAR(length >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        file.push_back(UCHAR(crc >> (8 * i)));
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

struct PayloadWriter {
    std::vector<UCHAR> b;
    PayloadWriter& U16(uint16_t v) { b.push_back(UCHAR(v)); b.push_back(UCHAR(v >> 8)); return *this; }
    PayloadWriter& U32(uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(UCHAR(v >> (8 * i))); return *this; }
    PayloadWriter& Name(const std::u16string& s) { U16(uint16_t(s.size())); for (char16_t c : s) U16(c); return *this; }
};

TEST_F(HiveFileTest, DamagedFilesAreRejected)
{
    // A valid file to damage.
    ASSERT_EQ(RegistryAttachFile(m_path), STATUS_SUCCESS);
    HANDLE top = Create(u"\\Registry\\Machine\\Software\\Kelvanex");
    const ULONG v = 5;
    Set(top, u"Level", REG_DWORD, &v, sizeof(v));
    ZwClose(top);
    RegistryDetachFile();
    const std::vector<UCHAR> good = ReadFile();
    ASSERT_GT(good.size(), 16u);

    std::vector<std::pair<std::string, std::vector<UCHAR>>> damaged;
    for (size_t n = 0; n < good.size(); ++n)
        damaged.push_back({"truncated to " + std::to_string(n), std::vector<UCHAR>(good.begin(), good.begin() + n)});
    for (size_t i = 0; i < good.size(); i += 7) {
        auto copy = good;
        copy[i] ^= 0x5A;
        damaged.push_back({"byte " + std::to_string(i) + " flipped", copy});
    }
    auto longer = good;
    longer.push_back(0);
    damaged.push_back({"trailing byte", longer});
    damaged.push_back({"count past the end", Framed(PayloadWriter().Name(u"").U32(0xFFFFFFFF).b)});
    damaged.push_back({"sub-key count past the end", Framed(PayloadWriter().Name(u"").U32(0).U32(0x40000000).b)});
    damaged.push_back({"value longer than the file",
                       Framed(PayloadWriter().Name(u"").U32(1).Name(u"v").U32(REG_BINARY).U32(1000).b)});
    damaged.push_back({"named root", Framed(PayloadWriter().Name(u"Root").U32(0).U32(0).b)});
    damaged.push_back({"duplicate value names", Framed(PayloadWriter()
                                                           .Name(u"").U32(2)
                                                           .Name(u"a").U32(REG_DWORD).U32(0)
                                                           .Name(u"A").U32(REG_DWORD).U32(0)
                                                           .U32(0).b)});
    damaged.push_back({"unsorted sub-keys", Framed(PayloadWriter()
                                                       .Name(u"").U32(0).U32(2)
                                                       .Name(u"b").U32(0).U32(0)
                                                       .Name(u"a").U32(0).U32(0).b)});
    damaged.push_back({"backslash in a key name",
                       Framed(PayloadWriter().Name(u"").U32(0).U32(1).Name(u"a\\b").U32(0).U32(0).b)});
    PayloadWriter deep;
    deep.Name(u"").U32(0).U32(1);
    const size_t levels = Hive::kMaxDepth + 2;
    for (size_t i = 0; i < levels; ++i)
        deep.Name(u"k").U32(0).U32(i + 1 < levels ? 1 : 0);
    damaged.push_back({"nested too deep", Framed(deep.b)});

    for (const auto& [what, bytes] : damaged) {
        SCOPED_TRACE(what);
        WriteFile(m_path, bytes);
        RegistryReset();
        HANDLE marker = Create(u"\\Registry\\Machine\\Software\\InMemory");
        ZwClose(marker);
        EXPECT_EQ(RegistryAttachFile(m_path), STATUS_REGISTRY_CORRUPT);
        HANDLE key = nullptr;
        UNICODE_STRING name = Us(u"\\Registry\\Machine\\Software\\InMemory");
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
        EXPECT_EQ(ZwOpenKey(&key, KEY_READ, &attributes), STATUS_SUCCESS) << "the hive in memory stays";
        ZwClose(key);
        EXPECT_EQ(ReadFile(), bytes) << "a rejected file is left as it is";
    }
}

// Mutated payloads behind a valid header and CRC: each is either refused or
// accepted as a hive that saves back to the same bytes.
TEST_F(HiveFileTest, MutatedPayloadsAreRefusedOrRoundTrip)
{
    Hive source;
    {
        std::lock_guard<std::recursive_mutex> lock(source.Lock());
        auto a = source.CreateSubkey(*source.Root(), u"Alpha", false, nullptr);
        auto b = source.CreateSubkey(*a, u"Beta", false, nullptr);
        const UCHAR blob[6] = {1, 2, 3, 4, 5, 6};
        source.SetValue(*a, u"One", REG_BINARY, blob, sizeof(blob));
        source.SetValue(*b, u"Two", REG_DWORD, blob, 4);
        source.CreateSubkey(*source.Root(), u"Gamma", false, nullptr);
    }
    const std::vector<UCHAR> file = source.Serialize();
    const std::vector<UCHAR> payload(file.begin() + 16, file.end());

    std::mt19937 random(20261231);
    int accepted = 0;
    for (int round = 0; round < 1500; ++round) {
        std::vector<UCHAR> mutated = payload;
        int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e) {
            size_t at = random() % mutated.size();
            switch (random() % 3) {
            case 0: mutated[at] = UCHAR(random()); break;
            case 1: mutated.erase(mutated.begin() + long(at)); break;
            default: mutated.insert(mutated.begin() + long(at), UCHAR(random())); break;
            }
            if (mutated.empty())
                mutated.push_back(0);
        }
        std::vector<UCHAR> framed = Framed(mutated);
        Hive target;
        std::lock_guard<std::recursive_mutex> lock(target.Lock());
        if (!target.Deserialize(framed.data(), framed.size())) {
            EXPECT_TRUE(target.Root()->subkeys.empty()) << "a refused file leaves the hive alone";
            continue;
        }
        ++accepted;
        EXPECT_EQ(target.Serialize(), framed) << "round " << round;
    }
    EXPECT_LT(accepted, 1500);
}

}  // namespace
}  // namespace kx::nt::test
