/*
 * Builds a slider or progress bar from markup. The common attributes are tried first, then the
 * slider's table, and a name in neither is refused. The slider works in whole internal units, so
 * ApplySliderStep turns a fractional step into an integer step and a divisor. Pos is given in
 * those internal units and not scaled by the divisor.
 */
#include "markup/elements/CmlSlider.h"

#include "markup/elements/CmlAttributeTable.h"
#include "skin/SkinSlider.h"

#include <vector>

namespace {

constexpr int kVertical = 0;
constexpr int kHorizontal = 1;
constexpr int kSliderType = 0;
constexpr int kProgressBarType = 1;

void SetTicksFrom(CxSkinSlider& s, const CmlValue& v)
{
    // The list is gathered in full and replaces the ticks in one call, in the order written; it is
    // neither sorted nor checked here.
    std::vector<int> ticks;
    for (const std::u16string& piece : SplitString(v.Text(), u","))
        ticks.push_back(ReadDecimal(piece.c_str()));
    s.SetTicks(std::move(ticks));
}

const CmlAttributeRow<CxSkinSlider> kSliderAttributes[] = {
    {u"Orientation", [](CxSkinSlider& s, const CmlValue& v) { s.SetOrientation(v.Is(u"Horizontal") ? kHorizontal : kVertical); }},
    {u"Type", [](CxSkinSlider& s, const CmlValue& v) { s.SetType(v.Is(u"ProgressBar") ? kProgressBarType : kSliderType); }},
    {u"Image.Bar.Normal", [](CxSkinSlider& s, const CmlValue& v) { s.SetBarImage(v.Path()); }},
    {u"Image.Bar.Color", [](CxSkinSlider& s, const CmlValue& v) { s.SetBarFillImage(v.Path()); }},
    {u"Image.Bar.Disable", [](CxSkinSlider& s, const CmlValue& v) { s.SetBarDisableImage(v.Path()); }},
    {u"Image.Thumb.Normal", [](CxSkinSlider& s, const CmlValue& v) { s.SetThumbImage(v.Path()); }},
    {u"Minimum", [](CxSkinSlider& s, const CmlValue& v) { s.SetMinimum(v.Int()); }},
    {u"Maximum", [](CxSkinSlider& s, const CmlValue& v) { s.SetMaximum(v.Int()); }},
    {u"SmallChange", [](CxSkinSlider& s, const CmlValue& v) { ApplySliderStep(s, v.Text()); }},
    // Internal units as written: no divisor, no range check, no redraw.
    {u"Pos", [](CxSkinSlider& s, const CmlValue& v) { s.SetInitialValue(static_cast<float>(v.Decimal())); }},
    {u"Tooltip.Show", [](CxSkinSlider& s, const CmlValue& v) { s.ShowValueTip(v.Is(u"True")); }},
    {u"Ticks", SetTicksFrom},
};

}  // namespace

// A step of "0.25" has two decimals, so the divisor becomes 100 and the digits "025" give a small
// change of 25. A step without decimals, "5" or "5.", sets the small change alone and leaves the
// divisor as it was.
void ApplySliderStep(CxSkinSlider& slider, const std::u16string& text)
{
    const size_t point = text.find(u'.');
    if (point == std::u16string::npos || point + 1 == text.size()) {
        slider.SetSmallChange(ReadDecimal(text.c_str()));
        return;
    }
    const size_t decimals = text.size() - point - 1;
    // Ten digits would overflow the divisor.
    if (decimals > CCmlSlider::kMaxStepDecimals)
        return;
    unsigned int divisor = 1;
    for (size_t i = 0; i < decimals; ++i)
        divisor *= 10;
    slider.SetValueDivisor(divisor);
    std::u16string digits = text;
    digits.erase(point, 1);
    slider.SetSmallChange(ReadDecimal(digits.c_str()));
}

void CCmlSlider::CreateSkinObject()
{
    auto* slider = new CxSkinSlider;
    AdoptSkinObject(slider, slider);
}

// The cast relies on CreateSkinObject having adopted a CxSkinSlider; it gives null while there is
// no control, which SetAttribute checks.
CxSkinSlider* CCmlSlider::Slider() const { return static_cast<CxSkinSlider*>(GetControl()); }

BOOL CCmlSlider::SetAttribute(const WCHAR* name, const WCHAR* value)
{
    if (CCmlObject::SetAttribute(name, value))
        return TRUE;
    if (!CanTake(value) || !Slider())
        return FALSE;
    return ApplyElementAttribute(kSliderAttributes, *Slider(), name, value, kUnknownNamesRefused);
}
