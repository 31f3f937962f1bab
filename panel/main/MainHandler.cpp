/*
 * Handles the main window's clicks and master slider, its refresh, its owner dialog's commands and
 * the property reports that come from other threads. Clicks arrive by control name and end in a
 * posted window command, a modal dialog, a driver call or another member of the class. Reports
 * from other threads go into a queue under its own mutex, and one posted message brings the
 * user-interface thread to drain it.
 */
#include "main/MainHandler.h"

#include "app/AppServices.h"
#include "app/AppSettings.h"
#include "app/DialogTemplates.h"
#include "app/DriverInstanceInterface.h"
#include "app/MornvaleApp.h"
#include "app/PanelDeviceListHandler.h"
#include "app/PrivateMessage.h"
#include "app/UIDialog.h"
#include "main/PanelStatusHandler.h"
#include "main/ProfilePanel.h"
#include "skin/FormatString.h"
#include "skin/SkinCtrl.h"
#include "skin/SkinDialog.h"
#include "win32/shellapi.h"
#include "win32/winuser.h"

namespace {

// Window commands of the main dialog.
constexpr UINT kCommandHideToTray = 1001;
constexpr UINT kCommandMinimize = 1002;
constexpr UINT kCommandRestore = 32887;
constexpr UINT kCommandExit = 32888;

bool IsWebAddress(const std::u16string& text)
{
    return text.rfind(u"http://", 0) == 0 || text.rfind(u"https://", 0) == 0;
}

}  // namespace

CMainHandler::CMainHandler() : CBaseHandler(u"MainWindow") { CriticalSectionInit(&m_panelLock); }

// The kept panels are destroyed while the lock that guards them still exists.
CMainHandler::~CMainHandler()
{
    DestroyKeptPanels();
    CriticalSectionDelete(&m_panelLock);
}

// The result can be null, so callers supply their own default.
CAppSettings* CMainHandler::Settings() const
{
    if (m_pSettings != nullptr)
        return m_pSettings;
    CMornvaleApp* app = MornvaleApp();
    return app != nullptr ? app->Settings() : nullptr;
}

CxSkinDialog* CMainHandler::OwnerDialog() const
{
    return m_pWindow != nullptr ? CxSkinDialog::FromElement(m_pWindow) : nullptr;
}

// Casting a null panel gives null, so no current panel simply means no handler.
IHandler* CMainHandler::CurrentPanelHandler() const
{
    auto* object = dynamic_cast<CxSkinObject*>(m_pCurrentPanel);
    return object != nullptr ? object->GetHandler() : nullptr;
}

IPanelDeviceListHandler* CMainHandler::DeviceList()
{
    auto* element = dynamic_cast<CxSkinObject*>(FindControl(u"PanelDeviceList"));
    return element != nullptr ? dynamic_cast<IPanelDeviceListHandler*>(element->GetHandler()) : nullptr;
}

// The flag is set only after a list was found and refreshed; otherwise the next Refresh tries
// again.
void CMainHandler::LayOutDeviceList()
{
    if (auto* list = dynamic_cast<IHandler*>(DeviceList())) {
        list->Refresh();
        m_bDeviceListLaidOut = true;
    }
}

IProfilePanel* CMainHandler::ProfilePanel() const { return ProfilePanelFrom(m_pProfileHandler); }

CPanelStatusHandler* CMainHandler::StatusPanel() const { return dynamic_cast<CPanelStatusHandler*>(m_pStatusHandler); }

// Posting lets the current click handler return before the dialog acts on the command, which
// matters when that command closes the window.
void CMainHandler::PostCommand(UINT command)
{
    if (CxSkinDialog* dialog = OwnerDialog())
        dialog->PostMessage(WM_COMMAND, command, 0);
}

void CMainHandler::Deactivate()
{
    if (IHandler* handler = m_pCurrentPanel != nullptr ? CurrentPanelHandler() : nullptr)
        handler->Deactivate();
}

void CMainHandler::Refresh()
{
    // Mode 0 means neither area was chosen yet; the status panel comes up first, without
    // animation.
    if (m_nAreaMode == 0)
        SwitchStatusProfile(1, 0);
    if (!m_bDeviceListLaidOut)
        LayOutDeviceList();
    RefreshVolumeWidgets(0);
    if (CxSkinCtrl* asio = FindControl(u"BtnASIO"))
        asio->SetVisible(GetDriverInstance()->IsAsioSupported() ? TRUE : FALSE, FALSE);
    RefreshMainSwitches(0);
    CheckChannelConflictsOnRefresh();
    // The volume and switch steps above were told not to redraw, so this single repaint shows
    // their results together.
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(TRUE);
}

BOOL CMainHandler::OnClick(const std::u16string& name)
{
    if (name == u"BtnClose") {
        CloseMainWindow();
    } else if (name == u"BtnMinimize") {
        MinimizeMainWindow();
    } else if (name == u"BtnMainLogo") {
        // Only a web address is opened: the tag comes from the skin's files.
        if (CxSkinCtrl* logo = FindControl(name); logo != nullptr && IsWebAddress(logo->GetTag()))
            RunProgram(logo->GetTag());
    } else if (name == u"BtnSetting") {
        ShowAppSettingDialog();
    } else if (name == u"BtnInfo") {
        ShowInfoDialog();
    } else if (name == u"PanelSwitchButton") {
        // Mode 1 goes to 2; anything else goes to 1.
        SwitchStatusProfile(m_nAreaMode == 1 ? 2 : 1, 1);
    } else if (name == u"SpeakerMute") {
        ToggleMasterMute();
    } else if (name == u"EnableSmartVol" || name == u"EnableGX" || name == u"EnableENC") {
        ToggleTitleSwitch(name);
    } else if (name == u"BtnASIO") {
        ShowAsioPanel();
    }
    return TRUE;
}

// The final flag is dropped, so a value during a drag is treated like the last one.
void CMainHandler::OnSliderChanged(const std::u16string& name, float value, BOOL) { OnMasterSlider(name, value); }

// The folder and name are joined without a separator, so the skin folder must end in one.
void CMainHandler::RunMarkupDialog(const char16_t* file)
{
    CUIDialog dialog(kPopupDialogTemplate, OwnerDialog());
    dialog.SetMarkupPath(FormatString(u"%s%s.cml", AppServices().SkinFolder().c_str(), file));
    dialog.DoModal();
}

void CMainHandler::ShowInfoDialog() { RunMarkupDialog(u"DialogInfo"); }
void CMainHandler::ShowAppSettingDialog() { RunMarkupDialog(u"Dialog_AppSetting"); }
void CMainHandler::RestoreMainWindow() { PostCommand(kCommandRestore); }
void CMainHandler::MinimizeMainWindow() { PostCommand(kCommandMinimize); }

// Without settings the value 1 applies, and closing hides the window to the tray.
void CMainHandler::CloseMainWindow()
{
    const int tray = Settings() != nullptr ? Settings()->SystemTray : 1;
    PostCommand(tray ? kCommandHideToTray : kCommandExit);
}

void CMainHandler::ShowAsioPanel() { GetDriverInstance()->ShowAsioPanel(); }

void CMainHandler::RunProgram(const std::u16string& file)
{
    ShellExecuteW(nullptr, u"open", file.c_str(), nullptr, nullptr, SW_SHOW);
}

void CMainHandler::EnableToolTips(int enable)
{
    if (CxSkinDialog* dialog = OwnerDialog())
        dialog->EnableToolTip(enable ? TRUE : FALSE);
}

// Endpoint "Speaker" and key "EQ_Slider1" queue "Speaker.EQ_Slider1"; an empty endpoint queues the
// bare key. Reports arriving while a message is pending only join the queue.
void CMainHandler::PostPropertyChanged(const std::u16string& endpoint, const std::u16string& key)
{
    bool post = false;
    {
        std::lock_guard<std::mutex> hold(m_postedLock);
        m_posted.push_back(endpoint.empty() ? key : endpoint + u"." + key);
        post = !m_bPostedMessagePending;
        m_bPostedMessagePending = true;
    }
    if (post && m_pWindow != nullptr)
        m_pWindow->PostMessageToOwner(PrivateMessage::PropertyChangedPosted, 0, 0);
}

int CMainHandler::DrainPostedProperties()
{
    std::vector<std::u16string> posted;
    {
        // Taking the queue and clearing the flag under one hold means a later report posts a new
        // message. The handlers then run without the lock, so they may queue reports themselves.
        std::lock_guard<std::mutex> hold(m_postedLock);
        posted.swap(m_posted);
        m_bPostedMessagePending = false;
    }
    for (const std::u16string& name : posted)
        OnPropertyChanged(name, 1);
    return static_cast<int>(posted.size());
}
