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
// TRUE when |a - b| < tolerance (strictly), in single precision.
BOOL IsNearlyEqual(float a, float b, float tolerance);
