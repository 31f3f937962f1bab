// A stream position (bytes) scaled to another unit, position * numerator /
// denominator, without the 64-bit product: the whole multiples of the
// denominator and the rest are scaled apart, which gives the same result
// (truncated toward zero) wherever the result itself fits.
#pragma once

#include "nt/ntdef.h"

inline LONGLONG ScalePosition(LONGLONG position, ULONG numerator, ULONG denominator)
{
    const LONGLONG whole = position / static_cast<LONGLONG>(denominator);
    const LONGLONG rest = position % static_cast<LONGLONG>(denominator);
    return whole * static_cast<LONGLONG>(numerator) +
           rest * static_cast<LONGLONG>(numerator) / static_cast<LONGLONG>(denominator);
}
