// CFractionalDelay: a Lagrange fractional-delay interpolator and a matching
// whole-sample delay, for blocks of up to B samples.
//
// Built with a delay x >= 0 (c = floor x, f = x - c), block length B, tap
// count T and a copy switch. With h0 = T/2 and h1 = (T+1)/2 the
// interpolator weighs the T + 1 points j = -h0 .. h1,
//     w[j] = prod_{k != j} (f - k) / (j - k),
// point j being the input delayed by h1 - j samples, so
//     Interpolated() = input delayed by h1 - f,
//     Copied()       = input delayed by h1 + c   (when the copy switch is on),
// and the copy lags the interpolated output by exactly x. A history of
// L = h1 + max(h0, c) samples carries across blocks.
#pragma once

#include "FloatBlock.h"
#include "PoolNew.h"

class CSampleDelay;

class CFractionalDelay : public CPoolObject {
public:
    CFractionalDelay(float delay, ULONG blockLength, ULONG taps, LONG copy);
    ~CFractionalDelay();

    BOOLEAN IsValid() const { return m_Valid; }
    // n above the block length is cut to it; returns the samples processed.
    ULONG Process(const float* input, ULONG n);
    const float* Interpolated() const { return m_Interpolated.Get(); }
    const float* Copied() const { return m_Copied.Get(); }
    // Whole-sample delay of the interpolator's point 0 (h1); the
    // interpolated output stands f ahead of it.
    ULONG GetDelay() const { return m_Valid ? m_AfterCentre : m_HistoryLength; }

private:
    CFloatBlock m_Weights;       // T + 1, for j = -h0 .. h1
    CSampleDelay* m_History;     // the last L samples before each block
    CFloatBlock m_Interpolated;  // B
    CFloatBlock m_Copied;        // B
    ULONG m_BlockLength;
    ULONG m_Whole;               // c
    ULONG m_BeforeCentre;        // h0
    ULONG m_AfterCentre;         // h1
    ULONG m_HistoryLength;       // L
    LONG m_Copy;
    BOOLEAN m_Valid;
};
