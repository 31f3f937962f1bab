// The attribute tables of the markup elements: a row per attribute name
// (compared exactly, case-sensitive) with the function that applies a value
// to the element's target, and the readers those functions share.
//
// Applying a row never lets a CxSkinControlsException* escape: a setter
// that throws (a picture that does not load) has its exception deleted, the
// value's resolved path is noted in the load's report, the slot it was
// filling stays empty and the row still counts as applied, so the rest of
// the file is built.
#pragma once

#include "base/wintypes.h"
#include "markup/CmlLoadReport.h"
#include "markup/ValueParsers.h"
#include "skin/SkinControlsException.h"

#include <cstddef>
#include <optional>
#include <string>

// One attribute value and its readings.
class CmlValue {
public:
    explicit CmlValue(const WCHAR* text) : m_text(text ? text : u"") {}

    const std::u16string& Text() const { return m_text; }
    bool Is(const char16_t* word) const { return m_text == word; }
    bool Contains(const char16_t* word) const { return m_text.find(word) != std::u16string::npos; }
    // Decimal integer (leading blanks and a sign, up to the first non-digit; none gives 0).
    LONG Int() const { return ReadDecimal(m_text.c_str()); }
    // Int for a size: a negative value is none.
    std::optional<LONG> Size() const;
    // Decimal number in the C locale (none gives 0).
    double Decimal() const;
    ULONG Colour() const { return ParseColor(m_text.c_str()); }
    IntPair Pair() const { return ParseIntPair(m_text.c_str()); }
    IntQuad Quad() const { return ParseIntQuad(m_text.c_str()); }
    // "x,y" as two decimals; false (x and y untouched) for any other number
    // of comma-separated pieces.
    bool DecimalPair(double& x, double& y) const;
    // Resolved against the skin folder (the host's ResolveSkinPath).
    std::u16string Path() const;
    // The host's TranslateText.
    std::u16string Translated() const;
    // A markup font size in points as a control's size: truncated, held to
    // 1..100, times 96 / the toolkit's DPI (integer division), never below 1.
    int FontHeight() const;
    // An opacity held to 0..1 as a transparency: 100 - x * 100, truncated.
    int Transparency() const;

private:
    std::u16string m_text;
};

// The size rule of FontHeight for a size in points at a DPI.
int MarkupFontHeight(double points, int dpi);

template <class Target>
struct CmlAttributeRow {
    const char16_t* name;
    void (*apply)(Target& target, const CmlValue& value);
};

// What a setter threw while value was applied: noted and deleted.
void AbsorbSkinFailure(CxSkinControlsException* failure, const CmlValue& value);

// Applies the row named `name`; false when no row has that name.
template <class Target, size_t N>
bool ApplyCmlAttribute(const CmlAttributeRow<Target> (&rows)[N], Target& target, const WCHAR* name,
                       const CmlValue& value)
{
    const std::u16string key = name ? name : u"";
    for (const CmlAttributeRow<Target>& row : rows) {
        if (key == row.name) {
            try {
                row.apply(target, value);
            } catch (CxSkinControlsException* failure) {
                AbsorbSkinFailure(failure, value);
            }
            return true;
        }
    }
    return false;
}

// What an element class answers for a name its own table does not have.
enum CmlUnknownName { kUnknownNamesRefused, kUnknownNamesTaken };

// An element class's own table after the common attributes: the row's
// answer is TRUE; an unknown name is refused (FALSE, the controller notes
// it) or taken without effect (TRUE, noted here).
template <class Target, size_t N>
BOOL ApplyElementAttribute(const CmlAttributeRow<Target> (&rows)[N], Target& target, const WCHAR* name,
                           const WCHAR* value, CmlUnknownName unknown)
{
    if (ApplyCmlAttribute(rows, target, name, CmlValue(value)))
        return TRUE;
    if (unknown == kUnknownNamesRefused)
        return FALSE;
    CCmlLoadScope::NoteUntakenAttribute(name, value);
    return TRUE;
}
