// mornvale: the control panel on the simulated PC.
//
//   mornvale --pc DIR [--display] [--seconds S] [--shots OUT] [--test-socket PATH] [-- FLAGS]
//
// DIR is the whole PC (UsePcFolder): drive folders (DIR/C holds the
// program's folder "Program Files/Mornvale" with its skin and languages)
// and the registry hive. The configuration and HID libraries the panel
// loads from its Driver folder are mapped to the built shared objects,
// which talk to
// `kelvanex-sim serve`. The system is Windows 7. FLAGS (/d /h /u /q /i) are
// the panel's own command line.
//
// Without --display the desktop is headless: with --shots the composed
// desktop is written to OUT/desktop-NN.png once a second; --seconds ends
// the program (Exit) after S seconds. With --display the desktop opens in
// an X window (Xvfb works) and runs until the panel exits.
//
// --test-socket PATH opens the scripted user's socket (launcher/TestSocket.h):
// read-only questions about the skinned windows and input on the desktop.
#include "app/MornvaleApp.h"
#include "app/MornvaleDlg.h"
#include "launcher/TestSocket.h"
#include "base/wstring.h"
#include "main/MainWindowHandlers.h"
#include "pages/EffectPageHandlers.h"
#include "pages/PageHandlers.h"
#include "mfc/WinApp.h"
#include "win32/screen.h"
#include "win32/sim.h"
#include "win32/winuser.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr const WCHAR* kProgram = u"C:\\Program Files\\Mornvale\\Mornvale.exe";

struct Options {
    std::string pc;
    bool display = false;
    int seconds = 0;
    std::string shots;
    std::string testSocket;
    std::u16string flags;
};

bool ParseOptions(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pc" && i + 1 < argc) {
            options->pc = argv[++i];
        } else if (arg == "--display") {
            options->display = true;
        } else if (arg == "--seconds" && i + 1 < argc) {
            options->seconds = std::atoi(argv[++i]);
        } else if (arg == "--shots" && i + 1 < argc) {
            options->shots = argv[++i];
        } else if (arg == "--test-socket" && i + 1 < argc) {
            options->testSocket = argv[++i];
        } else if (arg == "--") {
            for (++i; i < argc; ++i)
                options->flags += u" " + kx::Utf8ToWide(argv[i]);
        } else {
            return false;
        }
    }
    return !options->pc.empty();
}

// Writes the desktop once a second and asks the panel to exit when the
// time is up; stops when told.
class CObserver {
public:
    CObserver(const Options& options) : m_options(options)
    {
        if (!options.shots.empty() || options.seconds > 0)
            m_thread = std::thread([this] { Run(); });
    }
    ~CObserver()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void Run()
    {
        std::error_code ec;
        if (!m_options.shots.empty())
            std::filesystem::create_directories(m_options.shots, ec);
        for (int second = 1; !m_stop; ++second) {
            for (int i = 0; i < 10 && !m_stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (m_stop)
                break;
            if (!m_options.shots.empty()) {
                char name[32];
                std::snprintf(name, sizeof name, "/desktop-%02d.png", second);
                kx::screen::WriteDesktopPng((m_options.shots + name).c_str());
            }
            if (m_options.seconds > 0 && second >= m_options.seconds) {
                if (CMornvaleDlg* main = CMornvaleDlg::Main())
                    main->PostMessage(WM_COMMAND, kCommandExit, 0);
                else if (HWND window = ::FindWindowW(nullptr, CMornvaleApp::kWindowTitle))
                    ::PostMessageW(window, WM_COMMAND, kCommandExit, 0);
            }
        }
    }

    const Options& m_options;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: %s --pc DIR [--display] [--seconds S] [--shots OUT] [--test-socket PATH] [-- FLAGS]\n", argv[0]);
        return 2;
    }
    kx::win32::UsePcFolder(options.pc);
    kx::win32::SetProgramPath(kProgram);
    kx::win32::SetCommandLine(u"\"" + std::u16string(kProgram) + u"\"" + options.flags);
    kx::win32::MapModule(u"C:\\Program Files\\Mornvale\\Driver\\x64\\vista\\Orvancfg.dll", KX_ORVANCFG_LIBRARY);
    kx::win32::MapModule(u"C:\\Program Files\\Mornvale\\Driver\\x64\\xp\\Orvancfg.dll", KX_ORVANCFG_LIBRARY);
    kx::win32::MapModule(u"C:\\Program Files\\Mornvale\\Driver\\TDHID\\TDHID_X64.dll", KX_TDHID_LIBRARY);
    kx::win32::WindowsVersion seven;  // the defaults are Windows 7 SP1
    kx::win32::SetWindowsVersion(seven);
    kx::win32::CreateTaskbarWindows();

    const bool display = options.display && kx::screen::OpenDisplay();
    if (options.display && !display)
        std::fprintf(stderr, "mornvale: no X display; running headless\n");

    // The main window's and the pages' libraries serve their handlers through the factory.
    RegisterMainWindowHandlers();
    RegisterEffectPageHandlers();
    RegisterPageHandlers();
    static CMornvaleApp app;
    int result = 0;
    {
        std::unique_ptr<kx::launcher::CTestSocket> testSocket;
        if (!options.testSocket.empty()) {
            testSocket = std::make_unique<kx::launcher::CTestSocket>(options.testSocket);
            if (!testSocket->Listening())
                return 2;
        }
        CObserver observer(options);
        result = AfxWinMain(nullptr, nullptr, SW_SHOWNORMAL);
    }
    if (display)
        kx::screen::CloseDisplay();
    return result;
}
