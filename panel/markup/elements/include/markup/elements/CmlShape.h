// CCmlShape: "Shape", a drawn rectangle, ellipse or triangle, outlined,
// solid or filled with a gradient. The gradient's points are fractions of
// the shape's size as it is when they are set, so "Width" and "Height"
// come first; its stops must rise in position (others are refused).
#pragma once

#include "markup/elements/CmlObject.h"

class CxSkinShape;

class CCmlShape : public CCmlObject {
public:
    BOOL SetAttribute(const WCHAR* name, const WCHAR* value) override;
    void CreateSkinObject() override;

    CxSkinShape* Shape() const;
};
