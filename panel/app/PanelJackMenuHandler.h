// CPanelJackMenuHandler: the handler of an endpoint's jack menu (opened by
// the device list). While the menu is shown the main window shows no
// tooltips; a chosen item opens the page of its name in the main window,
// and a menu closed without a choice asks for the empty name.
#pragma once

#include "app/BaseHandler.h"

class CPanelJackMenuHandler : public CBaseHandler {
public:
    CPanelJackMenuHandler() : CBaseHandler(u"PanelJackMenuHandler") {}

    void OnMenuShown(const std::u16string& menuName, BOOL shown) override;
    void OnMenuCommand(const std::u16string& menuName, int itemId, const std::u16string& itemName) override;
};
