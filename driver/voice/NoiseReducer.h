// CNoiseReducer: the single-microphone stage of voice mode 3. Each hop's
// short-time spectrum (32 ms square-root Hann frames, 16 ms hop) is scaled
// by the gains of a minima-controlled noise estimator (smoothing half-width
// 3 bins, 128 ms, presence smoothing 0.3) and resynthesised:
//
//   mic 1 --> STFT --> |X|^2 --> MCRA estimator --> gains --> x X --> ISTFT --> out
//
// Unity gains give the input back one hop late; the first output hop of a
// new stage is silence. The pre-filter is off after construction (the
// engine's process option then sets it).
#pragma once

#include "StftChannel.h"
#include "VoiceStage.h"

class CMcraNoiseEstimator;

class CNoiseReducer : public CVoiceStage {
public:
    explicit CNoiseReducer(const VOICE_STAGE_PARAMETERS& parameters);
    ~CNoiseReducer() override;

    static CVoiceStage* Create(const VOICE_STAGE_PARAMETERS& parameters);
    const CMcraNoiseEstimator* Estimator() const { return m_Estimator; }

protected:
    VOID ProcessFrame(float* output, float* const* inputs) override;

private:
    CFloatBlock m_Work;  // window N, power K, gains K
    float* m_Window = nullptr;
    float* m_Power = nullptr;
    float* m_Gains = nullptr;
    CStftChannel m_Input;
    CMcraNoiseEstimator* m_Estimator = nullptr;
};
