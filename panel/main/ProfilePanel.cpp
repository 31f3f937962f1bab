/*
 * Casts at run time; a handler without the interface gives null.
 */
#include "main/ProfilePanel.h"

#include "skin/Handler.h"

IProfilePanel* ProfilePanelFrom(IHandler* handler) { return dynamic_cast<IProfilePanel*>(handler); }
