// CMornvaleApp: the control panel's application object. It decides where
// the files live, reads the command line, keeps the program to one running
// instance (the mutex and the main window are both named by the window
// title), brings up GDI+, the settings, the language texts, the markup
// controller and the device access, then runs the main window modally;
// InitInstance always answers FALSE and ExitInstance tears down in the
// reverse order. It is the program's IAppServices.
//
// The windows (the main dialog, the skinned device-missing box and the
// ENC prompt) come
// from the window library, which installs them with SetWindows before
// AfxWinMain; without them start-up still runs every other step.
#pragma once

#include "app/AppFolders.h"
#include "app/AppServices.h"
#include "app/AppSettings.h"
#include "app/LanguageTable.h"
#include "markup/CmlElementCatalog.h"
#include "markup/elements/CmlHost.h"
#include "mfc/WinApp.h"

#include <memory>
#include <string>

class IDriverInstance;
class CMornvaleApp;

// The windows start-up shows.
class IAppWindows {
public:
    // Builds the main dialog, makes it the main window, runs it modally
    // and destroys it.
    virtual void RunMainDialog(CMornvaleApp& app) = 0;
    // The skinned box "ml_Main_DeviceNotExist" / "ml_Main_Info".
    virtual void ShowDeviceMissingBox(CMornvaleApp& app) = 0;
    // The modal ENC prompt over owner; its EndDialog code.
    virtual int ShowENCPromptDialog(CMornvaleApp& app, CWnd* owner) = 0;

protected:
    ~IAppWindows() = default;
};

class CMornvaleApp : public CWinApp, public IAppServices, public ICmlHost {
public:
    static constexpr const WCHAR* kWindowTitle = u"Tandrel Audio Engine";
    static constexpr const WCHAR* kActivationMessageName = u"mornvale_self_activated";
    // How long the hand-over waits for the running window.
    static constexpr UINT kHandOverTimeoutMs = 2000;

    CMornvaleApp();
    ~CMornvaleApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // Null goes back to the program's own windows.
    void SetWindows(IAppWindows* windows);
    // The element classes the markup controller builds (by default the
    // markup elements' own catalog).
    void SetElementCatalog(const CmlElementCatalog& catalog) { m_Catalog = catalog; }

    // ---- Start-up pieces, in their order ---------------------------------------------
    void InitFolders();
    void ParseCommandLine();
    void CleanDataFolder() const;

    // ---- Language texts ----------------------------------------------------------------
    // Loads the locale (or the first one with files; the MultiLanguage
    // setting then follows). 1 when any text was loaded.
    int LoadLanguage(const std::u16string& locale);
    void SetLanguageText(const std::u16string& key, const std::u16string& text);
    // The skinned box saying no device is there (once at a time).
    void ShowDeviceMissingBox();
    // The skinned message box ("DialogMessageBox" on template 200): text,
    // title and type (the system's icon and button bits) travel through
    // the language table; answers the dialog's result.
    int ShowMessageBox(CWnd* parent, const std::u16string& text, const std::u16string& title, UINT type) override;


    // ---- State others read ---------------------------------------------------------------
    const AppFolders& Folders() const { return m_Folders; }
    DWORD CommandFlags() const { return m_CommandFlags; }
    void SetCommandFlags(DWORD flags) { m_CommandFlags = flags; }
    UINT ActivationMessage() const { return m_ActivationMessage; }
    CAppSettings* Settings() const { return m_pSettings.get(); }
    IDriverInstance* Driver() const { return m_pDriver; }
    int IsWin7OrLater() const { return m_Folders.Win7OrLater; }
    int SystemDpi = 96;
    // Set by the Setting page after an output terminal change; the next
    // device arrival consumes it.
    int TerminalTypeChangePending = 0;

    // ---- IAppServices ----------------------------------------------------------------------
    std::u16string ExeFolder() override { return m_Folders.ExeFolder; }
    std::u16string DataFolder() override { return m_Folders.DataFolder; }
    std::u16string SkinFolder() override { return m_Folders.SkinFolder; }
    BOOL IsVistaOrLater() override { return m_Folders.VistaOrLater; }
    std::u16string GetLastAPOName() override;
    std::u16string GetAudioDevice() override;
    void SetAudioDevice(const std::u16string& name) override;
    int GetListenToDevice(ListenInput input) override;
    void StoreListenToDevice(ListenInput input, int on) override;
    int GetEQIndex(bool quarter) override;
    void SetEQIndex(bool quarter, int index) override;
    void SetOutputTerminalSwitchPending() override { TerminalTypeChangePending = 1; }
    int GetUITransparent() override;
    std::u16string TranslateText(const std::u16string& text) override;
    std::u16string GetLanguageText(const std::u16string& key) override;
    std::u16string FindLanguageKey(const std::u16string& text) override;
    ICmlController* MarkupController() override { return m_pCmlController; }
    IMainHandler* MainHandlerOf(CWnd* dialog) override;
    int ShowENCPromptDialog(CWnd* owner) override;

    // ---- ICmlHost (installed before the markup controller is made) ------------------------
    IHandler* CreateHandlerByName(const std::u16string& name) override;
    // A path without a drive letter made absolute against the skin folder.
    std::u16string ResolveSkinPath(const std::u16string& path) override;
    std::u16string GetSkinFolder() override { return m_Folders.SkinFolder; }
    int GetSystemDpi() override { return SystemDpi; }
    CxSkinDialog* GetMainDialog() override;
    void ShowStartPanel(IHandler* handler, IxSkinObject* host, const RECT& rect) override;
    void LoadProfileList(IHandler* handler, IxSkinObject* host, const RECT& rect) override;

private:
    // The running instance's window gets our flags; false when there is
    // none (then nothing is sent).
    bool HandOverToRunningInstance();

    AppFolders m_Folders;
    DWORD m_CommandFlags = 0;
    UINT m_ActivationMessage = 0;
    HANDLE m_hMutex = nullptr;
    ULONG_PTR m_GdiplusToken = 0;
    std::unique_ptr<CAppSettings> m_pSettings;
    std::unique_ptr<CLanguageTable> m_pLanguages;
    ICmlController* m_pCmlController = nullptr;
    IDriverInstance* m_pDriver = nullptr;
    IAppWindows* m_pWindows = nullptr;
    CmlElementCatalog m_Catalog;
    bool m_bHostInstalled = false;
};

// The process's application object; null when none is running.
CMornvaleApp* MornvaleApp();
