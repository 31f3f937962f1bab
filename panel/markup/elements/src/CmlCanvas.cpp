/*
 * Drives a container, either a new panel made for a tag or an existing skin object handed in by
 * the load. Attributes go to the common set first and then to the panel's own. "Name" also looks
 * up a handler through the host and attaches it, which works for a bound object that is no panel
 * too. The panel-only attributes act just when the control really is a CxSkinPanel.
 */
#include "markup/elements/CmlCanvas.h"

#include "markup/CmlLoadReport.h"
#include "markup/elements/CmlAttributeTable.h"
#include "markup/elements/CmlHost.h"
#include "markup/elements/CmlSkinObjects.h"
#include "skin/Handler.h"
#include "skin/SkinDraw.h"
#include "skin/SkinPanel.h"

namespace {

// "Background.Image" is applied apart: its answer says whether it loaded.
const CmlAttributeRow<CxSkinPanel> kPanelAttributes[] = {
    {u"Stretch", [](CxSkinPanel& p, const CmlValue& v) { ApplyStretchMode(p, v); }},
    {u"Scroll.cx", [](CxSkinPanel& p, const CmlValue& v) { p.SetScrollRange(v.Int(), FALSE); }},
    {u"Scroll.cy", [](CxSkinPanel& p, const CmlValue& v) { p.SetScrollRange(v.Int(), TRUE); }},
    {u"Page.cx", [](CxSkinPanel& p, const CmlValue& v) { p.SetPageSize(v.Int(), FALSE); }},
    {u"Page.cy", [](CxSkinPanel& p, const CmlValue& v) { p.SetPageSize(v.Int(), TRUE); }},
    {u"Animate.Style",
     [](CxSkinPanel& p, const CmlValue& v) { p.SetAnimateStyle(v.Is(u"D3D") ? 2 : v.Is(u"2D") ? 1 : 0); }},
};

// A picture that does not load changes nothing and answers false.
bool SetBackgroundPicture(CxSkinPanel& panel, const std::u16string& path)
{
    Gdiplus::Bitmap* picture = LoadBitmapFromFile(path);
    if (!picture) {
        CCmlLoadScope::NoteFailedImage(path);
        return false;
    }
    // Reached with a loaded picture only, so a failed load keeps the earlier background.
    panel.SetBackgroundImage(picture);
    return true;
}

}  // namespace

ICmlObject* CCmlCanvas::Create(IxSkinObject* host)
{
    if (!host)
        return nullptr;
    auto* element = new CCmlCanvas;
    CxSkinObject* object = AsSkinObject(host);
    // For a host that is no control, such as a dialog, ControlOf gives null and the element then
    // has a skin object but no panel.
    element->BindSkinObject(object, ControlOf(object));
    return element;
}

void CCmlCanvas::CreateSkinObject()
{
    // A bound element already has its skin object; making a panel here would replace it.
    if (IsHostBound())
        return;
    auto* panel = new CxSkinPanel;
    AdoptSkinObject(panel, panel);
}

CxSkinPanel* CCmlCanvas::Panel() const
{
    // The class is checked because a bound host may be another kind of control, or none.
    CxSkinCtrl* control = GetControl();
    return control && control->IsKindOf(RUNTIME_CLASS(CxSkinPanel)) ? static_cast<CxSkinPanel*>(control) : nullptr;
}

BOOL CCmlCanvas::SetAttribute(const WCHAR* name, const WCHAR* value)
{
    // The common attributes first; "Name" and "Visibility" are in both.
    const BOOL common = CCmlObject::SetAttribute(name, value);
    // Past this point a skin object is certain to exist, which AttachHandler relies on.
    if (!CanTake(value))
        return common;
    const CmlValue v(value);
    const std::u16string key = name ? name : u"";
    if (key == u"Name") {
        // Taken even when no handler is known for the name or one is already attached.
        AttachHandler(v.Text());
        return TRUE;
    }
    CxSkinPanel* panel = Panel();
    // A failed picture answers whatever the common attributes answered.
    if (key == u"Background.Image")
        return panel && SetBackgroundPicture(*panel, v.Path()) ? TRUE : common;
    // The panel table runs even if the common set took the name, so an attribute in both acts
    // twice.
    const bool own = panel && ApplyCmlAttribute(kPanelAttributes, *panel, name, v);
    return common || own;
}

void CCmlCanvas::AttachHandler(const std::u16string& name)
{
    CxSkinObject* object = GetSkinObjectBase();
    // The first handler stays: a second "Name" neither replaces it nor creates another that would
    // need freeing.
    if (object->GetHandler())
        return;
    IHandler* handler = CmlHost().CreateHandlerByName(name);
    if (!handler)
        return;
    // The new handler comes owned by the caller and is given to the skin object here, then told
    // which layer it serves.
    object->SetHandler(handler);
    handler->SetWindow(object->GetLayer());
}
