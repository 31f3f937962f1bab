// The skinned message box's handler ("DialogMessageBox") and the welcome
// dialog's ("Dialog_WelcomeMsg").
//
// The box's text, title and type come from the language table under
// "Message_Text", "Message_Title" and "Message_Type" (decimal). The type
// uses the system's bits: icon (type & 0xF0) 0x10 "ErrorIcon", 0x30
// "WarningIcon", 0x40 "ConfirmIcon" (the others hidden, all three for any
// other value); buttons (type & 7) 0 "BtnClose" alone, else "BtnYes" and
// "BtnNo". Results: BtnClose IDOK, BtnWinClose IDCANCEL, BtnYes IDYES,
// BtnNo IDNO.
#pragma once

#include "app/BaseHandler.h"
#include "app/SwitchDialogHandler.h"

class CMessageBoxHandler : public CBaseHandler {
public:
    CMessageBoxHandler();

    void CloseYes();
    void CloseNo();
    void CloseCancel();
    void CloseOk();

    void Refresh() override;
    BOOL OnClick(const std::u16string& name) override;
    // The button of that control id: 0 when it acted, -1 otherwise.
    virtual int OnCommandId(int id);

private:
    void EndOwner(int result);
};

// The welcome dialog: "BtnExit" closes; "BtnDisableWelcomeMsg" toggles the
// WelcomeMsg setting and saves it at once.
class CWelcomeMsgHandler : public CSwitchDialogHandler {
public:
    CWelcomeMsgHandler();
};
