// Shared pieces of the element tests: a fake application host (a recording
// handler factory, a translation table, a DPI, a main dialog and the two
// special embeds' operations), a fresh simulated PC with a skin folder and
// pictures on the virtual desktop, and a runner of attribute tables.
#pragma once

#include "markup/CmlController.h"
#include "markup/CmlLoadReport.h"
#include "markup/elements/CmlHost.h"
#include "markup/elements/CmlObject.h"
#include "support/MarkupTestSupport.h"
#include "support/RecordingControls.h"
#include "support/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace elements_test {

// A handler the fake factory made for a window name; it writes
// "<name>: window", "<name>: refresh" and "<name>: release" to a log.
class CFakeHandler : public kx::skintest::CRecordingHandler {
public:
    CFakeHandler(CallLog* log, std::u16string windowName);
    void SetWindow(CLayerWnd* root) override;
    void Refresh() override;
    void Release() override;

    const std::u16string windowName;
    CLayerWnd* window = nullptr;

private:
    void Write(const std::string& event);
    CallLog* m_pLog;
};

class CFakeHost final : public ICmlHost {
public:
    // Installs itself; the destructor goes back to the default host.
    CFakeHost();
    ~CFakeHost();

    IHandler* CreateHandlerByName(const std::u16string& name) override;
    std::u16string TranslateText(const std::u16string& text) override;
    std::u16string ResolveSkinPath(const std::u16string& path) override;
    std::u16string GetSkinFolder() override { return skinFolder; }
    int GetSystemDpi() override { return dpi; }
    CxSkinDialog* GetMainDialog() override { return mainDialog; }
    // Act (log "ShowStartPanel <rect>") only for a handler made for
    // "MainWindow", else log "refused ShowStartPanel <handler's window>".
    void ShowStartPanel(IHandler* handler, IxSkinObject* host, const RECT& rect) override;
    // The same for "PanelProfile".
    void LoadProfileList(IHandler* handler, IxSkinObject* host, const RECT& rect) override;

    // Window names the factory knows.
    std::set<std::u16string> handlerNames{u"MainWindow", u"PanelProfile", u"PanelVolume", u"SpeakerVol", u"SystemTray"};
    std::map<std::u16string, std::u16string> texts{{u"ml_Save", u"Save"}, {u"ml_Tip", u"Press here"}};
    std::u16string skinFolder = u"C:\\Skin\\";
    int dpi = 96;
    CxSkinDialog* mainDialog = nullptr;
    // "made NAME", the special embeds' calls, and every handler's events.
    CallLog log;
    // The host objects the special embeds were given.
    std::vector<IxSkinObject*> embedHosts;

private:
    void Special(const char* operation, const char* windowName, IHandler* handler, IxSkinObject* host, const RECT& rect);
};

// A fresh simulated PC on the virtual desktop, a skin folder with a
// resource dictionary and pictures, and the fake host installed.
class ElementDesktop : public kx::skintest::SkinDesktop {
protected:
    void SetUp() override;
    void TearDown() override;

    // C:\Skin\<name>.png, solid, of that size.
    std::u16string Picture(const char* name, int width, int height, uint32_t argb);
    // A file of the skin folder.
    void PutSkinFile(const std::u16string& name, const std::string& text);

    markup_test::TempPc m_pc;
    std::unique_ptr<CFakeHost> m_host;
};

// One attribute given to a fresh element: its answer and what reached the
// control ("Call args" and "state=value" for every change of state that is
// set without a call), joined by "; ". Images noted in the load's report
// as failed appear as "failed PATH".
struct AttributeCase {
    const char16_t* name;
    const char16_t* value;
    BOOL answer;
    const char* effect;
};

// An element with its recorded control, made fresh for each case.
struct ElementUnderTest {
    ICmlObject* element = nullptr;
    std::function<void(StateMap&)> state;
    // After the element's release (a bound host is the test's to delete).
    std::function<void()> cleanup;
};

// Runs every case on an element from make (which records into log),
// inside a load report of its own, and compares answers and effects.
void RunAttributeCases(const std::vector<AttributeCase>& cases,
                       const std::function<ElementUnderTest(CallLog* log)>& make);

// The element over a recording control of that class: a test subclass of
// Element whose skin object is a Recorder instead of the real control.
template <class Element, class Recorder>
class CRecordedElement : public Element {
public:
    explicit CRecordedElement(CallLog* log) : m_pLog(log) {}
    void CreateSkinObject() override
    {
        recorder = new Recorder(m_pLog);
        this->AdoptSkinObject(recorder, recorder);
    }
    Recorder* recorder = nullptr;

private:
    CallLog* m_pLog;
};

template <class Element, class Recorder>
ElementUnderTest MakeRecorded(CallLog* log)
{
    auto* element = new CRecordedElement<Element, Recorder>(log);
    element->CreateSkinObject();
    Recorder* recorder = element->recorder;
    return ElementUnderTest{element, [recorder](StateMap& state) { recorder->AddState(state); }};
}

// The report of the last load as "kind: entry" lines.
std::vector<std::string> ReportLines(const CmlLoadReport& report);

}  // namespace elements_test
