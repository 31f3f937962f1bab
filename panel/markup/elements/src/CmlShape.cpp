/*
 * Builds a shape control, a rectangle, ellipse or triangle with an outline, solid or gradient
 * fill. The common attributes are tried first and the shape's own table second. Unrecognised type
 * and fill words fall back to a default, while malformed gradient points are ignored.
 */
#include "markup/elements/CmlShape.h"

#include "markup/elements/CmlAttributeTable.h"
#include "skin/SkinShape.h"

namespace {

// "offset,colour;offset,colour;...": a stop per piece of two parts.
void AddStops(CxSkinShape& s, const CmlValue& v)
{
    // Stops are added one by one to those already there. In "0,a;0.5;1,b" the middle piece has one
    // part and is skipped, which leaves stops at 0 and 1.
    for (const std::u16string& stop : SplitString(v.Text(), u";")) {
        const std::vector<std::u16string> parts = SplitString(stop, u",");
        if (parts.size() == 2)
            s.AddGradientStop(CmlValue(parts[0].c_str()).Decimal(), CmlValue(parts[1].c_str()).Colour());
    }
}

const CmlAttributeRow<CxSkinShape> kShapeAttributes[] = {
    {u"Type",
     [](CxSkinShape& s, const CmlValue& v) {
         s.SetShapeKind(v.Is(u"Ellipse") ? kShapeEllipse : v.Is(u"Triangle") ? kShapeTriangle : kShapeRectangle);
     }},
    {u"Fill",
     [](CxSkinShape& s, const CmlValue& v) {
         s.SetFillMode(v.Is(u"Gradient") ? kFillGradient : v.Is(u"Solid") ? kFillSolid : kFillOutline);
     }},
    {u"Solid.Color", [](CxSkinShape& s, const CmlValue& v) { s.SetShapeColor(v.Colour()); }},
    {u"Gradient.StartPoint",
     [](CxSkinShape& s, const CmlValue& v) {
         double x = 0, y = 0;
         if (v.DecimalPair(x, y))
             s.SetGradientStart(x, y);
     }},
    {u"Gradient.EndPoint",
     [](CxSkinShape& s, const CmlValue& v) {
         double x = 0, y = 0;
         if (v.DecimalPair(x, y))
             s.SetGradientEnd(x, y);
     }},
    {u"Gradient.Stops", AddStops},
};

}  // namespace

void CCmlShape::CreateSkinObject()
{
    auto* shape = new CxSkinShape;
    AdoptSkinObject(shape, shape);
}

// The downcast holds because CreateSkinObject adopts a CxSkinShape as the control.
CxSkinShape* CCmlShape::Shape() const { return static_cast<CxSkinShape*>(GetControl()); }

BOOL CCmlShape::SetAttribute(const WCHAR* name, const WCHAR* value)
{
    if (CCmlObject::SetAttribute(name, value))
        return TRUE;
    if (!CanTake(value) || !Shape())
        return FALSE;
    // Unlike the slider, a shape asks for unknown names to be treated as taken.
    return ApplyElementAttribute(kShapeAttributes, *Shape(), name, value, kUnknownNamesTaken);
}
