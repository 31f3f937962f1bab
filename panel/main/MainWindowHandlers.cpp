/*
 * Binds five handler classes of the main window to their HandlerClass keys. Each MakeHandler
 * instantiation is passed as a function, so the factory can build a handler later from its key
 * without naming the concrete class.
 */
#include "main/MainWindowHandlers.h"

#include "app/HandlerFactory.h"
#include "main/MainHandler.h"
#include "main/PanelProfileHandler.h"
#include "main/ProfileAddingDlgHandler.h"
#include "main/ProfileDeletingDlgHandler.h"
#include "main/PanelStatusHandler.h"

void RegisterMainWindowHandlers()
{
    RegisterHandlerCreator(HandlerClass::MainHandler, MakeHandler<CMainHandler>);
    RegisterHandlerCreator(HandlerClass::PanelStatus, MakeHandler<CPanelStatusHandler>);
    RegisterHandlerCreator(HandlerClass::PanelProfile, MakeHandler<CPanelProfileHandler>);
    RegisterHandlerCreator(HandlerClass::ProfileAddingDlg, MakeHandler<CProfileAddingDlgHandler>);
    RegisterHandlerCreator(HandlerClass::ProfileDeletingDlg, MakeHandler<CProfileDeletingDlgHandler>);
}
