#include "mfc/Exception.h"
#include "mfc/String.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string S(const CString& s) { return s.Str(); }

TEST(CStringTest, SlicingClampsOutOfRangeArguments)
{
    const CString s(u"Profile.xml");
    struct Case {
        CString got;
        const char16_t* want;
    } cases[] = {
        {s.Mid(8), u"xml"},     {s.Mid(8, 100), u"xml"}, {s.Mid(-3, 4), u"Prof"}, {s.Mid(20), u""},
        {s.Mid(2, -1), u""},    {s.Left(7), u"Profile"}, {s.Left(-1), u""},       {s.Left(99), u"Profile.xml"},
        {s.Right(3), u"xml"},   {s.Right(99), u"Profile.xml"}, {s.Right(-2), u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(c.got), std::u16string(c.want));
}

TEST(CStringTest, FindAnswersPositionsOrMinusOne)
{
    const CString s(u"C:\\Data\\Mornvale\\setting.ini");
    EXPECT_EQ(s.Find(u'\\'), 2);
    EXPECT_EQ(s.Find(u'\\', 3), 7);
    EXPECT_EQ(s.Find(u"Mornvale"), 8);
    EXPECT_EQ(s.Find(u"mornvale"), -1);
    EXPECT_EQ(s.Find(u"ini", 27), -1);
    EXPECT_EQ(s.Find(u'C', 99), -1);
    EXPECT_EQ(s.Find(u'C', -1), -1);
    EXPECT_EQ(s.Find(u"", 0), 0);
    EXPECT_EQ(s.ReverseFind(u'\\'), 16);
    EXPECT_EQ(s.FindOneOf(u".:"), 1);
    EXPECT_EQ(CString().ReverseFind(u'x'), -1);
}

TEST(CStringTest, FormatGrowsPastTheFirstBufferAndReadsItsOwnText)
{
    CString s;
    s.Format(u"%sMornvale\\%02d %S", u"C:\\ProgramData\\", 7, "narrow");
    EXPECT_EQ(S(s), u"C:\\ProgramData\\Mornvale\\07 narrow");

    std::u16string longText(5000, u'a');
    s.Format(u"[%s]", longText.c_str());
    EXPECT_EQ(s.GetLength(), 5002);

    s = u"abc";
    s.Format(u"%s%s", s.GetString(), s.GetString());
    EXPECT_EQ(S(s), u"abcabc");
    s.AppendFormat(u"%+d", -5);
    EXPECT_EQ(S(s), u"abcabc-5");
}

TEST(CStringTest, GetBufferKeepsTextAndReleaseBufferFindsTheLength)
{
    CString s(u"ab");
    WCHAR* p = s.GetBuffer(260);
    EXPECT_EQ(p[0], u'a');
    p[2] = u'c';
    p[3] = 0;
    s.ReleaseBuffer();
    EXPECT_EQ(S(s), u"abc");

    p = s.GetBuffer(10);
    for (int i = 0; i < 10; ++i)
        p[i] = u'x';
    s.ReleaseBuffer(4);
    EXPECT_EQ(S(s), u"xxxx");
    s.GetBuffer();
    s.ReleaseBuffer(99);  // more than the buffer holds: kept as is
    EXPECT_EQ(s.GetLength(), 4);
}

TEST(CStringTest, EditingOperations)
{
    CString s(u"a-b-c");
    EXPECT_EQ(s.Replace(u'-', u'+'), 2);
    EXPECT_EQ(s.Replace(u"+", u"::"), 2);
    EXPECT_EQ(S(s), u"a::b::c");
    EXPECT_EQ(s.Replace(u"", u"x"), 0);
    EXPECT_EQ(s.Remove(u':'), 4);
    EXPECT_EQ(S(s), u"abc");
    EXPECT_EQ(s.Insert(99, u"!"), 4);
    EXPECT_EQ(s.Insert(-5, u'>'), 5);
    EXPECT_EQ(S(s), u">abc!");
    EXPECT_EQ(s.Delete(-1, 2), 4);
    EXPECT_EQ(s.Delete(2, 99), 2);
    EXPECT_EQ(S(s), u"ab");
    EXPECT_EQ(S(CString(u"  x y \t\r\n").Trim()), u"x y");
    EXPECT_EQ(S(CString(u"xxhixx").TrimLeft(u'x')), u"hixx");
    EXPECT_EQ(S(CString(u"\u00e9t\u00e9").MakeUpper()), u"\u00c9T\u00c9");
    EXPECT_EQ(S(CString(u"abc").MakeReverse()), u"cba");
}

TEST(CStringTest, TokenizeWalksAllTokensThenEnds)
{
    const CString s(u",,red, green,,blue");
    int pos = 0;
    std::u16string joined;
    for (CString t = s.Tokenize(u", ", pos); pos != -1; t = s.Tokenize(u", ", pos))
        joined += t.Str() + u"|";
    EXPECT_EQ(joined, u"red|green|blue|");
}

TEST(CStringTest, ComparisonsAndConcatenation)
{
    CString a(u"Dialog");
    EXPECT_TRUE(a == u"Dialog");
    EXPECT_TRUE(u"Dialog" == a);
    EXPECT_TRUE(a != CString(u"dialog"));
    EXPECT_EQ(a.CompareNoCase(u"DIALOG"), 0);
    EXPECT_LT(a.Compare(u"Dialog_"), 0);
    EXPECT_EQ(S(u"<" + a + u'>' + CString("utf8 \xc3\xa9")), u"<Dialog>utf8 \u00e9");
    EXPECT_EQ(S(CString(u'-', 3)), u"---");
    EXPECT_EQ(S(CString(static_cast<const WCHAR*>(nullptr))), u"");
}

TEST(CStringTest, IndexOutsideTheTextThrows)
{
    CString s(u"ab");
    EXPECT_EQ(s[1], u'b');
    for (int index : {-1, 2}) {
        try {
            s.GetAt(index);
            ADD_FAILURE() << "no exception for " << index;
        } catch (CException* e) {
            EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CInvalidArgException)));
            e->Delete();
        }
    }
}

}  // namespace
