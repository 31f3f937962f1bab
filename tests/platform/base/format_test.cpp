#include "base/wformat.h"
#include "base/wstring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Narrow(const char* format, auto... args)
{
    char buffer[128];
    int n = kx::FormatNarrow(buffer, sizeof(buffer), format, args...);
    EXPECT_GE(n, 0);
    return buffer;
}

std::u16string Wide(const WCHAR* format, auto... args)
{
    WCHAR buffer[128];
    int n = kx::FormatWide(buffer, 128, format, args...);
    EXPECT_GE(n, 0);
    return buffer;
}

TEST(Format, NarrowConversions)
{
    EXPECT_EQ(Narrow("%d|%5d|%-4d|%02d", -7, 42, 3, 5), "-7|   42|3   |05");
    EXPECT_EQ(Narrow("%x %X %08x", 0xbeefu, 0xbeefu, 0x1fu), "beef BEEF 0000001f");
    EXPECT_EQ(Narrow("%lu %I64d %llx", 4000000000u, -5000000000LL, 0x123456789aULL), "4000000000 -5000000000 123456789a");
    EXPECT_EQ(Narrow("%s/%S", "narrow", u"wide"), "narrow/wide");
    EXPECT_EQ(Narrow("%.3s|%6s|%-6s|", "abcdef", "ab", "ab"), "abc|    ab|ab    |");
    EXPECT_EQ(Narrow("%c%c %.2f %%", 'o', 'k', 1.005), "ok 1.00 %");
    EXPECT_EQ(Narrow("%s", static_cast<const char*>(nullptr)), "(null)");
    EXPECT_EQ(Narrow("%p", reinterpret_cast<void*>(0xABCDu)), "000000000000ABCD");
}

TEST(Format, WideFormSwapsStringKinds)
{
    EXPECT_EQ(Wide(u"%s|%S|%ls|%hs", u"w1", "n1", u"w2", "n2"), u"w1|n1|w2|n2");
    EXPECT_EQ(Wide(u"%sOut%02d", u"SPK", 3), u"SPKOut03");
    EXPECT_EQ(Wide(u"\\Callback\\AudioHalAddr%p", reinterpret_cast<void*>(0x10)), u"\\Callback\\AudioHalAddr0000000000000010");
    EXPECT_EQ(Wide(u"%c", u'\u00e9'), u"\u00e9");
}

TEST(Format, CountedStrings)
{
    struct { USHORT Length, MaximumLength; const void* Buffer; } w{6, 8, u"abcd"}, a{2, 4, "xyz"};
    EXPECT_EQ(Narrow("%wZ-%Z", &w, &a), "abc-xy");
}

TEST(Format, TruncationIsBoundedAndReported)
{
    char small[6];
    EXPECT_EQ(kx::FormatNarrow(small, sizeof(small), "%s", "abcdefgh"), -1);
    EXPECT_STREQ(small, "abcde");
    EXPECT_EQ(kx::FormatNarrow(small, sizeof(small), "%d", 12345), 5);
    WCHAR w[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(kx::FormatWide(w, 0, u"abc"), -1);
    EXPECT_EQ(w[0], u'x');
    EXPECT_EQ(kx::FormatWide(w, 4, u"%d", 123456), -1);
    EXPECT_EQ(std::u16string(w), u"123");
}

TEST(WideString, CompareAndCopy)
{
    EXPECT_EQ(kx::WideCompareInsensitive(u"\\TDASIOPrivateInterface", u"\\tdasioprivateinterface"), 0);
    EXPECT_LT(kx::WideCompare(u"abc", u"abd"), 0);
    EXPECT_EQ(kx::WideCompareInsensitiveN(u"HeLLo world", u"hello there", 6), 0);
    WCHAR dst[4];
    EXPECT_FALSE(kx::WideCopy(dst, 4, u"toolong"));
    EXPECT_EQ(std::u16string(dst), u"too");
    EXPECT_TRUE(kx::WideCopy(dst, 4, u"ok"));
    EXPECT_TRUE(kx::WideAppend(dst, 4, u"!"));
    EXPECT_FALSE(kx::WideAppend(dst, 4, u"?"));
    EXPECT_EQ(std::u16string(dst), u"ok!");
}

TEST(WideString, NumberParsing)
{
    struct Case { const WCHAR* text; int base; long long value; size_t consumed; };
    const Case cases[] = {
        {u"  42xyz", 10, 42, 4},   {u"-17", 10, -17, 3},     {u"0x1F", 0, 31, 4},
        {u"0x1F", 16, 31, 4},      {u"017", 0, 15, 3},       {u"zz", 10, 0, 0},
        {u"99999999999999999999", 10, LLONG_MAX, 20},        {u"-99999999999999999999", 10, LLONG_MIN, 21},
    };
    for (const Case& c : cases) {
        const WCHAR* end = nullptr;
        EXPECT_EQ(kx::WideToInteger(c.text, &end, c.base), c.value) << kx::WideToUtf8(c.text);
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed) << kx::WideToUtf8(c.text);
    }
    const WCHAR* end = nullptr;
    EXPECT_DOUBLE_EQ(kx::WideToDouble(u" -2.5e1dB", &end), -25.0);
    EXPECT_EQ(std::u16string(end), u"dB");
}

TEST(WideString, Utf8RoundTrip)
{
    const std::string text = "Kopfh\xC3\xB6rer \xE2\x82\xAC \xF0\x9F\x8E\xA7";
    std::u16string wide = kx::Utf8ToWide(text);
    EXPECT_EQ(wide.size(), 14u);  // the headphone sign is a surrogate pair
    EXPECT_EQ(kx::WideToUtf8(wide), text);
    EXPECT_EQ(kx::Utf8ToWide("\xC3"), u"\uFFFD");
}

}  // namespace
