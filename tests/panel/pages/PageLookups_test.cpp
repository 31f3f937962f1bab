// Every page of the shipped skin (each apo*.cml of the build's program
// folder) opened in the real main window and refreshed by its handler:
// no control the handler looks up by name is missing from the page.
#include "support/ProgramDesktop.h"

#include "app/BaseHandler.h"
#include "app/HandlerFactory.h"
#include "main/MainHandler.h"
#include "main/MainWindowHandlers.h"
#include "pages/EffectPageHandlers.h"
#include "pages/PageHandlers.h"
#include "skin/SkinObject.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace kx::apptest;

namespace {

// Names a handler looks up only to learn whether this skin's layout has
// them, and skips when it has not; each with why the skin may leave it out.
const std::map<std::u16string, const char*> kProbedControls = {
    {u"CanvasDTSInteractive", "encoder slot: only the S/PDIF output's rate page has it"},
    {u"CanvasDolbyDigitalLive", "encoder slot: only the S/PDIF output's rate page has it"},
    {u"AALeft", "second-volume group: a volume page without it has no such group"},
    {u"AARight", "second-volume group"},
    {u"AALdB", "second-volume group"},
    {u"AARdB", "second-volume group"},
    {u"AAMute", "second-volume group"},
    {u"AABalance", "second-volume group"},
    {u"AALeftTB", "second-volume group"},
    {u"AARightTB", "second-volume group"},
    {u"AAdBTB", "second-volume group"},
    {u"LeftTB", "microphone value boxes: the one-channel layout's optional text boxes"},
    {u"RightTB", "microphone value boxes"},
    {u"dBTB", "microphone value boxes"},
    {u"ListenToDevice", "listen switch: only input volume pages have it"},
    {u"TextDB1", "equaliser decoration greyed with the effect; the skin draws no dB unit labels"},
    {u"TextDB2", "equaliser decoration"},
    {u"TextDB3", "equaliser decoration"},
    {u"ChannelCopy", "settings pages: a headphone settings page without the copy switch skips it"},
    {u"Channels2", "settings pages: a page with a HeadPhone radio selects that one instead"},
};

std::mutex g_missLock;
std::set<std::pair<std::u16string, std::u16string>> g_misses;

void RecordMiss(const std::u16string& page, const std::u16string& control)
{
    std::lock_guard<std::mutex> hold(g_missLock);
    g_misses.emplace(page, control);
}

// The page names of the program folder's skin: apo<Name>.cml.
std::vector<std::u16string> SkinPageNames()
{
    std::vector<std::u16string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(KX_PROGRAM_FOLDER) + "/Skin/Mornvale")) {
        const std::string file = entry.path().filename().string();
        if (file.size() > 7 && file.starts_with("apo") && file.ends_with(".cml"))
            names.emplace_back(file.begin() + 3, file.end() - 4);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class PageLookups : public ProgramWindowDesktop {
protected:
    void SetUp() override
    {
        ProgramWindowDesktop::SetUp();
        if (HasFatalFailure())
            return;
        CBaseHandler::SetControlMissObserver(RecordMiss);
    }
    void TearDown() override
    {
        CBaseHandler::SetControlMissObserver(nullptr);
        ProgramWindowDesktop::TearDown();
    }
};

}  // namespace

TEST_F(PageLookups, EveryShippedPageHoldsTheControlsItsHandlerLooksUp)
{
    const std::vector<std::u16string> pages = SkinPageNames();
    ASSERT_GT(pages.size(), 50u);
    Run(u"", [&](CMornvaleApp&, CMornvaleDlg& window) {
        Pump();
        auto* main = dynamic_cast<CMainHandler*>(window.GetHandler());
        ASSERT_NE(main, nullptr);
        int visited = 0;
        for (const std::u16string& page : pages) {
            HandlerClass handlerClass;
            if (!HandlerClassOf(page, &handlerClass))
                continue;
            {
                std::lock_guard<std::mutex> hold(g_missLock);
                g_misses.clear();
            }
            main->ShowEndpointPanel(page, 0);
            Pump();
            auto* root = dynamic_cast<CxSkinObject*>(main->GetCurrentPanel());
            IHandler* handler = root != nullptr ? root->GetHandler() : nullptr;
            ASSERT_NE(handler, nullptr) << Narrow(page);
            handler->Refresh();
            handler->PollChanged();
            Pump();
            ++visited;
            std::lock_guard<std::mutex> hold(g_missLock);
            // Every handler that looked while this page was up is counted:
            // a page's handler may bear its class's name, not the page's.
            for (const auto& [looker, control] : g_misses)
                if (!kProbedControls.contains(control))
                    ADD_FAILURE() << Narrow(looker) << ": " << Narrow(page) << " looks up " << Narrow(control) << ", which it does not hold";
        }
        EXPECT_GT(visited, 50);
    });
}
