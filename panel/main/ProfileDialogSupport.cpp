/*
 * Null-tolerant helpers that go from a layer window to its owner dialog, as parent of a
 * language-text message box or as a CUIDialog.
 */
#include "main/ProfileDialogSupport.h"

#include "app/AppServices.h"
#include "app/UIDialog.h"
#include "skin/LayerWnd.h"

int ShowProfileMessage(CLayerWnd* window, const char16_t* textKey, const char16_t* titleKey, UINT type)
{
    IAppServices& app = AppServices();
    return app.ShowMessageBox(window != nullptr ? window->GetOwnerDialog() : nullptr, app.GetLanguageText(textKey),
                              app.GetLanguageText(titleKey), type);
}

CUIDialog* OwnerUIDialog(CLayerWnd* window)
{
    // Also null when the owner is a dialog of another class.
    return window != nullptr ? dynamic_cast<CUIDialog*>(window->GetOwnerDialog()) : nullptr;
}
