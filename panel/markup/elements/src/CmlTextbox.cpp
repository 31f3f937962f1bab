#include "markup/elements/CmlTextbox.h"

#include "markup/elements/CmlAttributeTable.h"
#include "skin/SkinTextBox.h"

namespace {

// "True" or "False" calls the setter; any other spelling does nothing.
void SetFlag(CxSkinTextBox& box, void (CxSkinTextBox::*set)(BOOL), const CmlValue& v)
{
    if (v.Is(u"True"))
        (box.*set)(TRUE);
    else if (v.Is(u"False"))
        (box.*set)(FALSE);
}

const CmlAttributeRow<CxSkinTextBox> kTextBoxAttributes[] = {
    // A picture that does not load leaves the box without one.
    {u"BackgroundImage", [](CxSkinTextBox& b, const CmlValue& v) { b.SetBackgroundImage(v.Path()); }},
    {u"ClearText", [](CxSkinTextBox& b, const CmlValue& v) { SetFlag(b, &CxSkinTextBox::SetClearText, v); }},
    {u"Password", [](CxSkinTextBox& b, const CmlValue& v) { SetFlag(b, &CxSkinTextBox::SetPassword, v); }},
    {u"IsNumberOnly", [](CxSkinTextBox& b, const CmlValue& v) { SetFlag(b, &CxSkinTextBox::SetNumberOnly, v); }},
    {u"IsNatural", [](CxSkinTextBox& b, const CmlValue& v) { SetFlag(b, &CxSkinTextBox::SetNatural, v); }},
    {u"IsReadOnly", [](CxSkinTextBox& b, const CmlValue& v) { SetFlag(b, &CxSkinTextBox::SetReadOnly, v); }},
    {u"MaxLength", [](CxSkinTextBox& b, const CmlValue& v) { b.SetMaxLength(v.Int()); }},
    {u"InputHintText", [](CxSkinTextBox& b, const CmlValue& v) { b.SetInputHintText(v.Translated()); }},
    {u"SelectedBackColor", [](CxSkinTextBox& b, const CmlValue& v) { b.SetSelectedBackColor(v.Colour()); }},
    {u"CaretColor", [](CxSkinTextBox& b, const CmlValue& v) { b.SetCaretColor(v.Colour()); }},
};

}  // namespace

void CCmlTextbox::CreateSkinObject()
{
    auto* box = new CxSkinTextBox;
    AdoptSkinObject(box, box);
}

CxSkinTextBox* CCmlTextbox::TextBox() const { return static_cast<CxSkinTextBox*>(GetControl()); }

BOOL CCmlTextbox::SetAttribute(const WCHAR* name, const WCHAR* value)
{
    if (CCmlObject::SetAttribute(name, value)) {
        // The common "Text" sets the control's text; the box shows what its
        // edit buffer holds, so the text goes there too.
        if (TextBox() && name && std::u16string(name) == u"Text")
            TextBox()->SetEditText(GetControl()->GetText(), FALSE);
        return TRUE;
    }
    if (!CanTake(value) || !TextBox())
        return FALSE;
    return ApplyElementAttribute(kTextBoxAttributes, *TextBox(), name, value, kUnknownNamesTaken);
}
