/*
 * Runs a dialog's exit button and a single toggle whose target setting is chosen by a member
 * pointer, so one class serves several dialogs.
 */
#include "app/SwitchDialogHandler.h"

#include "app/MornvaleApp.h"
#include "skin/LayerWnd.h"
#include "win32/winuser.h"

#include <utility>

CSwitchDialogHandler::CSwitchDialogHandler(std::u16string name, std::u16string switchButton,
                                           int CAppSettings::*setting)
    : CBaseHandler(std::move(name)), m_strSwitch(std::move(switchButton)), m_pSetting(setting)
{
}

void CSwitchDialogHandler::Refresh()
{
    if (CLayerWnd* window = GetWindow())
        window->Redraw(FALSE);
}

BOOL CSwitchDialogHandler::OnClick(const std::u16string& name)
{
    if (name == u"BtnExit") {
        EndOwnerDialog(IDCANCEL);
    } else if (name == m_strSwitch) {
        m_nState = m_nState ? 0 : 1;
        // The state has already changed here, so the switch still toggles when there is no
        // application or settings object to save to.
        if (CMornvaleApp* app = MornvaleApp(); app != nullptr && app->Settings() != nullptr) {
            app->Settings()->*m_pSetting = m_nState;
            app->Settings()->Save();
        }
    }
    return TRUE;
}
