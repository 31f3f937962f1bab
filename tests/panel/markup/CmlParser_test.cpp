// The markup parser: dictionary loading, the exact order of calls for each
// precedence rule of styles and attributes, the root with and without a
// placement rectangle, unknown tags, and builds nested inside builds.
#include "markup/CmlParser.h"

#include "support/MarkupTestSupport.h"
#include "support/RecordingElement.h"
#include "win32/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace markup_test;

namespace {

// Creates a recording element for every tag but "Bogus"; labels count up
// from 1 per listener ("Button#1").
class CRecordingListener final : public ICmlParserListener {
public:
    // Logs the request before it decides, so a refused tag shows in the log too. A null answer
    // plays the unknown tag and takes no label number: in <Bogus/><Slider/> the Slider is #1.
    ICmlObject* CreateElement(const WCHAR* tag, ICmlObject* parent) override
    {
        std::string name = Narrow(tag);
        std::string under = parent ? static_cast<CRecordingElement*>(parent)->Label() : "none";
        log.push_back("create " + name + " under " + under);
        if (name == "Bogus")
            return nullptr;
        auto* element = new CRecordingElement(name + "#" + std::to_string(++m_Made), log);
        // Set at once, because the nested build test asks an element for its parent from inside
        // its end call.
        element->SetParent(parent);
        return element;
    }
    void SetAttribute(ICmlObject* element, const WCHAR* name, const WCHAR* value) override
    {
        element->SetAttribute(name, value);
    }
    // The hook runs while the parser is still in the middle of its build, which is how a test
    // starts a second build inside the first.
    void EndElement(ICmlObject* element) override
    {
        element->EndElement();
        if (onEnd)
            onEnd(static_cast<CRecordingElement*>(element));
    }
    void ShowElement(ICmlObject* element) override { element->Show(); }
    // The tag does not matter here, as the styles need nothing more than a plain node.
    IXmlObject* CreateStyleNode(const WCHAR*) override { return new CXmlObject; }
    void RestartLabels() { m_Made = 0; }

    // Shared with the elements, which write their own lines to it, so calls on the listener and on
    // the elements stand in one order.
    CallLog log;
    std::function<void(CRecordingElement*)> onEnd;

private:
    int m_Made = 0;
};

// Five entries, of which three load. Missing.cml has no file and one entry has no Source, and both
// are passed over. The last has a full path and is used as it is, while the others are looked up
// under the skin folder.
constexpr char kResourceDictionary[] =
    "<ResourceDictionary.MergedDictionaries>\n"
    "  <ResourceDictionary Source=\"Styles\\ControlStyle.cml\"/>\n"
    "  <ResourceDictionary Source=\"Styles\\RepeatButtonStyle.cml\"/>\n"
    "  <ResourceDictionary Source=\"Styles\\Missing.cml\"/>\n"
    "  <ResourceDictionary/>\n"
    "  <ResourceDictionary Source=\"C:\\Elsewhere\\ButtonStyle.cml\"/>\n"
    "</ResourceDictionary.MergedDictionaries>\n";

// The plain setter reaches every tag, as the FontFamily line in each expected log shows. The keyed
// style "Big" is not found from a Button.
constexpr char kControlStyle[] =
    "<Control>\n"
    "  <Setter Property=\"FontFamily\" Value=\"Tahoma\"/>\n"
    "  <Style Key=\"Big\"><Setter Property=\"FontSize\" Value=\"20\"/></Style>\n"
    "</Control>\n";

// Serves "RepeatButton" and, by the substring rule, "Button".
constexpr char kRepeatButtonStyle[] =
    "<RepeatButton>\n"
    "  <Setter Property=\"Width\" Value=\"20\"/>\n"
    "  <Setter Value=\"wrong order\" Property=\"Height\"/>\n"
    "  <Setter Property=\"Height\"/>\n"
    "  <Setter Property=\"Height\" Value=\"1\" Extra=\"x\"/>\n"
    "  <Style Key=\"Loud\">\n"
    "    <Setter Property=\"Foreground\" Value=\"Red\"/>\n"
    "    <Setter Property=\"Width\" Value=\"99\"/>\n"
    "  </Style>\n"
    "  <Setter Property=\"Height\" Value=\"5\"/>\n"
    "</RepeatButton>\n";

// Comes after the RepeatButton dictionary, so it never serves Button's implicit style.
constexpr char kButtonStyle[] =
    "<Button>\n"
    "  <Setter Property=\"Width\" Value=\"30\"/>\n"
    "  <Style Key=\"Other\"><Setter Property=\"Tag\" Value=\"other\"/></Style>\n"
    "</Button>\n";

class CmlParser : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateDirectoryW(u"C:\\Skin", nullptr));
        ASSERT_TRUE(CreateDirectoryW(u"C:\\Skin\\Styles", nullptr));
        ASSERT_TRUE(CreateDirectoryW(u"C:\\Elsewhere", nullptr));
        ASSERT_TRUE(PutFile(u"C:\\Skin\\DesignDictResource.cml", kResourceDictionary));
        ASSERT_TRUE(PutFile(u"C:\\Skin\\Styles\\ControlStyle.cml", kControlStyle));
        ASSERT_TRUE(PutFile(u"C:\\Skin\\Styles\\RepeatButtonStyle.cml", kRepeatButtonStyle));
        ASSERT_TRUE(PutFile(u"C:\\Elsewhere\\ButtonStyle.cml", kButtonStyle));
        // Comes before the load, since the relative Source paths are resolved against this folder.
        m_Parser.SetSkinFolder(u"C:\\Skin\\");
        ASSERT_EQ(m_Parser.LoadResourceDictionary(u"C:\\Skin\\DesignDictResource.cml"), 1);
    }

    // Builds `markup` under a host element with the rectangle (or into the
    // host without one) and answers the calls it made; element labels count
    // from 1 in each build.
    CallLog Build(const std::string& markup, const RECT* rect)
    {
        EXPECT_TRUE(PutFile(u"C:\\Skin\\Page.cml", markup));
        // The host writes to the same log as the listener. The log is cleared after the host is
        // made, so it starts with the first call of the build.
        auto* host = new CRecordingElement("host", m_Listener.log);
        m_Listener.log.clear();
        m_Listener.RestartLabels();
        // With a rectangle the parser makes a root under the host. Without one the host itself
        // plays the root, and no element is created for it.
        ICmlObject* root = m_Parser.ParseWindow(u"C:\\Skin\\Page.cml", host, rect);
        EXPECT_NE(root, nullptr) << markup;
        // Copied before the host is released, as the release adds a line of its own.
        CallLog calls = m_Listener.log;
        host->Release();
        return calls;
    }

    TempPc m_Pc;
    CRecordingListener m_Listener;
    // Takes the address of the listener, so it has to be declared after it.
    CCmlParser m_Parser{&m_Listener};
};

TEST_F(CmlParser, DictionariesFollowTheResourceDictionaryInOrderSkippingUnreadableFiles)
{
    EXPECT_EQ(m_Parser.DictionaryCount(), 3u);
    // A file that cannot be read, or that has no root, answers 0 and leaves the three loaded
    // dictionaries in place. A readable one answers 1 and replaces them, even with none: entries
    // under another root name are not followed.
    struct Case {
        const char* document;  // null: no file
        int result;
        size_t dictionaries;
    } cases[] = {
        {nullptr, 0, 3},
        {"<!-- no root -->", 0, 3},
        {"<ResourceDictionary.MergedDictionaries/>", 1, 0},
        {"<OtherRoot><ResourceDictionary Source=\"Styles\\ControlStyle.cml\"/></OtherRoot>", 1, 0},
    };
    for (const Case& c : cases) {
        // A new parser for each case, filled with the three dictionaries first, so the count shows
        // whether the second load kept or dropped them.
        CCmlParser parser(&m_Listener);
        parser.SetSkinFolder(u"C:\\Skin\\");
        ASSERT_EQ(parser.LoadResourceDictionary(u"C:\\Skin\\DesignDictResource.cml"), 1);
        DeleteFileW(u"C:\\Skin\\Other.cml");
        if (c.document) {
            ASSERT_TRUE(PutFile(u"C:\\Skin\\Other.cml", c.document));
        }
        EXPECT_EQ(parser.LoadResourceDictionary(u"C:\\Skin\\Other.cml"), c.result) << (c.document ? c.document : "none");
        EXPECT_EQ(parser.DictionaryCount(), c.dictionaries) << (c.document ? c.document : "none");
    }
}

// The order is Control setters, then those of the first dictionary that serves the tag, then the
// element's own attributes as written, with a keyed style applied where Style stands. Three
// setters for Height leave no trace: the one with its attributes swapped, the one without a Value
// and the one with an extra attribute. The well-formed last one gives Height=5.
TEST_F(CmlParser, StylesImplicitKeyedAndOwnAttributesArriveInPrecedenceOrder)
{
    // A keyed setter is left out when the element has that attribute itself, before or after
    // Style. So Foreground=Red is missing from both cases with an own Foreground, and Width=99 is
    // missing where the element says Width="7". An implicit setter is sent all the same and then
    // overwritten, as Width=20 by Width=10.
    struct Case {
        const char* what;
        const char* element;
        CallLog calls;  // the child's, after its creation
    } cases[] = {
        {"a RepeatButton dictionary serves Button; implicit Width then the own Width",
         "<Button Width=\"10\"/>",
         {"set Button#1 FontFamily=Tahoma", "set Button#1 Width=20", "set Button#1 Height=5",
          "set Button#1 Width=10", "end Button#1"}},
        {"own Foreground after Style wins over the keyed style's",
         "<Button Style=\"Loud\" Foreground=\"Blue\"/>",
         {"set Button#1 FontFamily=Tahoma", "set Button#1 Width=20", "set Button#1 Height=5",
          "set Button#1 Width=99", "set Button#1 Foreground=Blue", "end Button#1"}},
        {"own Foreground before Style is never overwritten",
         "<Button Foreground=\"Blue\" Style=\"Loud\" Width=\"7\"/>",
         {"set Button#1 FontFamily=Tahoma", "set Button#1 Width=20", "set Button#1 Height=5",
          "set Button#1 Foreground=Blue", "set Button#1 Width=7", "end Button#1"}},
        {"a keyed style of the Control dictionary is not found for a Button",
         "<Button Style=\"Big\"/>",
         {"set Button#1 FontFamily=Tahoma", "set Button#1 Width=20", "set Button#1 Height=5", "end Button#1"}},
        {"a key of a later dictionary serving the tag is found",
         "<Button Style=\"Other\"/>",
         {"set Button#1 FontFamily=Tahoma", "set Button#1 Width=20", "set Button#1 Height=5",
          "set Button#1 Tag=other", "end Button#1"}},
        {"a tag no dictionary names gets the Control style only",
         "<Slider Style=\"Loud\" Value=\"3\"/>",
         {"set Slider#1 FontFamily=Tahoma", "set Slider#1 Value=3", "end Slider#1"}},
    };
    for (const Case& c : cases) {
        CallLog calls = Build(std::string("<Canvas>") + c.element + "</Canvas>", nullptr);
        // The host plays the root: its implicit style, no end; the child; then show.
        ASSERT_GE(calls.size(), 3u) << c.what;
        EXPECT_EQ(calls.front(), "set host FontFamily=Tahoma") << c.what;
        EXPECT_EQ(calls[1].rfind("create ", 0), 0u) << c.what;
        // The first two calls are the host's style and the creation, and the last is the show, so
        // the slice between them is the child's. The size check above keeps its bounds in order.
        EXPECT_EQ(CallLog(calls.begin() + 2, calls.end() - 1), c.calls) << c.what;
        EXPECT_EQ(calls.back(), "show host") << c.what;
    }
}

TEST_F(CmlParser, TheRootWithAndWithoutAPlacementRectangle)
{
    // The rectangle gives Width 400 - 100 = 300 and Height 250 - 50 = 200. The file's own Left and
    // Top are then offsets from its corner: 100 + 10 = 110 and 50 - 5 = 45. Without a rectangle
    // they pass through unchanged.
    const std::string markup = "<Canvas Left=\"10\" Name=\"P\" Top=\"-5\"><Image/></Canvas>";
    RECT rect{100, 50, 400, 250};
    CallLog placed = Build(markup, &rect);
    CallLog expected = {
        "create Canvas under host", "set Canvas#1 FontFamily=Tahoma", "set Canvas#1 Left=100",
        "set Canvas#1 Top=50",      "set Canvas#1 Width=300",         "set Canvas#1 Height=200",
        "set Canvas#1 Left=110",    "set Canvas#1 Name=P",            "set Canvas#1 Top=45",
        "end Canvas#1",             "create Image under Canvas#1",    "set Image#2 FontFamily=Tahoma",
        "end Image#2",              "show Canvas#1",
    };
    EXPECT_EQ(placed, expected);

    // The host is neither created nor ended by the parser, it just gets its attributes, the
    // children and the show call.
    CallLog in = Build(markup, nullptr);
    CallLog expectedIn = {
        "set host FontFamily=Tahoma", "set host Left=10",        "set host Name=P",           "set host Top=-5",
        "create Image under host",    "set Image#1 FontFamily=Tahoma", "end Image#1",     "show host",
    };
    EXPECT_EQ(in, expectedIn);

    // Offsets and sizes stay in the 32-bit range the elements read.
    RECT far{2147483000, 0, -2147483000, 0};
    // Left would be 2147483000 + 2000 = 2147485000 and is held at 2147483647. Width would be
    // -2147483000 - 2147483000 = -4294966000 and is held at -2147483648.
    CallLog saturated = Build("<Canvas Left=\"2000\"/>", &far);
    // Create, font, four placement values, the own Left, end and show make nine calls, so the
    // indexes below are valid.
    ASSERT_EQ(saturated.size(), 9u);
    EXPECT_EQ(saturated[2], "set Canvas#1 Left=2147483000");
    EXPECT_EQ(saturated[4], "set Canvas#1 Width=-2147483648");
    EXPECT_EQ(saturated[6], "set Canvas#1 Left=2147483647");
}

TEST_F(CmlParser, AnUnknownTagRemovesOnlyItsOwnSubtree)
{
    // Once as a tag with a tree inside and once as an empty one: the siblings after each must
    // still be built.
    CallLog calls = Build("<Canvas><Image/><Bogus Name=\"x\"><Button/><Canvas><Image/></Canvas></Bogus>"
                          "<Canvas><Bogus/><Slider/></Canvas></Canvas>",
                          nullptr);
    CallLog creates;
    for (const std::string& call : calls) {
        if (call.rfind("create ", 0) == 0 || call.rfind("end ", 0) == 0)
            creates.push_back(call);
    }
    // Bogus is asked for and refused, and nothing inside it is asked for. It takes no number
    // either, so the next Canvas is #2.
    CallLog expected = {
        "create Image under host",     "end Image#1",  "create Bogus under host",      "create Canvas under host",
        "end Canvas#2",                "create Bogus under Canvas#2", "create Slider under Canvas#2", "end Slider#3",
    };
    EXPECT_EQ(creates, expected);
}

TEST_F(CmlParser, FailedReadsAndUnknownRootsBuildNothing)
{
    auto* host = new CRecordingElement("host", m_Listener.log);
    RECT rect{0, 0, 10, 10};
    // No file, a file without a root, tags that do not match, and a root the listener refuses.
    struct Case {
        const char* document;
        const RECT* rect;
    } cases[] = {{nullptr, &rect}, {"<!-- none -->", nullptr}, {"<a><b></a>", &rect}, {"<Bogus/>", &rect}};
    for (const Case& c : cases) {
        DeleteFileW(u"C:\\Skin\\Page.cml");
        if (c.document) {
            ASSERT_TRUE(PutFile(u"C:\\Skin\\Page.cml", c.document));
        }
        m_Listener.log.clear();
        EXPECT_EQ(m_Parser.ParseWindow(u"C:\\Skin\\Page.cml", host, c.rect), nullptr);
        // The refused root leaves a create line, so the log need not be empty. What must not
        // happen is that the host gets attributes from a failed build.
        for (const std::string& call : m_Listener.log)
            EXPECT_EQ(call.rfind("set", 0), std::string::npos) << call;
    }
    // With neither a host nor a rectangle there is nothing that could play the root.
    EXPECT_EQ(m_Parser.ParseWindow(u"C:\\Skin\\Page.cml", nullptr, nullptr), nullptr);
    host->Release();
}

TEST_F(CmlParser, ABuildInsideABuildCompletesAndAFileThatEmbedsItselfStops)
{
    ASSERT_TRUE(PutFile(u"C:\\Skin\\Inner.cml", "<Canvas Name=\"inner\"><Image/></Canvas>"));
    // Starts the inner build with the same parser, from inside the outer one. The check of the
    // label keeps the inner elements from starting builds of their own.
    m_Listener.onEnd = [this](CRecordingElement* element) {
        if (element->Label().rfind("Embed#", 0) == 0) {
            RECT rect{1, 2, 3, 4};
            ICmlObject* inner = m_Parser.ParseWindow(u"C:\\Skin\\Inner.cml", element->GetParent(), &rect);
            EXPECT_NE(inner, nullptr);
        }
    };
    CallLog calls = Build("<Canvas><Embed/><Slider/></Canvas>", nullptr);
    // A call that is not in the log gets calls.size() as its index. The last check, "show host"
    // below that size, therefore also proves that the Slider's creation and the inner show before
    // it took place.
    auto at = [&](const std::string& call) { return std::find(calls.begin(), calls.end(), call) - calls.begin(); };
    EXPECT_LT(at("end Embed#1"), at("create Canvas under host")) << "the inner build runs inside the outer one";
    EXPECT_LT(at("show Canvas#2"), at("create Slider under host")) << "and ends before the outer build goes on";
    EXPECT_LT(at("create Slider under host"), at("show host"));
    EXPECT_LT(at("show host"), static_cast<long>(calls.size()));

    // A file that builds itself from its own element stops at the nesting bound.
    int builds = 0;
    // Each build of the page ends one Embed, which counts itself and starts the page again. The
    // outermost build counts as the first.
    m_Listener.onEnd = [&](CRecordingElement* element) {
        if (element->Label().rfind("Embed#", 0) == 0) {
            ++builds;
            RECT rect{0, 0, 1, 1};
            // The answer is not checked, because the innermost call is refused and returns without
            // building.
            m_Parser.ParseWindow(u"C:\\Skin\\Page.cml", element->GetParent(), &rect);
        }
    };
    Build("<Canvas><Embed/></Canvas>", nullptr);
    // The Embed of the deepest build allowed is still counted and the build it asks for is not
    // made, so the count equals the bound.
    EXPECT_EQ(builds, CCmlParser::kMaxNestedBuilds);
}

}  // namespace
