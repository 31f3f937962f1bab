#include "IniReader.h"

#include "base/wstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Read {
    IniRecordKind kind;
    ULONG line;
    std::string subKey, name, reason;
    ULONG type = 0, version = 0;
    std::vector<UCHAR> data;
};

std::vector<Read> ReadAll(const std::string& text)
{
    CIniReader reader(text.data(), text.size());
    auto record = std::make_unique<IniRecord>();
    std::vector<Read> out;
    while (reader.Next(record.get())) {
        Read r{record->kind, record->lineNumber, kx::WideToUtf8(record->subKey), kx::WideToUtf8(record->name),
               record->reason ? record->reason : "", record->type, record->version,
               std::vector<UCHAR>(record->data, record->data + record->dataLength)};
        out.push_back(r);
    }
    return out;
}

TEST(IniReader, ReadsVersionAndTypedValuesPerSection)
{
    const auto records = ReadAll(
        "; seed\r\n[Version]\r\nVersion = 0x10\r\n\r\n[Settings]\r\nEnable=dword:1\r\nGain=dword:-2\r\n"
        "Name=sz:  \" Head set \"  \r\n[Settings\\Mic]\r\nCurve=binary:01 0a FF\r\n# end\r\n");
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].kind, IniRecordVersion);
    EXPECT_EQ(records[0].version, 16u);
    EXPECT_EQ(records[1].name, "Enable");
    EXPECT_EQ(records[1].type, REG_DWORD);
    EXPECT_EQ(records[1].data, (std::vector<UCHAR>{1, 0, 0, 0}));
    EXPECT_EQ(records[2].data, (std::vector<UCHAR>{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(records[3].type, REG_SZ);
    std::u16string text(reinterpret_cast<const char16_t*>(records[3].data.data()), records[3].data.size() / 2);
    EXPECT_EQ(text, std::u16string(u" Head set \0", 11));
    EXPECT_EQ(records[4].subKey, "Mic");
    EXPECT_EQ(records[4].line, 10u);
    EXPECT_EQ(records[4].data, (std::vector<UCHAR>{0x01, 0x0A, 0xFF}));
}

TEST(IniReader, MalformedLinesAreReportedWholeAndReadingGoesOn)
{
    struct Case { const char* line; const char* reason; };
    const Case cases[] = {
        {"NoEquals", "missing '='"},
        {"A=1", "missing type prefix"},
        {"A=word:1", "unknown value type"},
        {"A=dword:12x", "value does not parse"},
        {"A=dword:4294967296", "value does not parse"},
        {"A=dword:0x123456789", "value does not parse"},
        {"A=binary:0", "value does not parse"},
        {"A=binary:zz", "value does not parse"},
        {"A=binary:", "value does not parse"},
        {"A=sz:\xC3(", "value does not parse"},
        {"Bad\\Name=dword:1", "invalid value name"},
        {"=dword:1", "invalid value name"},
    };
    for (const Case& c : cases) {
        auto records = ReadAll(std::string("[Settings]\n") + c.line + "\nGood=dword:7\n");
        ASSERT_EQ(records.size(), 2u) << c.line;
        EXPECT_EQ(records[0].kind, IniRecordMalformed) << c.line;
        EXPECT_EQ(records[0].reason, c.reason) << c.line;
        EXPECT_TRUE(records[0].data.empty()) << c.line;
        EXPECT_EQ(records[1].kind, IniRecordValue) << c.line;
        EXPECT_EQ(records[1].name, "Good");
    }
}

TEST(IniReader, ValuesOutsideKnownSectionsAreRefused)
{
    auto records = ReadAll("Early=dword:1\n[Other]\nX=dword:1\n[Settings\\]\nY=dword:1\n[Version]\nNot=1\n[Settings\n");
    std::vector<std::string> reasons;
    for (const Read& r : records)
        reasons.push_back(r.reason);
    EXPECT_EQ(reasons, (std::vector<std::string>{"value outside a section", "unknown section",
                                                 "value in an unknown section", "unknown section",
                                                 "value in an unknown section", "unknown key in [Version]",
                                                 "unterminated section header"}));
}

TEST(IniReader, SizesAreBounded)
{
    std::string longBinary = "[Settings]\nB=binary:" + std::string(2 * (kIniMaxValueBytes + 1), 'a') + "\n";
    EXPECT_EQ(ReadAll(longBinary)[0].kind, IniRecordMalformed);
    std::string fullBinary = "[Settings]\nB=binary:" + std::string(2 * kIniMaxValueBytes, 'a') + "\n";
    EXPECT_EQ(ReadAll(fullBinary)[0].data.size(), kIniMaxValueBytes);
    std::string longName = "[Settings]\n" + std::string(kIniMaxNameChars + 1, 'n') + "=dword:1\n";
    EXPECT_EQ(ReadAll(longName)[0].reason, "invalid value name");
    std::string longLine = "[Settings]\n" + std::string(kIniMaxLineChars + 1, ' ') + "\nA=dword:1\n";
    auto records = ReadAll(longLine);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].reason, "line too long");
    EXPECT_EQ(records[1].reason, "value in an unknown section");  // its section can no longer be trusted
    std::string headers;
    for (int i = 0; i < 20000; ++i)
        headers += "[Settings]\n";
    EXPECT_TRUE(ReadAll(headers + "A=dword:1").size() == 1u);
}

}  // namespace
