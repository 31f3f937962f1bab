/*
 * Lets markup build and configure a CxSkinStatic. CreateSkinObject makes the control; SetAttribute
 * then offers each name to the common attributes first and turns to this element's own table only
 * for what they leave.
 */
#include "markup/elements/CmlStatic.h"

#include "markup/elements/CmlAttributeTable.h"
#include "markup/elements/CmlSkinObjects.h"
#include "skin/SkinStatic.h"

namespace {

// Zero sets no format flag, so the text wraps; every TextWrapping value other than "Wrap" gives
// the no-wrap flag.
constexpr int kWrap = 0;
constexpr int kNoWrap = Gdiplus::StringFormatFlagsNoWrap;

const CmlAttributeRow<CxSkinStatic> kStaticAttributes[] = {
    {u"Source", [](CxSkinStatic& s, const CmlValue& v) { s.SetSkin(v.Path()); }},
    {u"Stretch", [](CxSkinStatic& s, const CmlValue& v) { ApplyStretchMode(s, v); }},
    {u"TextWrapping", [](CxSkinStatic& s, const CmlValue& v) { s.SetTextFormatFlags(v.Is(u"Wrap") ? kWrap : kNoWrap); }},
    {u"BorderLine", [](CxSkinStatic& s, const CmlValue& v) { s.SetBorderLine(v.Text()); }},
    {u"BorderLineColor", [](CxSkinStatic& s, const CmlValue& v) { s.SetBorderLineColor(v.Colour()); }},
};

}  // namespace

void CCmlStatic::CreateSkinObject()
{
    auto* label = new CxSkinStatic;
    AdoptSkinObject(label, label);
}

BOOL CCmlStatic::SetAttribute(const WCHAR* name, const WCHAR* value)
{
    if (CCmlObject::SetAttribute(name, value))
        return TRUE;
    // The cast below relies on the control being the one CreateSkinObject adopted.
    if (!CanTake(value) || !GetControl())
        return FALSE;
    // Any other name changes nothing.
    return ApplyElementAttribute(kStaticAttributes, *static_cast<CxSkinStatic*>(GetControl()), name, value,
                                 kUnknownNamesTaken);
}
