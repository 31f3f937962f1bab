// CTwoChannelPostFilter: spectral gains for a beam output Y from the
// transient ratio of Y against a noise reference U.
//
// Two estimator-only MCRA estimators track Y and U (their smoothed S and
// minimum M). Per bin, after both stepped:
//   O' = 0 when S_Y <= 1.67 M_Y (no transient on the beam), 1 when
//        S_U <= 1.81 M_U (none on the reference), else the ratio
//        (S_Y - M_Y) / (S_U - M_U) mapped linearly from O_low = 0.3 (0) to
//        O_high = 1.2 (1);
//   q  = 1 everywhere when the mean O' over 500 Hz .. 3 kHz is at most the
//        frame threshold 0.03; else from g_s = P_Y / max(M_Y, 1e-5):
//        1 up to g_s = 1, 0 above g_0 = 4.6, else
//        max((g_0 - g_s) / (g_0 - 1), 1 - O');
//   p  = (1 - q) / max((1 + xi) q exp(-xi g / (1 + xi)) + (1 - q), 1e-5);
//   l  = a l + (1 - a) 1.47 P_Y with a = 0.85 + 0.15 p.
// Gain: Gmin (G / Gmin)^p averaged with the previous frame's gain.
// The alternative rule (the broadside beam former's strictest criteria)
// no longer takes a beam bin above g_0 for speech by its level alone:
// there q = 1 - O', so a transient the reference shares stays noise.
// The first frame initialises both estimators and the noise (l = P_Y).
#pragma once

#include "SpectralGain.h"

class CMcraNoiseEstimator;

class CTwoChannelPostFilter : public CSpectralGain {
public:
    CTwoChannelPostFilter(float windowMs, float hopMs, ULONG rate);
    ~CTwoChannelPostFilter() override;

    // power: |Y|^2, extra: |U|^2.
    VOID InitNoise(const float* power, const float* extra) override;
    VOID UpdateNoise(const float* power, const float* extra) override;
    VOID GetGain(float* out) override;
    VOID Reset() override;

    VOID SetDetection(float lowRatio, float highRatio, float frameThreshold);
    VOID SetSmoothing(ULONG halfWidth, float timeMs, float presenceSmoothing);
    VOID SetAlternativeRule(BOOLEAN on);

    const float* Presence() const { return m_Presence; }
    const CMcraNoiseEstimator* BeamEstimator() const { return m_Beam; }
    const CMcraNoiseEstimator* ReferenceEstimator() const { return m_Reference; }

private:
    CMcraNoiseEstimator* m_Beam;
    CMcraNoiseEstimator* m_Reference;
    float m_LowRatio;
    float m_HighRatio;
    float m_FrameThreshold;
    BOOLEAN m_AlternativeRule = FALSE;
    ULONG m_FirstTestBin;
    ULONG m_EndTestBin;
    float* m_Presence = nullptr;
    float* m_Transient = nullptr;    // O'
    float* m_PreviousGain = nullptr;
    CFloatBlock m_Block;
};
