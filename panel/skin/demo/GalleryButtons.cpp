/*
 * Builds the gallery's column of buttons and labels, and its popup menu with a submenu. Column
 * controls are placed by offsets from one corner and get their pictures, text and colours before
 * Create, while checked and disabled states are set after it. The menus go the other way: each
 * window is created first, then styled and filled with items. Both builders leave plain pointers
 * in the handler (the Output button, the level label, the menu), so the handler relies on those
 * objects staying alive.
 */
#include "GalleryButtons.h"

#include "GalleryHandler.h"
#include "GalleryPictures.h"
#include "GalleryPlace.h"
#include "skin/SkinMenuItem.h"
#include "skin/SkinRadioButton.h"
#include "skin/SkinRepeatButton.h"
#include "skin/SkinStatic.h"

void AddButtonColumn(CxSkinDialog* dialog, CGalleryHandler* handler, const std::u16string& pictures, int left,
                     int top)
{
    // Captures pictures by reference, which is fine because the lambda is used only during this
    // call.
    auto picture = [&](const char* stem) { return GalleryPicture(pictures, stem); };

    CxSkinStatic* heading = MakeLabel(dialog, u"Buttons and labels", left, top, 200, 20);
    heading->SetBorderLineColor(0xC0FFFFFF);
    heading->SetBorderLine(u"0,0,0,1");
    heading->Create();

    auto* apply = MakeControl<CxSkinButton>(dialog, u"Apply", left, top + 28, 0, 0);
    apply->SetNormalSkin(picture("button"));
    apply->SetOverSkin(picture("button-over"));
    apply->SetText(u"Apply");
    apply->SetForeground(0xFFFFFFFF);
    apply->SetToolTip(u"Applies the settings");
    apply->Create();

    // With the gallery's left of 420 and top of 64 this stands at 524, 92, beside Apply at 420,
    // 92. Controls drawn from pictures pass 0 for width and height; labels pass real sizes.
    auto* output = MakeControl<CxSkinButton>(dialog, u"Output", left + 104, top + 28, 0, 0);
    output->SetNormalSkin(picture("button"));
    output->SetOverSkin(picture("button-over"));
    output->SetContentSkin(picture("menu-arrow"));
    output->SetContentImageAlign(1);
    output->SetText(u"Output");
    output->SetForeground(0xFFFFFFFF);
    output->Create();
    handler->output = output;

    auto* loudness = MakeControl<CxSkinCheckbox>(dialog, u"Loudness", left, top + 66, 0, 0);
    loudness->SetUncheckNormalSkin(picture("box"));
    loudness->SetCheckNormalSkin(picture("box-on"));
    loudness->SetToolTip(u"Loudness off");
    loudness->SetCheckToolTip(u"Loudness on");
    loudness->Create();
    MakeLabel(dialog, u"Loudness", left + 24, top + 66, 120, 18)->Create();

    const char16_t* bands[] = {u"Low", u"Mid", u"High"};
    for (int i = 0; i < 3; ++i) {
        // The three start 64 pixels apart: at 420, 484 and 548 when left is 420. They share one
        // group name, so a button added to this choice needs the same name.
        auto* band = MakeControl<CxSkinRadioButton>(dialog, bands[i], left + i * 64, top + 94, 0, 0);
        band->SetGroupName(u"Band");
        band->SetUncheckNormalSkin(picture("pill"));
        band->SetUncheckOverSkin(picture("pill-over"));
        band->SetCheckNormalSkin(picture("pill-on"));
        band->SetText(bands[i]);
        band->SetForeground(0xFFFFFFFF);
        band->Create();
        // Low starts as the checked one of the group.
        if (i == 0)
            band->SetCheck(1, FALSE);
    }

    auto* plus = MakeControl<CxSkinRepeatButton>(dialog, u"Plus", left, top + 126, 0, 0);
    plus->SetNormalSkin(picture("plus"));
    plus->SetOverSkin(picture("plus-over"));
    plus->SetToolTip(u"Hold to go on");
    plus->Create();
    CxSkinStatic* level = MakeLabel(dialog, u"Level 10", left + 36, top + 126, 90, 28);
    level->SetBorderLineColor(0x80FFFFFF);
    level->SetBorderLine(u"1,0,0,0");
    level->Create();
    handler->level = level;

    auto* disabled = MakeControl<CxSkinButton>(dialog, u"Disabled", left, top + 164, 0, 0);
    disabled->SetNormalSkin(picture("button"));
    disabled->SetText(u"Disabled");
    disabled->SetForeground(0xFFFFFFFF);
    disabled->Create();
    disabled->SetEnabled(FALSE, FALSE);

    CxSkinStatic* framed = MakeLabel(dialog, u"Framed", left + 104, top + 164, 96, 28);
    framed->SetTextHAlign(1);
    framed->SetBackground(0x60000000);
    framed->SetBorderLineColor(0xFFFFD040);
    framed->SetBorderLine(u"1,1,1,1");
    framed->Create();
}

namespace {

// Dresses the item fully before handing it to the menu. The pointer is returned so the caller can
// still add to the item, as is done for the submenu of More.
CxSkinMenuItem* AddItem(CxSkinMenu* menu, int id, const char16_t* name, const char16_t* text,
                        const std::u16string& pictures, int flags = 0)
{
    auto* item = new CxSkinMenuItem;
    item->SetId(id);
    item->SetName(name);
    item->SetText(text);
    item->SetFlags(flags);
    item->SetEffect(kLightEffect);
    item->SetTextColor(kOverState, 0xFF1040A0);
    item->SetFontBold(kOverState, TRUE);
    item->SetCheckImage(GalleryPicture(pictures, "menu-check"));
    item->SetSubMenuImage(GalleryPicture(pictures, "menu-arrow"));
    // Flags are bits, so this also holds for a separator combined with another flag.
    if (flags & kSeparatorItem)
        item->SetSeparatorImage(GalleryPicture(pictures, "menu-line"));
    menu->AddItem(item);
    return item;
}

std::unique_ptr<CxSkinMenu> NewMenu(CxSkinDialog* dialog, UINT templateId, const char16_t* name)
{
    auto menu = std::make_unique<CxSkinMenu>(templateId, dialog);
    // The template must be registered by now; main does that before it creates the dialog. It
    // lacks WS_VISIBLE, so creating the menu does not show it.
    menu->Create(templateId, dialog);
    menu->SetName(std::u16string(name));
    // A 6-pixel pointer on the left, its tip level with the point.
    menu->SetBackgroundMargin(6, 0, 0, 0);
    menu->SetItemMargin(10, 4, 4, 4);
    menu->SetTrackingOffset(0, -(12 + 6));
    menu->SetBorderColor(0xFF7080A0);
    menu->SetTransparency(5, FALSE);
    return menu;
}

}  // namespace

// The caller owns the returned menu, and the handler's pointer is good only as long as that owner
// keeps it.
std::unique_ptr<CxSkinMenu> MakeOutputMenu(CxSkinDialog* dialog, UINT templateId, CGalleryHandler* handler,
                                           const std::u16string& pictures)
{
    std::unique_ptr<CxSkinMenu> menu = NewMenu(dialog, templateId, u"Output");
    menu->SetListener(handler);
    menu->SetParent(dialog);
    AddItem(menu.get(), 1, u"Speakers", u"Speakers", pictures, kCheckedItem);
    AddItem(menu.get(), 2, u"Headphones", u"Headphones", pictures);
    AddItem(menu.get(), 0, u"Line", u"", pictures, kSeparatorItem);
    CxSkinMenuItem* more = AddItem(menu.get(), 3, u"More", u"More outputs", pictures);
    AddItem(menu.get(), 4, u"Digital", u"Digital out", pictures, kDisabledItem);
    // The item owns its submenu, which reports through the menu.
    std::unique_ptr<CxSkinMenu> sub = NewMenu(dialog, templateId, u"MoreOutputs");
    // Ids 31 to 33 stay clear of the outer menu's 0 to 4, since both menus report to the same
    // listener.
    AddItem(sub.get(), 31, u"Front", u"Front", pictures);
    AddItem(sub.get(), 32, u"Rear", u"Rear", pictures);
    AddItem(sub.get(), 33, u"Side", u"Side", pictures);
    // release() leaves sub empty, so the items have to be added before this line. Passing get()
    // instead would delete the submenu on return while the item still pointed to it.
    more->SetSubMenu(sub.release());
    handler->menu = menu.get();
    return menu;
}
