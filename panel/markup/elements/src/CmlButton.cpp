/*
 * Builds the button kinds and turns their attributes into calls on the control. Each class makes
 * its own control in CreateSkinObject, and SetAttribute asks the base class first: the radio
 * button asks the checkbox, which asks the button, which asks the common attributes. The first
 * level that knows a name takes it, so a derived table sees just the names its bases left over.
 * Paths are resolved and tooltip texts translated before they reach the control.
 */
#include "markup/elements/CmlButton.h"

#include "markup/elements/CmlAttributeTable.h"
#include "skin/SkinRadioButton.h"
#include "skin/SkinRepeatButton.h"

namespace {

const CmlAttributeRow<CxSkinButton> kButtonAttributes[] = {
    {u"Image.Normal", [](CxSkinButton& b, const CmlValue& v) { b.SetNormalSkin(v.Path()); }},
    {u"Image.MouseOver", [](CxSkinButton& b, const CmlValue& v) { b.SetOverSkin(v.Path()); }},
    // The selected set's normal picture; its other three stay as they are.
    {u"Image.Selected", [](CxSkinButton& b, const CmlValue& v) { b.SetPowerSkin(v.Path(), u"", u"", u""); }},
    {u"Image.Down", [](CxSkinButton& b, const CmlValue& v) { b.SetDownSkin(v.Path()); }},
    {u"Image.Disable", [](CxSkinButton& b, const CmlValue& v) { b.SetDisableSkin(v.Path()); }},
    {u"Image.Content", [](CxSkinButton& b, const CmlValue& v) { b.SetContentSkin(v.Path()); }},
    {u"Tooltip.Check", [](CxSkinButton& b, const CmlValue& v) { b.SetCheckToolTip(v.Translated()); }},
};

// The checked set's down and disabled pictures have no attribute; the
// unchecked set's are the button's "Image.Down" and "Image.Disable".
const CmlAttributeRow<CxSkinCheckbox> kCheckboxAttributes[] = {
    {u"Image.Uncheck.Normal", [](CxSkinCheckbox& c, const CmlValue& v) { c.SetUncheckNormalSkin(v.Path()); }},
    {u"Image.Uncheck.MouseOver", [](CxSkinCheckbox& c, const CmlValue& v) { c.SetUncheckOverSkin(v.Path()); }},
    {u"Image.Check.Normal", [](CxSkinCheckbox& c, const CmlValue& v) { c.SetCheckNormalSkin(v.Path()); }},
    {u"Image.Check.MouseOver", [](CxSkinCheckbox& c, const CmlValue& v) { c.SetCheckOverSkin(v.Path()); }},
};

// "RepeatClick" is switched off by any value other than "True".
const CmlAttributeRow<CxSkinRadioButton> kRadioAttributes[] = {
    {u"GroupName", [](CxSkinRadioButton& r, const CmlValue& v) { r.SetGroupName(v.Text()); }},
    {u"RepeatClick", [](CxSkinRadioButton& r, const CmlValue& v) { r.SetRepeatClick(v.Is(u"True")); }},
};

}  // namespace

// ---- CCmlButton ----------------------------------------------------------------------

void CCmlButton::CreateSkinObject()
{
    auto* button = new CxSkinButton;
    // The same object is passed twice, once as the skin object to own and once as its control
    // part, which GetControl later answers.
    AdoptSkinObject(button, button);
}

// The cast is unchecked: it relies on CreateSkinObject having adopted a button, so a derived
// element must adopt a control derived from CxSkinButton.
CxSkinButton* CCmlButton::Button() const { return static_cast<CxSkinButton*>(GetControl()); }

BOOL CCmlButton::SetAttribute(const WCHAR* name, const WCHAR* value)
{
    // A common attribute ends the search even when its value was rejected, so a row of the same
    // name in the button table would never be reached.
    if (CCmlObject::SetAttribute(name, value))
        return TRUE;
    // Without this test the table could run on a null control or an empty value, for which the
    // common step also answers FALSE.
    if (!CanTake(value) || !Button())
        return FALSE;
    return ApplyCmlAttribute(kButtonAttributes, *Button(), name, CmlValue(value));
}

// ---- CCmlCheckbox ----------------------------------------------------------------------

void CCmlCheckbox::CreateSkinObject()
{
    auto* checkbox = new CxSkinCheckbox;
    AdoptSkinObject(checkbox, checkbox);
}

BOOL CCmlCheckbox::SetAttribute(const WCHAR* name, const WCHAR* value)
{
    if (CCmlButton::SetAttribute(name, value))
        return TRUE;
    if (!CanTake(value) || !Button())
        return FALSE;
    // A class that inherits this method must adopt a CxSkinCheckbox or a class derived from it,
    // because the downcast is not checked.
    return ApplyCmlAttribute(kCheckboxAttributes, *static_cast<CxSkinCheckbox*>(Button()), name, CmlValue(value));
}

// ---- CCmlRadioButton --------------------------------------------------------------------

void CCmlRadioButton::CreateSkinObject()
{
    auto* radio = new CxSkinRadioButton;
    AdoptSkinObject(radio, radio);
}

BOOL CCmlRadioButton::SetAttribute(const WCHAR* name, const WCHAR* value)
{
    if (CCmlCheckbox::SetAttribute(name, value))
        return TRUE;
    if (!CanTake(value) || !Button())
        return FALSE;
    // By now the common, button and checkbox names are used up; the downcast relies on the control
    // made in CreateSkinObject.
    return ApplyCmlAttribute(kRadioAttributes, *static_cast<CxSkinRadioButton*>(Button()), name, CmlValue(value));
}

// ---- CCmlRepeatButton --------------------------------------------------------------------

void CCmlRepeatButton::CreateSkinObject()
{
    auto* repeat = new CxSkinRepeatButton;
    AdoptSkinObject(repeat, repeat);
}
