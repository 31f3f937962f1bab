/*
 * Passes the jack menu's showing and its chosen item on to the main handler, and does nothing when
 * there is none.
 */
#include "app/PanelJackMenuHandler.h"

#include "app/MainHandlerInterface.h"

void CPanelJackMenuHandler::OnMenuShown(const std::u16string&, BOOL shown)
{
    if (IMainHandler* main = GetMainHandler())
        main->SetMenuOpen(shown ? 0 : 1);
}

void CPanelJackMenuHandler::OnMenuCommand(const std::u16string&, int, const std::u16string& itemName)
{
    if (IMainHandler* main = GetMainHandler())
        main->ShowEndpointPanel(itemName, 0);
}
