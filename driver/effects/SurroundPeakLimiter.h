// surround::CPeakLimiter: the two-channel look-ahead peak limiter of the
// virtual surround engines (the voice engine has a limiter of its own, a
// different design, under the same name outside this namespace).
//
//   in p, q ──> [32 history | block] ──────────────────x gain──> out p, q
//                   └─ peak of |p|, |q| over i..i+32 ─> ring of 32 ─> envelope
//
// For each sample i: peak = max(|p|, |q|) over samples i..i+32 of the
// delayed signal; the newest ring value follows it (0.2 rising, 0.01
// falling); the envelope is the mean of the ring's 32 values (at least
// 1e-11); gain = min(1, T / envelope). T is 0.85 of full scale: 27852.8,
// or 7130317 in wide scale (full scale 2^23).
//
// The look-ahead reads 32 samples past each sample, so the limiter keeps
// its own 32-sample history in front of the block: the output is the input
// delayed by 32 samples, and every read stays inside the buffer. On the
// first block the 32 history outputs are silent and processing starts at
// sample 32.
#pragma once

#include "base/wintypes.h"

namespace surround {

inline constexpr ULONG kLimiterLookAhead = 32;
inline constexpr ULONG kLimiterBlock = 512;
inline constexpr float kLimiterThreshold = 27852.8f;
inline constexpr float kLimiterThresholdWide = 7130317.0f;

class CPeakLimiter {
public:
    // Silent history, empty ring; the threshold of the scale given.
    VOID Reset(BOOLEAN wideScale);
    // n (at most kLimiterBlock) samples of two channels; the outputs may be
    // the inputs, and q may be null (a silent second channel).
    VOID Run(const float* p, const float* q, float* outP, float* outQ, ULONG n);

    float Envelope() const { return m_Envelope; }

private:
    float m_Threshold;
    BOOLEAN m_Used;
    float m_Envelope;
    float m_Ring[kLimiterLookAhead];
    ULONG m_Index1;
    ULONG m_Index2;
    float m_Delayed[2][kLimiterLookAhead + kLimiterBlock];
};

}  // namespace surround
