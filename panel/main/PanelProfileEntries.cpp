// CPanelProfileHandler: adding and deleting entries (the two dialogs and
// what the list does with their results).
#include "main/PanelProfileHandler.h"

#include "app/AppServices.h"
#include "app/DialogTemplates.h"
#include "app/DriverInstanceInterface.h"
#include "app/UIDialog.h"
#include "main/ProfileDialogSupport.h"
#include "main/ProfileEntries.h"
#include "main/ProfileFolders.h"
#include "skin/FormatString.h"
#include "skin/SkinButton.h"
#include "skin/SkinPanel.h"
#include "win32/winbase.h"

namespace {

constexpr UINT kWarningBox = 48;

}  // namespace

// Markup and names must be set before DoModal, which runs the dialog to its end. The names are
// limited to user profiles of the default endpoint.
int CPanelProfileHandler::RunProfileDialog(CUIDialog& dialog, const std::u16string& markup)
{
    dialog.SetMarkupPath(markup);
    dialog.SetStringList(CollectUserProfileNames(true));
    return static_cast<int>(dialog.DoModal());
}

// Opens the dialog only while the user-defined entry is selected and no listed profile already has
// the current settings. In every other case the user gets the warning and the result is 0.
int CPanelProfileHandler::AddProfile()
{
    auto* userDefined = dynamic_cast<CxSkinButton*>(GetEntry(kUserDefineEntry));
    if (userDefined != nullptr && userDefined->IsSelected() && IsCurrentSettingsNew() == 1) {
        ShowAddProfileDialog(FormatString(u"%s%s.cml", AppServices().SkinFolder().c_str(), u"Dialog_AddProFile"));
        return 1;
    }
    ShowProfileMessage(m_pWindow, u"ml_PanelProfile_HasTheSameSettingInProfileList", u"ml_DialogMsgBox_Warning",
                       kWarningBox);
    return 0;
}

void CPanelProfileHandler::ShowAddProfileDialog(const std::u16string& markup)
{
    CUIDialog dialog(kPopupDialogTemplate, m_pWindow != nullptr ? m_pWindow->GetOwnerDialog() : nullptr);
    // Only result 6 goes on to add an entry. The dialog object outlives DoModal, which is why its
    // parameters can still be read below.
    if (RunProfileDialog(dialog, markup) != 6)
        return;
    CxSkinPanel* list = ListPanel();
    if (list == nullptr)
        return;
    StopVirtualRooms();
    const std::u16string render = GetDriverInstance()->GetDefaultRenderName();
    const std::u16string path = ProfileEntryPath(AppServices().DataFolder(), render, dialog.GetParam(u"AddingFile"));
    const std::u16string entry = ProfileEntryName(path, false);
    // Saving under a name that is already listed keeps the button and its place; only the two
    // tooltips change. The record behind it is replaced by the load further down.
    if (CxSkinCtrl* existing = GetEntry(entry)) {
        const std::u16string description = dialog.GetParam(u"DescriptionName");
        existing->SetToolTip(description);
        if (auto* button = dynamic_cast<CxSkinButton*>(existing))
            button->SetCheckedToolTip(description);
    } else {
        RECT client;
        list->GetClientRect(&client);
        if (CxSkinCtrl* button = BuildEntry(path, list, client, entry))
            m_entries.emplace(entry, button);
    }
    m_strSelected = entry;
    // The record has to exist before Refresh, because the layout hides a profile button that has
    // no record.
    LoadProfileRecord(ProfileFileOfCml(path), false);
    Refresh();
}

// Returns 0 without opening the dialog if the default endpoint has no user profiles.
int CPanelProfileHandler::DeleteProfile()
{
    if (CollectUserProfileNames(true).empty())
        return 0;
    ShowDeleteProfileDialog(FormatString(u"%s%s.cml", AppServices().SkinFolder().c_str(), u"Dialog_DelProFile"));
    return 1;
}

void CPanelProfileHandler::ShowDeleteProfileDialog(const std::u16string& markup)
{
    CUIDialog dialog(kPopupDialogTemplate, m_pWindow != nullptr ? m_pWindow->GetOwnerDialog() : nullptr);
    // The dialog's result is not used; what gets removed depends only on the parameters it leaves
    // behind.
    RunProfileDialog(dialog, markup);
    if (ListPanel() == nullptr)
        return;
    int count = 0;
    ParseProfileInteger(dialog.GetParam(u"DeletingFileCount"), &count);
    for (int i = 0; i < count; ++i) {
        // Paths are stored under their index as text, so a count of 3 reads "0", "1" and "2". An
        // empty path ends the walk early.
        const std::u16string path = dialog.GetParam(FormatString(u"%d", i));
        if (path.empty())
            break;
        RemoveEntry(ProfileEntryName(path, false));
    }
    Refresh();
}

// Removes button, record and, if need be, the selection; a name with only a button or only a
// record is fine. Pass a copy of the name, not the map's own key: the erase destroys that key
// while name is still needed below.
void CPanelProfileHandler::RemoveEntry(const std::u16string& name)
{
    auto found = m_entries.find(name);
    if (found != m_entries.end()) {
        CxSkinCtrl* button = found->second;
        m_entries.erase(found);
        // The parent lets go of the button before it is deleted, otherwise it would keep a pointer
        // to a destroyed child.
        if (CLayerWnd* parent = button->GetParentElement())
            parent->RemoveChild(button);
        button->DestroyChildren();
        delete button;
    }
    m_records.erase(name);
    if (m_strSelected == name)
        m_strSelected = kUserDefinedSelection;
}

// Returns 1 if there was nothing to remove or the entries are gone, and 0 if the list panel is
// missing. The files of the flat folder are deleted before that check, so they go in either case.
int CPanelProfileHandler::RemoveUserProfileEntries(int refresh)
{
    if (CollectUserProfileNames(false).empty())
        return 1;
    // The older layout kept every profile directly in the data folder's "Profile\".
    std::vector<std::u16string> flat;
    AppendProfileFiles(AppServices().DataFolder() + u"Profile\\*.cml", {}, true, flat);
    for (const std::u16string& file : flat) {
        DeleteFileW(file.c_str());
        DeleteFileW(ProfileFileOfCml(file).c_str());
    }
    if (ListPanel() == nullptr)
        return 0;
    // Walks a copy of the names, since RemoveEntry erases from the map. Factory entries, marked by
    // a star, and the user-defined entry stay.
    for (const std::u16string& name : GetEntryNames()) {
        if (name.find(u'*') == std::u16string::npos && name != kUserDefineEntry)
            RemoveEntry(name);
    }
    // Catches user records that had no button and were therefore not among the entry names.
    for (const std::u16string& name : CollectUserProfileNames(false))
        RemoveEntry(name);
    if (refresh)
        Refresh();
    return 1;
}
