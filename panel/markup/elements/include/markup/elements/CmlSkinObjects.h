// Small bridges between the markup layer's view of a skin object (the
// IxSkinObject it passes around) and the toolkit's classes, shared by the
// element classes and their catalog.
#pragma once

#include "markup/elements/CmlAttributeTable.h"

class CLayerWnd;
class CxSkinCtrl;
class CxSkinObject;
class IxSkinObject;

// Every skin object of the toolkit is a CxSkinObject.
CxSkinObject* AsSkinObject(IxSkinObject* object);
// The skinned control a skin object is; null for dialogs, menus and items.
CxSkinCtrl* ControlOf(CxSkinObject* object);
// Markup "Stretch" on an element: "None" 1, "Uniform" 2, "UniformToFill" 3;
// any other value leaves the mode as it is.
void ApplyStretchMode(CLayerWnd& element, const CmlValue& value);
