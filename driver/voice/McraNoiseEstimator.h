// CMcraNoiseEstimator: a minima-controlled recursive-averaging noise
// estimator on top of the spectral gains, and its leaky variant.
//
// Built with (estimator-only switch, window ms W, hop ms H, rate). Switch 0
// gives the full estimator (SNRs, gains and noise); a non-zero switch
// keeps only the noise tracking (UpdateSnr and ComputeGain do nothing), as
// the two-channel post-filter uses it. Whether the estimator leaks is the
// class, not the switch: CLeakyMcraNoiseEstimator, also built with switch 0
// by the echo cancellers, adds 0.001 x the extra spectrum (the echo) to the
// noise after each update; the noise reducer builds the plain one.
//
// Per frame, on the power P:
//   S    = a_s S + (1 - a_s) Hann-smoothed P (half-width w = 1; the first
//          and last w bins unsmoothed); a_s = max(1 - H / 64, 0.2)
//   Smin = minimum of S over 8 sub-windows of 192 / H frames
//   p    = a_p p + (1 - a_p) [S / max(Smin, 1e-5) > d_k]; a_p = 0.3,
//          d_k = 2 below bin W (1 kHz), rising to 5 at bin 3W (3 kHz), 5 above
//   l    = a l + (1 - a) P with a = a_d + (1 - a_d) p, a_d = 0.85
//   gain = Gmin (G / Gmin)^p
// SetSmoothing(w, T ms, a_p) retunes the half-width, a_s = max(1 - H/T, 0.2)
// and a_p.
#pragma once

#include "SpectralGain.h"

inline constexpr ULONG kMcraSubWindows = 8;
inline constexpr ULONG kMcraMaxHalfWidth = 8;

class CMcraNoiseEstimator : public CSpectralGain {
public:
    CMcraNoiseEstimator(LONG estimatorOnly, float windowMs, float hopMs, ULONG rate);

    VOID InitNoise(const float* power, const float* extra) override;
    VOID UpdateSnr(const float* power) override;
    VOID ComputeGain() override;
    VOID UpdateNoise(const float* power, const float* extra) override;
    VOID GetGain(float* out) override;
    VOID Reset() override;

    VOID SetSmoothing(ULONG halfWidth, float timeMs, float presenceSmoothing);

    const float* Smoothed() const { return m_Smoothed; }   // S
    const float* Minimum() const { return m_Minimum; }     // Smin
    const float* Presence() const { return m_Presence; }   // p

private:
    VOID SmoothInFrequency(const float* power, float* out) const;
    VOID SetThresholds();

    LONG m_EstimatorOnly;
    float m_WindowMs;
    float m_HopMs;
    ULONG m_HalfWidth;
    float m_Weights[2 * kMcraMaxHalfWidth + 1];
    float m_TimeSmoothing;
    float m_PresenceSmoothing;
    float m_NoiseSmoothing;
    ULONG m_SubWindowFrames;
    ULONG m_FrameCount;
    ULONG m_SubWindow;
    float* m_Smoothed = nullptr;
    float* m_Minimum = nullptr;
    float* m_Presence = nullptr;
    float* m_Threshold = nullptr;
    float* m_Work = nullptr;
    float* m_SubMinimum = nullptr;  // kMcraSubWindows x bins
    CFloatBlock m_Block;
};

class CLeakyMcraNoiseEstimator : public CMcraNoiseEstimator {
public:
    CLeakyMcraNoiseEstimator(float windowMs, float hopMs, ULONG rate);

    VOID UpdateNoise(const float* power, const float* extra) override;
};
