// Start-up and exit of the application object: the command flags, the
// hand-over to a running instance, quitting and cleaning, no language, no
// device, the settings saved at exit with the language that was found.
#include "app/CommandFlags.h"
#include "app/MornvaleApp.h"

#include "support/pc_files.h"
#include "win32/shellapi.h"
#include "win32/sim.h"
#include "win32/winbase.h"
#include "win32/winreg.h"
#include "win32/winuser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using kx::test::FileExists;
using kx::test::GetFile;
using kx::test::PutFile;

namespace {

// Both folders end in a backslash, so file names are appended to them directly.
constexpr const char16_t* kExe = u"C:\\Program Files\\Mornvale\\";
constexpr const char16_t* kData = u"C:\\Users\\User\\AppData\\Roaming\\Mornvale\\";
const std::u16string kIni = std::u16string(kData) + u"setting.ini";

// What the window library would show, recorded.
class CRecordingWindows final : public IAppWindows {
public:
    // Returns as soon as the checks are done, which for the application is the main window
    // closing. What holds only while the window is open has to be recorded in here.
    void RunMainDialog(CMornvaleApp& app) override
    {
        runs.push_back(app.CommandFlags());
        // The translated text shows which language file was loaded: "Hinweis" stands only in the
        // de-DE file that SetUp writes.
        language = app.TranslateText(u"ml_Main_Info");
        installed = &AppServices() == &app;
        // Calling an empty std::function would throw, and most tests here set none.
        if (whileRunning)
            whileRunning(app);
    }
    void ShowDeviceMissingBox(CMornvaleApp&) override { ++missingBoxes; }
    int ShowENCPromptDialog(CMornvaleApp&, CWnd*) override { return 1; }
    // Lives as long as the test and not just for one Run, so its size adds up over several starts.
    // An unchanged size after another Run means that this start opened no window.
    std::vector<DWORD> runs;
    int missingBoxes = 0;
    std::u16string language;
    bool installed = false;
    std::function<void(CMornvaleApp&)> whileRunning;
};

// The running instance's main window: it records the activations it gets.
struct RunningWindow {
    // Static because a window procedure is a plain function without an object. The list therefore
    // outlives a RunningWindow, and the constructor empties it.
    static inline std::vector<WPARAM> received;
    static inline UINT activation = 0;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        // Message number 0 is WM_NULL, so the second test keeps such messages from being recorded
        // as activations while nothing is registered.
        if (msg == activation && activation != 0)
            received.push_back(wParam);
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    RunningWindow()
    {
        received.clear();
        // The same name yields the same number everywhere in the session, which is how the sender
        // and this window agree on it. It is registered before the window exists, so no activation
        // can arrive unrecognised.
        activation = RegisterWindowMessageW(CMornvaleApp::kActivationMessageName);
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = u"RunningMornvale";
        RegisterClassW(&wc);
        // Shares the window title with the program; the class name is the test's own.
        hwnd = CreateWindowExW(0, u"RunningMornvale", CMornvaleApp::kWindowTitle, WS_POPUP, 0, 0, 10, 10, nullptr,
                               nullptr, nullptr, nullptr);
    }
    ~RunningWindow() { DestroyWindow(hwnd); }
    HWND hwnd;
};

class MornvaleAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kx::win32::SetRegistryFile("");
        kx::win32::SetProgramPath(u"C:\\Program Files\\Mornvale\\Mornvale.exe");
        // Creates the parent folders too, which have to exist before the file is written. This is
        // the only language on the machine, so each start has to fall back to it.
        SHCreateDirectoryExW(nullptr, u"C:\\Program Files\\Mornvale\\lang\\de-DE", nullptr);
        ASSERT_TRUE(PutFile(std::u16string(kExe) + u"lang\\de-DE\\common.xaml",
                            "<R><sys:String x:Key=\"ml_Main_Info\">Hinweis</sys:String></R>"));
    }
    void TearDown() override
    {
        // The command line belongs to the whole process and would otherwise reach the next test.
        kx::win32::SetCommandLine(u"");
        kx::win32::ClearShellRequests();
    }
    // Runs a whole start and exit with the arguments; answers the exit code.
    int Run(const std::u16string& arguments)
    {
        kx::win32::SetCommandLine(u"\"C:\\Program Files\\Mornvale\\Mornvale.exe\" " + arguments);
        // Each call builds a new application, while windows and the files on disk carry over to
        // the next one. SetWindows has to precede InitInstance, which already opens the main
        // window or the missing box.
        CMornvaleApp app;
        app.SetWindows(&windows);
        // False is the normal answer here: the main window has come and gone inside InitInstance,
        // so no message loop is to follow. ExitInstance is then called by hand.
        EXPECT_FALSE(app.InitInstance());
        flags = app.CommandFlags();
        return app.ExitInstance();
    }
    kx::test::TempPc pc;
    CRecordingWindows windows;
    DWORD flags = 0;
};

TEST_F(MornvaleAppTest, WithoutADeviceTheMissingBoxEndsTheProgramUnlessStartedForTheTray)
{
    Run(u"");
    EXPECT_EQ(windows.missingBoxes, 1);
    EXPECT_TRUE(windows.runs.empty());

    // The fixture sets up no endpoint, so this start finds no device either. The counts include
    // the first start: one box in all, and now one window.
    Run(u"/d");
    EXPECT_EQ(windows.missingBoxes, 1) << "/d: no box";
    ASSERT_EQ(windows.runs.size(), 1u);
    EXPECT_EQ(windows.runs[0], static_cast<DWORD>(kFlagTrayStart | kFlagNoDevice));
    EXPECT_TRUE(windows.installed) << "the services are in place while the window runs";
    EXPECT_EQ(windows.language, u"Hinweis") << "the only language folder there is";
    EXPECT_NE(GetFile(kIni).find("MultiLanguage=de-DE"), std::string::npos) << "the setting follows the fallback";

    ASSERT_TRUE(PutFile(kIni, "[Setting]\r\nSystemTray=0\r\n"));
    Run(u"/d");
    EXPECT_EQ(windows.runs.size(), 1u) << "/d without a device and without the tray: no window at all";
    EXPECT_EQ(windows.missingBoxes, 1);
    EXPECT_TRUE(kx::win32::MessageBoxes().empty());
}

TEST_F(MornvaleAppTest, TheListenSwitchIsSavedAtOnceAndTheEqualiserListsKeepTheirOwnIndex)
{
    windows.whileRunning = [](CMornvaleApp& app) {
        app.StoreListenToDevice(ListenInput::LineIn, 1);
        // Reads the file while the application is still running, so the entry cannot come from the
        // save at exit.
        EXPECT_NE(GetFile(kIni).find("LineInListenToDevice=1"), std::string::npos) << "saved at once";
        EXPECT_EQ(app.GetListenToDevice(ListenInput::LineIn), 1);
        EXPECT_EQ(app.GetListenToDevice(ListenInput::MicIn), 0);
        app.SetEQIndex(true, 3);
        EXPECT_EQ(app.GetEQIndex(true), 3);
        EXPECT_EQ(app.GetEQIndex(false), 0);
    };
    Run(u"/d");
    ASSERT_EQ(windows.runs.size(), 1u);
    EXPECT_NE(GetFile(kIni).find("QuarterEQIndex=3"), std::string::npos) << "kept with the settings at exit";
}

TEST_F(MornvaleAppTest, QuitWithCleanUpCleansAndWritesNoSettings)
{
    SHCreateDirectoryExW(nullptr, (std::u16string(kData) + u"Profile").c_str(), nullptr);
    // The file has to exist beforehand, or its absence after the run would say nothing about the
    // cleaning.
    ASSERT_TRUE(PutFile(kIni, "[Setting]\r\nSystemTray=0\r\n"));
    ASSERT_TRUE(PutFile(std::u16string(kData) + u"Profile\\Mine.xml", "x"));
    Run(u"/q /u");
    EXPECT_FALSE(FileExists(kIni)) << "cleaned, and no settings written at exit";
    EXPECT_TRUE(FileExists(std::u16string(kData) + u"Profile\\Mine.xml"));
    EXPECT_TRUE(windows.runs.empty());
    EXPECT_EQ(windows.missingBoxes, 0) << "ends before the device is looked for";

    // Also needs /d, because a start without a device would otherwise end at the missing box.
    Run(u"/q /i /d");
    EXPECT_EQ(windows.runs.size(), 1u) << "/q with /i starts in full";
}

TEST_F(MornvaleAppTest, ASecondStartHandsItsFlagsToTheRunningWindowOnly)
{
    // Plays the first instance: as long as this handle is open, a start finds the mutex and takes
    // itself for the second. It is therefore closed only after the last Run.
    HANDLE first = CreateMutexW(nullptr, FALSE, CMornvaleApp::kWindowTitle);
    {
        // No running window: nothing is sent, nothing else happens.
        Run(u"/q");
        EXPECT_TRUE(windows.runs.empty());
    }
    RunningWindow running;
    const struct {
        const char16_t* arguments;
        WPARAM sent;
    } cases[] = {{u"", 0}, {u"/h", 0}, {u"/q", kFlagQuit}, {u"/d /i", 17}, {u"/h /u", kFlagCleanUp}};
    for (const auto& c : cases) {
        RunningWindow::received.clear();
        Run(c.arguments);
        ASSERT_EQ(RunningWindow::received.size(), 1u) << std::string(c.arguments, c.arguments + 2);
        EXPECT_EQ(RunningWindow::received[0], c.sent);
    }
    EXPECT_TRUE(windows.runs.empty()) << "a second instance never opens a window";
    EXPECT_FALSE(FileExists(kIni)) << "nor writes settings";
    CloseHandle(first);
}

TEST_F(MornvaleAppTest, NoLanguageFolderEndsWithThePlainMessageBox)
{
    // Removes the file but leaves its folder, so an empty language folder counts as no language.
    // /d rules out the missing device as the reason why no window opens.
    DeleteFileW((std::u16string(kExe) + u"lang\\de-DE\\common.xaml").c_str());
    Run(u"/d");
    ASSERT_EQ(kx::win32::MessageBoxes().size(), 1u);
    EXPECT_EQ(kx::win32::MessageBoxes()[0].text, u"Failed to find language resource!");
    EXPECT_TRUE(windows.runs.empty());
}

}  // namespace
