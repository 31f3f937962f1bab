/*
 * Gives markup elements their common behaviour: applying shared attributes to a control, creating
 * it, linking elements into a tree and tearing that tree down. A derived element installs its skin
 * object with AdoptSkinObject, which makes the element its owner, or BindSkinObject, which does
 * not. Attributes then act on the control until EndElement creates it and, if it has joined a
 * parent element, gives up ownership. Release walks the children first and deletes whatever the
 * element still owns. An element without a control, such as a menu, has to handle its attributes
 * itself.
 */
#include "markup/elements/CmlObject.h"

#include "markup/CmlLoadReport.h"
#include "markup/elements/CmlAttributeTable.h"
#include "markup/elements/CmlHost.h"
#include "skin/Handler.h"
#include "skin/SkinCtrl.h"

#include <algorithm>

namespace {

// What the common attributes act on: the control and the element's copies
// of the accepted size.
struct CommonTarget {
    CxSkinCtrl& control;
    // Refers to the element's own m_size, so a row that writes it updates the element directly.
    SIZE& size;
};

// The program's own cursor resource: a fully transparent 32 x 32 cursor
// (hot spot 16, 9), so that the pointer disappears over the control.
constexpr WORD kHiddenCursorResource = 301;

// Maps a markup word to a cursor. The system flag tells a predefined Windows cursor from one in
// the program's own resources; the id alone does not say which module to load from.
struct CursorRow {
    const char16_t* name;
    LPCWSTR id;
    BOOL system;
};

const CursorRow kCursors[] = {
    {u"Arrow", IDC_ARROW, TRUE},
    {u"Hand", IDC_HAND, TRUE},
    {u"Ibeam", IDC_IBEAM, TRUE},
    {u"Cross", IDC_CROSS, TRUE},
    {u"No", IDC_NO, TRUE},
    {u"SizeAll", IDC_SIZEALL, TRUE},
    {u"SizeNESW", IDC_SIZENESW, TRUE},
    {u"SizeNS", IDC_SIZENS, TRUE},
    {u"SizeNWSE", IDC_SIZENWSE, TRUE},
    {u"SizeWE", IDC_SIZEWE, TRUE},
    {u"UpArrow", IDC_UPARROW, TRUE},
    {u"WaitCursor", IDC_WAIT, TRUE},
    {u"None", MAKEINTRESOURCEW(kHiddenCursorResource), FALSE},
};

// An unknown word gives the arrow, so an earlier cursor does not survive a misspelt one.
void SetCursorByName(CxSkinCtrl& control, const CmlValue& v)
{
    for (const CursorRow& row : kCursors) {
        if (v.Is(row.name)) {
            control.SetCursor(row.id, row.system);
            return;
        }
    }
    control.SetCursor(IDC_ARROW, TRUE);
}

// A NaN fails both comparisons and comes out as low, whereas std::clamp would not bring it into
// range.
double Clamp(double x, double low, double high) { return x >= high ? high : x > low ? x : low; }

// A scale factor: below 0.1 the control keeps its natural size (1.0, not 0.1).
double ScaleFactor(const CmlValue& v)
{
    const double x = v.Decimal();
    // Written as a negated test so that NaN also falls back to 1.0. For example 0.05 gives 1.0,
    // 0.5 stays 0.5 and 25 is cut to 10.0.
    if (!(x >= 0.1))
        return 1.0;
    return std::min(x, 10.0);
}

// A shear angle in whole degrees, held to -45..45, as a factor of -1..1.
double ShearFactor(const CmlValue& v) { return std::clamp<LONG>(v.Int(), -45, 45) / 45.0; }

// Changes one style bit and keeps the others, so the font attributes may come in any order. With
// bold and underline set the style is 5; switching bold off leaves 4.
void SetStyleBit(CxSkinCtrl& control, int bit, bool on)
{
    const int style = control.GetFontStyle();
    control.SetFontStyle(on ? (style | bit) : (style & ~bit));
}

// Both coordinates are fractions held to 0..1; a text that is no pair of numbers leaves the origin
// as it was.
void SetOriginFrom(CxSkinCtrl& control, const CmlValue& v)
{
    double x = 0, y = 0;
    if (v.DecimalPair(x, y))
        control.SetOrigin(Clamp(x, 0, 1), Clamp(y, 0, 1));
}

// The three style values are separate bits to be combined, while the two alignments below are
// plain values.
constexpr int kBold = 1;
constexpr int kItalic = 2;
constexpr int kUnderline = 4;
constexpr int kAlignNear = 0;
constexpr int kAlignFar = 2;

using Row = CmlAttributeRow<CommonTarget>;

// The rows are applied one at a time in the order the markup gives them. The two skew rows each
// read back the other axis first, because SetSkew sets both at once: SkewAngleX="45" sets the x
// factor to 1.0 and keeps y.
const Row kCommonAttributes[] = {
    {u"Name", [](CommonTarget& t, const CmlValue& v) { t.control.SetName(v.Text()); }},
    {u"Left", [](CommonTarget& t, const CmlValue& v) { t.control.SetLeft(v.Int()); }},
    {u"Top", [](CommonTarget& t, const CmlValue& v) { t.control.SetTop(v.Int()); }},
    {u"Width",
     [](CommonTarget& t, const CmlValue& v) {
         // A width that Size does not accept changes neither the control nor the stored copy, so
         // the two stay equal.
         if (const auto width = v.Size())
             t.control.SetWidth(t.size.cx = *width);
     }},
    {u"Height",
     [](CommonTarget& t, const CmlValue& v) {
         if (const auto height = v.Size())
             t.control.SetHeight(t.size.cy = *height);
     }},
    {u"Tooltip",
     [](CommonTarget& t, const CmlValue& v) {
         const std::u16string text = v.Translated();
         t.control.SetToolTip(text);
         // A key keeps the tooltip translatable after a language change.
         if (text != v.Text())
             t.control.SetToolTipKey(v.Text());
     }},
    {u"Tag", [](CommonTarget& t, const CmlValue& v) { t.control.SetTag(v.Translated()); }},
    {u"Text",
     [](CommonTarget& t, const CmlValue& v) {
         const std::u16string text = v.Translated();
         t.control.SetText(text);
         // A plain text is not translated again after a language change.
         if (text == v.Text())
             t.control.SetTextTranslated(FALSE);
     }},
    {u"Visibility", [](CommonTarget& t, const CmlValue& v) { t.control.SetVisible(!v.Is(u"Hidden"), TRUE); }},
    {u"Opacity", [](CommonTarget& t, const CmlValue& v) { t.control.SetTransparency(v.Transparency()); }},
    {u"TransformOrigin", [](CommonTarget& t, const CmlValue& v) { SetOriginFrom(t.control, v); }},
    {u"RotateAngle", [](CommonTarget& t, const CmlValue& v) { t.control.SetRotateAngle(Clamp(v.Decimal(), 0, 360), FALSE); }},
    {u"ScaleX", [](CommonTarget& t, const CmlValue& v) { t.control.SetScaleX(ScaleFactor(v)); }},
    {u"ScaleY", [](CommonTarget& t, const CmlValue& v) { t.control.SetScaleY(ScaleFactor(v)); }},
    {u"SkewAngleX", [](CommonTarget& t, const CmlValue& v) { t.control.SetSkew(ShearFactor(v), t.control.GetSkewY()); }},
    {u"SkewAngleY", [](CommonTarget& t, const CmlValue& v) { t.control.SetSkew(t.control.GetSkewX(), ShearFactor(v)); }},
    {u"Cursor", [](CommonTarget& t, const CmlValue& v) { SetCursorByName(t.control, v); }},
    {u"Background",
     [](CommonTarget& t, const CmlValue& v) {
         if (v.Is(u"Transparent"))
             t.control.ClearBackground();
         else
             t.control.SetBackground(v.Colour());
     }},
    {u"Foreground", [](CommonTarget& t, const CmlValue& v) { t.control.SetForeground(v.Colour()); }},
    {u"FontFamily", [](CommonTarget& t, const CmlValue& v) { t.control.SetFontFamily(v.Text()); }},
    {u"FontSize", [](CommonTarget& t, const CmlValue& v) { t.control.SetFontSize(static_cast<unsigned>(v.FontHeight())); }},
    {u"FontWeight", [](CommonTarget& t, const CmlValue& v) { SetStyleBit(t.control, kBold, v.Is(u"Bold")); }},
    {u"FontItalic", [](CommonTarget& t, const CmlValue& v) { SetStyleBit(t.control, kItalic, v.Is(u"True")); }},
    {u"FontUnderline", [](CommonTarget& t, const CmlValue& v) { SetStyleBit(t.control, kUnderline, v.Is(u"True")); }},
    {u"Text.HorizontalAlignment",
     [](CommonTarget& t, const CmlValue& v) {
         // Other words, centring ones included, leave the alignment as it stands.
         if (v.Is(u"Left"))
             t.control.SetTextHAlign(kAlignNear);
         else if (v.Is(u"Right"))
             t.control.SetTextHAlign(kAlignFar);
     }},
    {u"Text.VerticalAlignment",
     [](CommonTarget& t, const CmlValue& v) {
         if (v.Is(u"Top"))
             t.control.SetTextVAlign(kAlignNear);
         else if (v.Is(u"Bottom"))
             t.control.SetTextVAlign(kAlignFar);
     }},
    {u"Freeze",
     [](CommonTarget& t, const CmlValue& v) {
         // Freezing can be switched on from markup but not off: any value but True is ignored.
         if (v.Is(u"True"))
             t.control.SetFreeze(TRUE);
     }},
};

}  // namespace

CCmlObject::~CCmlObject() = default;

// Answers FALSE for an unknown name, which derived elements rely on: they call this first and try
// their own table when it declines. A name found here therefore never reaches the derived table.
BOOL CCmlObject::SetAttribute(const WCHAR* name, const WCHAR* value)
{
    if (!m_pControl || !CanTake(value))
        return FALSE;
    const std::u16string key = name ? name : u"";
    CommonTarget target{*m_pControl, m_size};
    // "ToolTip" is the same attribute as "Tooltip".
    return ApplyCmlAttribute(kCommonAttributes, target, key == u"ToolTip" ? u"Tooltip" : key.c_str(), CmlValue(value));
}

// Creates the skin object once its attributes are in. A failure is reported, not passed on, so the
// rest of the load can continue.
int CCmlObject::EndElement()
{
    if (!m_pSkinObject)
        return 0;
    try {
        m_pSkinObject->Create();
    } catch (CxSkinControlsException* failure) {
        // A control that cannot be created (no parent) stays the element's.
        CCmlLoadScope::NoteSkippedElement(u"control not created: " + failure->GetMessage());
        // The exception is thrown by pointer in the MFC manner and must be freed with Delete,
        // after its message has been read.
        failure->Delete();
    }
    // Ownership is given up only when a parent element has the created control. Without one,
    // nobody else would delete it, so it remains with this element.
    if (m_bOwnsSkinObject && m_pControl && m_pControl->IsCreated() && m_pControl->GetParentElement())
        HandOver();
    return 0;
}

// Dialogs are shown by creating them; for anything else a refresh through the handler is enough.
// Without a handler nothing happens.
void CCmlObject::Show()
{
    if (!m_pSkinObject || !m_pSkinObject->GetHandler())
        return;
    if (m_pSkinObject->GetType() == u"Dialog") {
        try {
            m_pSkinObject->Create();
        } catch (CxSkinControlsException* failure) {
            failure->Delete();
        }
        return;
    }
    m_pSkinObject->GetHandler()->Refresh();
}

std::u16string CCmlObject::GetType() { return m_pSkinObject ? m_pSkinObject->GetType() : std::u16string(); }

void CCmlObject::SetId(int id)
{
    if (m_pSkinObject)
        m_pSkinObject->SetId(id);
}

void CCmlObject::SetParent(ICmlObject* parent)
{
    // Joined in every case, so that the parent's release reaches it.
    JoinParent(parent);
    if (m_pSkinObject && parent)
        m_pSkinObject->SetParent(parent->GetSkinObject());
}

// Adds this element to the parent's child list without looking for an earlier entry or leaving an
// earlier parent's list, so it is meant to be called once per element. A parent that is not a
// CCmlObject, or null, is stored but gets no list entry.
void CCmlObject::JoinParent(ICmlObject* parent)
{
    m_pParent = parent;
    if (auto* element = dynamic_cast<CCmlObject*>(parent))
        element->m_children.push_back(this);
}

IxSkinObject* CCmlObject::GetSkinObject() { return m_pSkinObject; }

// Deletes the element and its whole subtree, so no pointer to any of them may be used afterwards.
// It leaves the parent's list first, then releases the children, last one first, and deletes its
// own skin object after theirs.
void CCmlObject::Release()
{
    if (auto* parent = dynamic_cast<CCmlObject*>(m_pParent)) {
        auto& siblings = parent->m_children;
        auto it = std::find(siblings.begin(), siblings.end(), this);
        if (it != siblings.end())
            siblings.erase(it);
    }
    // Children unlink themselves from the list as they go.
    while (!m_children.empty()) {
        ICmlObject* child = m_children.back();
        child->Release();
        // A child that did not unlink itself is removed here; otherwise the loop would release the
        // same pointer again. The pointer is just compared, not followed, since the child may be
        // gone.
        if (!m_children.empty() && m_children.back() == child)
            m_children.pop_back();
    }
    DeleteOwnedSkinObject();
    delete this;
}

// Takes ownership of object. Both arguments describe the same thing, control being null if it is
// not a control. What was owned before is deleted first, so never pass the object already held.
void CCmlObject::AdoptSkinObject(CxSkinObject* object, CxSkinCtrl* control)
{
    DeleteOwnedSkinObject();
    m_pSkinObject = object;
    m_pControl = control;
    m_bOwnsSkinObject = object != nullptr;
    m_bHostBound = false;
}

// Works like AdoptSkinObject, except that the object keeps its own owner and DeleteOwnedSkinObject
// will pass it by.
void CCmlObject::BindSkinObject(CxSkinObject* object, CxSkinCtrl* control)
{
    DeleteOwnedSkinObject();
    m_pSkinObject = object;
    m_pControl = control;
    m_bOwnsSkinObject = false;
    m_bHostBound = true;
}

void CCmlObject::DeleteOwnedSkinObject()
{
    if (!m_bOwnsSkinObject)
        return;
    // Controls created under a control that never joined a tree go with it.
    if (m_pControl)
        m_pControl->DestroyChildren();
    delete m_pSkinObject;
    m_pSkinObject = nullptr;
    m_pControl = nullptr;
    m_bOwnsSkinObject = false;
}
