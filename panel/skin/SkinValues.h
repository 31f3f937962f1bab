// Value helpers shared by the toolkit and the pages.
#pragma once

#include "win32/gdiplus.h"

#include <string>

// The text read as a decimal number the way the C library's atof reads it,
// in the C locale whatever the process locale: leading blanks skipped, the
// longest number at the start taken, 0 when there is none.
double ParseDouble(const std::u16string& text);
// TRUE when all four channels are equal.
BOOL ColorEquals(Gdiplus::ARGB a, Gdiplus::ARGB b);
// TRUE when |a - b| < tolerance (strictly). Computed in double precision:
// single-precision arguments convert exactly and get the single-precision
// answer, while (1.0, 1.05, 0.05) as written is FALSE (in single precision
// 1.05 becomes 1.0499999523, inside the tolerance).
BOOL IsNearlyEqual(double a, double b, double tolerance);
