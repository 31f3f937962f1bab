// CSpeechEnhancer: the spectral stage of the noise canceller. It compares
// the cancelled output Y with the noise reference U on a warped frequency
// scale, estimates the probability that speech is absent, tracks the
// noise, and turns both into gains per bin that keep the harmonics of the
// talker's pitch.
//
// Warped scale: full resolution up to 2 kHz, half to 4 kHz, quarter above
// (129 bins at 16 kHz, 97 at 8 kHz). A warped bin of the half or quarter
// range is the mean of the 2 or 4 full bins it covers, so that repeating
// it back over them stands for the spectrum; bins 0..2 take no part.
//
// Per frame (Update):
//   1 both spectra warped; a minimum-statistics tracker per channel gives
//     the smoothed powers P1, P2 and the noises l1, l2; P1, P2 smoothed
//     (0.25, 0.5, 0.25) from 500 Hz to 6 kHz (3.4 kHz at 8 kHz)
//   2 a-posteriori g = P1 / l and decision-directed a-priori xi (0.92),
//     both within 0.01 .. 100
//   3 absence q: global and per-bin level ratios P1 / l1 mapped 1 below 0.8
//     to 0 above 2.4; the excess ratio D1 / D2 (D = P - l) against each
//     bin's presence threshold (8 to 500 Hz, 5 to 4 kHz, 3 above; lower
//     bound 3, or 2 above 3.4 kHz); critical bands 18 and up weighed by
//     their own excess ratio (3 / 2); q~ = min(0.99, 0.05 q + 0.95 q~)
//   4 gain G = min(1, max(0.05, (1 - q) xi / (1 + xi))); presence p from q~,
//     smoothed (0.2, 0.6, 0.2)
//   5 noise l: recursive (0.85 + 0.15 p), never below l1, above it only
//     where speech is absent; smoothed from 500 Hz
//   6 gains G p back at full resolution: x 0.3 from 500 Hz to 2 kHz when
//     the frame is noise only, floored at 0.05; two of the bands 100-500,
//     500-2000, 2000-4000 Hz below a mean of 0.15 floor everything from
//     500 Hz, else (not noise only) the pitch is searched:
//   7 the best of 151 candidates 100..400 Hz scores the gained spectrum at
//     its harmonics up to 1250 Hz (weights 0.915^(j-1)); its harmonics up
//     to 4 kHz take gain 1 where speech is likely (absence below 0.3), the
//     bins between them their floor
//   8 averaged with the last frame's gains, smoothed (0.1, 0.8, 0.1) from
//     500 Hz, harmonics between 2 and 4 kHz raised 1.5 times; bins 0..2
//     floored.
// The first frame initialises the trackers and the noise (l = l1).
#pragma once

#include "FloatBlock.h"
#include "PoolNew.h"

class CChannelNoiseTracker;

inline constexpr ULONG kPitchCandidates = 151;

class CSpeechEnhancer : public CPoolObject {
public:
    // points: the analysis frame N (bins N/2 + 1); scale: full scale L.
    CSpeechEnhancer(ULONG rate, ULONG points, float hopMs, float scale);
    ~CSpeechEnhancer();

    BOOLEAN IsValid() const { return m_Valid; }
    // output, reference: |Y|^2 and |U|^2 (Bins() each); gains: Bins() out.
    VOID Update(const float* output, const float* reference, BOOLEAN noiseOnly, float* gains);
    VOID Reset();

    ULONG Bins() const { return m_Bins; }
    ULONG WarpedBins() const { return m_Warped; }
    ULONG WarpedBinOf(float hz) const;
    // The last frame's pitch in Hz, 0 when none was searched.
    float Pitch() const { return m_Pitch; }
    float Floor() const { return m_GainFloor; }
    const CChannelNoiseTracker* Tracker(ULONG channel) const { return m_Tracker[channel]; }
    const float* Absence() const { return m_SmoothedAbsence; }  // q~ per warped bin

private:
    ULONG FullBinOf(float hz) const;
    VOID Warp(const float* full, float* warped) const;
    VOID Expand(const float* warped, float* full) const;
    VOID SmoothWarped(float* v, ULONG from, ULONG to) const;
    VOID UpdateAbsence(const float* l1, const float* l2);
    VOID SearchPitch(float* gains);
    VOID SmoothGains(float* gains, BOOLEAN pitchFound);
    float MeanGain(const float* gains, float fromHz, float toHz) const;

    ULONG m_Rate;
    ULONG m_Points;
    ULONG m_Bins;       // K
    ULONG m_Warped;     // Kc
    ULONG m_Full2000;   // full bin of 2 kHz
    ULONG m_Full4000;
    ULONG m_WarpedBands;
    float m_NoiseFloor;
    float m_GainFloor;
    float m_Pitch;
    BOOLEAN m_Started;
    CChannelNoiseTracker* m_Tracker[2] = {};
    CFloatBlock m_Block;
    // Warped scale.
    float* m_P1 = nullptr;
    float* m_P2 = nullptr;
    float* m_Posteriori = nullptr;  // previous gamma
    float* m_Priori = nullptr;
    float* m_Gain = nullptr;        // G (previous for xi)
    float* m_Noise = nullptr;       // lambda
    float* m_Absence = nullptr;     // q
    float* m_BinAbsence = nullptr;  // per-bin level mapping (raised to qg)
    float* m_SmoothedAbsence = nullptr;  // q~
    float* m_Threshold = nullptr;
    float* m_LowerBound = nullptr;
    float* m_Presence = nullptr;
    float* m_Excess1 = nullptr;
    float* m_Excess2 = nullptr;
    float* m_Work = nullptr;
    // Full resolution.
    float* m_Kept = nullptr;          // |Y|^2 of the frame
    float* m_FullAbsence = nullptr;   // m_BinAbsence expanded
    float* m_PreviousGains = nullptr;
    float* m_Harmonic = nullptr;
    float* m_FullWork = nullptr;
    BOOLEAN m_Valid;
};
