// Property values as text: the configuration library answers every read as
// wide text, and the value cache and the app-local store keep values as
// text. One reading and one writing of that text for all of them.
#pragma once

#include "base/wintypes.h"

#include <string>

// A decimal integer: leading white space, an optional sign, digits; reading
// stops at the first other character, no digits give 0 ("12abc" 12, "" 0).
LONG ReadIntegerValueText(const WCHAR* text);
// A decimal number with optional point and exponent, narrowed to 32 bits;
// no number gives 0.
float ReadFloatValueText(const WCHAR* text);

// The text a raw value is kept as: types 0 and 1 the first size bytes (at
// most four) in a zeroed 32-bit integer, "%d"; type 2 the same in a 32-bit
// float, "%f" (six decimals); any other type an empty text, or with
// keepText the characters of value up to the first zero (at most
// maxChars). A null value gives an empty text.
std::u16string FormatValueText(const void* value, int size, int type, bool keepText = false, size_t maxChars = 0);
