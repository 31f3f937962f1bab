/*
 * Builds the virtual speaker room, a panel with a listener icon, eight speaker icons and a bar.
 * Names are tried against the common attributes, then the bar's, and then taken apart into prefix,
 * icon word and suffix. Normal icon pictures are also remembered, because the room loads them only
 * when it is created; EndElement can then report those that failed.
 */
#include "markup/elements/CmlPanelVS.h"

#include "markup/CmlLoadReport.h"
#include "markup/elements/CmlAttributeTable.h"
#include "skin/PanelVirtualSpeaker.h"

namespace {

struct RoomIcon {
    const char16_t* word;  // after "Image.", "Tooltip."
    // Must not be negative: IconNamed answers -1 for no match, and its callers test for 0 or more.
    int index;
};

const RoomIcon kRoomIcons[] = {
    {u"Head", CPanelVirtualSpeaker::kListenerIcon},
    {u"C", 0},
    {u"L", 1},
    {u"Lb", 2},
    {u"Ls", 3},
    {u"R", 4},
    {u"Rb", 5},
    {u"Rs", 6},
    {u"Sw", 7},
};

const CmlAttributeRow<CPanelVirtualSpeaker> kBarAttributes[] = {
    {u"Image.Bg", [](CPanelVirtualSpeaker& p, const CmlValue& v) { p.SetBarNormalSkin(v.Path()); }},
    {u"Image.Bg.Disable", [](CPanelVirtualSpeaker& p, const CmlValue& v) { p.SetBarDisableSkin(v.Path()); }},
};

// The icon an attribute names after prefix (and before suffix); -1 for none.
int IconNamed(const std::u16string& name, const std::u16string& prefix, const std::u16string& suffix)
{
    // The size must exceed prefix and suffix together, which rules out an empty word and keeps the
    // subtraction from wrapping. "Image.Lb.Disable" has 16 characters, 6 of prefix and 8 of
    // suffix, leaving "Lb" and thus index 2.
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return -1;
    const std::u16string word = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    for (const RoomIcon& icon : kRoomIcons) {
        if (word == icon.word)
            return icon.index;
    }
    return -1;
}

}  // namespace

void CCmlPanelVS::CreateSkinObject()
{
    auto* room = new CPanelVirtualSpeaker;
    AdoptSkinObject(room, room);
}

CPanelVirtualSpeaker* CCmlPanelVS::Room() const { return static_cast<CPanelVirtualSpeaker*>(GetControl()); }

// The bar table comes before the icons, though "Bg" is no icon word and the two cannot clash.
BOOL CCmlPanelVS::SetAttribute(const WCHAR* name, const WCHAR* value)
{
    if (CCmlObject::SetAttribute(name, value))
        return TRUE;
    if (!CanTake(value) || !Room())
        return FALSE;
    const CmlValue v(value);
    if (ApplyCmlAttribute(kBarAttributes, *Room(), name, v))
        return TRUE;
    const std::u16string key = name ? name : u"";
    if (int icon = IconNamed(key, u"Image.", u".Disable"); icon >= 0) {
        Room()->SetSpeakerImage2(icon, v.Path());
        return TRUE;
    }
    if (int icon = IconNamed(key, u"Image.", u""); icon >= 0) {
        Room()->SetSpeakerImage(icon, v.Path());
        // Disabled pictures are not recorded, so a failure to load one is not reported by
        // EndElement.
        m_iconPictures.emplace_back(icon, v.Path());
        return TRUE;
    }
    if (int icon = IconNamed(key, u"Tooltip.", u""); icon >= 0) {
        Room()->SetSpeakerToolTip(icon, v.Translated());
        return TRUE;
    }
    return FALSE;
}

int CCmlPanelVS::EndElement()
{
    CCmlObject::EndElement();
    // The room loads its icons as it is created and leaves one whose
    // normal picture does not load without any.
    if (CPanelVirtualSpeaker* room = Room(); room && room->IsCreated()) {
        for (const auto& [index, path] : m_iconPictures) {
            CBaseObj* icon = room->GetIcon(index);
            // A width of 0 is the sign that no picture was loaded. An empty path is passed over,
            // as there is no file to name in the report.
            if (icon && icon->GetSize().cx == 0 && !path.empty())
                CCmlLoadScope::NoteFailedImage(path);
        }
    }
    return 0;
}
