/*
 * Applies window attributes from markup to a dialog that already exists, rather than making a
 * control. Create binds an element to the dialog; each SetAttribute call then pairs that dialog
 * with the element's size copy and looks the name up in the table, whose rows act on the pair.
 */
#include "markup/elements/CmlWindow.h"

#include "markup/elements/CmlAttributeTable.h"
#include "markup/elements/CmlHost.h"
#include "markup/elements/CmlSkinObjects.h"
#include "skin/Handler.h"
#include "skin/SkinDialog.h"

namespace {

// The dialog and the element's copies of its accepted size.
struct WindowTarget {
    CxSkinDialog& dialog;
    SIZE& size;
};

// A handler of that name is attached only where none is: the main window
// and the tray attach theirs before their markup is loaded, and still hold it.
void NameWindow(CxSkinDialog& dialog, const std::u16string& name)
{
    if (!dialog.GetHandler()) {
        // The host may answer null; the dialog then stays without a handler but still takes the
        // name.
        if (IHandler* handler = CmlHost().CreateHandlerByName(name)) {
            dialog.SetHandler(handler);
            handler->SetWindow(dialog.GetRoot());
        }
    }
    dialog.SetName(name.c_str());
}

void SetTopmost(CxSkinDialog& dialog, bool topmost)
{
    // Without a window handle the value is dropped, not kept for later, so the window must exist
    // first.
    if (HWND hwnd = dialog.GetSafeHwnd())
        ::SetWindowPos(hwnd, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

// Any Topmost or AutoHidden value but "True" turns the setting off. The AllowsTransparency row is
// empty, so its value has no effect.
const CmlAttributeRow<WindowTarget> kWindowAttributes[] = {
    {u"Name", [](WindowTarget& t, const CmlValue& v) { NameWindow(t.dialog, v.Text()); }},
    {u"Title", [](WindowTarget& t, const CmlValue& v) { t.dialog.SetTitle(v.Translated().c_str()); }},
    {u"Background.Image", [](WindowTarget& t, const CmlValue& v) { t.dialog.SetBackgroundImage(v.Path()); }},
    {u"Stretch", [](WindowTarget& t, const CmlValue& v) { ApplyStretchMode(*t.dialog.GetRoot(), v); }},
    {u"AllowsTransparency", [](WindowTarget&, const CmlValue&) {}},
    {u"Opacity", [](WindowTarget& t, const CmlValue& v) { t.dialog.SetTransparency(v.Transparency(), FALSE); }},
    {u"Topmost", [](WindowTarget& t, const CmlValue& v) { SetTopmost(t.dialog, v.Is(u"True")); }},
    {u"AutoHidden", [](WindowTarget& t, const CmlValue& v) { t.dialog.SetAutoHide(v.Is(u"True")); }},
    // Negative sizes are ignored, as the common attributes ignore them.
    {u"Width",
     [](WindowTarget& t, const CmlValue& v) {
         // A width of 300 is stored in the element's copy through the reference, and the same 300
         // goes to the dialog; without a size neither changes.
         if (const auto width = v.Size())
             t.dialog.SetSurfaceWidth(t.size.cx = *width);
     }},
    {u"Height",
     [](WindowTarget& t, const CmlValue& v) {
         if (const auto height = v.Size())
             t.dialog.SetSurfaceHeight(t.size.cy = *height);
     }},
    {u"CornerRadius", [](WindowTarget& t, const CmlValue& v) { t.dialog.SetCornerRadius(v.Int()); }},
};

}  // namespace

CCmlWindow* CCmlWindow::Create(CxSkinDialog* dialog)
{
    if (!dialog)
        return nullptr;
    auto* element = new CCmlWindow;
    element->m_pDialog = dialog;
    element->BindSkinObject(dialog, nullptr);
    return element;
}

BOOL CCmlWindow::SetAttribute(const WCHAR* name, const WCHAR* value)
{
    if (!CanTake(value))
        return FALSE;
    // The dereference relies on Create, which makes no element for a null dialog.
    WindowTarget target{*m_pDialog, SizeCopy()};
    return ApplyCmlAttribute(kWindowAttributes, target, name, CmlValue(value));
}
