// CSwitchDialogHandler: a small modal dialog with an exit button and one
// switch that turns a setting off and on again (the welcome dialog's
// "BtnDisableWelcomeMsg", the ENC prompt's "BtnDisableENCPromptMsg"). The
// switch's state starts at 1; each press toggles it, stores it in the
// setting and saves the settings at once. "BtnExit" closes with IDCANCEL.
#pragma once

#include "app/AppSettings.h"
#include "app/BaseHandler.h"

class CSwitchDialogHandler : public CBaseHandler {
public:
    CSwitchDialogHandler(std::u16string name, std::u16string switchButton, int CAppSettings::*setting);

    // Redraws the dialog without its background.
    void Refresh() override;
    BOOL OnClick(const std::u16string& name) override;
    int SwitchState() const { return m_nState; }

private:
    std::u16string m_strSwitch;
    int CAppSettings::*m_pSetting;
    int m_nState = 1;
};
