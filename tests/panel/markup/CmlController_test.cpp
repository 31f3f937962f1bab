// The markup controller: the control id counter with its wrap, loads into a
// parent and onto a host, the tag table, and what happens without a
// readable resource dictionary.
#include "markup/CmlController.h"

#include "support/MarkupTestSupport.h"
#include "support/RecordingElement.h"
#include "win32/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

using namespace markup_test;

namespace {

// The factories are plain functions, so what they make goes to globals.
CallLog g_Log;
// The elements in the order they were made, not owned. A load releases its elements, so afterwards
// the pointers serve for comparing addresses and must not be followed.
std::vector<CRecordingElement*> g_Made;
// The ids that WindowHoldsId reports as taken. Empty unless a test fills it, so normally no id is
// passed over.
std::set<int> g_HeldIds;
std::vector<IxSkinObject*> g_AskedAbout;

// The number in the label counts elements of all kinds together: a canvas with an image inside
// gives "Canvas#1" and "Image#2". The label is built before the push, hence the + 1.
CRecordingElement* Record(const std::string& kind)
{
    auto* element = new CRecordingElement(kind + "#" + std::to_string(g_Made.size() + 1), g_Log);
    g_Made.push_back(element);
    return element;
}

ICmlObject* MakeButton() { return Record("Button"); }
ICmlObject* MakeCanvas() { return Record("Canvas"); }
ICmlObject* MakeImage() { return Record("Image"); }
// Stands for a tag that is in the table but whose factory makes nothing.
ICmlObject* MakeNothing() { return nullptr; }

// The three bind functions ignore the host and differ in the label they record, so the log tells
// which one the controller chose.
ICmlObject* BindWindow(IxSkinObject*) { return Record("Window"); }
ICmlObject* BindMenu(IxSkinObject*) { return Record("Menu"); }
ICmlObject* BindCanvas(IxSkinObject*) { return Record("HostCanvas"); }
// The type is whatever the test wrote to the host's m_Type, which lets one class play a dialog, a
// menu or a panel.
std::u16string HostType(IxSkinObject* host) { return CRecordingElement::FromSkinObject(host)->m_Type; }
// Notes which member it was asked about, so a test can check which window the search was aimed at.
bool WindowHoldsId(IxSkinObject* member, int id)
{
    g_AskedAbout.push_back(member);
    return g_HeldIds.count(id) != 0;
}

// The admission hook: notes "label" (" root" for a LoadInto's root) and
// refuses every Image.
std::vector<std::string> g_Admissions;
// The check is for a prefix: "Image#2" is refused and "Canvas#1" let in. A TextBlock would be
// refused too, as its factory records it as an Image. The cast holds because all children here
// come from Record.
bool AdmitAllButImages(ICmlObject*, ICmlObject* child, bool loadRoot)
{
    const std::string& label = static_cast<CRecordingElement*>(child)->Label();
    g_Admissions.push_back(label + (loadRoot ? " root" : ""));
    return label.rfind("Image", 0) != 0;
}

// The ids the log shows, in the order they were given.
std::vector<int> IdsGiven()
{
    std::vector<int> ids;
    for (const std::string& call : g_Log) {
        // From "id Canvas#1 10001" the part after the last space is taken. The space itself goes
        // along, and stoi skips it.
        if (call.rfind("id ", 0) == 0)
            ids.push_back(std::stoi(call.substr(call.rfind(' '))));
    }
    return ids;
}

// Panel shares a factory with Canvas, and TextBlock with Image, so in the logs a <Panel> appears
// as "Canvas#n" and a <TextBlock> as "Image#n".
constexpr CmlTagRow kTags[] = {
    {u"Button", MakeButton}, {u"Canvas", MakeCanvas}, {u"Panel", MakeCanvas},
    {u"Image", MakeImage},   {u"TextBlock", MakeImage}, {u"Broken", MakeNothing},
};

// admitsChild is left unset, which lets every element in. The test of refused elements sets it on
// its own copy.
CmlElementCatalog Catalog()
{
    CmlElementCatalog catalog;
    catalog.tags = kTags;
    catalog.bindWindow = BindWindow;
    catalog.bindMenu = BindMenu;
    catalog.bindCanvas = BindCanvas;
    catalog.hostType = HostType;
    catalog.windowHoldsId = WindowHoldsId;
    return catalog;
}

// A controller is given up through Release, so the smart pointer must not delete it.
struct ControllerDeleter {
    void operator()(ICmlController* c) const { c->Release(); }
};
using Controller = std::unique_ptr<ICmlController, ControllerDeleter>;

class CmlController : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These are globals and outlive the fixture. Without the clearing, labels and logs would
        // go on from the test before.
        g_Log.clear();
        g_Made.clear();
        g_HeldIds.clear();
        g_AskedAbout.clear();
        g_Admissions.clear();
        ASSERT_TRUE(CreateDirectoryW(u"C:\\Skin", nullptr));
        // A dictionary without entries: the loads can succeed, and no style adds attributes to the
        // logs.
        ASSERT_TRUE(PutFile(u"C:\\Skin\\DesignDictResource.cml",
                            "<ResourceDictionary.MergedDictionaries/>"));
    }
    // The controller works on the caller's counter and not on a copy, so the counter has to live
    // longer. The fixture's own counter is new for each test and makes the ids start at 10001.
    Controller Make(CControlIdCounter& ids) { return Controller(CreateCmlController(u"C:\\Skin\\", Catalog(), ids)); }

    TempPc m_Pc;
    CControlIdCounter m_Ids;
};

TEST(ControlIdCounter, StartsAt10001AndWrapsFrom60001To30001)
{
    CControlIdCounter ids;
    EXPECT_EQ(ids.Next(), 10001);
    // The predicate claims that every id is taken and 10002 is given out all the same, so it is
    // not heeded before the wrap.
    EXPECT_EQ(ids.Next([](int) { return true; }), 10002) << "before the wrap every id is new";
    int last = 0;
    // One call per id from 10003 on, so the last call gives 60001 and the next one has to wrap.
    for (int id = 10003; id <= 60001; ++id)
        last = ids.Next();
    EXPECT_EQ(last, 60001);
    EXPECT_EQ(ids.Next(), 30001);
    EXPECT_EQ(ids.Next(), 30002);
    // 30003 and 30004 are held, so the search goes on to 30005.
    EXPECT_EQ(ids.Next([](int id) { return id == 30003 || id == 30004; }), 30005);
    // With every id held the counter gives the next one in line, 30006, although it is taken, and
    // carries on from there with 30007.
    EXPECT_EQ(ids.Next([](int) { return true; }), 30006) << "when every id is held the search still ends";
    EXPECT_EQ(ids.Next(), 30007);
}

TEST_F(CmlController, LoadIntoBuildsUnderTheParserAndAnswersTheRootsSkinObject)
{
    Controller controller = Make(m_Ids);
    // The Button stands inside an unknown tag and must not be made. That leaves two elements: the
    // root, recorded as a Canvas, and the Image.
    ASSERT_TRUE(PutFile(u"C:\\Skin\\Panel.cml", "<Panel Name=\"p\"><Image/><Unknown><Button/></Unknown></Panel>"));
    auto* parent = new CRecordingElement("parent", g_Log);
    // The rectangle becomes position and size: Width is 25 - 5 = 20 and Height is 36 - 6 = 30.
    IxSkinObject* skin = controller->LoadInto(u"C:\\Skin\\Panel.cml", parent, RECT{5, 6, 25, 36});
    ASSERT_EQ(g_Made.size(), 2u);
    // The root was released during the load, so its address is compared as a plain pointer and no
    // method is called on it.
    EXPECT_EQ(skin, reinterpret_cast<IxSkinObject*>(g_Made[0])) << "the root's (its element is gone)";
    // The root is placed before it gets the file's own Name, it ends before its child is made, and
    // it is shown once the whole tree stands. The releases run from the child back to the root.
    CallLog expected = {
        "id Canvas#1 10001", "set Canvas#1 Left=5",     "set Canvas#1 Top=6",  "set Canvas#1 Width=20",
        "set Canvas#1 Height=30", "set Canvas#1 Name=p", "end Canvas#1",       "id Image#2 10002",
        "end Image#2",       "show Canvas#1",           "release Image#2",     "release Canvas#1",
    };
    EXPECT_EQ(g_Log, expected) << "the element gets its id and parent before any attribute";
    parent->Release();

    // Each case breaks one condition: a good file without a parent, then a parent with a file that
    // is not there. Neither makes an element.
    struct Refused {
        const WCHAR* path;
        bool parent;
    } refused[] = {{u"C:\\Skin\\Panel.cml", false}, {u"C:\\Skin\\Missing.cml", true}};
    for (const Refused& r : refused) {
        auto* p = r.parent ? new CRecordingElement("parent", g_Log) : nullptr;
        EXPECT_EQ(controller->LoadInto(r.path, p, RECT{0, 0, 1, 1}), nullptr);
        if (p)
            p->Release();
    }
    EXPECT_EQ(g_Made.size(), 2u);
}

TEST_F(CmlController, LoadWindowBindsTheHostByItsTypeAndRefusesARectangle)
{
    Controller controller = Make(m_Ids);
    ASSERT_TRUE(PutFile(u"C:\\Skin\\Window.cml", "<Window Title=\"t\"><Button/></Window>"));
    // Dialog and SkinMenu have bindings of their own, and any other type, even an empty one, falls
    // back to the canvas binding.
    struct Case {
        const char16_t* type;
        const char* bound;
    } cases[] = {{u"Dialog", "Window"}, {u"SkinMenu", "Menu"}, {u"Panel", "HostCanvas"}, {u"", "HostCanvas"}};
    for (const Case& c : cases) {
        auto* host = new CRecordingElement("host", g_Log);
        host->m_Type = c.type;
        // Cleared after the host is made, so the log starts with the load and the labels start at
        // #1 in each round.
        g_Log.clear();
        g_Made.clear();
        EXPECT_EQ(controller->LoadWindow(u"C:\\Skin\\Window.cml", host->GetSkinObject(), nullptr), 1);
        host->Release();
        // Releasing the host adds a last line of its own, which does not belong to the load.
        g_Log.pop_back();
        ASSERT_EQ(g_Made.size(), 2u);
        std::string bound = c.bound + std::string("#1");
        // The bound root gets no id and no end call, unlike a root made by LoadInto. The first id
        // therefore goes to the Button.
        CallLog expected = {"set " + bound + " Title=t", "id Button#2 10001", "end Button#2", "show " + bound,
                            "release Button#2",         "release " + bound};
        EXPECT_EQ(g_Log, expected) << c.bound;
        // The controller refers to this counter, so assigning a new one makes the next round start
        // at 10001 again.
        m_Ids = CControlIdCounter();
    }
    auto* host = new CRecordingElement("host", g_Log);
    g_Log.clear();
    g_Made.clear();
    RECT rect{0, 0, 10, 10};
    // A rectangle and a missing host are turned down before anything is bound. The missing file is
    // noticed later, after the host element was made, so that one has to be released again.
    EXPECT_EQ(controller->LoadWindow(u"C:\\Skin\\Window.cml", host->GetSkinObject(), &rect), 0);
    EXPECT_EQ(controller->LoadWindow(u"C:\\Skin\\Window.cml", nullptr, nullptr), 0);
    EXPECT_EQ(controller->LoadWindow(u"C:\\Skin\\Missing.cml", host->GetSkinObject(), nullptr), 0);
    host->Release();
    g_Log.pop_back();
    EXPECT_EQ(g_Made.size(), 1u) << "only the failed file's host element, and nothing for a rectangle";
    EXPECT_EQ(g_Log, CallLog{"release HostCanvas#1"});
}

TEST_F(CmlController, TagsAreMatchedExactlyAndSharedFactoriesMakeTheSameClass)
{
    Controller controller = Make(m_Ids);
    // <button/> differs in case from the table's entry and <Broken/> has a factory that makes
    // nothing. Both are skipped, and the Button after them is still built.
    ASSERT_TRUE(PutFile(u"C:\\Skin\\Tags.cml", "<Canvas><Panel/><TextBlock/><button/><Broken/><Button/></Canvas>"));
    auto* parent = new CRecordingElement("parent", g_Log);
    ASSERT_NE(controller->LoadInto(u"C:\\Skin\\Tags.cml", parent, RECT{0, 0, 1, 1}), nullptr);
    parent->Release();
    std::vector<std::string> labels;
    // The end calls list the finished elements. The root comes first, because it ends before its
    // children are made.
    for (const std::string& call : g_Log) {
        if (call.rfind("end ", 0) == 0)
            labels.push_back(call.substr(4));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Canvas#1", "Canvas#2", "Image#3", "Button#4"}));
    EXPECT_EQ(FindCmlTag(kTags, u""), nullptr);
    // Both rows hold the same function, so a Panel and a Canvas cannot differ in class.
    EXPECT_EQ(FindCmlTag(kTags, u"Panel")->create, FindCmlTag(kTags, u"Canvas")->create);
}

// Every new element is offered to the catalog before its id; a refused
// one is released and skipped with its subtree. The report of the load
// says what was left out, and the next load starts a new one.
TEST_F(CmlController, RefusedElementsAndUnknownTagsAreSkippedAndReported)
{
    CmlElementCatalog catalog = Catalog();
    catalog.admitsChild = AdmitAllButImages;
    Controller controller(CreateCmlController(u"C:\\Skin\\", catalog, m_Ids));
    // Three ways to go: the Image is refused with its Button, Gauge is not in the table, and the
    // last Button gets through.
    ASSERT_TRUE(PutFile(u"C:\\Skin\\Left.cml",
                        "<Canvas><Image><Button/></Image><Gauge a=\"1\"><Button/></Gauge><Button/></Canvas>"));
    auto* parent = new CRecordingElement("parent", g_Log);
    // This load fails on purpose, before the real one, to show that the root mark is not left over
    // or used up by it.
    EXPECT_EQ(controller->LoadInto(u"C:\\Skin\\Missing.cml", parent, RECT{0, 0, 1, 1}), nullptr);
    ASSERT_NE(controller->LoadInto(u"C:\\Skin\\Left.cml", parent, RECT{0, 0, 1, 1}), nullptr);
    parent->Release();
    // The refused Image was made and took label 2, so the Button that got through is number 3. The
    // Buttons inside the Image and the Gauge were not made at all.
    EXPECT_EQ(g_Admissions, (std::vector<std::string>{"Canvas#1 root", "Image#2", "Button#3"}))
        << "only the root of LoadInto is its root, also after a file that did not load";
    // Two ids for three elements made: the refused one is dropped before it would use an id.
    EXPECT_EQ(IdsGiven(), (std::vector<int>{10001, 10002}));
    const CmlLoadReport& report = controller->LastReport();
    // An unknown tag is reported by its name alone, a refused element with the reason.
    EXPECT_EQ(report.skippedTags, std::vector<std::u16string>{u"Gauge"});
    EXPECT_EQ(report.skippedElements, std::vector<std::u16string>{u"Image: not allowed under its parent"});

    ASSERT_TRUE(PutFile(u"C:\\Skin\\Fine.cml", "<Canvas/>"));
    auto* other = new CRecordingElement("other", g_Log);
    controller->LoadInto(u"C:\\Skin\\Fine.cml", other, RECT{0, 0, 1, 1});
    other->Release();
    EXPECT_TRUE(controller->LastReport().skippedTags.empty());
    EXPECT_TRUE(controller->LastReport().skippedElements.empty());
}

TEST_F(CmlController, AfterTheWrapIdsHeldInTheTargetWindowArePassedOver)
{
    Controller controller = Make(m_Ids);
    // The loop leaves out the last id, so the last one used up is 60000 and the next load gets
    // 60001.
    for (int id = CControlIdCounter::kFirstId; id < CControlIdCounter::kLastId; ++id)
        m_Ids.Next();
    g_HeldIds = {30001, 30002, 30004};
    ASSERT_TRUE(PutFile(u"C:\\Skin\\Ids.cml", "<Canvas><Button/><Button/></Canvas>"));
    auto* parent = new CRecordingElement("parent", g_Log);
    ASSERT_NE(controller->LoadInto(u"C:\\Skin\\Ids.cml", parent, RECT{0, 0, 1, 1}), nullptr);
    parent->Release();
    // The Canvas takes 60001 without a search. The first Button finds 30001 and 30002 held and
    // gets 30003, and the second passes over 30004 and gets 30005.
    EXPECT_EQ(IdsGiven(), (std::vector<int>{60001, 30003, 30005}));
    ASSERT_FALSE(g_AskedAbout.empty());
    EXPECT_EQ(g_AskedAbout.front(), reinterpret_cast<IxSkinObject*>(g_Made[0])) << "a member of the target window";
}

TEST_F(CmlController, WithoutAReadableResourceDictionaryEveryLoadFails)
{
    // Removed before the controller is made. The page and the parent are both in order, so the
    // dictionary is the one reason for the failures.
    ASSERT_TRUE(DeleteFileW(u"C:\\Skin\\DesignDictResource.cml"));
    ASSERT_TRUE(PutFile(u"C:\\Skin\\Panel.cml", "<Canvas><Button/></Canvas>"));
    Controller controller = Make(m_Ids);
    auto* parent = new CRecordingElement("parent", g_Log);
    EXPECT_EQ(controller->LoadInto(u"C:\\Skin\\Panel.cml", parent, RECT{0, 0, 1, 1}), nullptr);
    EXPECT_EQ(controller->LoadWindow(u"C:\\Skin\\Panel.cml", parent->GetSkinObject(), nullptr), 0);
    parent->Release();
    // Not even the host's element is made, so the dictionary counts before any binding.
    EXPECT_TRUE(g_Made.empty());
}

TEST_F(CmlController, ControllersShareTheProcessWideCounter)
{
    ASSERT_TRUE(PutFile(u"C:\\Skin\\One.cml", "<Canvas/>"));
    // No counter is passed here, so both controllers take their ids from the shared one.
    Controller first(CreateCmlController(u"C:\\Skin\\", Catalog()));
    Controller second(CreateCmlController(u"C:\\Skin\\", Catalog()));
    auto* parent = new CRecordingElement("parent", g_Log);
    first->LoadInto(u"C:\\Skin\\One.cml", parent, RECT{0, 0, 1, 1});
    second->LoadInto(u"C:\\Skin\\One.cml", parent, RECT{0, 0, 1, 1});
    parent->Release();
    std::vector<int> ids = IdsGiven();
    ASSERT_EQ(ids.size(), 2u);
    // The distance is checked and not the numbers, which depend on how many ids this process has
    // given out before.
    EXPECT_EQ(ids[1], ids[0] + 1);
}

}  // namespace
