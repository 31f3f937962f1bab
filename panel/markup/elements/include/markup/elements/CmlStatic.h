// CCmlStatic: "Image" and "TextBlock", a passive label or picture. Besides
// the common attributes it takes the picture, its stretch, text wrapping
// and border lines. A picture that does not load leaves the static without
// one and the rest of the file is built.
#pragma once

#include "markup/elements/CmlObject.h"

class CCmlStatic : public CCmlObject {
public:
    BOOL SetAttribute(const WCHAR* name, const WCHAR* value) override;
    void CreateSkinObject() override;
};
