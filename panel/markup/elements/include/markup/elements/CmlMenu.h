// The menu elements. CCmlMenu configures a popup menu: the one it is bound
// to (LoadWindow's host of type "SkinMenu") or, for the "SkinMenu" tag, a
// new one, which belongs to whoever the load hands it to. CCmlMenuItem
// ("SkinMenuItem") makes one menu item and, when ended under a menu
// element, hands it to that menu; the element's control id becomes the
// item's command id. An item under any other parent adds nothing and is
// freed. Neither takes the common attributes; a picture that does not load
// leaves its slot empty and the rest of the file is built.
#pragma once

#include "markup/elements/CmlObject.h"

class CxSkinMenu;
class CxSkinMenuItem;

class CCmlMenu : public CCmlObject {
public:
    // An element over an existing menu (never owned); null for null.
    static ICmlObject* Create(IxSkinObject* host);

    BOOL SetAttribute(const WCHAR* name, const WCHAR* value) override;
    // Creates the menu, which from then on is the load's caller's.
    int EndElement() override;
    // A new menu (not for a bound element).
    void CreateSkinObject() override;

    CxSkinMenu* Menu() const { return m_pMenu; }

private:
    CxSkinMenu* m_pMenu = nullptr;
};

class CCmlMenuItem : public CCmlObject {
public:
    BOOL SetAttribute(const WCHAR* name, const WCHAR* value) override;
    int EndElement() override;
    void Show() override {}
    void CreateSkinObject() override;

protected:
    // The item, for element classes that make their own kind.
    void AdoptItem(CxSkinMenuItem* item);
    CxSkinMenuItem* Item() const { return m_pItem; }

private:
    CxSkinMenuItem* m_pItem = nullptr;
};
