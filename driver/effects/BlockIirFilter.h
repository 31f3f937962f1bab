// BlockIirFilter: a direct-form-I IIR filter run over one block through a
// descriptor, the filter form every virtual surround sub-object uses.
//
//   y[n] = sum(k = 0..N) b[k] x[n - k] - sum(k = 1..N) a[k] y[n - k]
//
// Coefficients are b0..bN followed by a0..aN (a0 = 1, not read). The state
// holds the last N inputs, then the last N outputs, of the previous block
// (newest first), in double: the harmonizer's fourth-order low-pass puts
// its poles so near z = 1 that outputs kept as floats would feed back
// errors larger than its signal. Input and output may be the same buffer.
#pragma once

#include "base/wintypes.h"

inline constexpr ULONG kBlockIirMaxOrder = 4;
inline constexpr ULONG kBlockIirMaxLength = 512;

struct BLOCK_IIR_FILTER {
    const float* Input;
    const float* Coefficients;  // 2 (N + 1) values
    double* State;              // 2 N values
    float* Output;
    ULONG Order;                // N, 1..kBlockIirMaxOrder
    ULONG Length;               // samples, at most kBlockIirMaxLength
};

// Filters descriptor.Length samples; a descriptor out of range filters nothing.
VOID BlockIirFilter(const BLOCK_IIR_FILTER& filter);

// State values of a filter of order N.
inline constexpr ULONG BlockIirStateValues(ULONG order)
{
    return 2 * order;
}

// Fixed filter tables of the surround engines (coefficient order b0..bN, a0..aN).
extern const float g_SurroundOutputHighPass[6];       // centre extractor and harmonizer outputs
extern const float g_CenterDetectorLowPass[6];
extern const float g_CenterDetectorHighPass[6];
// The harmonizer's fourth-order low-pass as two second-order sections
// (HarmonizerLowPass.cpp, designed by tools/design_virtualiser_tables.py).
extern const float g_HarmonizerLowPassSections[2][6];
extern const float g_HarmonizerBandLowPass[6];
extern const float g_HarmonizerBandHighPass[6];
extern const float g_DiffusionLoopLowPass[6];
