// CCmlSlider: "Slider", a slider or progress bar with its pictures, range,
// step (a decimal step sets the value divisor), start value, ticks and
// value tip. A picture that does not load leaves that slot empty and the
// rest of the file is built; the slider is then refused at its creation
// (no bar picture) or made without the missing part.
#pragma once

#include "markup/elements/CmlObject.h"

class CxSkinSlider;

class CCmlSlider : public CCmlObject {
public:
    // Most fractional digits "SmallChange" may have (a divisor of 10^6).
    static constexpr size_t kMaxStepDecimals = 6;

    BOOL SetAttribute(const WCHAR* name, const WCHAR* value) override;
    void CreateSkinObject() override;

    CxSkinSlider* Slider() const;
};

// "SmallChange" on a slider: "0.25" sets divisor 100 and step 25, "2" the
// step 2 with the divisor as it was; more than kMaxStepDecimals digits after
// the point change neither.
void ApplySliderStep(CxSkinSlider& slider, const std::u16string& text);
