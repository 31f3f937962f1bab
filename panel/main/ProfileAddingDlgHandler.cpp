/*
 * Turns the name and description typed into the add dialog into a saved user profile. The Yes
 * button runs OnSave, which trims and checks the name, asks before reusing a listed one, and then
 * calls SaveProfile; the No button ends the dialog at once. An empty name leaves the dialog open
 * for another try, while the other outcomes of OnSave end it with a code that tells whether the
 * profile was saved.
 */
#include "main/ProfileAddingDlgHandler.h"

#include "app/AppServices.h"
#include "app/DriverInstanceInterface.h"
#include "app/UIDialog.h"
#include "main/ProfileDialogSupport.h"
#include "main/ProfileFolders.h"
#include "main/ProfileName.h"
#include "main/UserProfileWriter.h"
#include "skin/FormatString.h"
#include "skin/SkinTextBox.h"

#include <algorithm>

namespace {

constexpr UINT kErrorBox = 16;
constexpr UINT kYesNoQuestion = 68;
constexpr int kDone = 6;
// Serves twice: as the end code when nothing was saved, and as the answer that declines the
// same-name question.
constexpr int kCancelled = 7;

}  // namespace

void CProfileAddingDlgHandler::Refresh()
{
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(TRUE);
    if (CxSkinCtrl* name = FindControl(u"AddProfileName"))
        name->SetFocus();
}

BOOL CProfileAddingDlgHandler::OnClick(const std::u16string& name)
{
    if (name == u"AddProFileBtnNo") {
        EndOwnerDialog(kCancelled);
        return TRUE;
    }
    if (name == u"AddProFileBtnYes") {
        OnSave();
        return TRUE;
    }
    return FALSE;
}

void CProfileAddingDlgHandler::OnSave()
{
    auto* nameBox = dynamic_cast<CxSkinTextBox*>(FindControl(u"AddProfileName"));
    auto* descriptionBox = dynamic_cast<CxSkinTextBox*>(FindControl(u"AddProfileDescription"));
    // A missing text box counts as empty text and leads to the same prompt as an empty name.
    const std::u16string name = TrimProfileName(nameBox != nullptr ? nameBox->GetEditText() : std::u16string());
    const std::u16string description = descriptionBox != nullptr ? descriptionBox->GetEditText() : std::u16string();
    if (name.empty()) {
        ShowProfileMessage(m_pWindow, u"ml_PanelProfile_ProfileName_Prompt", u"ml_DialogMsgBox_Error", kErrorBox);
        return;
    }
    const std::u16string endpoint = GetDriverInstance()->GetDefaultRenderName();
    // Besides the characters a file name cannot hold, reserved device names,
    // control characters, a trailing dot or space and over-long paths are refused.
    if (!IsValidProfileName(name, ProfileFolder(AppServices().DataFolder(), endpoint))) {
        EndOwnerDialog(kCancelled);
        ShowProfileMessage(m_pWindow, u"ml_PanelProfile_ProfileName_Invalid", u"ml_DialogMsgBox_Error", kErrorBox);
        return;
    }
    if (CUIDialog* dialog = OwnerUIDialog(m_pWindow)) {
        const std::vector<std::u16string>& used = dialog->GetStringList();
        // The list holds entry names, so the endpoint goes in front: "Night" on "Speaker" is
        // looked up as "Speaker_Night".
        if (std::find(used.begin(), used.end(), FormatString(u"%s_%s", endpoint.c_str(), name.c_str())) != used.end() &&
            ShowProfileMessage(m_pWindow, u"ml_PanelProfile_HasTheSameUserDefineName", u"ml_DialogMsgBox_Warning",
                               kYesNoQuestion) == kCancelled) {
            EndOwnerDialog(kCancelled);
            return;
        }
    }
    if (!SaveProfile(name, description)) {
        ShowProfileMessage(m_pWindow, u"ml_PanelProfile_SaveError", u"ml_DialogMsgBox_Error", kErrorBox);
        EndOwnerDialog(kCancelled);
        return;
    }
    EndOwnerDialog(kDone);
}

bool CProfileAddingDlgHandler::SaveProfile(const std::u16string& name, const std::u16string& description)
{
    const UserProfile profile{name, description.empty() ? name : description};
    // Set before the files are written, so the parameters are filled even when saving fails; the
    // end code decides whether they count.
    if (CUIDialog* dialog = OwnerUIDialog(m_pWindow)) {
        dialog->SetParam(u"AddingFile", profile.name);
        dialog->SetParam(u"DescriptionName", profile.description);
    }
    IAppServices& app = AppServices();
    return SaveUserProfile(*GetDriverInstance(), app.DataFolder(), GetDriverInstance()->GetDefaultRenderName(), profile,
                           app.ExeFolder() + u"profile\\UserDefineFormwork.cml");
}
