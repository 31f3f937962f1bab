#include "app/MessageBoxHandler.h"

#include "app/AppServices.h"
#include "app/AppSettings.h"
#include "skin/LayerWnd.h"
#include "skin/SkinCtrl.h"
#include "win32/winuser.h"

#include <cwchar>
#include <span>

namespace {

constexpr UINT kIconMask = 0xF0;
constexpr UINT kButtonMask = 0x7;

struct IconRow {
    UINT icon;
    const char16_t* control;
};
constexpr IconRow kIcons[] = {{0x10, u"ErrorIcon"}, {0x30, u"WarningIcon"}, {0x40, u"ConfirmIcon"}};

}  // namespace

CMessageBoxHandler::CMessageBoxHandler() : CBaseHandler(u"DialogMessageBox") {}

void CMessageBoxHandler::EndOwner(int result) { EndOwnerDialog(result); }
void CMessageBoxHandler::CloseYes() { EndOwner(IDYES); }
void CMessageBoxHandler::CloseNo() { EndOwner(IDNO); }
void CMessageBoxHandler::CloseCancel() { EndOwner(IDCANCEL); }
void CMessageBoxHandler::CloseOk() { EndOwner(IDOK); }

void CMessageBoxHandler::Refresh()
{
    for (const char16_t* key : {u"Message_Title", u"Message_Text"})
        if (CxSkinCtrl* control = FindControl(key)) {
            control->SetText(AppServices().GetLanguageText(key));
            control->Invalidate(FALSE);
        }
    const std::u16string typeText = AppServices().GetLanguageText(u"Message_Type");
    std::wstring wide(typeText.begin(), typeText.end());
    const UINT type = static_cast<UINT>(std::wcstol(wide.c_str(), nullptr, 10));
    for (const IconRow& row : kIcons)
        if ((type & kIconMask) != row.icon)
            if (CxSkinCtrl* icon = FindControl(row.control))
                icon->ShowWindow(SW_HIDE);
    static constexpr const char16_t* kOneButton[] = {u"BtnClose"};
    static constexpr const char16_t* kTwoButtons[] = {u"BtnYes", u"BtnNo"};
    const bool twoButtons = (type & kButtonMask) != 0;
    const std::span<const char16_t* const> hidden = twoButtons ? std::span<const char16_t* const>(kOneButton)
                                                               : std::span<const char16_t* const>(kTwoButtons);
    for (const char16_t* name : hidden)
        if (CxSkinCtrl* button = FindControl(name))
            button->ShowWindow(SW_HIDE);
}

BOOL CMessageBoxHandler::OnClick(const std::u16string& name)
{
    if (name == u"BtnClose")
        CloseOk();
    else if (name == u"BtnWinClose")
        CloseCancel();
    else if (name == u"BtnYes")
        CloseYes();
    else if (name == u"BtnNo")
        CloseNo();
    return TRUE;
}

int CMessageBoxHandler::OnCommandId(int id)
{
    const std::u16string name = GetControlNameById(id);
    if (name != u"BtnClose" && name != u"BtnWinClose" && name != u"BtnYes" && name != u"BtnNo")
        return -1;
    OnClick(name);
    return 0;
}

CWelcomeMsgHandler::CWelcomeMsgHandler()
    : CSwitchDialogHandler(u"Dialog_WelcomeMsg", u"BtnDisableWelcomeMsg", &CAppSettings::WelcomeMsg)
{
}
