// CBlockResampler: integer-ratio rate conversion of one channel between a
// node's external (stream) rate and its internal (processing) rate.
//
// Both directions filter at the higher of the two rates with zero-phase
// Butterworth sections of the ratio's low-pass row: Decimate anti-alias
// filters and keeps every ratio-th sample; Interpolate inserts ratio - 1
// zeros after each sample, anti-image filters and restores the level.
// Each filter delays by its look-ahead (GetDelay, 64 samples at the higher
// rate). A rate pair that is not an integer multiple (48000 against 44100)
// has ratio 1 and still filters with row 0. Ratios beyond the table leave
// the resampler unusable.
#pragma once

#include "ZeroPhaseFilter.h"

enum NODE_DIRECTION : LONG {
    NodeInterpolateIn = -1,  // internal rate above the external rate
    NodeEqualRates = 0,
    NodeDecimateIn = 1,  // internal rate below the external rate
};

// Direction and integer ratio (at least 1) of a rate pair.
VOID ResampleDirection(ULONG externalRate, ULONG internalRate, LONG* direction, ULONG* ratio);

class CBlockResampler : public CEngineObject {
public:
    // highBlock: the largest block at the higher rate either call filters.
    CBlockResampler(ULONG externalRate, ULONG internalRate, ULONG highBlock);
    ~CBlockResampler();
    CBlockResampler(const CBlockResampler&) = delete;
    CBlockResampler& operator=(const CBlockResampler&) = delete;

    BOOLEAN IsUsable() const;
    LONG Direction() const { return m_Direction; }
    ULONG Ratio() const { return m_Ratio; }

    // n input samples at the higher rate -> n / ratio outputs.
    VOID Decimate(float* dst, const float* src, ULONG n);
    // n input samples at the lower rate -> n x ratio outputs.
    VOID Interpolate(float* dst, const float* src, ULONG n);
    ULONG GetDelay() const { return kZeroPhaseLookAhead; }
    VOID Clear();

private:
    LONG m_Direction;
    ULONG m_Ratio;
    ULONG m_HighBlock;
    CZeroPhaseFilter* m_AntiAlias;
    CZeroPhaseFilter* m_AntiImage;
    float* m_Scratch;  // highBlock floats
};
