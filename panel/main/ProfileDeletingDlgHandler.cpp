/*
 * Lists the default render endpoint's user profiles in a combo box, shows the description of the
 * selected one and deletes profiles after a confirmation. FillList keeps m_files beside the box,
 * and DeleteSelected uses one index for both, so they have to change together. Descriptions come
 * from each profile's markup file, which ShowDescription loads and OnLoaded reads. Deleted paths
 * go back to the opener through the dialog's parameters, and the dialog stays open until it is
 * cancelled or its list is empty.
 */
#include "main/ProfileDeletingDlgHandler.h"

#include "app/AppServices.h"
#include "app/DriverInstanceInterface.h"
#include "app/UIDialog.h"
#include "main/ProfileDialogSupport.h"
#include "main/ProfileEntries.h"
#include "main/ProfileFolders.h"
#include "markup/XmlObject.h"
#include "skin/FormatString.h"
#include "skin/SkinComboBox.h"
#include "win32/winbase.h"

#include <algorithm>

namespace {

constexpr UINT kYesNoConfirm = 67;
constexpr int kYes = 6;
constexpr int kCancelled = 7;
constexpr const char16_t* kBox = u"DelProfileBox";
constexpr const char16_t* kDescription = u"PanelProfileSeletDescription";

}  // namespace

CxSkinComboBox* CProfileDeletingDlgHandler::Box() { return dynamic_cast<CxSkinComboBox*>(FindControl(kBox)); }

std::u16string CProfileDeletingDlgHandler::EndpointFolder()
{
    return ProfileFolder(AppServices().DataFolder(), GetDriverInstance()->GetDefaultRenderName());
}

void CProfileDeletingDlgHandler::Refresh()
{
    FillList();
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(TRUE);
}

void CProfileDeletingDlgHandler::FillList()
{
    CxSkinComboBox* box = Box();
    if (box == nullptr)
        return;
    // Filled only while empty, so a second Refresh neither doubles the entries nor rebuilds
    // m_files.
    if (box->GetCount() == 0) {
        m_files.clear();
        AppendProfileFiles(EndpointFolder() + u"*.cml", {}, true, m_files);
        CUIDialog* dialog = OwnerUIDialog(m_pWindow);
        const std::vector<std::u16string> none;
        const std::vector<std::u16string>& listed = dialog != nullptr ? dialog->GetStringList() : none;
        // Only files whose entry name the opener passed in the string list stay. Without an owner
        // dialog that list is empty and nothing is offered.
        std::erase_if(m_files, [&](const std::u16string& file) {
            return std::find(listed.begin(), listed.end(), ProfileEntryName(file, false)) == listed.end();
        });
        for (const std::u16string& file : m_files) {
            const std::u16string text = FormatString(u"%s.profile", ProfileBaseName(file).c_str());
            const int index = box->AddString(text);
            if (index >= 0)
                box->SetItemValue(index, text);
        }
    }
    if (box->GetCount() > 0) {
        box->SetCurSel(0, TRUE);
        // No redraw is asked for, because Refresh redraws the whole window right after.
        ShowDescription(box->GetItemValue(0), FALSE);
    }
}

void CProfileDeletingDlgHandler::OnSelectionChanged(const std::u16string& name, int index)
{
    // DeleteSelected works from this stored index and does not ask the box.
    m_nSelected = index;
    auto* box = dynamic_cast<CxSkinComboBox*>(FindControl(name));
    ShowDescription(box != nullptr ? box->GetItemValue(index) : std::u16string(), TRUE);
}

void CProfileDeletingDlgHandler::ShowDescription(const std::u16string& value, BOOL redraw)
{
    CxSkinCtrl* description = FindControl(kDescription);
    if (value.empty()) {
        if (description != nullptr) {
            description->SetText(u"");
            if (redraw)
                description->Invalidate(FALSE);
        }
        return;
    }
    // Cut at the last dot, so a name may hold dots itself: "A.B.profile" leads to "A.B.cml" in the
    // endpoint's folder.
    const size_t dot = value.rfind(u'.');
    const std::u16string entry = EndpointFolder() + (dot == std::u16string::npos ? value : value.substr(0, dot)) + u".cml";
    IProfileController* control = CProfileControl::GetInstance();
    // The controller is a shared instance, so this handler listens just for the one load. That
    // relies on OnLoaded being called before Load returns.
    control->SetListener(this);
    control->Load(entry.c_str());
    control->SetListener(nullptr);
    if (description != nullptr && redraw)
        description->Invalidate(FALSE);
}

void CProfileDeletingDlgHandler::OnLoaded(IXmlObject* root)
{
    if (root == nullptr)
        return;
    CxSkinCtrl* description = FindControl(kDescription);
    for (int a = 0; a < root->GetAttributeCount(); ++a) {
        std::u16string attribute, value;
        root->GetAttribute(a, &attribute, &value);
        if (attribute == u"Tooltip" && description != nullptr)
            description->SetText(value);
    }
    // The root is given up here, so nothing may keep it after this call.
    root->Release();
}

BOOL CProfileDeletingDlgHandler::OnClick(const std::u16string& name)
{
    if (name == u"DelProFileBtnNo") {
        EndOwnerDialog(kCancelled);
        return TRUE;
    }
    if (name == u"DelProFileBtnYes") {
        if (ShowProfileMessage(m_pWindow, u"ml_PanelProfile_ProfileName_DeleteConfirm", u"ml_DialogMsgBox_Confirm",
                               kYesNoConfirm) == kYes)
            DeleteSelected();
        return TRUE;
    }
    return FALSE;
}

void CProfileDeletingDlgHandler::DeleteSelected()
{
    CxSkinComboBox* box = Box();
    if (box == nullptr || box->GetCount() == 0 || m_nSelected < 0 || m_nSelected >= box->GetCount() ||
        m_nSelected >= static_cast<int>(m_files.size()))
        return;
    // Copied, because the erase below destroys the element while the path is still needed.
    const std::u16string path = m_files[m_nSelected];
    CUIDialog* dialog = OwnerUIDialog(m_pWindow);
    // The count before this deletion is the parameter's name: with m_nDeleted at 1 the path goes
    // under "1", and "DeletingFileCount" then becomes "2".
    if (dialog != nullptr)
        dialog->SetParam(FormatString(u"%d", m_nDeleted), path);
    ++m_nDeleted;
    m_files.erase(m_files.begin() + m_nSelected);
    DeleteFileW(path.c_str());
    // A user profile is a pair of files, so the ".profile" goes along with its ".cml".
    DeleteFileW(ProfileFileOfCml(path).c_str());
    box->DeleteString(m_nSelected);
    // The entries behind the deleted one have moved up, so the selection starts again at the first
    // and its description is loaded.
    m_nSelected = 0;
    box->SetCurSel(0, TRUE);
    OnSelectionChanged(kBox, 0);
    if (dialog != nullptr)
        dialog->SetParam(u"DeletingFileCount", FormatString(u"%d", m_nDeleted));
    // The end code is the same as for the No button, so it does not tell whether anything was
    // deleted; "DeletingFileCount" does.
    if (box->GetCount() == 0)
        EndOwnerDialog(kCancelled);
}
