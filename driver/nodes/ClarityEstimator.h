// CClarityEstimator: the speech-presence gains of the voice clarity node,
// from the power spectra of a mid (input 1) and a side (input 2) signal.
// Speech is taken as absent in a bin while the mid's excess power over its
// floor is less than three times the side's (centre-panned speech lives in
// the mid only); the gains cover bins 2 up to 3400 Hz and sit at the floor
// above. Below 500 Hz the handed-out gains are averaged over hops.
#pragma once

#include "NoiseEstimator.h"

class CClarityEstimator : public CNoiseEstimator {
public:
    CClarityEstimator(ULONG transformLength, ULONG rate, ULONG hop, float fullScale);
    ~CClarityEstimator() override;

    VOID Clear() override;

protected:
    VOID Estimate(const float* mid, const float* side) override;
    VOID FinishGains() override;
    float GainAboveEnd() const override { return m_FloorGain; }

private:
    float* m_Memory;
    float* m_SmoothedMid;   // M
    float* m_SmoothedSide;  // M
    float* m_Accumulator;   // K
    ULONG m_Bin500;
};
