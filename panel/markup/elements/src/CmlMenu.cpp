/*
 * Builds popup menus and their items from markup. A menu element either creates its own menu or,
 * through Create, is bound to one that already exists; attributes then go through lookup tables
 * straight to the skin setters. An item element fills its item first and joins the menu when it
 * ends, which is also when ownership leaves the element. An item whose parent is no menu element
 * is reported and stays with its element.
 */
#include "markup/elements/CmlMenu.h"

#include "markup/CmlLoadReport.h"
#include "markup/elements/CmlAttributeTable.h"
#include "markup/elements/CmlSkinObjects.h"
#include "skin/SkinMenu.h"
#include "skin/SkinMenuItem.h"

namespace {

// Each row pairs an attribute name with the setter it drives. Menus need a table of their own
// because they have no control, and the common attributes of CCmlObject act on a control.
const CmlAttributeRow<CxSkinMenu> kMenuAttributes[] = {
    {u"Background", [](CxSkinMenu& m, const CmlValue& v) { m.SetBackgroundColor(v.Colour()); }},
    {u"Image.Background", [](CxSkinMenu& m, const CmlValue& v) { m.SetBackgroundImage(v.Path()); }},
    {u"Margin.Background",
     [](CxSkinMenu& m, const CmlValue& v) {
         const IntQuad q = v.Quad();
         m.SetBackgroundMargin(q.values[0], q.values[1], q.values[2], q.values[3]);
     }},
    {u"Margin.Item",
     [](CxSkinMenu& m, const CmlValue& v) {
         const IntQuad q = v.Quad();
         m.SetItemMargin(q.values[0], q.values[1], q.values[2], q.values[3]);
     }},
    {u"MaxWidth", [](CxSkinMenu& m, const CmlValue& v) { m.SetMaxWidth(v.Int()); }},
    {u"DynamicWidth", [](CxSkinMenu& m, const CmlValue& v) { m.SetDynamicWidth(v.Is(u"True")); }},
    {u"TrackingAlign", [](CxSkinMenu& m, const CmlValue& v) { m.SetTrackingAlign(v.Is(u"TOP") ? 1 : 0); }},
    {u"TrackingOffset",
     [](CxSkinMenu& m, const CmlValue& v) {
         const IntPair p = v.Pair();
         m.SetTrackingOffset(p.first, p.second);
     }},
    {u"Opacity", [](CxSkinMenu& m, const CmlValue& v) { m.SetTransparency(v.Transparency(), FALSE); }},
    {u"Border", [](CxSkinMenu& m, const CmlValue& v) { m.SetBorderWidth(v.Int()); }},
    {u"Border.Color", [](CxSkinMenu& m, const CmlValue& v) { m.SetBorderColor(v.Colour()); }},
};

// Attributes that hold for the item in both states. Those that differ between normal and hovered
// are in kLookAttributes and need a prefix.
const CmlAttributeRow<CxSkinMenuItem> kItemAttributes[] = {
    {u"Name", [](CxSkinMenuItem& i, const CmlValue& v) { i.SetName(v.Text()); }},
    // One word counts, the separator before the check before the disabling.
    {u"Flags",
     [](CxSkinMenuItem& i, const CmlValue& v) {
         if (v.Contains(u"Separator"))
             i.SetFlags(kSeparatorItem);
         else if (v.Contains(u"Checked"))
             i.SetFlags(kCheckedItem);
         else if (v.Contains(u"Disabled"))
             i.SetFlags(kDisabledItem);
     }},
    {u"Content", [](CxSkinMenuItem& i, const CmlValue& v) { i.SetText(v.Translated()); }},
    {u"Height", [](CxSkinMenuItem& i, const CmlValue& v) { i.SetHeight(v.Int()); }},
    {u"TitleWidth", [](CxSkinMenuItem& i, const CmlValue& v) { i.SetTitleWidth(v.Int()); }},
    {u"SkipTitleDrawing", [](CxSkinMenuItem& i, const CmlValue& v) { i.SetSkipTitleDrawing(v.Is(u"True")); }},
    {u"DrawTextContent", [](CxSkinMenuItem& i, const CmlValue& v) { i.SetDrawTextContent(v.Is(u"True")); }},
    {u"Effect",
     [](CxSkinMenuItem& i, const CmlValue& v) {
         // Any word other than Image or ColorMasking selects the light effect, so a misspelt value
         // is not reported.
         i.SetEffect(v.Is(u"Image") ? kPictureEffect : v.Is(u"ColorMasking") ? kOutlineEffect : kLightEffect);
     }},
    {u"Image.Icon", [](CxSkinMenuItem& i, const CmlValue& v) { i.SetIconImage(v.Path()); }},
    {u"Image.Check", [](CxSkinMenuItem& i, const CmlValue& v) { i.SetCheckImage(v.Path()); }},
    {u"Image.SubMenu", [](CxSkinMenuItem& i, const CmlValue& v) { i.SetSubMenuImage(v.Path()); }},
    {u"Image.Separator", [](CxSkinMenuItem& i, const CmlValue& v) { i.SetSeparatorImage(v.Path()); }},
};

// An item's look in one state, for the "Normal." and "Over." attributes.
struct ItemLook {
    // A reference, so a look is meant to live just for the one table lookup that it is built for.
    CxSkinMenuItem& item;
    int state;
};

const CmlAttributeRow<ItemLook> kLookAttributes[] = {
    {u"Background", [](ItemLook& l, const CmlValue& v) { l.item.SetBackgroundColor(l.state, v.Colour()); }},
    {u"Image.Background", [](ItemLook& l, const CmlValue& v) { l.item.SetItemBackgroundImage(l.state, v.Path()); }},
    {u"Image.Content", [](ItemLook& l, const CmlValue& v) { l.item.SetItemContentImage(l.state, v.Path()); }},
    {u"Text.Foreground", [](ItemLook& l, const CmlValue& v) { l.item.SetTextColor(l.state, v.Colour()); }},
    {u"Text.FontName", [](ItemLook& l, const CmlValue& v) { l.item.SetFontName(l.state, v.Text()); }},
    {u"Text.FontWeight", [](ItemLook& l, const CmlValue& v) { l.item.SetFontBold(l.state, v.Is(u"Bold")); }},
    {u"Text.FontHeight", [](ItemLook& l, const CmlValue& v) { l.item.SetFontHeight(l.state, v.FontHeight()); }},
    // One light colour serves both looks.
    {u"LightColor", [](ItemLook& l, const CmlValue& v) { l.item.SetLightColor(v.Colour()); }},
};

// Ties the start of an attribute name to the state whose look the rest of the name sets.
struct LookPrefix {
    const char16_t* prefix;
    int state;
};

// "Over." is tried before "Normal.".
const LookPrefix kLookPrefixes[] = {{u"Over.", kOverState}, {u"Normal.", kNormalState}};

}  // namespace

// ---- CCmlMenu ----------------------------------------------------------------------------

ICmlObject* CCmlMenu::Create(IxSkinObject* host)
{
    // A host object that is no menu yields null here, before an element has been allocated.
    CxSkinMenu* menu = CxSkinMenu::FromSkinObject(host);
    if (!menu)
        return nullptr;
    auto* element = new CCmlMenu;
    element->m_pMenu = menu;
    // Binding instead of adopting leaves the menu with its present owner: releasing the element
    // does not delete it. It also marks the element as host-bound, which makes CreateSkinObject
    // keep this menu.
    element->BindSkinObject(menu, nullptr);
    return element;
}

void CCmlMenu::CreateSkinObject()
{
    if (IsHostBound())
        return;
    // The element's until it is ended: only the root of a LoadInto is (its
    // caller takes the menu); a refused one goes with its element.
    m_pMenu = new CxSkinMenu;
    // The control argument is null because a menu is not a CxSkinCtrl.
    AdoptSkinObject(m_pMenu, nullptr);
}

// The base class hands over only controls that have joined a parent element. A menu has no control
// and would stay owned, then be deleted with the element, so the handover is done here in every
// case.
int CCmlMenu::EndElement()
{
    const int answer = CCmlObject::EndElement();
    HandOver();
    return answer;
}

// Answers TRUE even for a name the table lacks, which is noted in the load report instead. FALSE
// means that the value could not be taken at all.
BOOL CCmlMenu::SetAttribute(const WCHAR* name, const WCHAR* value)
{
    if (!CanTake(value))
        return FALSE;
    // Any other name (the menu's "Name", "Left", "Width" ...) changes nothing.
    if (!ApplyCmlAttribute(kMenuAttributes, *m_pMenu, name, CmlValue(value)))
        CCmlLoadScope::NoteUntakenAttribute(name, value);
    return TRUE;
}

// ---- CCmlMenuItem --------------------------------------------------------------------------

void CCmlMenuItem::CreateSkinObject() { AdoptItem(new CxSkinMenuItem); }

// Keeps the typed pointer and the base class's owned pointer on the same object; setting one
// without the other would let attributes reach an item the element no longer holds.
void CCmlMenuItem::AdoptItem(CxSkinMenuItem* item)
{
    m_pItem = item;
    AdoptSkinObject(item, nullptr);
}

// Tries the plain names first, then the state prefixes. "Over.Text.Foreground" is in no plain row;
// "Over." matches, so "Text.Foreground" is looked up in kLookAttributes with kOverState. A
// prefixed name with an unknown rest is noted and still counts as taken, while an unknown name
// without a prefix is refused.
BOOL CCmlMenuItem::SetAttribute(const WCHAR* name, const WCHAR* value)
{
    if (!CanTake(value))
        return FALSE;
    const CmlValue v(value);
    if (ApplyCmlAttribute(kItemAttributes, *m_pItem, name, v))
        return TRUE;
    const std::u16string key = name ? name : u"";
    for (const LookPrefix& look : kLookPrefixes) {
        const std::u16string prefix = look.prefix;
        // A key shorter than the prefix compares unequal, so substr below never starts beyond the
        // end of the key.
        if (key.compare(0, prefix.size(), prefix) != 0)
            continue;
        ItemLook target{*m_pItem, look.state};
        if (!ApplyCmlAttribute(kLookAttributes, target, key.substr(prefix.size()).c_str(), v))
            CCmlLoadScope::NoteUntakenAttribute(name, value);
        return TRUE;
    }
    return FALSE;
}

// Hands the finished item to the menu. The early returns skip HandOver on purpose: an item that
// joined no menu still belongs to the element and is deleted when that is released.
int CCmlMenuItem::EndElement()
{
    if (!m_pItem || !GetParent())
        return 1;
    // Only a menu element's menu takes items: another parent's skin object
    // is no menu, whatever its type says.
    auto* menuElement = dynamic_cast<CCmlMenu*>(GetParent());
    if (!menuElement || !menuElement->Menu()) {
        CCmlLoadScope::NoteSkippedElement(u"SkinMenuItem: its parent is no menu");
        return 1;
    }
    CxSkinMenu* menu = menuElement->Menu();
    m_pItem->SetOwnerMenu(menu);
    menu->AddItem(m_pItem);
    // Must follow AddItem: from here on the element no longer deletes the item, which the menu now
    // holds.
    HandOver();
    return 1;
}
