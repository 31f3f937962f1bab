#include "app/AppServices.h"

#include <atomic>

namespace {

// What answers when no application installed its services: nothing found,
// nothing stored.
class CNoAppServices final : public IAppServices {
public:
    std::u16string ExeFolder() override { return {}; }
    std::u16string DataFolder() override { return {}; }
    std::u16string SkinFolder() override { return {}; }
    BOOL IsVistaOrLater() override { return TRUE; }
    std::u16string GetLastAPOName() override { return {}; }
    std::u16string GetAudioDevice() override { return {}; }
    void SetAudioDevice(const std::u16string&) override {}
    int GetListenToDevice(ListenInput) override { return 0; }
    int GetUITransparent() override { return 0; }
    std::u16string TranslateText(const std::u16string& text) override { return text; }
    std::u16string GetLanguageText(const std::u16string&) override { return {}; }
    std::u16string FindLanguageKey(const std::u16string&) override { return {}; }
    ICmlController* MarkupController() override { return nullptr; }
    IMainHandler* MainHandlerOf(CWnd*) override { return nullptr; }
    int ShowENCPromptDialog(CWnd*) override { return 0; }
};

CNoAppServices g_noServices;
std::atomic<IAppServices*> g_services{nullptr};

}  // namespace

void SetAppServices(IAppServices* services) { g_services.store(services); }

IAppServices& AppServices()
{
    IAppServices* services = g_services.load();
    return services != nullptr ? *services : g_noServices;
}
