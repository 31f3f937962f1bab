// CCmlWindow: the root "Window" of a markup file, bound to an existing
// skinned dialog (CCmlWindow::Create; LoadWindow makes one for a host of
// type "Dialog", and a caller of LoadInto wraps its window in one). It takes
// no common attributes: its own set names the window (attaching the page
// handler of that name when none is attached yet), titles it, and sets its
// background, opacity, z-order, auto-hide, size and corner radius.
#pragma once

#include "markup/elements/CmlObject.h"

class CxSkinDialog;

class CCmlWindow : public CCmlObject {
public:
    // An element over dialog (never owned); null for null.
    static CCmlWindow* Create(CxSkinDialog* dialog);

    BOOL SetAttribute(const WCHAR* name, const WCHAR* value) override;

    CxSkinDialog* Dialog() const { return m_pDialog; }

private:
    CxSkinDialog* m_pDialog = nullptr;
};
