// CNeoFilterBank: the 32-band, 512-tap cosine-modulated filter bank of the
// frequency-steered decoder (a pseudo-QMF bank; prototype and method in
// tools/design_neo_filterbank.py, which writes NeoFilterBankWindow.cpp).
//
//   analysis:  512-sample history x window -> 64 partial sums -> fold to 32 -> DCT-IV -> 32 bands
//   synthesis: 32 bands -> DCT-IV -> 64 values by symmetry -> x window -> overlap-add, 32 samples out
//
// The 32-point DCT-IV runs as a pre-twiddle, a 32-point DCT-II split
// recursively (32 -> 16 -> 8 -> 4 points, butterfly factors
// 1 / (2 cos((2m + 1) pi / 2N))) and a post-sum. Analysis followed by
// synthesis with gain 2^-16 gives back the input scaled by 2^21.5, 480
// samples later (the prototype's delay of 511 less the 31 of the frame).
#pragma once

#include "base/wintypes.h"

inline constexpr ULONG kNeoBands = 32;
inline constexpr ULONG kNeoTaps = 512;
inline constexpr ULONG kNeoLatency = kNeoTaps - kNeoBands;

extern const double g_NeoWindow[kNeoTaps];

// Cosine tables of the 32-point transform.
struct NEO_TRANSFORM_TABLES {
    double PreTwiddle[32];  // 1 / (2 cos((2n + 1) pi / 128))
    double Butterfly32[16];  // 1 / (2 cos((2m + 1) pi / 64))
    double Butterfly16[8];   // 1 / (2 cos((2m + 1) pi / 32))
    double Butterfly8[4];    // 1 / (2 cos((2m + 1) pi / 16))
    double Kernel4[4][4];    // cos(j (2i + 1) pi / 8)
};

VOID BuildNeoTransformTables(NEO_TRANSFORM_TABLES* tables);
// y[k] = sum_n x[n] cos((2k + 1)(2n + 1) pi / 128), 32 points; x and y may not overlap.
VOID NeoDct4(const NEO_TRANSFORM_TABLES& t, const double* x, double* y);

// One synthesis channel's overlap-add state.
struct NEO_SYNTHESIS_STATE {
    double Sum[kNeoTaps];
};

// history: the last 512 input samples, oldest first. bands: 32 values.
VOID NeoAnalyze(const NEO_TRANSFORM_TABLES& t, const double* history, double* bands);
// Adds the 32 bands' response into the state and writes the 32 finished
// samples, times gain, to out (stride 1).
VOID NeoSynthesize(const NEO_TRANSFORM_TABLES& t, const double* bands, NEO_SYNTHESIS_STATE* state, double gain,
                   float* out);
