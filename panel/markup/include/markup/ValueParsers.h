// The small readers of markup and configuration values: colours, integer
// pairs and quadruples, splitting and ASCII upper-casing, and the one
// decimal reader every markup number goes through.
#pragma once

#include "base/wintypes.h"

#include <string>
#include <vector>

// A decimal integer as the target's 32-bit wcstol reads it in base 10:
// leading whitespace and a sign are allowed, reading stops at the first
// character that is not a digit, no digits give 0 (and *end = text), and a
// value outside the 32-bit range saturates to its nearest end. A null text reads 0.
LONG ReadDecimal(const WCHAR* text, const WCHAR** end = nullptr);
// The nearest 32-bit value (sums of markup numbers stay in the range they were read in).
LONG SaturateToLong(long long value);

// A colour "#AARRGGBB", "#RRGGBB" (alpha 0xFF) or a colour name (exact
// case) as 32-bit ARGB; anything else is opaque white.
ULONG ParseColor(const WCHAR* text);

struct IntPair {
    LONG first;
    LONG second;
};
// "a,b" gives (a, b); text without a comma is the second value, the first stays 0.
IntPair ParseIntPair(const WCHAR* text);

struct IntQuad {
    LONG values[4];
};
// Up to three comma-ended values fill the first three slots in turn;
// whatever remains is the fourth: "1,2" gives 1, 0, 0, 2.
IntQuad ParseIntQuad(const WCHAR* text);

// The pieces between delimiters (any character of `delimiters`); pieces are
// never empty, except that an empty text gives one empty piece.
std::vector<std::u16string> SplitString(const std::u16string& text, const std::u16string& delimiters);

// 'a' to 'z' become upper case; every other character stays.
void MakeUpperAscii(WCHAR* text);
void MakeUpperAscii(std::u16string& text);
