/*
 * Turns the text of an attribute value into what a skin setter takes: a number, a pair, a path or
 * a translated text. Paths, translations and the screen DPI are asked of the installed host at
 * each call, so nothing is cached here. Font sizes and opacities are clamped into their range.
 */
#include "markup/elements/CmlAttributeTable.h"

#include "markup/CmlLoadReport.h"
#include "markup/elements/CmlHost.h"
#include "skin/SkinValues.h"

#include <algorithm>

namespace {

constexpr int kMinFontPoints = 1;
constexpr int kMaxFontPoints = 100;
constexpr int kDesignDpi = 96;

}  // namespace

// A negative number gives no size, while 0 counts as a valid one.
std::optional<LONG> CmlValue::Size() const
{
    const LONG value = Int();
    return value < 0 ? std::nullopt : std::optional<LONG>(value);
}

double CmlValue::Decimal() const { return ParseDouble(m_text); }

bool CmlValue::DecimalPair(double& x, double& y) const
{
    const std::vector<std::u16string> parts = SplitString(m_text, u",");
    if (parts.size() != 2)
        return false;
    x = ParseDouble(parts[0]);
    y = ParseDouble(parts[1]);
    return true;
}

std::u16string CmlValue::Path() const { return CmlHost().ResolveSkinPath(m_text); }

std::u16string CmlValue::Translated() const { return CmlHost().TranslateText(m_text); }

// At 96 DPI 12.9 points give 12; at 144 DPI they give 12 * 96 / 144 = 8.
int MarkupFontHeight(double points, int dpi)
{
    // Truncated toward zero, held to the range (a NaN reads as the smallest).
    int size = points >= kMaxFontPoints ? kMaxFontPoints : points >= kMinFontPoints ? static_cast<int>(points) : kMinFontPoints;
    if (dpi <= 0)
        dpi = kDesignDpi;
    // A high DPI would scale the smallest sizes down to 0.
    return std::max(size * kDesignDpi / dpi, 1);
}

int CmlValue::FontHeight() const { return MarkupFontHeight(Decimal(), CmlHost().GetSystemDpi()); }

int CmlValue::Transparency() const
{
    // An opacity of 0.25 gives 75 and anything from 1 up gives 0; a NaN fails both tests, counts
    // as opacity 0 and gives 100.
    const double x = Decimal();
    const double opacity = x >= 1.0 ? 1.0 : x > 0.0 ? x : 0.0;
    return static_cast<int>(100 - opacity * 100);
}

void AbsorbSkinFailure(CxSkinControlsException* failure, const CmlValue& value)
{
    // The path is noted before the exception is freed; the caller must not touch failure
    // afterwards.
    CCmlLoadScope::NoteFailedImage(value.Path());
    failure->Delete();
}
