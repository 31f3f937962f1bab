/*
 * Tells the markup loader which element class stands behind each tag, how to wrap an existing host
 * object, and two rules to check while building. One rule decides whether a child may stand under
 * a parent, the other whether an id is already in use in a window or menu. All of it is gathered
 * into a catalog of table and function pointers that is built once and then shared.
 */
#include "markup/elements/CmlElements.h"

#include "markup/elements/CmlButton.h"
#include "markup/elements/CmlCanvas.h"
#include "markup/elements/CmlComboBox.h"
#include "markup/elements/CmlEmbed.h"
#include "markup/elements/CmlMenu.h"
#include "markup/elements/CmlPanelVS.h"
#include "markup/elements/CmlShape.h"
#include "markup/elements/CmlSkinObjects.h"
#include "markup/elements/CmlSlider.h"
#include "markup/elements/CmlStatic.h"
#include "markup/elements/CmlTextbox.h"
#include "markup/elements/CmlWindow.h"
#include "skin/SkinDialog.h"
#include "skin/SkinMenu.h"
#include "skin/SkinMenuItem.h"
#include "skin/SkinPanel.h"

namespace {

// Some tags share a class: "Canvas" and "Panel" build the same element, as do "Image" and
// "TextBlock". "Window" has no row, since a window element is only ever bound to an existing
// dialog, through BindWindow.
const CmlTagRow kTags[] = {
    {u"Button", MakeCmlElement<CCmlButton>},
    {u"Canvas", MakeCmlElement<CCmlCanvas>},
    {u"Panel", MakeCmlElement<CCmlCanvas>},
    {u"CheckBox", MakeCmlElement<CCmlCheckbox>},
    {u"ComboBox", MakeCmlElement<CCmlComboBox>},
    {u"ComboBoxItem", MakeCmlElement<CCmlComboBoxItem>},
    {u"Image", MakeCmlElement<CCmlStatic>},
    {u"TextBlock", MakeCmlElement<CCmlStatic>},
    {u"SkinMenu", MakeCmlElement<CCmlMenu>},
    {u"SkinMenuItem", MakeCmlElement<CCmlMenuItem>},
    {u"RadioButton", MakeCmlElement<CCmlRadioButton>},
    {u"Shape", MakeCmlElement<CCmlShape>},
    {u"Slider", MakeCmlElement<CCmlSlider>},
    {u"TextBox", MakeCmlElement<CCmlTextbox>},
    {u"Embed", MakeCmlElement<CCmlEmbed>},
    {u"PanelVS", MakeCmlElement<CCmlPanelVS>},
    {u"RepeatButton", MakeCmlElement<CCmlRepeatButton>},
};

ICmlObject* BindWindow(IxSkinObject* host)
{
    // The cast is unchecked, so host must be a dialog or null.
    return CCmlWindow::Create(static_cast<CxSkinDialog*>(AsSkinObject(host)));
}

std::u16string HostType(IxSkinObject* host) { return host ? host->GetType() : std::u16string(); }

// Searches depth first through the descendants; the id of element itself is not compared.
bool SubtreeHoldsId(const CLayerWnd* element, int id)
{
    for (int i = 0; i < element->GetChildCount(); ++i) {
        const CLayerWnd* child = element->GetChild(i);
        if (child->GetId() == id || SubtreeHoldsId(child, id))
            return true;
    }
    return false;
}

// Whether the parent's skin object takes controls: a container panel or a dialog.
bool TakesControls(ICmlObject* parent)
{
    auto* element = dynamic_cast<CCmlObject*>(parent);
    CxSkinObject* object = element ? element->GetSkinObjectBase() : nullptr;
    if (!object)
        return false;
    // A control must be a panel to hold others, so a button or an image refuses them; an object
    // that is no control passes only as a dialog.
    if (CxSkinCtrl* control = ControlOf(object))
        return control->IsKindOf(RUNTIME_CLASS(CxSkinPanel));
    return object->GetType() == u"Dialog";
}

CmlElementCatalog BuildCatalog()
{
    CmlElementCatalog catalog;
    catalog.tags = kTags;
    catalog.bindWindow = BindWindow;
    catalog.bindMenu = CCmlMenu::Create;
    catalog.bindCanvas = CCmlCanvas::Create;
    catalog.hostType = HostType;
    catalog.windowHoldsId = CmlWindowHoldsId;
    catalog.admitsChild = CmlAdmitsChild;
    return catalog;
}

}  // namespace

const CmlElementCatalog& MarkupElementCatalog()
{
    // Built on the first call and kept for the life of the program, so callers may hold on to the
    // reference.
    static const CmlElementCatalog catalog = BuildCatalog();
    return catalog;
}

// Only two kinds of child are restricted: controls, which need a panel or dialog above them, and
// menus made by a tag, which must be the root of their load. Combo box entries, menu items and
// embeds have no control and pass; the first two check their parent themselves when they end.
bool CmlAdmitsChild(ICmlObject* parent, ICmlObject* child, bool loadRoot)
{
    auto* element = dynamic_cast<CCmlObject*>(child);
    if (!element)
        return true;
    if (element->GetControl())
        return TakesControls(parent);
    // A menu element bound to an existing menu is exempt from the root rule.
    if (auto* menu = dynamic_cast<CCmlMenu*>(child); menu && !menu->IsHostBound())
        return loadRoot;
    return true;
}

bool CmlWindowHoldsId(IxSkinObject* member, int id)
{
    CxSkinObject* object = AsSkinObject(member);
    if (!object)
        return false;
    // Menu items are searched through the menu's own list, which ends at the first null item.
    if (CxSkinMenu* menu = CxSkinMenu::FromSkinObject(member)) {
        for (unsigned i = 0; IxSkinMenuItem* item = menu->GetItem(i); ++i) {
            if (item->GetId() == id)
                return true;
        }
    }
    const CLayerWnd* top = object->GetLayer();
    if (!top)
        return false;
    // Climbs to the topmost element first, so any member of a window can be passed in and the
    // whole window is still searched.
    while (top->GetParentElement())
        top = top->GetParentElement();
    return SubtreeHoldsId(top, id);
}
