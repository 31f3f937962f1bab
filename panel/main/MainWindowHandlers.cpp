#include "main/MainWindowHandlers.h"

#include "app/HandlerFactory.h"
#include "main/PanelStatusHandler.h"

void RegisterMainWindowHandlers()
{
    RegisterHandlerCreator(HandlerClass::PanelStatus, MakeHandler<CPanelStatusHandler>);
}
