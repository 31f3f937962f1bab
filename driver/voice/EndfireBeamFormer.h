// CEndfireBeamFormer: microphones on the line to the mouth, the first one
// nearer. The blocking delay D = fs x spacing / 1000 / 342 (speed of sound
// 342 m/s) makes
//   reference r[i] = b[i] - a[i - D]   (the talker in front cancels)
//   front     f[i] = a[i] - b[i - D]   (sound from behind cancels)
// with whole samples when D lies within 0.15 of an integer, else through
// two 21-tap Lagrange fractional delays (each channel's plain copy lagging
// its interpolation by exactly D). The primary is the first microphone
// 32 samples late (before calibration scales it).
//
// Adaptation control: the spectra of r and f (32 ms frames), smoothed
// 0.7 / 0.3 per bin, summed over 500-1500, 1500-2500 and 2500-3500 Hz; the
// canceller adapts for the whole hop only while every band's front-to-back
// ratio stays below the threshold (2, or 4 after SetFilterParameter(1)).
#pragma once

#include "BeamFormer.h"

class CFractionalDelay;

class CEndfireBeamFormer : public CBeamFormer {
public:
    explicit CEndfireBeamFormer(const VOICE_STAGE_PARAMETERS& parameters);
    ~CEndfireBeamFormer() override;

    static CVoiceStage* Create(const VOICE_STAGE_PARAMETERS& parameters);

    VOID SetFilterParameter(LONG value) override;
    VOID SetArrayCriteria(LONG value) override;

    float BlockingDelay() const { return m_Delay; }
    BOOLEAN UsesFractionalDelay() const { return m_Fractional; }
    float AdaptationThreshold() const { return m_Threshold; }
    const float* Front() const { return m_Front; }
    float FrontToBackRatio() const { return m_Ratio; }

protected:
    VOID FormReference(float* first, float* second, ULONG n) override;
    VOID UpdateAdaptationControl(const float* first, const float* second, ULONG n) override;

private:
    VOID BlockWhole(const float* a, const float* b, ULONG n);
    VOID BlockFractional(const float* a, const float* b, ULONG n);

    float m_Delay;
    ULONG m_WholeDelay;
    BOOLEAN m_Fractional;
    CFractionalDelay* m_Interpolator[2] = {};  // first, second microphone
    CFloatBlock m_Block;
    float* m_Front = nullptr;       // H
    float* m_HistoryA = nullptr;    // Dr + H
    float* m_HistoryB = nullptr;    // Dr + H
    float* m_FrontPower = nullptr;  // K
    float* m_SmoothedReference = nullptr;  // K
    float* m_SmoothedFront = nullptr;      // K
    CStftChannel m_ReferenceChannel;
    CStftChannel m_FrontChannel;
    ULONG m_Band[4];  // 500, 1500, 2500, 3500 Hz
    float m_Threshold;
    float m_Ratio;
};
