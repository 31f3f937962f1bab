#include "GalleryInputs.h"

#include "GalleryHandler.h"
#include "GalleryPictures.h"
#include "GalleryPlace.h"
#include "skin/IntelliTip.h"
#include "skin/SkinComboBox.h"
#include "skin/SkinDropList.h"
#include "skin/SkinShape.h"
#include "skin/SkinSlider.h"
#include "skin/SkinTextBox.h"
#include "skin/SkinToolTip.h"

void AddInputRow(CxSkinDialog* dialog, CGalleryHandler* handler, const std::u16string& pictures, int left, int top)
{
    auto picture = [&](const char* stem) { return GalleryPicture(pictures, stem); };

    CxSkinStatic* heading = MakeLabel(dialog, u"Slider, list and text", left, top, 300, 20);
    heading->SetBorderLineColor(0xC0FFFFFF);
    heading->SetBorderLine(u"0,0,0,1");
    heading->Create();

    // Markup's "SmallChange" 0.5: one decimal, a drag snaps to halves.
    auto* volume = MakeControl<CxSkinSlider>(dialog, u"Volume", left, top + 34, 200, 20);
    volume->SetBarImage(picture("slider-bar"));
    volume->SetBarFillImage(picture("slider-fill"));
    volume->SetThumbImage(picture("slider-thumb"));
    volume->SetValueDivisor(10);
    volume->SetSmallChange(5);
    volume->SetMaximum(10);
    volume->ShowValueTip(TRUE);
    volume->Create();
    volume->SetPos(3.0f, FALSE);
    handler->volume = volume;

    // A solid track under a gradient of three stops whose middle one the
    // page moves with the slider (the gradient paints between its stops).
    auto* track = MakeControl<CxSkinShape>(dialog, u"VolumeTrack", left, top + 62, 200, 14);
    track->SetShapeColor(0xFF1A2A48);
    track->Create();
    auto* glow = MakeControl<CxSkinShape>(dialog, u"VolumeGlow", left, top + 62, 200, 14);
    glow->SetFillMode(kFillGradient);
    glow->SetGradientStart(0, 0.5);
    glow->SetGradientEnd(1, 0.5);
    glow->AddGradientStop(0, 0xFF1A2A48);
    glow->AddGradientStop(0.5, 0xFF7FC8FF);
    glow->AddGradientStop(1, 0xFF1A2A48);
    glow->Create();
    handler->glow = glow;
    handler->OnSliderChanged(u"Volume", 3.0f, TRUE);
    handler->heard.clear();

    auto* room = MakeControl<CxSkinComboBox>(dialog, u"Environment", left + 224, top + 32, 160, 24);
    room->SetLabelBkImage(picture("combo-label"));
    room->SetLabelRect(8, 0, 124, 24);
    const RECT button{138, 5, 152, 19};
    room->SetDropButtonRect(&button);
    room->SetDropButtonNormalImage(picture("combo-down"));
    room->SetDropButtonSelectedImage(picture("combo-up"));
    room->SetDropListBackgroundImage(picture("list-back"));
    room->SetDropListHeight(104);
    room->SetDropListDynamicWidth(FALSE);
    room->SetDropListMargin(4, 2, 4, 2);
    room->SetItemHeight(20);
    room->SetItemImage(1, picture("list-hot"));
    room->SetItemFontHeight(0, 9);
    room->SetItemFontHeight(1, 9);
    room->SetScrollBackgroundImage(picture("scroll-bar"));
    room->SetScrollThumbImage(picture("scroll-thumb"));
    room->Create();
    for (const char16_t* name : {u"Studio", u"Living room", u"Concert hall with balcony seats", u"Cathedral",
                                 u"Stadium", u"Bathroom", u"Forest"})
        room->AddString(name);
    room->SetCurSel(0, FALSE);
    handler->environment = room;

    auto* profile = MakeControl<CxSkinTextBox>(dialog, u"Profile", left + 224 + 176, top + 32, 160, 24);
    profile->SetBackgroundImage(picture("text-frame"));
    profile->SetInputHintText(u"Profile name");
    profile->SetMaxLength(24);
    profile->SetForeground(0xFF202830);
    profile->SetTextHAlign(0);
    profile->Create();
    handler->profile = profile;
}

std::vector<CWnd*> InputPopups(const CGalleryHandler& handler)
{
    std::vector<CWnd*> popups;
    if (handler.environment != nullptr) {
        popups.push_back(handler.environment->GetDropList());
        popups.push_back(handler.environment->GetDropList()->GetToolTip());
    }
    if (handler.volume != nullptr && handler.volume->GetValueTip() != nullptr)
        popups.push_back(handler.volume->GetValueTip());
    return popups;
}
