// CBroadsideBeamFormer: both microphones at the same distance from the
// mouth, so the talker reaches them together.
//   reference r[i] = d[i] - 0.5 d[i-1] with d = a - b (the talker cancels);
//   primary   the first microphone D1 = fs x 6 ms / 4 samples late (8 ms
//             at 8 kHz), after calibration on the low-passed signals.
// Adaptation control from the cross-spectrum object: a GCC-PHAT delay
// within +-W (W = fs / 7000 / 2, or / 3 after SetFilterParameter(1)) is
// the talker straight ahead and freezes the canceller for the hop;
// otherwise it steps by 1 / C, C the smoothed excess of the coherence
// over the template cos(2 pi f 0.5 / 7000) between 500 Hz and 3 kHz (fast
// rise, slow fall, 1..13). The post-filter compares the output with
// |X1 - X2|^2, and a broadband gain follows the ratio of the output to
// the unscaled microphone over 700 Hz .. 3 kHz, attenuated further while
// the field is diffuse (C at most its threshold).
#pragma once

#include "BeamFormer.h"

struct BROADBAND_GAIN_SETTINGS {
    BOOLEAN Enabled;
    float Attenuation;
    float Smoothing;
    float Ceiling;
    float DiffuseThreshold;
};

class CBroadsideBeamFormer : public CBeamFormer {
public:
    explicit CBroadsideBeamFormer(const VOICE_STAGE_PARAMETERS& parameters);

    static CVoiceStage* Create(const VOICE_STAGE_PARAMETERS& parameters);

    VOID SetFilterParameter(LONG value) override;
    VOID SetArrayCriteria(LONG value) override;
    // Scales frame (n samples) by the broadband gain, from the caller's
    // power spectrum of the post-filtered output (bins).
    VOID ApplyBroadbandGain(float* frame, const float* outputPower, ULONG n);

    float DelayWindow() const { return m_DelayWindow; }
    float CoherenceExcess() const { return m_CoherenceExcess; }
    float BroadbandGain() const { return m_Gain; }
    const BROADBAND_GAIN_SETTINGS& BroadbandSettings() const { return m_Broadband; }
    float LastDelay() const;

protected:
    VOID FormPrimary(float* first, float* second, ULONG n) override;
    VOID FormReference(float* first, float* second, ULONG n) override;
    VOID UpdateAdaptationControl(const float* first, const float* second, ULONG n) override;
    VOID PostFilter(float* out, const float* estimate, const float* reference, ULONG n) override;

private:
    VOID Reset();

    float m_PreviousDifference = 0.0f;
    CFloatBlock m_Block;
    float* m_UnscaledPower = nullptr;  // |Xu|^2, K
    float* m_Template = nullptr;       // K (used from b500 to b3000)
    ULONG m_Band500 = 0;
    ULONG m_Band700 = 0;
    ULONG m_Band3000 = 0;
    float m_CoherenceExcess = 1.0f;  // C
    float m_DelayWindow = 0.0f;      // W
    BROADBAND_GAIN_SETTINGS m_Broadband;
    float m_ActivityFloor;
    float m_Gain = 0.01f;            // G
};
