// mornvale-markup-view: builds one markup file of a skin folder into a
// skinned window on the virtual desktop, headless, writes the window to a
// PNG and prints what the load left out (tags and elements skipped,
// attributes no element took, pictures that did not load).
//
//   mornvale-markup-view SKIN_FOLDER FILE.cml [--out FILE.png] [--dpi N]
//
// The skin folder (with its DesignDictResource.cml) becomes C:\Skin\ of the
// simulated PC. No handlers are made and texts are shown as written (the
// application's language texts are not loaded), so what shows is the
// markup alone. Exit status: 0 when the file was built, 1 when it was not,
// 2 for a wrong command line.
#include "base/wstring.h"
#include "markup/CmlController.h"
#include "markup/SkinPath.h"
#include "markup/elements/CmlElements.h"
#include "markup/elements/CmlHost.h"
#include "mfc/Afx.h"
#include "skin/SkinDialog.h"
#include "win32/screen.h"
#include "win32/sim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr UINT kViewTemplate = 7101;
const std::u16string kSkinFolder = u"C:\\Skin\\";

// The host of a markup file seen alone: paths against the skin folder, no
// handlers, no language texts, no main dialog.
class CViewHost final : public ICmlHost {
public:
    explicit CViewHost(int dpi) : m_dpi(dpi) {}
    IHandler* CreateHandlerByName(const std::u16string&) override { return nullptr; }
    std::u16string TranslateText(const std::u16string& text) override { return text; }
    std::u16string ResolveSkinPath(const std::u16string& path) override { return ResolveSkinRelative(kSkinFolder, path); }
    std::u16string GetSkinFolder() override { return kSkinFolder; }
    int GetSystemDpi() override { return m_dpi; }
    CxSkinDialog* GetMainDialog() override { return nullptr; }
    void ShowStartPanel(IHandler*, IxSkinObject*, const RECT&) override {}
    void LoadProfileList(IHandler*, IxSkinObject*, const RECT&) override {}

private:
    int m_dpi;
};

void PrintReport(const CmlLoadReport& report)
{
    auto print = [](const char* kind, const std::vector<std::u16string>& entries) {
        for (const std::u16string& entry : entries)
            std::printf("%s: %s\n", kind, kx::WideToUtf8(entry).c_str());
    };
    print("skipped tag", report.skippedTags);
    print("skipped element", report.skippedElements);
    print("untaken attribute", report.untakenAttributes);
    print("failed image", report.failedImages);
}

int Usage(const char* program)
{
    std::fprintf(stderr, "usage: %s SKIN_FOLDER FILE.cml [--out FILE.png] [--dpi N]\n", program);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string folder, file, out;
    int dpi = 96;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (std::strcmp(argv[i], "--dpi") == 0 && i + 1 < argc)
            dpi = std::atoi(argv[++i]);
        else if (argv[i][0] == '-')
            return Usage(argv[0]);
        else if (folder.empty())
            folder = argv[i];
        else if (file.empty())
            file = argv[i];
        else
            return Usage(argv[0]);
    }
    if (folder.empty() || file.empty() || dpi <= 0)
        return Usage(argv[0]);
    if (out.empty())
        out = fs::path(file).stem().string() + ".png";

    // The skin folder becomes C:\Skin\ of a simulated PC of its own.
    std::error_code ec;
    const fs::path root = fs::temp_directory_path() / ("kx-markup-view-" + std::to_string(::getpid()));
    fs::create_directories(root / "C", ec);
    fs::copy(folder, root / "C" / "Skin", fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::fprintf(stderr, "markup-view: %s: %s\n", folder.c_str(), ec.message().c_str());
        fs::remove_all(root, ec);
        return 1;
    }
    kx::win32::SetFileSystemRoot(root.string());
    kx::win32::SetClockMode(kx::win32::ClockMode::Simulated);
    DialogTemplate popup;
    popup.style = WS_POPUP | WS_VISIBLE;
    AfxRegisterDialogTemplate(kViewTemplate, popup);

    CViewHost host(dpi);
    SetCmlHost(&host);
    int result = 1;
    ICmlController* controller = CreateCmlController(kSkinFolder, MarkupElementCatalog());
    {
        CxSkinDialog dialog(kViewTemplate);
        const std::u16string path = kSkinFolder + kx::Utf8ToWide(file);
        if (!dialog.Create(kViewTemplate)) {
            std::fprintf(stderr, "markup-view: the window was not created\n");
        } else if (!controller || controller->LoadWindow(path.c_str(), &dialog, nullptr) != 1) {
            std::fprintf(stderr, "markup-view: %s was not built (no resource dictionary, or a broken file)\n",
                         file.c_str());
        } else {
            // Without a handler nothing builds the window's surface: build it here.
            if (!dialog.GetHandler())
                static_cast<IxSkinObject&>(dialog).Create();
            dialog.Redraw(TRUE);
            AfxPumpPendingMessages();
            if (kx::screen::WriteWindowPng(dialog.GetSafeHwnd(), out.c_str())) {
                std::printf("markup-view: %s -> %s\n", file.c_str(), out.c_str());
                result = 0;
            } else {
                std::fprintf(stderr, "markup-view: %s was not written\n", out.c_str());
            }
        }
        if (controller)
            PrintReport(controller->LastReport());
        dialog.DestroyWindow();
    }
    if (controller)
        controller->Release();
    SetCmlHost(nullptr);
    kx::win32::SetClockMode(kx::win32::ClockMode::Real);
    fs::remove_all(root, ec);
    return result;
}
