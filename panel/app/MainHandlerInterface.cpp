#include "app/MainHandlerInterface.h"

#include "skin/Handler.h"

// The main window's handler and the profile panel's are classes of the
// libraries built on this one; a cross-cast finds their second interface.
IMainHandler* MainHandlerFrom(IHandler* handler) { return dynamic_cast<IMainHandler*>(handler); }

IPanelProfileList* PanelProfileListFrom(IHandler* handler) { return dynamic_cast<IPanelProfileList*>(handler); }
