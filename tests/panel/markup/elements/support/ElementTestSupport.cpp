/*
 * Gives markup element tests a simulated application and turns the outcome of one attribute into a
 * line of text that a table can compare. The desktop fixture installs the host for each test.
 * Handlers the host creates write into the host's own log through a raw pointer, so they must be
 * released before the host goes. The table runner makes an element per case, snapshots its state
 * around SetAttribute, and joins logged calls, state differences and failed images. The dialog's
 * state snapshot is here too, since it needs the handler class.
 */
#include "support/ElementTestSupport.h"

#include "markup/SkinPath.h"
#include "win32/windows.h"

#include <sstream>

namespace elements_test {

// ---- Handlers and host ------------------------------------------------------------------

CFakeHandler::CFakeHandler(CallLog* log, std::u16string name)
    : CRecordingHandler(log, name), windowName(std::move(name)), m_pLog(log)
{
}

void CFakeHandler::Write(const std::string& event)
{
    // A null log makes the handler silent, though it still keeps its window and deletes itself on
    // release.
    if (m_pLog)
        m_pLog->push_back(Str(windowName) + ": " + event);
}

void CFakeHandler::SetWindow(CLayerWnd* root)
{
    window = root;
    Write("window");
}

void CFakeHandler::Refresh() { Write("refresh"); }

void CFakeHandler::Release()
{
    // Written before the delete because Write reads members. The pointer is dead once this
    // returns.
    Write("release");
    delete this;
}

CFakeHost::CFakeHost() { SetCmlHost(this); }

CFakeHost::~CFakeHost() { SetCmlHost(nullptr); }

IHandler* CFakeHost::CreateHandlerByName(const std::u16string& name)
{
    // An unknown name leaves no log line, so a test sees the null result but no "made" entry.
    if (!handlerNames.count(name))
        return nullptr;
    log.push_back("made " + Str(name));
    return new CFakeHandler(&log, name);
}

std::u16string CFakeHost::TranslateText(const std::u16string& text)
{
    auto it = texts.find(text);
    // A key without an entry comes back unchanged: "ml_Save" gives "Save", while "Hello" stays
    // "Hello".
    return it == texts.end() ? text : it->second;
}

std::u16string CFakeHost::ResolveSkinPath(const std::u16string& path) { return ResolveSkinRelative(skinFolder, path); }

void CFakeHost::Special(const char* operation, const char* windowName, IHandler* handler, IxSkinObject* host,
                        const RECT& rect)
{
    // The application's test of the handler's class: here, the window its
    // handler was made for.
    auto* fake = dynamic_cast<CFakeHandler*>(handler);
    // A null handler or one of another class fails the cast and is logged with "?". A handler made
    // for PanelVolume gives "refused ShowStartPanel PanelVolume", and embedHosts gets no entry.
    if (!fake || fake->windowName != kx::Utf8ToWide(windowName)) {
        log.push_back(std::string("refused ") + operation + " " + (fake ? Str(fake->windowName) : "?"));
        return;
    }
    embedHosts.push_back(host);
    // The rectangle is logged by its edges, not its size: left 10, top 20, right 110, bottom 70
    // gives "10,20,110,70".
    log.push_back(std::string(operation) + " " + Num(rect.left) + "," + Num(rect.top) + "," + Num(rect.right) + "," +
                  Num(rect.bottom));
}

void CFakeHost::ShowStartPanel(IHandler* handler, IxSkinObject* host, const RECT& rect)
{
    Special("ShowStartPanel", "MainWindow", handler, host, rect);
}

void CFakeHost::LoadProfileList(IHandler* handler, IxSkinObject* host, const RECT& rect)
{
    Special("LoadProfileList", "PanelProfile", handler, host, rect);
}

// ---- Desktop ----------------------------------------------------------------------------------

void ElementDesktop::SetUp()
{
    SkinDesktop::SetUp();
    // The folder must exist before the dictionary is written into it. If this fails, SetUp returns
    // and m_host stays null.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Skin", nullptr));
    PutSkinFile(u"DesignDictResource.cml", "<ResourceDictionary.MergedDictionaries/>");
    m_host = std::make_unique<CFakeHost>();
}

void ElementDesktop::TearDown()
{
    // Undoes SetUp in reverse, so the default host is back before the base takes the desktop down.
    m_host.reset();
    SkinDesktop::TearDown();
}

std::u16string ElementDesktop::Picture(const char* name, int width, int height, uint32_t argb)
{
    return kx::skintest::WriteSolidPicture(name, width, height, argb);
}

void ElementDesktop::PutSkinFile(const std::u16string& name, const std::string& text)
{
    ASSERT_TRUE(markup_test::PutFile(u"C:\\Skin\\" + name, text)) << Str(name);
}

// ---- Attribute tables ---------------------------------------------------------------------------

namespace {

std::string Join(const std::vector<std::string>& parts)
{
    std::string joined;
    for (const std::string& part : parts)
        joined += (joined.empty() ? "" : "; ") + part;
    return joined;
}

}  // namespace

void RunAttributeCases(const std::vector<AttributeCase>& cases,
                       const std::function<ElementUnderTest(CallLog* log)>& make)
{
    for (const AttributeCase& c : cases) {
        CallLog log;
        ElementUnderTest e = make(&log);
        StateMap before, after;
        // Taken before the log is cleared, so calls made while the element was built do not count
        // as effects.
        e.state(before);
        log.clear();
        CmlLoadReport report;
        BOOL answer;
        {
            // The scope covers the SetAttribute call alone and has closed before the report is
            // read.
            CCmlLoadScope scope(nullptr, report);
            answer = e.element->SetAttribute(c.name, c.value);
        }
        e.state(after);
        std::vector<std::string> effects = log;
        for (const auto& [key, value] : after) {
            // Keys come in map order, so state changes are sorted by name after the calls. A key
            // absent before is read as an empty string.
            if (before[key] != value)
                effects.push_back(key + "=" + value);
        }
        for (const std::u16string& path : report.failedImages)
            effects.push_back("failed " + Str(path));
        EXPECT_EQ(answer, c.answer) << Str(c.name) << "=" << Str(c.value);
        EXPECT_EQ(Join(effects), c.effect) << Str(c.name) << "=" << Str(c.value);
        // Effects were copied earlier, so what the release logs cannot alter the comparison.
        // Cleanup must follow the release.
        e.element->Release();
        if (e.cleanup)
            e.cleanup();
    }
}

std::vector<std::string> ReportLines(const CmlLoadReport& report)
{
    // Lines are grouped by kind in this fixed order, not in the order the load met them.
    std::vector<std::string> lines;
    for (const auto& s : report.skippedTags)
        lines.push_back("tag: " + Str(s));
    for (const auto& s : report.skippedElements)
        lines.push_back("element: " + Str(s));
    for (const auto& s : report.untakenAttributes)
        lines.push_back("attribute: " + Str(s));
    for (const auto& s : report.failedImages)
        lines.push_back("image: " + Str(s));
    return lines;
}

// ---- Recording dialog -------------------------------------------------------------------------

void CRecordingDialog::AddState(StateMap& state)
{
    state["width"] = Num(m_nWidth);
    state["height"] = Num(m_nHeight);
    state["cornerRadius"] = Num(m_nCornerRadius);
    state["name"] = Str(GetName());
    auto* handler = dynamic_cast<CFakeHandler*>(GetHandler());
    // Tells three cases apart: the fake's window name, "other" for a handler of another class, and
    // "none" for no handler.
    state["handler"] = handler ? Str(handler->windowName) : (GetHandler() ? "other" : "none");
    state["stretch"] = Num(GetRoot()->GetStretchMode());
    const HWND hwnd = GetSafeHwnd();
    // Without a window the style is not queried and the state reads "0".
    state["topmost"] = Flag(hwnd && (::GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0);
}

}  // namespace elements_test
