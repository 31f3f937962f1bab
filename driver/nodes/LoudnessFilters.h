// The biquads of the adaptive volume's analysis: the K-weighting of ITU-R
// BS.1770 (a high shelf, then a high-pass) and the band splitters at 1, 2
// and 4 kHz, all given at 48 kHz and re-derived for other rates: the analog
// prototype is taken back from the 48 kHz coefficients through the inverse
// bilinear transform and mapped to the new rate with the bilinear transform
// (at 48 kHz the given coefficients come back unchanged).
#pragma once

#include "base/wintypes.h"

struct LOUDNESS_BIQUAD {
    float B[3];  // b0, b1, b2
    float A[3];  // 1, a1, a2
};

enum LOUDNESS_FILTER : ULONG {
    KWeightingShelf = 0,
    KWeightingHighPass,
    LowPass1000,
    LowPass2000,
    LowPass4000,
    HighPass1000,
    HighPass2000,
    HighPass4000,
    LoudnessFilterCount,
};

inline constexpr ULONG kLoudnessDesignRate = 48000;

// The filter at `rate` (its 48 kHz coefficients re-derived).
LOUDNESS_BIQUAD LoudnessBiquad(LOUDNESS_FILTER filter, ULONG rate);
