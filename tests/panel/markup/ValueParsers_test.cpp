// The value parsers of markup and configuration texts, and the shared
// endpoint tables.
#include "markup/EndpointTables.h"
#include "markup/ValueParsers.h"

#include "support/MarkupTestSupport.h"

#include <gtest/gtest.h>

using namespace markup_test;

namespace {

TEST(ValueParsers, DecimalsReadAsTheTargetsWcstolInBaseTen)
{
    struct Case {
        const WCHAR* text;
        // The smallest LONG is written as -2147483647 - 1 because the literal 2147483648 does not
        // fit the type before the minus applies.
        LONG value;
        // Units from the start of the text to where reading stopped, blanks and sign included: two
        // blanks, the minus and the 7 make 4. Without a digit nothing is consumed, not even a lone
        // sign, and a number out of range is clamped while all of its digits are still consumed.
        size_t consumed;
    } cases[] = {
        {u"12", 12, 2},
        {u"  -7px", -7, 4},
        {u"\t+3", 3, 3},
        {u"0x10", 0, 1},
        {u"", 0, 0},
        {u"abc", 0, 0},
        {u"-", 0, 0},
        {u"2147483647", 2147483647, 10},
        {u"2147483648", 2147483647, 10},
        {u"-2147483648", -2147483647 - 1, 11},
        {u"-99999999999999999999999", -2147483647 - 1, 24},
        {u"30.9", 30, 2},
    };
    for (const Case& c : cases) {
        const WCHAR* end = nullptr;
        EXPECT_EQ(ReadDecimal(c.text, &end), c.value) << Narrow(c.text);
        EXPECT_EQ(size_t(end - c.text), c.consumed) << Narrow(c.text);
    }
    EXPECT_EQ(ReadDecimal(nullptr), 0);
}

TEST(ValueParsers, Colors)
{
    struct Case {
        const WCHAR* text;
        // Eight digits are alpha and colour, six get alpha FF, and the other lengths tried here,
        // an unknown name or null give opaque white. Names are matched by exact case. The six
        // colour digits are read as one number: in #12G456 reading stops at G, and the 12 lands in
        // the blue byte as 0xFF000012.
        ULONG argb;
    } cases[] = {
        {u"#80FF0000", 0x80FF0000}, {u"#FF0000", 0xFFFF0000}, {u"#00ff7f", 0xFF00FF7F},
        {u"#FFF", 0xFFFFFFFF},      {u"red", 0xFFFFFFFF},     {u"Red", 0xFFFF0000},
        {u"LightGray", 0xFFD3D3D3}, {u"Green", 0xFF008000},   {u"Teal", 0xFF008080},
        {u"", 0xFFFFFFFF},          {u"#12345678X", 0xFFFFFFFF},
        // Each part reads up to its first character that is not a hex digit.
        {u"#8XFF0000", 0x08FF0000}, {u"#12G456", 0xFF000012}, {u"#-00000", 0xFF000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseColor(c.text), c.argb) << Narrow(c.text);
    EXPECT_EQ(ParseColor(nullptr), 0xFFFFFFFFu);
}

TEST(ValueParsers, IntegerPairsAndQuadruples)
{
    struct PairCase {
        const WCHAR* text;
        // A lone number is the second value, so 12 reads as 0 and 12; numbers after the second are
        // ignored.
        LONG first, second;
    } pairs[] = {{u"12", 0, 12}, {u"3,4", 3, 4}, {u" -1 , 5", -1, 5}, {u"1,2,3", 1, 2}, {u",", 0, 0}, {u"", 0, 0}};
    for (const PairCase& c : pairs) {
        IntPair p = ParseIntPair(c.text);
        EXPECT_EQ(p.first, c.first) << Narrow(c.text);
        EXPECT_EQ(p.second, c.second) << Narrow(c.text);
    }
    struct QuadCase {
        const WCHAR* text;
        // With fewer than four numbers the last goes to the fourth place: 1,2 fills places one and
        // four and leaves the middle at 0, and a lone 5 ends up in the fourth. A fifth number is
        // ignored.
        LONG values[4];
    } quads[] = {
        {u"1,2,3,4", {1, 2, 3, 4}}, {u"1,2", {1, 0, 0, 2}}, {u"5", {0, 0, 0, 5}},
        {u"1,2,3,4,5", {1, 2, 3, 4}}, {u"1,,3", {1, 0, 0, 3}}, {u"", {0, 0, 0, 0}},
    };
    for (const QuadCase& c : quads) {
        IntQuad q = ParseIntQuad(c.text);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(q.values[i], c.values[i]) << Narrow(c.text) << " value " << i;
    }
}

TEST(ValueParsers, SplitAndUpperCase)
{
    using Pieces = std::vector<std::u16string>;
    struct Case {
        std::u16string text, delimiters;
        // Delimiters are a set of characters, and empty pieces between them are dropped. The empty
        // text is the exception and gives one empty piece, while a text of delimiters alone gives
        // none.
        Pieces pieces;
    } cases[] = {
        {u",a,,b", u",", {u"a", u"b"}},
        {u"", u",", {u""}},
        {u",,,", u",", {}},
        {u"a b;c", u" ;", {u"a", u"b", u"c"}},
        {u"whole", u"", {u"whole"}},
        {u"0.2,0.3,", u",", {u"0.2", u"0.3"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitString(c.text, c.delimiters), c.pieces) << Narrow(c.text);

    std::u16string text = u"ab_9z\u00e9\u00ff";
    MakeUpperAscii(text);
    EXPECT_EQ(text, u"AB_9Z\u00e9\u00ff");
    WCHAR buffer[] = u"mIxEd";
    MakeUpperAscii(buffer);
    EXPECT_EQ(std::u16string(buffer), u"MIXED");
}

TEST(EndpointTables, LookupsByTypeNameAndFlowSliderAndLabel)
{
    // The lookups run at compile time, so a table change that breaks one of these two stops the
    // build and not just the test.
    static_assert(FindEndpointKindByType(11) == nullptr, "no endpoint kind has type 11");
    static_assert(FindEndpointKindByType(104)->dataFlow == EndpointKindTable[6].dataFlow);
    struct KindCase {
        LONG type;
        const char* name;
        const char* flow;
    } kinds[] = {{104, "SPDIF", "In"}, {4, "SPDIF", "Out"}, {12, "SpeakersQuarter", "Out"}, {9, "HDMI", "Out"}};
    for (const KindCase& c : kinds) {
        const EndpointKind* kind = FindEndpointKindByType(c.type);
        ASSERT_NE(kind, nullptr) << c.type;
        EXPECT_EQ(Narrow(kind->name), c.name);
        EXPECT_EQ(Narrow(kind->dataFlow), c.flow);
        // Compares addresses: the lookup must return the very row it started from.
        EXPECT_EQ(FindEndpointKind(kind->name, kind->dataFlow), kind) << "the name alone does not tell SPDIF apart";
    }
    EXPECT_EQ(FindEndpointKind(u"SPDIF", u"In")->type, 104);
    EXPECT_EQ(FindEndpointKind(u"SPDIF", u"Out")->type, 4);
    EXPECT_EQ(FindEndpointKind(u"Mic", u"Out"), nullptr);
    EXPECT_EQ(FindEndpointKind(u"speakers", u"Out"), nullptr) << "case-sensitive";

    EXPECT_EQ(Narrow(FindLevelLabel(u"CdB")->slider), "CWLeft");
    EXPECT_EQ(&DbLabelTable[0], &LevelLabelTable[0]);
    const ChannelBalanceRow& row9 = ChannelBalanceTable[8];
    EXPECT_EQ(Narrow(row9.partnerSlider), "CWRight");
    EXPECT_EQ(Narrow(row9.partnerLabel), "WdB");
    // Every pair stands twice, once from either side, and every label leads back to its slider.
    for (const ChannelBalanceRow& row : ChannelBalanceTable) {
        // Follows the link to the partner and back. For the ninth row above, the partner is
        // CWRight; the row of CWRight must name the ninth row's slider as its partner, carry the
        // label WdB and share the balance.
        const ChannelBalanceRow* partner = FindChannelBalanceBySlider(row.partnerSlider);
        ASSERT_NE(partner, nullptr) << Narrow(row.slider);
        EXPECT_EQ(Narrow(partner->partnerSlider), Narrow(row.slider));
        EXPECT_EQ(Narrow(partner->label), Narrow(row.partnerLabel));
        EXPECT_EQ(Narrow(partner->balance), Narrow(row.balance));
        EXPECT_EQ(Narrow(FindLevelLabel(row.label)->slider), Narrow(row.slider));
    }
    EXPECT_EQ(FindChannelBalanceBySlider(u"Nothing"), nullptr);
    EXPECT_EQ(Narrow(EndpointAttributeNames[1]), "DataFlow");
    EXPECT_EQ(Narrow(PropertyAttributeNames[5]), "ArgsType");
}

}  // namespace
