// CZeroPhaseFilter: forward-backward filtering of a block stream, so the
// magnitude response is squared and the phase is zero, at the price of a
// fixed delay of the look-ahead (64 samples).
//
// Each call filters the block forward behind the look-ahead kept from the
// previous call, runs the backward filter over that run time-reversed and
// hands out the first n samples: the output is the zero-phase result
// delayed by the look-ahead. The backward filter keeps its state across
// calls; the look-ahead samples it runs over first, and then drops, settle
// it (a decay of the section's poles over 64 samples, below -160 dB for
// every row of the Butterworth tables).
//
// The work buffers hold the largest block the owner will pass plus the
// look-ahead, allocated once at construction.
#pragma once

#include "IirFilter.h"

inline constexpr ULONG kZeroPhaseLookAhead = 64;

class CZeroPhaseFilter : public CEngineObject {
public:
    explicit CZeroPhaseFilter(ULONG maximumBlock, ULONG lookAhead = kZeroPhaseLookAhead);
    ~CZeroPhaseFilter();
    CZeroPhaseFilter(const CZeroPhaseFilter&) = delete;
    CZeroPhaseFilter& operator=(const CZeroPhaseFilter&) = delete;

    // Both filters rebuilt with these taps; FALSE when memory runs out.
    BOOLEAN SetCoefficients(const float* b, ULONG nb, const float* a, ULONG na);
    // New taps of the same lengths over the old ones, without allocating
    // (CIirFilter::ReplaceCoefficients on both filters).
    VOID ReplaceCoefficients(const float* b, ULONG nb, const float* a, ULONG na);
    BOOLEAN IsUsable() const { return m_Work && m_Forward.IsUsable() && m_Backward.IsUsable(); }

    // n (at most the maximum block) samples; dst may be src.
    VOID Filter(float* dst, const float* src, ULONG n);
    VOID Clear();
    ULONG LookAhead() const { return m_LookAhead; }
    ULONG MaximumBlock() const { return m_MaximumBlock; }

private:
    CIirFilter m_Forward;
    CIirFilter m_Backward;
    ULONG m_MaximumBlock;
    ULONG m_LookAhead;
    float* m_Work;  // three buffers of maximum block + look-ahead floats
};
