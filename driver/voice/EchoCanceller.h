// CEchoCanceller: the one-microphone echo canceller of voice mode 1 (and
// the two inner cancellers of CEchoCanceller2Mic). Inputs per hop: the
// far-end reference and the microphone.
//
//   ref --[align: delay D]--[pre-emphasis]--+--> NLMS (512 taps, 32 ms) --> error --[de-emphasis]--+
//                           far-end detector-^ (adapt while the far end talks)                     |
//   mic ------------------[pre-emphasis]----+                                                      v
//   out <-- AGC + limiter (switch) <-- residual echo suppression (leaky MCRA on error vs echo) <---+
//
// AEC modes 0 and 1 pre-emphasise (0.95), gate adaptation by the far-end
// level detector and check for divergence (taps heavy at long lags) every
// 2 s of steps; modes 1 and 3 tune the NLMS (0.7, 0.75, 1), modes 0 and 2
// (0.4, 5, 1). The far-end detector exists in every mode.
//
// Alignment (the echo option): while measuring the output is the
// microphone and the delay estimator is fed; a median of d ms turns into
// an alignment of d - 3 ms (d >= 8), d - 2 ms (5 < d < 8), or none
// (d <= 5). Then the reference runs through a delay line of that many
// samples, allocated at construction for the longest alignment.
#pragma once

#include "StftChannel.h"
#include "VoiceStage.h"

class CAutoGainControl;
class CEchoDelayEstimator;
class CLevelDetector;
class CLeakyMcraNoiseEstimator;
class CNlmsCanceller;
class CSampleDelay;

enum ECHO_DELAY_STATE : LONG {
    EchoDelayMeasured = -1,
    EchoDelayMeasuring = 0,
    EchoDelayAligned = 1,
};

class CEchoCanceller : public CVoiceStage {
public:
    CEchoCanceller(const VOICE_STAGE_PARAMETERS& parameters, ULONG tag);
    ~CEchoCanceller() override;

    static CVoiceStage* Create(const VOICE_STAGE_PARAMETERS& parameters);

    VOID SetPostFilter(LONG on) override { m_PostFilterOn = on; }
    VOID SetEchoOption(LONG value) override;
    VOID SetEchoOption2(LONG value) override;
    VOID SetAecMode(LONG value) override;
    float EchoDelayMs() const override { return m_DelayMs; }

    // One hop with the reference as given (no alignment): out gets the
    // echo-cancelled microphone. ref and mic may be modified.
    VOID ProcessHop(float* out, float* reference, float* microphone);
    // Feeds the delay estimator and takes its median through the delay
    // step (state, delay samples, delay estimated).
    VOID MeasureDelay(const float* reference, const float* microphone);
    VOID ResetCanceller();
    VOID Reset();

    LONG AecMode() const { return m_AecMode; }
    LONG DelayState() const { return m_DelayState; }
    VOID SetDelayState(LONG state) { m_DelayState = state; }
    LONG DelaySwitch() const { return m_DelaySwitch; }
    VOID SetDelaySwitch(LONG on) { m_DelaySwitch = on; }
    ULONG DelaySamples() const { return m_DelaySamples; }
    ULONG MaximumDelaySamples() const { return m_MaximumDelay; }
    LONG AgcSwitch() const { return m_AgcSwitch; }
    VOID SetAgc(LONG on, LONG saved) { m_AgcSwitch = on, m_AgcSaved = saved; }
    const float* EchoEstimate() const { return m_Echo; }
    const CNlmsCanceller* Canceller() const { return m_Nlms; }
    const CEchoDelayEstimator* DelayEstimator() const { return m_Estimator; }
    BOOLEAN HasFarEndDetector() const { return m_FarEnd != nullptr; }

protected:
    VOID ProcessFrame(float* output, float* const* inputs) override;

private:
    VOID SuppressResidualEcho(float* out);

    LONG m_AecMode = 0;
    LONG m_PostFilterOn = 1;
    CLevelDetector* m_FarEnd = nullptr;
    CNlmsCanceller* m_Nlms = nullptr;
    CAutoGainControl* m_Agc = nullptr;
    CLeakyMcraNoiseEstimator* m_Suppressor = nullptr;
    CEchoDelayEstimator* m_Estimator = nullptr;
    CSampleDelay* m_DelayLine = nullptr;
    CFloatBlock m_Block;
    float* m_Window = nullptr;       // N
    float* m_ErrorPower = nullptr;   // K
    float* m_EchoPower = nullptr;    // K
    float* m_Gains = nullptr;        // K
    float* m_Activity = nullptr;     // H
    float* m_Echo = nullptr;         // H
    CStftChannel m_ErrorChannel;
    CStftChannel m_EchoChannel;
    ULONG m_FilterLength = 0;
    ULONG m_Rate;
    float m_LastReference = 0.0f;   // pre-emphasis states
    float m_LastMicrophone = 0.0f;
    float m_LastOutput = 0.0f;      // de-emphasis states
    float m_LastEcho = 0.0f;
    LONG m_AgcSwitch = 0;
    LONG m_AgcSaved = 0;
    float m_DelayMs = 0.0f;
    LONG m_DelaySwitch = 0;
    LONG m_DelayState = EchoDelayMeasuring;
    ULONG m_DelaySamples = 0;
    ULONG m_MaximumDelay = 0;
};
