// Private-profile files read and written with the Windows rules.
#include "support/desktop.h"

#include <fstream>
#include <sstream>

using namespace kx::win32;
using namespace kx::win32::test;

namespace {

const char kSample[] =
    "; settings\r\n"
    "[Setting]\r\n"
    "Transparency = 80 \r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "NoValue\r\n"
    "Dup=first\r\n"
    "dup=second\r\n"
    ";Commented=1\r\n"
    "Trail=diet   ;gag\r\n"
    "#Hash=splotchy\r\n"
    "Doubled=''string''\r\n"
    "  [ Other ]  \r\n"
    "Key=other\r\n"
    "[setting]\r\n"
    "Late=ignored\r\n";

class Profile : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateDirectoryW(u"C:\\Data", nullptr);
        Write(kSample);
    }
    void Write(const std::string& text)
    {
        std::string host;
        HostPathFor(kFile, &host);
        std::ofstream(host, std::ios::binary) << text;
    }
    std::string Read()
    {
        std::string host;
        HostPathFor(kFile, &host);
        std::ifstream in(host, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::u16string Get(LPCWSTR section, LPCWSTR key, LPCWSTR def, DWORD capacity = 64, DWORD* count = nullptr)
    {
        std::vector<WCHAR> buf(capacity + 1, u'#');
        DWORD n = GetPrivateProfileStringW(section, key, def, buf.data(), capacity, kFile);
        if (count)
            *count = n;
        return std::u16string(buf.data(), n);
    }
    static constexpr LPCWSTR kFile = u"C:\\Data\\setting.ini";
    TempRoot m_root;
};

TEST_F(Profile, ReadsFollowTheWindowsRules)
{
    struct Case {
        LPCWSTR section;
        LPCWSTR key;
        LPCWSTR def;
        std::u16string want;
    } cases[] = {
        {u"Setting", u"Transparency", u"0", u"80"},        // blanks around the value dropped
        {u"SETTING", u"transparency", u"0", u"80"},        // names match in any case
        {u"Setting", u"  Transparency ", u"0", u"80"},     // blanks around the asked name too
        {u"Setting", u"Quoted", u"", u"  padded  "},       // a quote pair goes, what is inside stays
        {u"Setting", u"Single", u"", u"x"},                // single quotes as well
        {u"Setting", u"Half", u"", u"\"open"},             // an unmatched quote stays
        {u"Setting", u"Empty", u"dflt", u""},              // present but empty is not missing
        {u"Setting", u"NoValue", u"dflt", u""},            // a line without '=' is a key
        {u"Setting", u"Dup", u"", u"first"},               // first key wins
        {u"Setting", u"Late", u"none", u"none"},           // only the first section of a name counts
        {u"Setting", u";Commented", u"none", u"none"},     // comment lines are not keys
        {u"Setting", u"Trail", u"", u"diet   ;gag"},        // no comments after a value
        {u"Setting", u"#Hash", u"", u"splotchy"},          // '#' starts no comment
        {u"Setting", u"Doubled", u"", u"'string'"},        // doubled quotes keep one pair
        {u"Other", u"Key", u"", u"other"},                 // header with blanks inside and out
        {u"Setting", u"Missing", u"dflt", u"dflt"},        // missing key: the default
        {u"Missing", u"Transparency", u"dflt", u"dflt"},   // missing section: the default
        {u"Setting", u"Missing", u"trail   ", u"trail"},   // the default loses its trailing blanks
        {u"Setting", u"Missing", nullptr, u""},            // no default: empty
    };
    for (auto& c : cases)
        EXPECT_EQ(Get(c.section, c.key, c.def), c.want) << kx::WideToUtf8(c.key);
}

TEST_F(Profile, TruncationAnswersCapacityMinusOneOrTwo)
{
    DWORD n;
    EXPECT_EQ(Get(u"Setting", u"Transparency", u"", 2, &n), u"8");
    EXPECT_EQ(n, 1u);
    // Lists: each name terminated, the list ends in a second terminator.
    std::vector<WCHAR> buf(64);
    n = GetPrivateProfileStringW(nullptr, nullptr, nullptr, buf.data(), 64, kFile);
    EXPECT_EQ(std::u16string(buf.data(), n), std::u16string(u"Setting\0Other\0setting\0", 22));
    EXPECT_EQ(buf[n], 0);
    n = GetPrivateProfileStringW(nullptr, nullptr, nullptr, buf.data(), 10, kFile);
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(std::u16string(buf.data(), 10), std::u16string(u"Setting\0\0\0", 10));
}

TEST_F(Profile, IntegersAreDecimalWithSignAndStopAtTheFirstOtherCharacter)
{
    Write("[N]\r\na=42\r\nb= -7\r\nc=12abc\r\nd=abc\r\ne=0x10\r\n");
    EXPECT_EQ(GetPrivateProfileIntW(u"N", u"a", 5, kFile), 42u);
    EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntW(u"N", u"b", 5, kFile)), -7);
    EXPECT_EQ(GetPrivateProfileIntW(u"N", u"c", 5, kFile), 12u);
    EXPECT_EQ(GetPrivateProfileIntW(u"N", u"d", 5, kFile), 0u);
    EXPECT_EQ(GetPrivateProfileIntW(u"N", u"e", 5, kFile), 0u);
    EXPECT_EQ(GetPrivateProfileIntW(u"N", u"missing", 5, kFile), 5u);
}

TEST_F(Profile, WritesReplaceInPlaceAppendAndDelete)
{
    Write("; head\r\n[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3");
    EXPECT_TRUE(WritePrivateProfileStringW(u"a", u"X", u"10", kFile));  // in place, keeps the file's spelling
    EXPECT_TRUE(WritePrivateProfileStringW(u"A", u"w", u"new", kFile));  // after the section's last line
    EXPECT_TRUE(WritePrivateProfileStringW(u"B", u"z", nullptr, kFile)); // key deleted
    EXPECT_TRUE(WritePrivateProfileStringW(u"C", u"k", u"v", kFile));    // new section at the end
    EXPECT_EQ(Read(), "; head\r\n[A]\r\nx=10\r\ny=2\r\nw=new\r\n\r\n[B]\r\n[C]\r\nk=v\r\n");
    EXPECT_TRUE(WritePrivateProfileStringW(u"A", nullptr, nullptr, kFile));  // whole section
    EXPECT_EQ(Read(), "; head\r\n[B]\r\n[C]\r\nk=v\r\n");
}

TEST_F(Profile, WriteCreatesTheFileAndAPlainNameLivesInTheWindowsFolder)
{
    CreateDirectoryW(u"C:\\Windows", nullptr);
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", u"fresh.ini"));
    std::string host;
    HostPathFor(u"C:\\Windows\\fresh.ini", &host);
    std::ifstream in(host, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "[S]\r\nk=v\r\n");
    WCHAR buf[8];
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"", buf, 8, u"FRESH.INI"), 1u);
}

TEST_F(Profile, Utf16FilesStayUtf16)
{
    std::string bytes = "\xFF\xFE";
    for (char c : std::string("[S]\r\nk=\xE4\r\n")) {
        bytes += c;
        bytes += '\0';
    }
    Write(bytes);
    EXPECT_EQ(Get(u"S", u"k", u""), u"\u00e4");
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"\u00f6", kFile));
    std::string now = Read();
    ASSERT_GE(now.size(), 2u);
    EXPECT_EQ(now.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(Get(u"S", u"k", u""), u"\u00f6");
}

TEST_F(Profile, MissingFileGivesTheDefault)
{
    WCHAR buf[16];
    DWORD n = GetPrivateProfileStringW(u"S", u"k", u"none", buf, 16, u"C:\\Data\\absent.ini");
    EXPECT_EQ(std::u16string(buf, n), u"none");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
