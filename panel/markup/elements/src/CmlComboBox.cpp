/*
 * Fills a combo box from markup: one element drives the control's label, drop button, list and
 * scroll bar, the other adds a single entry. The combo box element passes each attribute straight
 * to its control. An entry element has nothing to act on while its attributes are read, so it
 * stores its name and text and adds them to the parent's control when it ends. Entries therefore
 * appear in the order in which their elements end.
 */
#include "markup/elements/CmlComboBox.h"

#include "markup/CmlLoadReport.h"
#include "markup/elements/CmlAttributeTable.h"
#include "skin/SkinComboBox.h"

namespace {

// Indexes of an item's two looks, as the combo box's item setters take them.
constexpr int kNormalItem = 0;
constexpr int kSelectedItem = 1;
// Indexes of a scroll button's four pictures, passed to SetScrollButtonImage along with TRUE for
// the top button or FALSE for the bottom one.
constexpr int kButtonNormal = 0;
constexpr int kButtonOver = 1;
constexpr int kButtonSelected = 2;
constexpr int kButtonDisabled = 3;

// Markup has one font weight and one font height for both item looks, so the value is set for
// each; otherwise an item's text would change its font on being selected. The setter comes in as a
// member pointer, which lets both attributes share this.
void SetItemFonts(CxSkinComboBox& c, void (CxSkinComboBox::*set)(int, int), int value)
{
    (c.*set)(kNormalItem, value);
    (c.*set)(kSelectedItem, value);
}

// Each row maps one attribute name to one call, or to a pair of calls where both item looks share
// the value. Positions and sizes go through as plain integers without a range check here, pictures
// as resolved paths. "Droplist.Background" sets the back colour of items in the normal look; the
// selected look has its own attribute. "Droplist.DynamicWidth" is on for any value but "False",
// whereas "Item.Text.FontWeight" is 1 for "Bold" and 0 for anything else.
const CmlAttributeRow<CxSkinComboBox> kComboAttributes[] = {
    {u"Image.Background", [](CxSkinComboBox& c, const CmlValue& v) { c.SetLabelBkImage(v.Path()); }},
    {u"Label.Left", [](CxSkinComboBox& c, const CmlValue& v) { c.SetLabelLeft(v.Int()); }},
    {u"Label.Top", [](CxSkinComboBox& c, const CmlValue& v) { c.SetLabelTop(v.Int()); }},
    {u"Label.Width", [](CxSkinComboBox& c, const CmlValue& v) { c.SetLabelWidth(v.Int()); }},
    {u"Label.Height", [](CxSkinComboBox& c, const CmlValue& v) { c.SetLabelHeight(v.Int()); }},
    {u"Dropbutton.Left", [](CxSkinComboBox& c, const CmlValue& v) { c.SetDropButtonLeft(v.Int()); }},
    {u"Dropbutton.Top", [](CxSkinComboBox& c, const CmlValue& v) { c.SetDropButtonTop(v.Int()); }},
    {u"Dropbutton.Width", [](CxSkinComboBox& c, const CmlValue& v) { c.SetDropButtonWidth(v.Int()); }},
    {u"Dropbutton.Height", [](CxSkinComboBox& c, const CmlValue& v) { c.SetDropButtonHeight(v.Int()); }},
    {u"Dropbutton.Image.Normal", [](CxSkinComboBox& c, const CmlValue& v) { c.SetDropButtonNormalImage(v.Path()); }},
    {u"Dropbutton.Image.MouseOver", [](CxSkinComboBox& c, const CmlValue& v) { c.SetDropButtonOverImage(v.Path()); }},
    {u"Dropbutton.Image.Selected",
     [](CxSkinComboBox& c, const CmlValue& v) { c.SetDropButtonSelectedImage(v.Path()); }},
    {u"Dropbutton.Image.Disable", [](CxSkinComboBox& c, const CmlValue& v) { c.SetDropButtonDisableImage(v.Path()); }},
    {u"Droplist.Margin",
     [](CxSkinComboBox& c, const CmlValue& v) {
         // The four numbers are passed on in the order in which they were written.
         const IntQuad q = v.Quad();
         c.SetDropListMargin(q.values[0], q.values[1], q.values[2], q.values[3]);
     }},
    {u"Droplist.Width", [](CxSkinComboBox& c, const CmlValue& v) { c.SetDropListWidth(v.Int()); }},
    {u"Droplist.DynamicWidth", [](CxSkinComboBox& c, const CmlValue& v) { c.SetDropListDynamicWidth(!v.Is(u"False")); }},
    {u"Droplist.Height", [](CxSkinComboBox& c, const CmlValue& v) { c.SetDropListHeight(v.Int()); }},
    {u"Droplist.Background", [](CxSkinComboBox& c, const CmlValue& v) { c.SetItemBackColor(kNormalItem, v.Colour()); }},
    {u"Droplist.Image.Background",
     [](CxSkinComboBox& c, const CmlValue& v) { c.SetDropListBackgroundImage(v.Path()); }},
    {u"Droplist.Image.BottomHeight", [](CxSkinComboBox& c, const CmlValue& v) { c.SetBottomHeight(v.Int()); }},
    {u"Item.Height", [](CxSkinComboBox& c, const CmlValue& v) { c.SetItemHeight(v.Int()); }},
    {u"Item.Image.Normal", [](CxSkinComboBox& c, const CmlValue& v) { c.SetItemImage(kNormalItem, v.Path()); }},
    {u"Item.Image.Selected", [](CxSkinComboBox& c, const CmlValue& v) { c.SetItemImage(kSelectedItem, v.Path()); }},
    {u"Item.Background.Selected",
     [](CxSkinComboBox& c, const CmlValue& v) { c.SetItemBackColor(kSelectedItem, v.Colour()); }},
    {u"Item.Text.Color.Normal", [](CxSkinComboBox& c, const CmlValue& v) { c.SetItemTextColor(kNormalItem, v.Colour()); }},
    {u"Item.Text.Color.Selected",
     [](CxSkinComboBox& c, const CmlValue& v) { c.SetItemTextColor(kSelectedItem, v.Colour()); }},
    {u"Item.Text.FontName",
     [](CxSkinComboBox& c, const CmlValue& v) {
         // Set for both looks by hand, since SetItemFonts takes only setters with an int value.
         c.SetItemFontName(kNormalItem, v.Text());
         c.SetItemFontName(kSelectedItem, v.Text());
     }},
    {u"Item.Text.FontWeight",
     [](CxSkinComboBox& c, const CmlValue& v) { SetItemFonts(c, &CxSkinComboBox::SetItemFontWeight, v.Is(u"Bold") ? 1 : 0); }},
    {u"Item.Text.FontHeight",
     [](CxSkinComboBox& c, const CmlValue& v) { SetItemFonts(c, &CxSkinComboBox::SetItemFontHeight, v.FontHeight()); }},
    {u"Scroll.Image.Background", [](CxSkinComboBox& c, const CmlValue& v) { c.SetScrollBackgroundImage(v.Path()); }},
    {u"Scroll.Image.Thumb", [](CxSkinComboBox& c, const CmlValue& v) { c.SetScrollThumbImage(v.Path()); }},
    {u"ScrollButton.Top.Image.Normal",
     [](CxSkinComboBox& c, const CmlValue& v) { c.SetScrollButtonImage(v.Path(), TRUE, kButtonNormal); }},
    {u"ScrollButton.Top.Image.MouseOver",
     [](CxSkinComboBox& c, const CmlValue& v) { c.SetScrollButtonImage(v.Path(), TRUE, kButtonOver); }},
    {u"ScrollButton.Top.Image.Selected",
     [](CxSkinComboBox& c, const CmlValue& v) { c.SetScrollButtonImage(v.Path(), TRUE, kButtonSelected); }},
    {u"ScrollButton.Top.Image.Disable",
     [](CxSkinComboBox& c, const CmlValue& v) { c.SetScrollButtonImage(v.Path(), TRUE, kButtonDisabled); }},
    {u"ScrollButton.Bottom.Image.Normal",
     [](CxSkinComboBox& c, const CmlValue& v) { c.SetScrollButtonImage(v.Path(), FALSE, kButtonNormal); }},
    {u"ScrollButton.Bottom.Image.MouseOver",
     [](CxSkinComboBox& c, const CmlValue& v) { c.SetScrollButtonImage(v.Path(), FALSE, kButtonOver); }},
    {u"ScrollButton.Bottom.Image.Selected",
     [](CxSkinComboBox& c, const CmlValue& v) { c.SetScrollButtonImage(v.Path(), FALSE, kButtonSelected); }},
    {u"ScrollButton.Bottom.Image.Disable",
     [](CxSkinComboBox& c, const CmlValue& v) { c.SetScrollButtonImage(v.Path(), FALSE, kButtonDisabled); }},
};

}  // namespace

// ---- CCmlComboBox -------------------------------------------------------------------------

void CCmlComboBox::CreateSkinObject()
{
    auto* combo = new CxSkinComboBox;
    AdoptSkinObject(combo, combo);
}

// Null until CreateSkinObject has adopted the control; the unchecked cast holds because that
// control is a CxSkinComboBox.
CxSkinComboBox* CCmlComboBox::ComboBox() const { return static_cast<CxSkinComboBox*>(GetControl()); }

BOOL CCmlComboBox::SetAttribute(const WCHAR* name, const WCHAR* value)
{
    // Common names such as "Width" stop here, so the table below sees only what is particular to a
    // combo box.
    if (CCmlObject::SetAttribute(name, value))
        return TRUE;
    if (!CanTake(value) || !ComboBox())
        return FALSE;
    // Unlike the button classes, this goes through ApplyElementAttribute, with kUnknownNamesTaken
    // as its policy for names that are not in the table.
    return ApplyElementAttribute(kComboAttributes, *ComboBox(), name, value, kUnknownNamesTaken);
}

// ---- CCmlComboBoxItem -----------------------------------------------------------------------

BOOL CCmlComboBoxItem::SetAttribute(const WCHAR* name, const WCHAR* value)
{
    // Tests the value alone and not with CanTake, which would also demand a skin object. An empty
    // value counts as taken and leaves the stored name or text as it was.
    if (value == nullptr || *value == 0)
        return TRUE;
    const CmlValue v(value);
    const std::u16string key = name ? name : u"";
    // Both values are only stored, so "Name" and "Content" may come in either order; if one is
    // repeated, the last non-empty value wins.
    if (key == u"Name")
        m_name = v.Text();
    else if (key == u"Content")
        m_content = v.Translated();
    else
        CCmlLoadScope::NoteUntakenAttribute(name, value);
    // Answers TRUE for an unknown name as well; the note made above is its only trace.
    return TRUE;
}

int CCmlComboBoxItem::EndElement()
{
    // Only a combo box element's control takes entries: another parent's
    // control is no combo box, whatever its type says.
    auto* comboElement = dynamic_cast<CCmlComboBox*>(GetParent());
    CxSkinComboBox* combo = comboElement ? comboElement->ComboBox() : nullptr;
    // Covers both a parent of another class and a combo box element without a control; the entry
    // is noted and dropped, and the load goes on.
    if (!combo) {
        CCmlLoadScope::NoteSkippedElement(u"ComboBoxItem: its parent is no combo box");
        return 1;
    }
    // The text goes in first because the name is attached by the index AddString answers. An index
    // of -1 means that no entry was made, so the name is dropped with it. An element without
    // "Content" still adds an entry, with an empty text.
    const int index = combo->AddString(m_content);
    if (index != -1)
        combo->SetItemName(index, m_name);
    return 1;
}
