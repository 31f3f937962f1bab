/*
 * Conversions between skin object types, and the stretch words that elements share.
 */
#include "markup/elements/CmlSkinObjects.h"

#include "skin/SkinCtrl.h"

// An unchecked downcast: the object must really be a CxSkinObject.
CxSkinObject* AsSkinObject(IxSkinObject* object) { return static_cast<CxSkinObject*>(object); }

// Gives null for a null object, one without a layer, or a layer that is not a control.
CxSkinCtrl* ControlOf(CxSkinObject* object)
{
    CLayerWnd* layer = object ? object->GetLayer() : nullptr;
    return layer && layer->IsKindOf(RUNTIME_CLASS(CxSkinCtrl)) ? static_cast<CxSkinCtrl*>(layer) : nullptr;
}

// An unknown word keeps the current mode.
void ApplyStretchMode(CLayerWnd& element, const CmlValue& value)
{
    if (value.Is(u"None"))
        element.SetStretchMode(kStretchNone);
    else if (value.Is(u"Uniform"))
        element.SetStretchMode(kStretchUniform);
    else if (value.Is(u"UniformToFill"))
        element.SetStretchMode(kStretchUniformToFill);
}
