// CCmlCanvas: "Canvas" and "Panel", a container panel of its own, or an
// existing skin object the element is bound to (CCmlCanvas::Create: the
// host of LoadWindow and the parent a page hands to LoadInto). Besides the
// common attributes it takes the panel's background, stretch, scroll and
// animation, and its "Name" attaches the page handler of that name.
#pragma once

#include "markup/elements/CmlObject.h"

class CxSkinPanel;

class CCmlCanvas : public CCmlObject {
public:
    // An element over an existing skin object (never owned); null for null.
    static ICmlObject* Create(IxSkinObject* host);

    BOOL SetAttribute(const WCHAR* name, const WCHAR* value) override;
    // A new container panel (not for a bound element).
    void CreateSkinObject() override;

private:
    // "Name": a handler of that name is attached, unless one is already
    // (a host-bound window's own handler stays).
    void AttachHandler(const std::u16string& name);
    // The panel the element drives; null when the bound host is no panel.
    CxSkinPanel* Panel() const;
};
