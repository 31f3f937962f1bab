// The whole application on the simulated desktop: the program's folder
// with a language and small skin files of its own (a main window, the
// message box, the tray's pop-up and menu, the welcome dialog), the fake
// configuration library with one headset, and a main handler that records
// what the main window asked of it. Run starts the application with the
// arguments and runs scenario against the live main window (modeless, so
// the test drives it), then closes everything as the program would.
#pragma once

#include "app/MornvaleApp.h"
#include "app/MornvaleDlg.h"
#include "support/AppTestSupport.h"
#include "support/FakeLibraries.h"
#include "support/pc_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kx::apptest {

inline constexpr const char16_t* kProgramSkinFolder = u"C:\\Program Files\\Mornvale\\Skin\\Mornvale\\";

// A main window handler for the tests: records the calls the window makes.
class CLoggingMainHandler;
extern CLoggingMainHandler* g_loggingMainHandler;

class AppDesktop : public ::testing::Test {
public:
    // Advances the clock and pumps the thread's messages.
    static void Wait(unsigned ms);
    static void Pump();

protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program with the arguments (e.g. u"/d /h"); scenario runs
    // once the main window initialised (nothing it posted has run yet), then the window is closed (command 32890
    // unless scenario closed it) and the program exits.
    void Run(const std::u16string& arguments, const std::function<void(CMornvaleApp&, CMornvaleDlg&)>& scenario);
    // Writes setting.ini in the data folder.
    static void PutSettings(const std::string& text);
    // Writes a skin file.
    static void PutSkin(const std::u16string& name, const std::string& text);
    // Copies a laid-out program folder (the build's) over the program's own.
    static void CopyProgramFolder(const std::string& folder);
    // What the recording main handler was asked, by operation name.
    std::vector<std::string> MainLog() const;
    void ClearMainLog();
    // The tray icon the program added, if any.
    static bool HasTrayIcon();

    FakeConfigLibrary& config = FakeConfigLibrary::Get();
    FakeHidLibrary& hid = FakeHidLibrary::Get();
    LONG headphone = 0;
    int deviceMissingBoxes = 0;

private:
    kx::test::TempPc m_pc;
};

}  // namespace kx::apptest
