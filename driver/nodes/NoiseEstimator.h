// CNoiseEstimator: one real gain per frequency bin from the power spectra
// a spectral frame processor hands it each hop. The gain is a
// decision-directed Wiener gain weighted by a speech-presence probability;
// this class estimates the noise by minimum statistics (CMinimumTracker) on
// a frequency-smoothed spectrum, and at 8 and 16 kHz on octave-widening
// bands (CBandSmoother). CClarityEstimator derives from it and estimates
// the noise and the a-priori speech absence from a mid and a side spectrum
// instead.
//
// Per hop, over the processed bins lo..M-1:
//   estimate   q0 (a-priori absence target) and gamma (posterior SNR)
//   absence    = min(0.05 q0 + 0.95 absence, 0.99)
//   xi         = 0.92 G'^2 gamma' + 0.08 max(gamma - 1, 0)      (0.01..100)
//   Gw         = xi / (xi + 1)
//   presence p = (1 - q) / max(1 - q + (1 + xi) q e^(-gamma Gw), 0.01),
//                smoothed 0.2 / 0.6 / 0.2 across frequency
//   gain       = max(p max(Gw, floor), floor)
// Bins below lo get the floor gain; bins from M on the floor (clarity) or
// 1 (suppression above 8 kHz).
//
// Everything is allocated at construction; a failed allocation leaves the
// estimator invalid (its owner checks).
#pragma once

#include "BandSmoother.h"
#include "MinimumTracker.h"

inline constexpr ULONG kEstimatorFirstBin = 2;
inline constexpr float kEstimatorMinimumFloor = 0.01f;

class CNoiseEstimator : public CEngineObject {
public:
    // The noise-suppression estimator (kind 0).
    CNoiseEstimator(ULONG transformLength, ULONG rate, ULONG hop, float fullScale);
    virtual ~CNoiseEstimator();
    CNoiseEstimator(const CNoiseEstimator&) = delete;
    CNoiseEstimator& operator=(const CNoiseEstimator&) = delete;

    BOOLEAN IsValid() const { return m_Valid; }
    // Back to the state before the first hop.
    virtual VOID Clear();
    // The lowest gain, at least 0.01.
    VOID SetFloorGain(float gain);
    float FloorGain() const { return m_FloorGain; }
    // One hop: the power spectrum of the (first) input and, for the
    // clarity estimator, of the second; K = N/2 + 1 bins each.
    VOID Process(const float* spectrum1, const float* spectrum2);
    // The gain of every bin after Process.
    const float* Gains() const { return m_GainOut; }

    ULONG FirstBin() const { return m_First; }
    ULONG EndBin() const { return m_End; }
    // The noise estimate of bins (bands at 8 and 16 kHz) lo..M-1.
    const float* Noise() const { return m_Noise; }
    // Kind 0: the tracker's smoothed power; null for the clarity estimator.
    const float* SmoothedPower() const { return m_Tracker ? m_Tracker->SmoothedPower() : nullptr; }

protected:
    enum ESTIMATOR_KIND : ULONG {
        SuppressionEstimator = 0,
        ClarityEstimator = 1,
    };
    CNoiseEstimator(ESTIMATOR_KIND kind, ULONG transformLength, ULONG rate, ULONG hop, float fullScale);

    // Fills m_Q0 and m_Gamma over lo..M-1 and updates m_Noise.
    virtual VOID Estimate(const float* spectrum1, const float* spectrum2);
    // Turns m_Gain (lo..M-1) into the gains handed out.
    virtual VOID FinishGains();
    // The gain of bins from M on.
    virtual float GainAboveEnd() const;

    // (N f / rate + 0.5) truncated.
    ULONG Bin(float hz) const;

    ESTIMATOR_KIND m_Kind;
    BOOLEAN m_Valid;
    ULONG m_TransformLength;  // N
    ULONG m_Bins;             // K
    ULONG m_First;            // lo
    ULONG m_End;              // M
    ULONG m_Rate;
    float m_EnergyFloor;
    float m_FloorGain;
    float* m_Noise;
    float* m_Q0;
    float* m_Gamma;
    float* m_Presence;
    float* m_GainOut;  // K
    float* m_Gain;     // lo..M-1 before FinishGains

private:
    VOID Allocate();
    VOID SmoothAcrossFrequency(const float* spectrum, float* smoothed) const;

    float* m_Memory;
    float* m_PreviousGamma;
    float* m_Absence;
    float* m_PreviousGain;
    float* m_Work;
    float* m_Smoothed;
    CMinimumTracker* m_Tracker;
    CBandSmoother* m_BandSmoother;
    ULONG m_Bin1000;
    ULONG m_Bin3400;
};
