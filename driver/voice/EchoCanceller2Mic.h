// CEchoCanceller2Mic: the echo canceller of voice mode 0, two microphones
// followed by a beam former.
//
//   ref --[align]--+--> canceller 1 (mic 1) --> cancelled 1 --+--> beam former --> Y
//                  +--> canceller 2 (mic 2) --> cancelled 2 --+        (post-filter off)
//   Y --> residual suppression: min(leaky MCRA gains of cancelled 1 against
//         canceller 1's echo, two-channel post-filter of Y against the beam
//         former's reference) --> out [broadside: its broadband gain]
//
// The beam former is end-fire for array argument 1, broadside for 0. The
// inner cancellers run without pre-filter, post-filter or AGC; the first
// one's delay estimator aligns the reference for both, once per build,
// while the output is the plain beam (its own post-filter on).
#pragma once

#include "StftChannel.h"
#include "VoiceStage.h"

class CBeamFormer;
class CBroadsideBeamFormer;
class CEchoCanceller;
class CLeakyMcraNoiseEstimator;
class CSampleDelay;
class CTwoChannelPostFilter;

class CEchoCanceller2Mic : public CVoiceStage {
public:
    explicit CEchoCanceller2Mic(const VOICE_STAGE_PARAMETERS& parameters);
    ~CEchoCanceller2Mic() override;

    static CVoiceStage* Create(const VOICE_STAGE_PARAMETERS& parameters);

    VOID SetFilterParameter(LONG value) override;
    VOID SetArrayCriteria(LONG value) override;
    VOID SetCalibration(LONG on) override;
    VOID SetPostFilter(LONG on) override { m_PostFilterOn = on; }
    VOID SetEchoOption(LONG value) override { m_DelaySwitch = value; }
    VOID SetAecMode(LONG value) override;
    float EchoDelayMs() const override;

    LONG AecMode() const { return m_AecMode; }
    const CEchoCanceller* Inner(ULONG i) const { return m_Inner[i]; }
    const CBeamFormer* BeamFormer() const { return m_Beam; }
    BOOLEAN IsEndfire() const { return m_Endfire; }
    LONG DelaySwitch() const { return m_DelaySwitch; }

protected:
    VOID ProcessFrame(float* output, float* const* inputs) override;

private:
    VOID Suppress(float* out);

    LONG m_AecMode;
    BOOLEAN m_Endfire;
    CEchoCanceller* m_Inner[2] = {};
    CBeamFormer* m_Beam = nullptr;
    CBroadsideBeamFormer* m_Broadside = nullptr;  // m_Beam when broadside
    CLeakyMcraNoiseEstimator* m_Suppressor = nullptr;
    CTwoChannelPostFilter* m_PostFilter = nullptr;
    CSampleDelay* m_DelayLine = nullptr;
    CFloatBlock m_Block;
    float* m_Cancelled[2] = {};   // H each
    float* m_ReferenceCopy = nullptr;  // H
    float* m_Window = nullptr;    // N
    float* m_EchoPower = nullptr;       // K
    float* m_CancelledPower = nullptr;  // K
    float* m_BeamPower = nullptr;       // K
    float* m_Gains = nullptr;           // K
    float* m_PostGains = nullptr;       // K
    CStftChannel m_EchoChannel;
    CStftChannel m_CancelledChannel;
    CStftChannel m_BeamChannel;
    LONG m_PostFilterOn = 1;
    LONG m_DelaySwitch = 0;
};
