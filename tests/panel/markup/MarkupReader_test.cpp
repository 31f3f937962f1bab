// The markup reader: one row per failure and per edge case, the file
// errors, the size and nesting bounds, the record links and the growth of
// the record array.
#include "markup/MarkupReader.h"

#include "base/wstring.h"
#include "support/MarkupTestSupport.h"
#include "win32/sim.h"

#include <gtest/gtest.h>
#include <string_view>

using namespace markup_test;
using namespace std::literals;

namespace {

// The records as text: name{attr=value;...}"text"[children], top-level
// elements separated by blanks.
std::string Describe(const CMarkupReader& reader, ULONG index)
{
    std::string out = Narrow(reader.Name(index));
    MarkupAttributeList attributes;
    attributes.Fill(reader, index);
    if (attributes.Count()) {
        out += "{";
        for (ULONG i = 0; i < attributes.Count(); ++i)
            out += (i ? ";" : "") + Narrow(attributes.Name(i)) + "=" + Narrow(attributes.Value(i));
        out += "}";
    }
    std::string text = Narrow(reader.Content(index));
    if (!text.empty())
        out += "\"" + text + "\"";
    // Index 0 stands for no child and no sibling, because record 0 is never an element; that is
    // what ends the loops over these links.
    ULONG child = reader.Records()[index].firstChild;
    if (child) {
        out += "[";
        for (; child; child = reader.Records()[child].nextSibling)
            out += Describe(reader, child) + (reader.Records()[child].nextSibling ? " " : "");
        out += "]";
    }
    return out;
}

std::string Describe(const CMarkupReader& reader)
{
    std::string out;
    // Top-level elements start at record 1 and hang together by nextSibling, so a document with
    // two of them gives two descriptions and one without an element gives an empty string.
    for (ULONG top = reader.HasRoot() ? 1 : 0; top; top = reader.Records()[top].nextSibling)
        out += (out.empty() ? "" : " ") + Describe(reader, top);
    return out;
}

// A row with a tree expects success and leaves error and context null; a row without one must set
// both, since the test compares them as strings and a null there is undefined.
struct ReadCase {
    // A view with its own length is needed for the row with a NUL inside: its sv literal keeps all
    // 10 bytes, where a plain C string would end after the first 4.
    std::string_view input;
    const char* tree;     // on success: Describe's text ("" for no element)
    const char* error;    // on failure: the error text
    // This is the text from the point where reading stopped, cut short when long: the last row
    // expects only a run of x and not the closing characters behind it.
    const char* context;  // on failure: the error context
};

// Rules that the rows fix together: entities decode once, so a decoded ampersand followed by lt;
// is not decoded again. Both values of a repeated attribute are kept. Text after a child element
// is refused. The end of the input may close a root and a text in its direct child, but a text
// open on the third level is an error. A stray closing tag after the last top-level element ends
// the reading, and what follows it is ignored.
const ReadCase kReadCases[] = {
    // Documents without an element.
    {"\xEF\xBB\xBF", "", nullptr, nullptr},
    {" \r\n\t ", "", nullptr, nullptr},
    {"<!-- one --> <!-- two -->", "", nullptr, nullptr},
    {"<?xml version=\"1.0\"?>", "", nullptr, nullptr},
    // Empty elements and texts.
    {"<a/>", "a", nullptr, nullptr},
    {"<a />", "a", nullptr, nullptr},
    {"<a x=\"1\"/>", "a{x=1}", nullptr, nullptr},
    {"<a>  text  </a>", "a\"  text  \"", nullptr, nullptr},
    {"<a>\n\r\n</a>", "a\"\n\r\n\"", nullptr, nullptr},
    {"\xEF\xBB\xBF<a/>", "a", nullptr, nullptr},
    // Entity references: the five named ones decode, anything else stays.
    {"<a b=\"1 &lt; 2 &amp;&amp; x\"/>", "a{b=1 < 2 && x}", nullptr, nullptr},
    {"<a>&#65;&amp;lt;&quot;&apos;&gt;&</a>", "a\"&#65;&lt;\"'>&\"", nullptr, nullptr},
    {"<a v=\"<'>\"/>", "a{v=<'>}", nullptr, nullptr},
    // Structure: declarations skipped, blanks in closing tags, unclosed roots.
    {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r/>", "r", nullptr, nullptr},
    {"<a></ a >", "a", nullptr, nullptr},
    {"<root><a/>", "root[a]", nullptr, nullptr},
    {"<root><a>open", "root[a\"open\"]", nullptr, nullptr},
    {"<r><a x=\"1\" y=\"2\">t<b/></a><c/></r>", "r[a{x=1;y=2}\"t\"[b] c]", nullptr, nullptr},
    {"<a x=\"1\" x=\"2\"/>", "a{x=1;x=2}", nullptr, nullptr},
    {"<a/><b>x</b>", "a b\"x\"", nullptr, nullptr},
    {"<a/></x> anything <", "a", nullptr, nullptr},
    {"<a>t<!-- c --><b/></a>", "a\"t\"[b]", nullptr, nullptr},
    // Names: non-ASCII units are name characters; ':' and '.' too.
    {"<Gr\xC3\xB6\xC3\x9F" "e a.b:c=\"1\"/>", "Gr\xC3\xB6\xC3\x9F" "e{a.b:c=1}", nullptr, nullptr},
    // Malformed UTF-8 reads as U+FFFD; a NUL ends the text.
    {"<a v=\"\xFF\"/>", "a{v=\xEF\xBF\xBD}", nullptr, nullptr},
    {"<a/>\0<junk"sv, "a", nullptr, nullptr},

    // Failures.
    {"x", nullptr, "Expected start tag", "x"},
    {"<a>x<b/>y</a>", nullptr, "Expected start tag", "y</a>"},
    {"<r><a><b/>", nullptr, "Expected start tag", ""},
    {"<!-- a->b -->", nullptr, "Expected start tag", "b -->"},
    {"<abc", nullptr, "Error parsing element name", ""},
    {"<a x=\"1\" / >", nullptr, "Expected start-tag closing", "/ >"},
    {"<a x=\"1\"", nullptr, "Expected start-tag closing", ""},
    {"<r><a><b>text", nullptr, "Expected end-tag start", ""},
    {"<ab></abc>", nullptr, "Unmatched closing tag", ">"},
    {"<abc></ab>", nullptr, "Unmatched closing tag", "ab>"},
    {"<root><a><b/></root>", nullptr, "Unmatched closing tag", "root>"},
    {"<a b/>", nullptr, "Error while parsing attributes", "/>"},
    {"<a-b/>", nullptr, "Error while parsing attributes", "/>"},
    {"<a b='1'/>", nullptr, "Expected attribute value", "1'/>"},
    {"<a b=\"1", nullptr, "Error while parsing attribute string", ""},
    {"<a b           xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx/>", nullptr,
     "Error while parsing attributes", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
};

TEST(MarkupReader, EveryRowOfTheFailureAndEdgeTables)
{
    for (const ReadCase& c : kReadCases) {
        CMarkupReader reader;
        bool ok = reader.LoadBytes(c.input.data(), c.input.size());
        if (c.tree) {
            EXPECT_TRUE(ok) << c.input << ": " << Narrow(reader.ErrorText());
            EXPECT_EQ(Describe(reader), c.tree) << c.input;
            // Record 0 exists after a successful load, so even a document with only comments
            // counts 1; a count of 0 is left to mean failure.
            EXPECT_GE(reader.RecordCount(), 1u) << c.input;
        } else {
            EXPECT_FALSE(ok) << c.input;
            EXPECT_EQ(Narrow(reader.ErrorText()), c.error) << c.input;
            EXPECT_EQ(Narrow(reader.ErrorContext()), c.context) << c.input;
            EXPECT_EQ(reader.RecordCount(), 0u) << c.input;
            EXPECT_EQ(reader.Text(), nullptr) << c.input;
        }
    }
}

// A valid document of exactly `size` bytes: a root whose text fills it.
std::string DocumentOfSize(size_t size)
{
    // The two tags take 3 and 4 bytes, so size must be at least 7 or the subtraction wraps round.
    // For size 10 the filler is 10 - 3 - 4 = 3 characters.
    std::string document = "<a>";
    document.append(size - document.size() - 4, 'x');
    return document + "</a>";
}

TEST(MarkupReader, FileErrorsLeaveTheReaderEmptyWithoutContext)
{
    TempPc pc;
    ASSERT_TRUE(PutFile(u"C:\\empty.cml", ""));
    ASSERT_TRUE(PutFile(u"C:\\large.cml", DocumentOfSize(CMarkupReader::kMaxFileBytes + 1)));
    ASSERT_TRUE(PutFile(u"C:\\good.cml", "<a x=\"1\"/>"));
    struct FileCase {
        const WCHAR* path;
        bool failRead;
        const char* error;
    } cases[] = {
        {u"C:\\missing.cml", false, "Error opening file"},
        {u"C:\\empty.cml", false, "File is empty"},
        {u"C:\\large.cml", false, "File too large"},
        {u"C:\\good.cml", true, "Could not read file"},
    };
    for (const FileCase& c : cases) {
        // The fault is set anew before each load, with 0 for none. The last row arms the first
        // read, and the load after the loop still succeeds without a reset, so the fault is spent
        // by the read it hits.
        kx::win32::FailNthFileRead(c.failRead ? 1 : 0);
        CMarkupReader reader;
        // A good load comes first so that the checks below prove the failure cleared its records
        // and text, not that the reader was still new.
        ASSERT_TRUE(reader.LoadBytes("<seen/>", 7));
        EXPECT_FALSE(reader.LoadFile(c.path)) << Narrow(c.path);
        EXPECT_EQ(Narrow(reader.ErrorText()), c.error) << Narrow(c.path);
        EXPECT_EQ(Narrow(reader.ErrorContext()), "") << Narrow(c.path);
        EXPECT_EQ(reader.RecordCount(), 0u);
        EXPECT_EQ(reader.Text(), nullptr);
        EXPECT_EQ(reader.Path(), c.path);
    }
    CMarkupReader reader;
    ASSERT_TRUE(reader.LoadFile(u"C:\\good.cml"));
    EXPECT_EQ(Describe(reader), "a{x=1}");
}

TEST(MarkupReader, FourMebibytesLoadAndOneByteMoreIsTooLarge)
{
    TempPc pc;
    ASSERT_TRUE(PutFile(u"C:\\max.cml", DocumentOfSize(CMarkupReader::kMaxFileBytes)));
    CMarkupReader reader;
    ASSERT_TRUE(reader.LoadFile(u"C:\\max.cml")) << Narrow(reader.ErrorText());
    // The text is ASCII, one unit per byte, so the content of record 1 is the whole file less the
    // 7 bytes of its two tags.
    EXPECT_EQ(kx::WideLength(reader.Content(1)), CMarkupReader::kMaxFileBytes - 7);
    std::string over = DocumentOfSize(CMarkupReader::kMaxFileBytes + 1);
    EXPECT_FALSE(reader.LoadBytes(over.data(), over.size()));
    EXPECT_EQ(Narrow(reader.ErrorText()), "File too large");
}

TEST(MarkupReader, NestingIsBoundedAndAMillionStartTagsFailCleanly)
{
    auto nested = [](size_t levels) {
        std::string document;
        for (size_t i = 0; i < levels; ++i)
            document += "<a>";
        return document;
    };
    CMarkupReader reader;
    // At the deepest allowed level the unclosed text ends in a nested
    // element: the ordinary failure, not the nesting one.
    std::string deepest = nested(CMarkupReader::kMaxDepth);
    EXPECT_FALSE(reader.LoadBytes(deepest.data(), deepest.size()));
    EXPECT_EQ(Narrow(reader.ErrorText()), "Expected end-tag start");
    std::string closed = deepest;
    for (ULONG i = 0; i < CMarkupReader::kMaxDepth; ++i)
        closed += "</a>";
    EXPECT_TRUE(reader.LoadBytes(closed.data(), closed.size()));
    EXPECT_EQ(reader.RecordCount(), CMarkupReader::kMaxDepth + 1);
    // One level past the bound pins the exact edge. A million levels take 3,000,000 bytes, below
    // the 4,194,304 allowed, so it is the nesting bound and not the size that refuses them.
    for (size_t levels : {size_t(CMarkupReader::kMaxDepth) + 1, size_t(1000000)}) {
        std::string hostile = nested(levels);
        EXPECT_FALSE(reader.LoadBytes(hostile.data(), hostile.size())) << levels;
        EXPECT_EQ(Narrow(reader.ErrorText()), "Elements nested too deeply") << levels;
        EXPECT_EQ(reader.RecordCount(), 0u);
    }
}

TEST(MarkupReader, RecordsLinkInDocumentOrderAndTokensAreCutInPlace)
{
    std::string document = "<r>\n <a k=\"v\">t<b/></a>\n <c>u</c>\n</r>";
    CMarkupReader reader;
    ASSERT_TRUE(reader.LoadBytes(document.data(), document.size()));
    ASSERT_EQ(reader.RecordCount(), 5u);
    // Links are record numbers in the order of the start tags: r is 1, a is 2, b is 3 and c is 4.
    // The row for a thus reads first child 3, next sibling 4, parent 1, and 0 means none.
    struct Link {
        const char* name;
        ULONG firstChild, nextSibling, parent;
    } expected[] = {{"r", 2, 0, 0}, {"a", 3, 4, 1}, {"b", 0, 0, 2}, {"c", 0, 0, 1}};
    const WCHAR* begin = reader.Text();
    // Adding the byte count works because the document is ASCII; with longer UTF-8 sequences the
    // text would have fewer units than bytes.
    const WCHAR* end = begin + document.size();
    for (ULONG i = 1; i < reader.RecordCount(); ++i) {
        const MarkupRecord& record = reader.Records()[i];
        const Link& link = expected[i - 1];
        EXPECT_EQ(Narrow(reader.Name(i)), link.name);
        EXPECT_EQ(record.firstChild, link.firstChild) << link.name;
        EXPECT_EQ(record.nextSibling, link.nextSibling) << link.name;
        EXPECT_EQ(record.parent, link.parent) << link.name;
        EXPECT_LT(record.parent, i);
        EXPECT_TRUE(reader.Name(i) >= begin && reader.Name(i) < end) << "names point into the text";
        // The end itself is allowed here, unlike for names, because an empty content may point
        // just past the last character.
        EXPECT_TRUE(reader.Content(i) >= begin && reader.Content(i) <= end);
    }
    // Only the text before the first child belongs to the content; the line breaks between and
    // after the children do not show up in it.
    EXPECT_EQ(Narrow(reader.Content(1)), "\n ");
    EXPECT_EQ(Narrow(reader.Content(4)), "u");
    EXPECT_EQ(reader.Name(5), nullptr);
    MarkupAttributeList none;
    none.Fill(reader, 0);
    EXPECT_EQ(none.Count(), 0u);
    none.Fill(reader, 99);
    EXPECT_EQ(none.Count(), 0u);
}

TEST(MarkupReader, SeventyAttributesListTheFirstSixtyFour)
{
    std::string document = "<a";
    for (int i = 0; i < 70; ++i)
        document += " n" + std::to_string(i) + "=\"" + std::to_string(i * 3) + "\"";
    document += "/>";
    CMarkupReader reader;
    ASSERT_TRUE(reader.LoadBytes(document.data(), document.size()));
    MarkupAttributeList attributes;
    attributes.Fill(reader, 1);
    ASSERT_EQ(attributes.Count(), 64u);
    for (ULONG i = 0; i < attributes.Count(); ++i) {
        EXPECT_EQ(Narrow(attributes.Name(i)), "n" + std::to_string(i));
        EXPECT_EQ(Narrow(attributes.Value(i)), std::to_string(i * 3));
    }
    EXPECT_TRUE(attributes.Contains(u"n63"));
    // n64 is in the document but is the 65th attribute, one past what the list holds.
    EXPECT_FALSE(attributes.Contains(u"n64"));
    EXPECT_EQ(reader.AttributeCount(1), 70u) << "a check of project files still sees them all";
    EXPECT_EQ(reader.AttributeCount(2), 0u);
}

TEST(MarkupReader, TheRecordArrayGrowsByHalfPlusFiveHundred)
{
    // Growth adds half the old capacity and 500: 500 + 250 + 500 = 1250, then 1250 + 625 + 500 =
    // 2375. The rows sit on both sides of each step: 499 elements and record 0 fill 500 exactly,
    // and one element more forces the growth.
    struct Growth {
        int elements;  // records = elements + 1 (record 0)
        ULONG capacity;
    } rows[] = {{1, 500}, {499, 500}, {500, 1250}, {1249, 1250}, {1250, 2375}};
    for (const Growth& row : rows) {
        std::string document = "<r>";
        // Counting starts at 1 because the root is itself one of the elements.
        for (int i = 1; i < row.elements; ++i)
            document += "<e/>";
        document += "</r>";
        CMarkupReader reader;
        ASSERT_TRUE(reader.LoadBytes(document.data(), document.size()));
        EXPECT_EQ(reader.RecordCount(), ULONG(row.elements + 1));
        EXPECT_EQ(reader.RecordCapacity(), row.capacity) << row.elements;
    }
}

}  // namespace
