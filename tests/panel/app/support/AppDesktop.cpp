/*
 * Runs the real application object and main window on a simulated desktop, with the window's
 * handler replaced by one that logs the calls it gets. SetUp lays out a small program folder of
 * skins, pictures and one language file, adds one active headphone and registers the logging
 * handler. Run builds the application for one command line; CScenarioWindows then creates the main
 * window, calls the test's scenario and closes the window again. The live handler is reached
 * through g_loggingMainHandler, so its log can be read only while that handler exists. The clock
 * is simulated, so a scenario lets time pass by calling Wait.
 */
#include "support/AppDesktop.h"

#include "app/DeviceRecord.h"
#include "app/EndpointNames.h"
#include "app/HandlerFactory.h"
#include "app/MainHandlerInterface.h"
#include "app/BaseHandler.h"
#include "app/CommandFlags.h"
#include "app/DialogTemplates.h"
#include "mfc/WinApp.h"
#include "support/golden.h"
#include "win32/shellapi.h"
#include "win32/sim.h"
#include "win32/winbase.h"

#include <filesystem>
#include <mutex>
#include <tuple>

namespace kx::apptest {

// Every operation the main window may ask, logged by name (and argument).
class CLoggingMainHandler final : public CBaseHandler, public IMainHandler {
public:
    // The window's handler is made by the factory, out of the test's reach, so it publishes itself
    // here for MainLog and ClearMainLog.
    CLoggingMainHandler() : CBaseHandler(u"MainWindow") { g_loggingMainHandler = this; }
    // Clears the pointer only if it is still its own, so that a handler created before this one
    // dies stays reachable.
    ~CLoggingMainHandler() override
    {
        if (g_loggingMainHandler == this)
            g_loggingMainHandler = nullptr;
    }
    // Locked because calls may come from other threads than the one reading the log.
    void Note(const std::string& what)
    {
        std::lock_guard<std::mutex> hold(lock);
        log.push_back(what);
    }
    // Cuts each UTF-16 unit down to one char, which is right for ASCII names only.
    static std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

    void Refresh() override { Note("Refresh"); }
    void OnDeviceValueChanged(DeviceRecord*, int kind) override { Note("OnDeviceValueChanged " + std::to_string(kind)); }
    void Deactivate() override { Note("Deactivate"); }

    void OnPropertyChanged(const std::u16string& name, int) override { Note("OnPropertyChanged " + Narrow(name)); }
    void ShowEndpointPanel(const std::u16string& name, int) override { Note("ShowEndpointPanel " + Narrow(name)); }
    void RefreshStatusOrProfile() override { Note("RefreshStatusOrProfile"); }
    void SetMenuOpen(int) override {}
    ISpeakerTestPlayer* GetSpeakerTestPlayer() override { return nullptr; }
    void ShowInfoDialog() override { Note("ShowInfoDialog"); }
    void ShowAppSettingDialog() override { Note("ShowAppSettingDialog"); }
    void RestoreMainWindow() override { Note("RestoreMainWindow"); }
    void ShowAsioPanel() override { Note("ShowAsioPanel"); }
    float GetMasterVolume() override { return 0.5f; }
    void RefreshAll(int full) override { Note("RefreshAll " + std::to_string(full)); }
    void RefreshCurrentEndpointPanel() override { Note("RefreshCurrentEndpointPanel"); }
    void ShowStartPanelIfNone() override { Note("ShowStartPanelIfNone"); }
    void ShowStartPanel(IxSkinObject*, const RECT&) override { Note("ShowStartPanel"); }
    void OpenProfilePanel() override { Note("OpenProfilePanel"); }
    void ShowSettingPanel(int type) override { Note("ShowSettingPanel " + std::to_string(type)); }
    void ShowSurroundPanel(int type) override { Note("ShowSurroundPanel " + std::to_string(type)); }
    void OnAudioDevicesChanged() override { Note("OnAudioDevicesChanged"); }
    int RefreshVolumeState() override
    {
        Note("RefreshVolumeState");
        return 1;
    }
    void OnTestSoundFinished() override { Note("OnTestSoundFinished"); }
    // Returns 0 and leaves the four outputs unwritten, so the caller's own starting values stand.
    int PollChanges(int*, int*, int*, std::u16string*) override
    {
        Note("PollChanges");
        return 0;
    }
    void ApplyPolledChanges(int, int, int, const std::u16string&) override { Note("ApplyPolledChanges"); }
    void ClosePopups() override { Note("ClosePopups"); }
    int HasMixerVolumeChanged() override { return 0; }
    // The suffix makes a call from a wrong thread visible in the log: a test that expects the
    // plain text with the panel's name then fails to match.
    int RefreshCurrentPanelIfNamed(const std::u16string& word) override
    {
        Note("RefreshCurrentPanelIfNamed " + Narrow(word) + (onUiThread() ? "" : " OFF-UI-THREAD"));
        return 0;
    }
    void OnPropertyNotified(const std::u16string& name) override
    {
        Note("OnPropertyNotified " + Narrow(name) + (onUiThread() ? "" : " OFF-UI-THREAD"));
    }
    int DrainPostedProperties() override
    {
        Note(std::string("DrainPostedProperties") + (onUiThread() ? "" : " OFF-UI-THREAD"));
        return 0;
    }
    void ReloadCurrentPanel() override { Note("ReloadCurrentPanel"); }
    void ResetDeviceList() override { Note("ResetDeviceList"); }
    void RefreshStatusPanel() override { Note("RefreshStatusPanel"); }
    void RefreshSpeakerMute() override { Note("RefreshSpeakerMute"); }
    void RefreshSpeakerVolume() override { Note("RefreshSpeakerVolume"); }

    bool onUiThread() const { return GetCurrentThreadId() == uiThread; }

    std::mutex lock;
    std::vector<std::string> log;
    // Taken when the handler is constructed, so the thread that builds the handler is the one
    // counted as the UI thread.
    DWORD uiThread = GetCurrentThreadId();
};

// Null whenever no logging handler is alive, which readers must check first.
CLoggingMainHandler* g_loggingMainHandler = nullptr;

namespace {

// Runs the real main window modeless so the test can drive it.
class CScenarioWindows final : public IAppWindows {
public:
    explicit CScenarioWindows(AppDesktop* desktop) : m_desktop(desktop) {}
    // Creates the window, runs the scenario and closes the window within this one call, on the
    // caller's thread and without a modal loop. Messages are handled only when something pumps
    // them, so a scenario has to call Pump or Wait to see posted work done.
    void RunMainDialog(CMornvaleApp& app) override
    {
        ran = true;
        CMornvaleDlg dialog(nullptr);
        app.m_pMainWnd = &dialog;
        ASSERT_TRUE(dialog.Create(kMainDialogTemplate));
        // Started hidden or without a device, the window exists but is not shown. The qualified
        // call goes straight to CDialog's ShowWindow, past any version the main window has of its
        // own.
        if (!(app.CommandFlags() & (kFlagStartHidden | kFlagNoDevice)))
            dialog.CDialog::ShowWindow(SW_SHOW);
        if (scenario)
            scenario(app, dialog);
        // The scenario may have ended the window itself; then there is no handle left to send the
        // exit command to.
        if (dialog.m_hWnd != nullptr)
            dialog.SendMessage(WM_COMMAND, kCommandExitFinal, 0);
        // Handles what the closing posted while the dialog object still exists.
        AfxPumpPendingMessages();
        // The dialog is local to this function, so the application must not keep its address.
        app.m_pMainWnd = nullptr;
    }
    // Only counted, so a start without a headset does not stop at a box nobody can answer. Run
    // hands the count to the test.
    void ShowDeviceMissingBox(CMornvaleApp&) override { ++missingBoxes; }
    int ShowENCPromptDialog(CMornvaleApp&, CWnd*) override { return IDOK; }

    std::function<void(CMornvaleApp&, CMornvaleDlg&)> scenario;
    bool ran = false;
    int missingBoxes = 0;

private:
    AppDesktop* m_desktop;
};

// Texts that begin with ml_ are keys into kLanguage: ml_Main_Info is listed there as
// "Information". A new key in a skin needs an entry there, and a new picture needs a file written
// in SetUp.
const char kMainWindow[] = R"(<Window Name="MainWindow" Width="400" Height="260" Background.Image="main_bg.png" Opacity="0.6">
  <TextBlock Name="Title" Left="16" Top="12" Width="300" Height="24" Text="ml_Main_Title" Foreground="White" FontSize="16" Text.HorizontalAlignment="Left"/>
  <TextBlock Name="Status" Left="16" Top="60" Width="360" Height="20" Text="ml_Main_Info" Foreground="#FFC0C8D0" FontSize="12" Text.HorizontalAlignment="Left"/>
</Window>)";

// The three icons share one place, and so do BtnClose and BtnNo. They cover each other unless the
// box's code shows just the ones it needs.
const char kMessageBox[] = R"(<Window Name="DialogMessageBox" Width="320" Height="150" Background.Image="box_bg.png">
  <TextBlock Name="Message_Title" Left="12" Top="8" Width="296" Height="20" Foreground="White" FontSize="13" Text.HorizontalAlignment="Left"/>
  <TextBlock Name="Message_Text" Left="60" Top="44" Width="248" Height="40" Foreground="#FFE0E0E0" FontSize="12" Text.HorizontalAlignment="Left"/>
  <TextBlock Name="ErrorIcon" Left="12" Top="44" Width="36" Height="36" Background="#FFD03030" Text="x" Foreground="White" FontSize="20"/>
  <TextBlock Name="WarningIcon" Left="12" Top="44" Width="36" Height="36" Background="#FFE0B020" Text="!" Foreground="Black" FontSize="20"/>
  <TextBlock Name="ConfirmIcon" Left="12" Top="44" Width="36" Height="36" Background="#FF3070D0" Text="i" Foreground="White" FontSize="20"/>
  <Button Name="BtnClose" Left="230" Top="110" Width="78" Height="28" Text="ml_Close" Image.Normal="button.png"/>
  <Button Name="BtnYes" Left="140" Top="110" Width="78" Height="28" Text="ml_Yes" Image.Normal="button.png"/>
  <Button Name="BtnNo" Left="230" Top="110" Width="78" Height="28" Text="ml_No" Image.Normal="button.png"/>
  <Button Name="BtnWinClose" Left="296" Top="6" Width="18" Height="18" Image.Normal="close.png"/>
</Window>)";

const char kTrayPopup[] = R"(<Window Name="SystemTray" Width="200" Height="90" Background.Image="tray_bg.png">
  <TextBlock Name="TrayTitle" Left="10" Top="6" Width="185" Height="20" Text="ml_Main_Title" Foreground="White" FontSize="12" Text.HorizontalAlignment="Left"/>
</Window>)";

// Has the same Name as the popup above; the two are told apart by the file names SetUp gives them.
// "ASIO" is literal text and has no entry in kLanguage.
const char kTrayMenu[] = R"(<SkinMenu Name="SystemTray" Background="#FF282C34" Border="1" Margin.Item="4,4,4,4">
  <SkinMenuItem Name="Open" Content="ml_Open" Height="24"/>
  <SkinMenuItem Name="ASIO" Content="ASIO" Height="24"/>
  <SkinMenuItem Name="Exit" Content="ml_Exit" Height="24"/>
</SkinMenu>)";

// LanguageName matches the en-US folder this text is written to.
const char kLanguage[] = R"(<ResourceDictionary>
  <sys:String x:Key="LanguageName">en-US</sys:String>
  <sys:String x:Key="LanguageDescription">English</sys:String>
  <sys:String x:Key="ml_Main_Title">Tandrel Audio Engine</sys:String>
  <sys:String x:Key="ml_Main_Info">Information</sys:String>
  <sys:String x:Key="ml_Main_DeviceNotExist">No headset is connected.</sys:String>
  <sys:String x:Key="ml_Close">Close</sys:String>
  <sys:String x:Key="ml_Yes">Yes</sys:String>
  <sys:String x:Key="ml_No">No</sys:String>
  <sys:String x:Key="ml_Open">Open</sys:String>
  <sys:String x:Key="ml_Exit">Exit</sys:String>
</ResourceDictionary>)";

}  // namespace

void AppDesktop::SetUp()
{
    // With the simulated clock, time moves in the steps that Wait takes, so timers do not depend
    // on the speed of the host.
    kx::win32::SetClockMode(kx::win32::ClockMode::Simulated);
    kx::win32::SetRegistryFile("");
    // The skin and language folders below and the command line in Run lie under this same folder
    // and must change together with it.
    kx::win32::SetProgramPath(u"C:\\Program Files\\Mornvale\\Mornvale.exe");
    kx::win32::CreateTaskbarWindows();
    SHCreateDirectoryExW(nullptr, kProgramSkinFolder, nullptr);
    SHCreateDirectoryExW(nullptr, u"C:\\Program Files\\Mornvale\\lang\\en-US", nullptr);
    ASSERT_TRUE(kx::test::PutFile(u"C:\\Program Files\\Mornvale\\lang\\en-US\\common.xaml", kLanguage));
    // Pictures: a panel with a lighter title band, buttons and a close box.
    auto panel = [](int height) {
        // Colours go by row: for a height of 150, rows 0 to 29 are the title band, 30 to 148 the
        // body and 149 the bottom line. The height is captured by value because the returned
        // function outlives this call.
        return [height](int, int y) { return y < 30 ? 0xFF3A4A66u : (y < height - 1 ? 0xFF1E2636u : 0xFF6080A0u); };
    };
    // The sizes equal the Width and Height of the windows that use the pictures.
    for (const auto& [name, width, height] :
         {std::tuple{u"main_bg.png", 400, 260}, std::tuple{u"box_bg.png", 320, 150}, std::tuple{u"tray_bg.png", 200, 90}})
        ASSERT_TRUE(kx::drawtest::WritePngPicture(std::u16string(kProgramSkinFolder) + name, width, height, panel(height)));
    ASSERT_TRUE(kx::drawtest::WritePngPicture(std::u16string(kProgramSkinFolder) + u"button.png", 78, 28,
                                              [](int, int y) { return y < 14 ? 0xFF5A7090u : 0xFF4A607Eu; }));
    // The two diagonals of an 18 by 18 square make the white cross; 17 - y gives the second one,
    // from (17, 0) to (0, 17).
    ASSERT_TRUE(kx::drawtest::WritePngPicture(std::u16string(kProgramSkinFolder) + u"close.png", 18, 18,
                                              [](int x, int y) { return x == y || x == 17 - y ? 0xFFFFFFFFu : 0xFFA03030u; }));
    PutSkin(u"DesignDictResource.cml", "<ResourceDictionary.MergedDictionaries/>");
    PutSkin(u"MainWindow.cml", kMainWindow);
    PutSkin(u"DialogMessageBox.cml", kMessageBox);
    PutSkin(u"SystemTrayLClick.cml", kTrayPopup);
    PutSkin(u"SystemTrayRClick.cml", kTrayMenu);
    config.Install();
    hid.Install();
    // One active headphone, marked as the default device, is what each test starts with; a test
    // about a missing headset has to change this before Run.
    headphone = config.AddEndpoint(kEndpointHeadPhone, kStateActive);
    config.SetValue(headphone, u"DefaultDeviceControl", u"1");
    // Registered before any Run, because the handler is made while the main window comes up.
    RegisterHandlerCreator(HandlerClass::MainHandler, MakeHandler<CLoggingMainHandler>);
}

void AppDesktop::TearDown()
{
    // The registration is global to the process. Left in place, it would give the logger to later
    // tests that want another main handler.
    RegisterHandlerCreator(HandlerClass::MainHandler, nullptr);
    config.Uninstall();
    hid.Uninstall();
    kx::win32::ResetSystemFacts();
    kx::win32::SetCommandLine(u"");
    kx::win32::SetClockMode(kx::win32::ClockMode::Real);
}

// The whole life of the program passes inside InitInstance, scenario included. It is expected to
// return FALSE, which in MFC means that no message loop is to follow. The inner block destroys the
// application before the leftover messages are removed, and before the windows object it points
// to.
void AppDesktop::Run(const std::u16string& arguments,
                     const std::function<void(CMornvaleApp&, CMornvaleDlg&)>& scenario)
{
    // The path is quoted because it contains a space; unquoted, it would split into two arguments.
    kx::win32::SetCommandLine(u"\"C:\\Program Files\\Mornvale\\Mornvale.exe\" " + arguments);
    CScenarioWindows windows(this);
    windows.scenario = scenario;
    {
        CMornvaleApp app;
        app.SetWindows(&windows);
        EXPECT_FALSE(app.InitInstance());
        app.ExitInstance();
    }
    // The main window's end left WM_QUIT on this thread, where the program
    // would end: the next run's timers and paints would wait behind it.
    MSG quit;
    while (::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    deviceMissingBoxes = windows.missingBoxes;
}

// Call it before Run if the settings are to be there when the program starts. The folder call's
// result is ignored because it also reports an error when the folder already exists.
void AppDesktop::PutSettings(const std::string& text)
{
    const std::u16string folder = u"C:\\Users\\User\\AppData\\Roaming\\Mornvale\\";
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    ASSERT_TRUE(kx::test::PutFile(folder + u"setting.ini", text));
}

// A failed ASSERT leaves only this helper: the test is marked as failed, but its caller carries
// on.
void AppDesktop::PutSkin(const std::u16string& name, const std::string& text)
{
    ASSERT_TRUE(kx::test::PutFile(std::u16string(kProgramSkinFolder) + name, text));
}

// Lays a real program folder over the one from SetUp. Files of the same name replace the small
// ones, and the others stay. The error_code form of copy turns a failure into a test message
// instead of an exception.
void AppDesktop::CopyProgramFolder(const std::string& folder)
{
    std::string host;
    ASSERT_TRUE(kx::win32::HostPathFor(u"C:\\Program Files\\Mornvale", &host));
    std::error_code error;
    std::filesystem::copy(folder, host,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          error);
    ASSERT_FALSE(error) << error.message();
}

void AppDesktop::Pump() { AfxPumpPendingMessages(); }

// Moves the clock in steps of 10 ms and pumps after each, so that a timer's work is done before
// later ones fall due. The time is rounded up to a full step: 25 gives three steps, 30 ms, and 0
// does nothing.
void AppDesktop::Wait(unsigned ms)
{
    for (unsigned done = 0; done < ms; done += 10) {
        kx::win32::AdvanceClock(10);
        AfxPumpPendingMessages();
    }
}

// Returns a copy taken under the lock, so the caller can look through it while calls still arrive.
// It is empty when no handler is alive, as after Run has destroyed the window.
std::vector<std::string> AppDesktop::MainLog() const
{
    if (g_loggingMainHandler == nullptr)
        return {};
    std::lock_guard<std::mutex> hold(g_loggingMainHandler->lock);
    return g_loggingMainHandler->log;
}

// Lets a test look only at the calls made from here on. Without a live handler there is nothing to
// clear.
void AppDesktop::ClearMainLog()
{
    if (g_loggingMainHandler == nullptr)
        return;
    std::lock_guard<std::mutex> hold(g_loggingMainHandler->lock);
    g_loggingMainHandler->log.clear();
}

// Looks among all icons in the simulated tray and matches by id alone, not by owning window.
bool AppDesktop::HasTrayIcon()
{
    for (const kx::win32::TrayIcon& icon : kx::win32::TrayIcons())
        if (icon.id == CMornvaleDlg::kTrayIconId)
            return true;
    return false;
}

}  // namespace kx::apptest
