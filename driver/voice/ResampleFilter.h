// ResampleFilter: the voice engine's 48 kHz <-> 16 kHz FIR resampler state.
//
// One shared 71-tap low-pass (linear phase, unity DC gain, centre tap 1/3,
// every third tap from index 2 exactly zero) serves both directions; its
// pass band is flat within +-0.01 dB to 6.5 kHz and its stop band lies
// below -62 dB from 10 kHz (tools/check_resample_filter.py measures it).
// Each state keeps a ring of 256 inputs with an 8-bit index.
//
//   DecimateBy3:    every group of 3 inputs -> sum_k ring[i - k] h[k]
//   InterpolateBy3: every input -> phases j = 0, 1, 2 of
//                   3 x sum_m h[j + 3m] ring[i - m], over all 71 taps
//
// A decimate/interpolate pair delays by 70 samples at 48 kHz; images of a
// 1 kHz tone come out near -79 dB.
#pragma once

#include "nt/ntddk.h"

inline constexpr ULONG kResampleTaps = 71;
inline constexpr ULONG kResampleFactor = 3;

extern const float kResampleFilter[kResampleTaps];

struct ResampleFilter {
    float Ring[256];
    UCHAR Index;
    ULONG TapCount;

    VOID Init();
    // Reads 3 x outputs inputs.
    VOID DecimateBy3(const float* input, ULONG outputs, float* output);
    // Writes 3 x inputs outputs.
    VOID InterpolateBy3(const float* input, ULONG inputs, float* output);

private:
    VOID Push(float x)
    {
        ++Index;
        Ring[Index] = x;
    }
};
