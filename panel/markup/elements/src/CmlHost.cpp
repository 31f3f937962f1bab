/*
 * Keeps the one host object through which the elements reach the surrounding program, with a
 * neutral stand-by that echoes texts and paths and creates nothing.
 */
#include "markup/elements/CmlHost.h"

namespace {

class CDefaultCmlHost final : public ICmlHost {
public:
    IHandler* CreateHandlerByName(const std::u16string&) override { return nullptr; }
    std::u16string TranslateText(const std::u16string& text) override { return text; }
    std::u16string ResolveSkinPath(const std::u16string& path) override { return path; }
    std::u16string GetSkinFolder() override { return std::u16string(); }
    int GetSystemDpi() override { return 96; }
    CxSkinDialog* GetMainDialog() override { return nullptr; }
    void ShowStartPanel(IHandler*, IxSkinObject*, const RECT&) override {}
    void LoadProfileList(IHandler*, IxSkinObject*, const RECT&) override {}
};

CDefaultCmlHost g_DefaultHost;
ICmlHost* g_Host = nullptr;

}  // namespace

// The pointer is stored, not owned: the host must outlive its use here, and null brings back the
// default, so CmlHost() needs no null check.
void SetCmlHost(ICmlHost* host) { g_Host = host; }

ICmlHost& CmlHost() { return g_Host ? *g_Host : g_DefaultHost; }
