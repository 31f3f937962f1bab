// Powers of 2 and 10 for decibel and gain conversions, from tables.
#pragma once

#include "base/wintypes.h"

// base 2: 2^round(exponent); base 10: 10^exponent to 1/200 of a decade;
// any other base: 0.
FLOAT PowerOfBase(FLOAT base, FLOAT exponent);
