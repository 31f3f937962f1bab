// Third-order Butterworth sections (four numerator and four denominator
// taps, a[0] = 1) of the effect-node framework's resamplers and split band;
// ButterworthTables.cpp is written by tools/design_butterworth.py.
//
//   g_LowPassTable[r]:  Wn 1 / (r + 2), the anti-alias and anti-image
//                       filter of resampling ratio r + 1 (1..4)
//   g_HighPassTable[r]: Wn 1 / (r + 2), the split band's high band at
//                       ratio r + 2 (2..4): its corner is the lower rate's
//                       Nyquist frequency
#pragma once

#include "base/wintypes.h"

inline constexpr ULONG kButterworthTaps = 4;
inline constexpr ULONG kLowPassRows = 4;
inline constexpr ULONG kHighPassRows = 3;

struct BUTTERWORTH_SECTION {
    float B[kButterworthTaps];
    float A[kButterworthTaps];
};

extern const BUTTERWORTH_SECTION g_LowPassTable[kLowPassRows];
extern const BUTTERWORTH_SECTION g_HighPassTable[kHighPassRows];

// The low-pass row of resampling ratio `ratio`, or null beyond the table.
inline const BUTTERWORTH_SECTION* LowPassForRatio(ULONG ratio)
{
    return ratio >= 1 && ratio <= kLowPassRows ? &g_LowPassTable[ratio - 1] : nullptr;
}
// The split band's high-pass row of ratio `ratio`, or null.
inline const BUTTERWORTH_SECTION* HighPassForRatio(ULONG ratio)
{
    return ratio >= 2 && ratio - 2 < kHighPassRows ? &g_HighPassTable[ratio - 2] : nullptr;
}
