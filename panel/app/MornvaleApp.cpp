#include "app/MornvaleApp.h"

#include "app/CommandFlags.h"
#include "app/DriverInstance.h"
#include "app/HandlerFactory.h"
#include "app/MainHandlerInterface.h"
#include "app/MornvaleDlg.h"
#include "app/UIDialog.h"
#include "markup/elements/CmlElements.h"
#include "markup/CmlController.h"
#include "markup/ProfileControl.h"
#include "markup/SkinPath.h"
#include "skin/FormatString.h"
#include "skin/SkinDialog.h"
#include "win32/gdiplus.h"
#include "win32/winbase.h"
#include "win32/winuser.h"

#include <cstdlib>
#include <ctime>

namespace {

CMornvaleApp* g_app = nullptr;
bool g_deviceMissingBoxOpen = false;

// The program's own windows.
class CProgramWindows final : public IAppWindows {
public:
    void RunMainDialog(CMornvaleApp& app) override
    {
        CMornvaleDlg dialog(nullptr);
        app.m_pMainWnd = &dialog;
        dialog.DoModal();
        app.m_pMainWnd = nullptr;
    }
    void ShowDeviceMissingBox(CMornvaleApp& app) override
    {
        if (g_deviceMissingBoxOpen)
            return;
        g_deviceMissingBoxOpen = true;
        app.ShowMessageBox(nullptr, app.GetLanguageText(u"ml_Main_DeviceNotExist"),
                           app.GetLanguageText(u"ml_Main_Info"), MB_ICONERROR | MB_OK);
        g_deviceMissingBoxOpen = false;
    }
    int ShowENCPromptDialog(CMornvaleApp& app, CWnd* owner) override
    {
        CUIDialog prompt(kPopupDialogTemplate, owner);
        prompt.SetMarkupPath(FormatString(u"%s%s.cml", app.SkinFolder().c_str(), u"Dialog_ENCPromptMsg"));
        return static_cast<int>(prompt.DoModal());
    }
};

CProgramWindows g_programWindows;

}  // namespace

CMornvaleApp* MornvaleApp() { return g_app; }

CMornvaleApp::CMornvaleApp() : m_pWindows(&g_programWindows), m_Catalog(MarkupElementCatalog())
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    m_ActivationMessage = RegisterWindowMessageW(kActivationMessageName);
    g_app = this;
}

CMornvaleApp::~CMornvaleApp()
{
    if (m_hMutex != nullptr)
        CloseHandle(m_hMutex);
    if (g_app == this)
        g_app = nullptr;
}

void CMornvaleApp::InitFolders() { m_Folders = InitAppFolders(); }

void CMornvaleApp::ParseCommandLine() { m_CommandFlags = ParseCommandFlags(ProcessArguments()); }

void CMornvaleApp::CleanDataFolder() const { ::CleanDataFolder(m_Folders.DataFolder); }

bool CMornvaleApp::HandOverToRunningInstance()
{
    HWND running = FindWindowW(nullptr, kWindowTitle);
    if (running == nullptr)
        return false;
    m_CommandFlags &= ~static_cast<DWORD>(kFlagStartHidden);
    SetWindowPos(running, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Only the found window, and never waiting on a hung one for long.
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(running, m_ActivationMessage, m_CommandFlags, 0, SMTO_ABORTIFHUNG, kHandOverTimeoutMs,
                        &answer);
    return true;
}

BOOL CMornvaleApp::InitInstance()
{
    InitFolders();
    ParseCommandLine();

    m_hMutex = CreateMutexW(nullptr, FALSE, kWindowTitle);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        HandOverToRunningInstance();
        return FALSE;
    }
    if ((m_CommandFlags & kFlagQuit) != 0) {
        if ((m_CommandFlags & kFlagCleanUp) != 0)
            CleanDataFolder();
        if ((m_CommandFlags & kFlagOpenProfiles) == 0)
            return FALSE;
    }

    AfxEnableControlContainer();
    Gdiplus::GdiplusStartupInput gdiplusInput;
    if (Gdiplus::GdiplusStartup(&m_GdiplusToken, &gdiplusInput, nullptr) != Gdiplus::Ok)
        m_GdiplusToken = 0;

    m_pSettings = std::make_unique<CAppSettings>(m_Folders.DataFolder, GetDefaultLocale());
    if (!LoadLanguage(m_pSettings->GetLanguage())) {
        MessageBoxW(nullptr, u"Failed to find language resource!", nullptr, MB_OK);
        return FALSE;
    }

    RegisterAppDialogTemplates();
    SetCmlHost(this);
    m_bHostInstalled = true;
    m_pCmlController = CreateCmlController(m_Folders.SkinFolder, m_Catalog);

    // The services must be in place before the device access reads them.
    SetAppServices(this);
    m_pDriver = CDriverInstance::Instance();
    if (m_pDriver == nullptr || !m_pDriver->IsReady()) {
        if ((m_CommandFlags & kFlagTrayStart) == 0) {
            ShowDeviceMissingBox();
            return FALSE;
        }
        m_CommandFlags |= kFlagNoDevice;
    }

    if ((m_CommandFlags & kFlagTrayStart) == 0 || m_pSettings->SystemTray != 0)
        m_pWindows->RunMainDialog(*this);
    return FALSE;
}

int CMornvaleApp::ExitInstance()
{
    if (m_pSettings != nullptr) {
        m_pSettings->Save();
        m_pSettings.reset();
    }
    if (m_pCmlController != nullptr) {
        m_pCmlController->Release();
        m_pCmlController = nullptr;
    }
    if (IProfileController* documents = CProfileControl::GetInstance())
        documents->Destroy();
    if (m_pDriver != nullptr) {
        m_pDriver->Release();
        m_pDriver = nullptr;
    }
    SetAppServices(nullptr);
    if (m_bHostInstalled) {
        SetCmlHost(nullptr);
        m_bHostInstalled = false;
    }
    m_pLanguages.reset();
    if ((m_CommandFlags & kFlagCleanUp) != 0)
        CleanDataFolder();
    if (m_GdiplusToken != 0) {
        Gdiplus::GdiplusShutdown(m_GdiplusToken);
        m_GdiplusToken = 0;
    }
    return CWinApp::ExitInstance();
}

void CMornvaleApp::SetWindows(IAppWindows* windows) { m_pWindows = windows != nullptr ? windows : &g_programWindows; }

void CMornvaleApp::ShowDeviceMissingBox() { m_pWindows->ShowDeviceMissingBox(*this); }

int CMornvaleApp::ShowMessageBox(CWnd* parent, const std::u16string& text, const std::u16string& title, UINT type)
{
    SetLanguageText(u"Message_Text", text);
    SetLanguageText(u"Message_Title", title);
    SetLanguageText(u"Message_Type", FormatString(u"%d", static_cast<int>(type)));
    CUIDialog box(kMessageBoxTemplate, parent);
    box.SetMarkupPath(FormatString(u"%s%s.cml", m_Folders.SkinFolder.c_str(), u"DialogMessageBox"));
    return static_cast<int>(box.DoModal());
}

int CMornvaleApp::LoadLanguage(const std::u16string& locale)
{
    if (m_pLanguages == nullptr)
        m_pLanguages = std::make_unique<CLanguageTable>();
    std::u16string loaded;
    const int result = m_pLanguages->Load(m_Folders.ExeFolder, locale, &loaded);
    if (!loaded.empty() && m_pSettings != nullptr)
        m_pSettings->MultiLanguage = loaded;
    return result;
}

void CMornvaleApp::SetLanguageText(const std::u16string& key, const std::u16string& text)
{
    if (m_pLanguages != nullptr)
        m_pLanguages->SetText(key, text);
}

std::u16string CMornvaleApp::ResolveSkinPath(const std::u16string& path)
{
    return ResolveSkinRelative(m_Folders.SkinFolder, path);
}

IHandler* CMornvaleApp::CreateHandlerByName(const std::u16string& name) { return ::CreateHandlerByName(name); }

CxSkinDialog* CMornvaleApp::GetMainDialog() { return CMornvaleDlg::Main(); }

void CMornvaleApp::ShowStartPanel(IHandler* handler, IxSkinObject* host, const RECT& rect)
{
    if (IMainHandler* main = MainHandlerFrom(handler))
        main->ShowStartPanel(host, rect);
}

void CMornvaleApp::LoadProfileList(IHandler* handler, IxSkinObject* host, const RECT& rect)
{
    if (IPanelProfileList* list = PanelProfileListFrom(handler))
        list->LoadProfileList(host, rect);
}

std::u16string CMornvaleApp::TranslateText(const std::u16string& text)
{
    return m_pLanguages != nullptr ? m_pLanguages->Translate(text) : text;
}

std::u16string CMornvaleApp::GetLanguageText(const std::u16string& key)
{
    return m_pLanguages != nullptr ? m_pLanguages->GetText(key) : std::u16string();
}

std::u16string CMornvaleApp::FindLanguageKey(const std::u16string& text)
{
    return m_pLanguages != nullptr ? m_pLanguages->FindKey(text) : std::u16string();
}

std::u16string CMornvaleApp::GetLastAPOName() { return m_pSettings != nullptr ? m_pSettings->LastAPOName : u""; }

std::u16string CMornvaleApp::GetAudioDevice() { return m_pSettings != nullptr ? m_pSettings->AudioDevice : u""; }

void CMornvaleApp::SetAudioDevice(const std::u16string& name)
{
    if (m_pSettings != nullptr)
        m_pSettings->AudioDevice = name;
}

namespace {

// The settings member of each listen-to-device switch.
int CAppSettings::* ListenSetting(ListenInput input)
{
    switch (input) {
    case ListenInput::MicIn:
        return &CAppSettings::MicInListenToDevice;
    case ListenInput::LineIn:
        return &CAppSettings::LineInListenToDevice;
    case ListenInput::AuxIn:
        return &CAppSettings::AuxInListenToDevice;
    }
    return nullptr;
}

}  // namespace

int CMornvaleApp::GetListenToDevice(ListenInput input)
{
    int CAppSettings::*member = ListenSetting(input);
    return m_pSettings != nullptr && member != nullptr ? m_pSettings.get()->*member : 0;
}

void CMornvaleApp::StoreListenToDevice(ListenInput input, int on)
{
    int CAppSettings::*member = ListenSetting(input);
    if (m_pSettings == nullptr || member == nullptr)
        return;
    m_pSettings.get()->*member = on;
    m_pSettings->Save();
}

int CMornvaleApp::GetEQIndex(bool quarter)
{
    if (m_pSettings == nullptr)
        return 0;
    return quarter ? m_pSettings->QuarterEQIndex : m_pSettings->EQIndex;
}

void CMornvaleApp::SetEQIndex(bool quarter, int index)
{
    if (m_pSettings != nullptr)
        (quarter ? m_pSettings->QuarterEQIndex : m_pSettings->EQIndex) = index;
}

int CMornvaleApp::GetUITransparent() { return m_pSettings != nullptr ? m_pSettings->UITransparent : 1; }

IMainHandler* CMornvaleApp::MainHandlerOf(CWnd* dialog)
{
    if (dialog == nullptr || dialog != m_pMainWnd)
        return nullptr;
    auto* skinDialog = dynamic_cast<CxSkinDialog*>(dialog);
    return skinDialog != nullptr ? MainHandlerFrom(skinDialog->GetHandler()) : nullptr;
}

int CMornvaleApp::ShowENCPromptDialog(CWnd* owner)
{
    return m_pWindows->ShowENCPromptDialog(*this, owner);
}
