#include "skin/SkinValues.h"

#include "base/wstring.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

locale_t CLocale()
{
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return c;
}

}  // namespace

double ParseDouble(const std::u16string& text)
{
    const std::string narrow = kx::WideToUtf8(text);
    return strtod_l(narrow.c_str(), nullptr, CLocale());
}

BOOL ColorEquals(Gdiplus::ARGB a, Gdiplus::ARGB b) { return a == b ? TRUE : FALSE; }

BOOL IsNearlyEqual(double a, double b, double tolerance) { return std::fabs(a - b) < tolerance ? TRUE : FALSE; }
