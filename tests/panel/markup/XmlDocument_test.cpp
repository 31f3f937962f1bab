// XML nodes and document files: the load rules and the listener's view of
// a load, the exact save format, the round trip (also through xmllint) and
// saves that cannot finish.
#include "markup/ProfileParser.h"
#include "markup/XmlDocumentText.h"
#include "markup/XmlObject.h"

#include "support/MarkupTestSupport.h"
#include "win32/sim.h"
#include "win32/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sys/wait.h>
#include <memory>
#include <string>
#include <vector>

using namespace markup_test;

namespace {

// A node that writes every call a loader makes on it to a shared log.
class CRecordingNode final : public CXmlObject {
public:
    // The node only refers to the log, so the log must outlive every node that writes to it.
    explicit CRecordingNode(std::vector<std::string>& log) : m_Log(log) {}
    int Init(const WCHAR* name, IXmlObject* parent) override
    {
        m_Log.push_back("init " + Narrow(name) + " under " + (parent ? Narrow(parent->GetName()) : "none"));
        return CXmlObject::Init(name, parent);
    }
    int SetText(const WCHAR* text) override
    {
        m_Log.push_back("text " + Narrow(GetName()) + " '" + Narrow(text) + "'");
        return CXmlObject::SetText(text);
    }
    int SetAttribute(const WCHAR* name, const WCHAR* value) override
    {
        m_Log.push_back("attribute " + Narrow(GetName()) + " " + Narrow(name) + "=" + Narrow(value));
        return CXmlObject::SetAttribute(name, value);
    }
    int AddChild(IXmlObject* child) override
    {
        m_Log.push_back("add " + Narrow(child->GetName()) + " to " + Narrow(GetName()));
        return CXmlObject::AddChild(child);
    }
    int OnLoaded() override
    {
        // Unlike the other overrides this one does not call the base class. Its 0 does not fail a
        // load: the listener test below still expects 1 from Load.
        m_Log.push_back("loaded " + Narrow(GetName()));
        return 0;
    }

private:
    std::vector<std::string>& m_Log;
};

class CRecordingListener final : public IProfileParserListener {
public:
    IXmlObject* CreateNode(const WCHAR* name) override
    {
        ++created;
        log.push_back("create " + Narrow(name));
        return new CRecordingNode(log);
    }
    void OnParsed(IXmlObject* root) override
    {
        log.push_back("parsed " + Narrow(root->GetName()));
        // The listener owns the tree it is given and holds one at a time, so a second load must
        // release the first tree.
        if (tree)
            tree->Release();
        tree = root;
    }
    void OnError(std::u16string message) override { errors.push_back(Narrow(message)); }
    ~CRecordingListener()
    {
        // Released in the destructor body, while the log that the nodes refer to still exists; the
        // members go only after it.
        if (tree)
            tree->Release();
    }

    std::vector<std::string> log;
    std::vector<std::string> errors;
    IXmlObject* tree = nullptr;
    int created = 0;
};

// name{attr=value;...}'text'[children]; the text only when one was set, and
// for a node with children only when asked (a save does not write it).
std::string Describe(IXmlObject* node, bool parentTexts = true)
{
    std::string out = Narrow(node->GetName());
    if (node->GetAttributeCount()) {
        out += "{";
        std::u16string name, value;
        for (int i = 0; i < node->GetAttributeCount(); ++i) {
            node->GetAttribute(i, &name, &value);
            out += (i ? ";" : "") + Narrow(name) + "=" + Narrow(value);
        }
        out += "}";
    }
    // Loading an indented file gives a parent the line break and blanks before its first child as
    // text, which a tree built in code does not have. Passing false leaves such texts out so the
    // two can be compared.
    if (!node->GetText().empty() && (parentTexts || node->GetChildCount() == 0))
        out += "'" + Narrow(node->GetText()) + "'";
    if (node->GetChildCount()) {
        out += "[";
        for (int i = 0; i < node->GetChildCount(); ++i)
            out += (i ? " " : "") + Describe(node->GetChild(i), parentTexts);
        out += "]";
    }
    return out;
}

// Builds a document in code: Make(u"Name", parent, {{name, value}, ...}, text).
IXmlObject* Make(const WCHAR* name, IXmlObject* parent,
                 std::initializer_list<std::pair<const WCHAR*, const WCHAR*>> attributes = {},
                 const WCHAR* text = u"")
{
    IXmlObject* node = new CProfileObject;
    // Init only tells the node its parent; AddChild below is what puts it among the parent's
    // children, so both calls are needed.
    node->Init(name, parent);
    for (const auto& [n, v] : attributes)
        node->SetAttribute(n, v);
    node->SetText(text);
    // From here the parent owns the child, and releasing the root releases it too. Only a node
    // made without a parent is the caller's to release.
    if (parent)
        parent->AddChild(node);
    return node;
}

struct Tree {
    IXmlObject* root;
    // Releases the root and with it the whole tree. A copy of this struct would release the same
    // root twice, so keep one per document.
    ~Tree() { root->Release(); }
};

class XmlDocument : public ::testing::Test {
protected:
    TempPc m_Pc;

    std::string SaveToText(IXmlObject* root)
    {
        // Declared before the parser so that it is destroyed after it, as the parser was given its
        // address.
        CRecordingListener listener;
        std::unique_ptr<IProfileParser, void (*)(IProfileParser*)> parser(CreateProfileParser(&listener),
                                                                           [](IProfileParser* p) { p->Release(); });
        EXPECT_EQ(parser->Save(u"C:\\saved.xml", root), 1);
        return GetFile(u"C:\\saved.xml");
    }
};

TEST_F(XmlDocument, LoadRulesForTextsAttributesAndMissingRoots)
{
    // A text made only of line breaks, tabs and carriage returns is dropped, but one blank is
    // enough to keep it whole, which is why the parent r in the indented row has a text. A
    // repeated attribute takes the last value at the first position: x=3 stands before y=2.
    struct LoadCase {
        const char* document;
        const char* tree;  // null: the load fails with `error`
        const char* error;
    } cases[] = {
        {"<a>\n\t\r</a>", "a", nullptr},
        {"<a> </a>", "a' '", nullptr},
        {"<a>\n x\n</a>", "a'\n x\n'", nullptr},
        {"<a/>", "a", nullptr},
        {"<a x=\"1\" y=\"2\" x=\"3\"/>", "a{x=3;y=2}", nullptr},
        {"<r>\n  <c k=\"&amp;\">t</c>\n  <d/>\n</r>", "r'\n  '[c{k=&}'t' d]", nullptr},
        {"<!-- only a comment -->", nullptr, "Profile file root node is invalid"},
        {"<a><b></a>", nullptr, "Fail to load profile file( C:\\doc.xml )"},
    };
    for (const LoadCase& c : cases) {
        ASSERT_TRUE(PutFile(u"C:\\doc.xml", c.document));
        CRecordingListener listener;
        CProfileParser parser(&listener);
        int result = parser.Load(u"C:\\doc.xml");
        if (c.tree) {
            EXPECT_EQ(result, 1) << c.document;
            ASSERT_NE(listener.tree, nullptr) << c.document;
            EXPECT_EQ(Describe(listener.tree), c.tree) << c.document;
            EXPECT_TRUE(listener.errors.empty());
        } else {
            EXPECT_EQ(result, 0) << c.document;
            EXPECT_EQ(listener.errors, std::vector<std::string>{c.error}) << c.document;
            // Nodes may be created only once the whole file has been read without error, so a
            // break in the middle leaves nothing to release.
            EXPECT_EQ(listener.created, 0) << "a failed load creates no node: " << c.document;
        }
    }
}

TEST_F(XmlDocument, AMissingFileReportsItsPathAndCreatesNothing)
{
    CRecordingListener listener;
    CProfileParser parser(&listener);
    EXPECT_EQ(parser.Load(u"C:\\Profile\\none.profile"), 0);
    EXPECT_EQ(listener.errors, std::vector<std::string>{"Fail to load profile file( C:\\Profile\\none.profile )"});
    EXPECT_EQ(listener.created, 0);
    EXPECT_EQ(listener.tree, nullptr);
}

TEST_F(XmlDocument, TheListenerSeesEachNodeCompleteBeforeItsChildren)
{
    ASSERT_TRUE(PutFile(u"C:\\doc.xml", "<r a=\"1\"><c t=\"x\">hi<g/></c><d/></r>"));
    CRecordingListener listener;
    CProfileParser parser(&listener);
    ASSERT_EQ(parser.Load(u"C:\\doc.xml"), 1);
    // Each node is created, initialised, given its text and attributes and added to its parent
    // before its first child is created. The loaded calls run upwards, children first. The root
    // has no text and no parent, so it logs neither a text nor an add line.
    const std::vector<std::string> expected = {
        "create r",        "init r under none", "attribute r a=1", "create c",      "init c under r",
        "text c 'hi'",     "attribute c t=x",   "add c to r",      "create g",      "init g under c",
        "add g to c",      "loaded g",          "loaded c",        "create d",      "init d under r",
        "add d to r",      "loaded d",          "loaded r",        "parsed r",
    };
    EXPECT_EQ(listener.log, expected);
}

TEST_F(XmlDocument, SavingIsByteExact)
{
    {
        Tree doc{Make(u"Profile", nullptr, {{u"Name", u"A&B"}})};
        Make(u"Endpoint", doc.root, {{u"DataFlow", u"Out"}});
        EXPECT_EQ(SaveToText(doc.root), "<Profile Name=\"A&amp;B\">\n  <Endpoint DataFlow=\"Out\" />\n</Profile>\n");
    }
    {
        Tree doc{Make(u"Name", nullptr, {{u"a", u"1"}})};
        // A root with neither children nor text still gets separate tags, with a blank before the
        // bracket and a line break between them; deeper down the same element is written as one
        // closed tag.
        EXPECT_EQ(SaveToText(doc.root), "<Name a=\"1\" >\n</Name>\n");
    }
    {
        // Depth 3 indents by six blanks; a parent's own text is not written.
        Tree doc{Make(u"r", nullptr, {}, u"\n  ")};
        IXmlObject* a = Make(u"a", doc.root, {}, u"dropped");
        IXmlObject* b = Make(u"b", a);
        Make(u"c", b, {{u"v", u"<\"'>"}}, u"x & y");
        Make(u"e", b);
        EXPECT_EQ(SaveToText(doc.root), "<r>\n"
                                        "  <a>\n"
                                        "    <b>\n"
                                        "      <c v=\"&lt;&quot;&apos;&gt;\">x &amp; y</c>\n"
                                        "      <e />\n"
                                        "    </b>\n"
                                        "  </a>\n"
                                        "</r>\n");
    }
    {
        Tree doc{Make(u"t", nullptr, {}, u"only text")};
        EXPECT_EQ(SaveToText(doc.root), "<t>only text</t>\n");
    }
}

// The canonical form xmllint gives for a document saved from `node`.
std::string Canonical(IXmlObject* node, int depth)
{
    // Canonical XML escapes > in texts but not in attributes, and double quotes in attributes but
    // not in texts. Working on UTF-8 bytes is fine since these characters never occur inside a
    // longer sequence. Tabs and line breaks in attribute values, and carriage returns anywhere,
    // would need character references too, so the documents compared here must not contain them.
    auto escape = [](const std::u16string& text, bool attribute) {
        std::string out;
        for (char c : Narrow(text)) {
            if (c == '&')
                out += "&amp;";
            else if (c == '<')
                out += "&lt;";
            else if (c == '>' && !attribute)
                out += "&gt;";
            else if (c == '"' && attribute)
                out += "&quot;";
            else
                out += c;
        }
        return out;
    };
    std::vector<std::pair<std::string, std::string>> attributes;
    std::u16string name, value;
    for (int i = 0; i < node->GetAttributeCount(); ++i) {
        node->GetAttribute(i, &name, &value);
        attributes.emplace_back(Narrow(name), escape(value, true));
    }
    // Canonical XML sorts attributes by name, so Alpha comes before Name although the document
    // sets them the other way round.
    std::sort(attributes.begin(), attributes.end());
    std::string tag = Narrow(node->GetName());
    std::string out = "<" + tag;
    for (const auto& [n, v] : attributes)
        out += " " + n + "=\"" + v + "\"";
    out += ">";
    if (node->GetChildCount()) {
        // Blanks between tags are content for the canonical form, so the indentation of the saved
        // file is rebuilt here: two for each level, four for a child of a node at depth 1.
        for (int i = 0; i < node->GetChildCount(); ++i)
            out += "\n" + std::string(size_t(depth + 1) * 2, ' ') + Canonical(node->GetChild(i), depth + 1);
        out += "\n" + std::string(size_t(depth) * 2, ' ');
    } else if (!node->GetText().empty()) {
        out += escape(node->GetText(), false);
    } else if (depth == 0) {
        // Matches the line break that a save puts inside an empty root.
        out += "\n";
    }
    // Canonical XML has no self-closing tags, so an empty element also ends in a closing tag.
    return out + "</" + tag + ">";
}

TEST_F(XmlDocument, SpecialCharactersSurviveTheRoundTripAndXmllintReadsTheSameTree)
{
    Tree doc{Make(u"Profile", nullptr, {{u"Name", u"A&B <1> \"q\" 'a'"}, {u"Alpha", u"\u00e9\u4e2d"}})};
    // The value x&amp;y holds the characters of an entity as plain text. The save must escape its
    // ampersand again, to x&amp;amp;y, and the load must decode only once to give x&amp;y back.
    IXmlObject* endpoint = Make(u"Endpoint", doc.root, {{u"DataFlow", u"Out"}, {u"Name", u"x&amp;y"}});
    Make(u"Property", endpoint, {{u"Value", u"'\"<>&"}}, u"text & <more> \"q\" 'a'");
    Make(u"Empty", doc.root);
    std::string saved = SaveToText(doc.root);

    CRecordingListener listener;
    CProfileParser parser(&listener);
    ASSERT_EQ(parser.Load(u"C:\\saved.xml"), 1);
    EXPECT_EQ(Describe(listener.tree, false), Describe(doc.root, false));

    std::string host;
    ASSERT_TRUE(kx::win32::HostPathFor(u"C:\\saved.xml", &host));
    FILE* pipe = popen(("xmllint --c14n '" + host + "' 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string canonical;
    char chunk[256];
    // Reads to the end before pclose, so the child does not block on a full pipe; its error
    // messages are in the same stream and show up when a check fails.
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe))
        canonical.append(chunk, n);
    int status = pclose(pipe);
    // 127 is the shell's code for a command it cannot find. The round trip above has been checked
    // by then, so only the comparison with xmllint is skipped.
    if (WEXITSTATUS(status) == 127)
        GTEST_SKIP() << "xmllint is not installed (scripts/setup-debian.sh installs it)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << canonical;
    EXPECT_EQ(canonical, Canonical(doc.root, 0)) << saved;
}

TEST_F(XmlDocument, ASaveThatCannotFinishAnswersZeroAndKeepsTheOldFile)
{
    const std::string old = "<Profile Name=\"old\" >\n</Profile>\n";
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Profile", nullptr));
    ASSERT_TRUE(PutFile(u"C:\\Profile\\Profile.xml", old));
    Tree doc{Make(u"Profile", nullptr, {{u"Name", u"new"}})};
    for (int i = 0; i < 50; ++i)
        Make(u"Property", doc.root, {{u"Name", u"key"}, {u"Value", u"value"}});
    CRecordingListener listener;
    CProfileParser parser(&listener);
    struct Fault {
        const char* what;
        void (*arm)();
    } faults[] = {
        {"read-only folder", [] { kx::win32::SetFolderWriteDenied(u"C:\\Profile", true); }},
        {"write fails half-way", [] { kx::win32::FailNthFileWrite(1); }},
    };
    for (const Fault& fault : faults) {
        fault.arm();
        EXPECT_EQ(parser.Save(u"C:\\Profile\\Profile.xml", doc.root), 0) << fault.what;
        // Faults are cleared before the file is read back, so the checks see the disk as it is and
        // the next row arms a fresh fault.
        kx::win32::ClearFileFaults();
        EXPECT_EQ(GetFile(u"C:\\Profile\\Profile.xml"), old) << fault.what;
        EXPECT_FALSE(FileExists(u"C:\\Profile\\Profile.xml.saving")) << fault.what;
    }
    EXPECT_EQ(parser.Save(u"C:\\Missing\\Profile.xml", doc.root), 0) << "a folder that is not there";
    EXPECT_EQ(parser.Save(u"C:\\Profile\\Profile.xml", nullptr), 0) << "no root";
    EXPECT_EQ(GetFile(u"C:\\Profile\\Profile.xml"), old);
    // The same parser saves once the faults are gone, so a failed save must leave nothing behind
    // in it that blocks the next.
    ASSERT_EQ(parser.Save(u"C:\\Profile\\Profile.xml", doc.root), 1);
    EXPECT_NE(GetFile(u"C:\\Profile\\Profile.xml").find("Name=\"new\""), std::string::npos);
}

TEST(XmlObject, AccessorsRefuseWhatIsOutOfRange)
{
    Tree doc{Make(u"r", nullptr, {{u"a", u"1"}, {u"b", u"2"}})};
    IXmlObject* child = Make(u"c", doc.root);
    IXmlObject* grandchild = Make(u"g", child);
    EXPECT_EQ(doc.root->GetChild(0), child);
    EXPECT_EQ(doc.root->GetChild(1), nullptr);
    EXPECT_EQ(doc.root->GetChild(-1), nullptr);
    // Filled beforehand so that a refused call can be seen to leave the name alone.
    std::u16string name = u"kept", value = u"kept";
    EXPECT_EQ(doc.root->GetAttribute(2, &name, &value), 0);
    EXPECT_EQ(doc.root->GetAttribute(-1, &name, &value), 0);
    EXPECT_EQ(name, u"kept");
    EXPECT_EQ(doc.root->GetAttribute(1, &name, &value), 1);
    EXPECT_EQ(name + u"=" + value, u"b=2");
    EXPECT_EQ(doc.root->SetAttribute(u"a", u"3"), 1);
    EXPECT_EQ(Describe(doc.root), "r{a=3;b=2}[c[g]]") << "a second value replaces the first in place";
    EXPECT_FALSE(doc.root->FindAttribute(u"A", &value)) << "names are case-sensitive";
    EXPECT_EQ(doc.root->SetText(nullptr), 0);
    EXPECT_EQ(doc.root->AddChild(nullptr), 0);
    // Depth counts the parents above a node: r is 0, c is 1, g is 2.
    EXPECT_EQ(grandchild->GetDepth(), 2);
    EXPECT_EQ(doc.root->GetDepth(), 0);
}

}  // namespace
