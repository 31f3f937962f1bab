// CBeamFormer: the common frame of the two beam formers of voice mode 2
// (and of the one inside the two-microphone echo canceller), a generalised
// sidelobe canceller:
//
//   mic 1 --+-- delay D1 -------------------------> primary --(+)--> out --> post-filter --> out
//           |                                                  -|              ^
//           +--> blocking (geometry) --> reference --> NLMS ----+              |
//   mic 2 --+        \--> adaptation control --^     reference power spectrum -+
//
// Each hop (H samples at the internal rate) runs, in this order,
// FormPrimary, FormReference, UpdateAdaptationControl, the NLMS canceller
// (reference in, primary desired, error out; it adapts only where the
// control allows) and, when enabled, PostFilter: the output's short-time
// spectrum (32 ms square-root Hann, 16 ms hop) scaled by the two-channel
// post-filter's gains against the geometry's reference power spectrum.
//
// Microphone gain calibration (switch: the engine's stage option): while
// measuring, the energies of frames whose first microphone exceeds
// E0 = L^2 1e-5 per sample are summed (mode 1 on the 800 Hz low-passed
// signals); after 3 s of them c = sqrt(Ea / Eb) within 0.63 .. 1.6 raises
// the quieter microphone by c for the object's life, else the measure
// restarts.
#pragma once

#include "StftChannel.h"
#include "VoiceStage.h"

class CVoiceIirFilter;
class CMicCrossSpectrum;
class CNlmsCanceller;
class CTwoChannelPostFilter;

enum CALIBRATION_STATE : LONG {
    CalibrationMeasuring = 0,
    CalibrationScaleFirst = 1,
    CalibrationScaleSecond = 2,
};

class CBeamFormer : public CVoiceStage {
public:
    // nlmsMs: 8 end-fire, 6 broadside (8 at an internal rate of 8 kHz);
    // primaryDelay: D1 in samples at the internal rate.
    CBeamFormer(const VOICE_STAGE_PARAMETERS& parameters, float nlmsMs, ULONG primaryDelay, ULONG tag);
    ~CBeamFormer() override;

    // One hop: both inputs may be scaled in place by the calibration.
    VOID Process(float* out, float* first, float* second);

    VOID SetCalibration(LONG on) override { m_CalibrationOn = on; }
    VOID SetPostFilter(LONG on) override { m_PostFilterOn = on; }

    LONG CalibrationState() const { return m_CalibrationState; }
    float CalibrationFactor() const { return m_CalibrationFactor; }
    ULONG PrimaryDelay() const { return m_PrimaryDelay; }
    const float* Reference() const { return m_Reference; }
    const float* Control() const { return m_Control; }
    const CNlmsCanceller* Canceller() const { return m_Nlms; }
    CTwoChannelPostFilter* PostFilterObject() const { return m_PostFilter; }
    // The reference power spectrum the post-filter compares with (bins).
    const float* ReferencePower() const { return m_ReferencePower; }

protected:
    VOID ProcessFrame(float* output, float* const* inputs) override;

    virtual VOID FormPrimary(float* first, float* second, ULONG n);
    virtual VOID FormReference(float* first, float* second, ULONG n) = 0;
    virtual VOID UpdateAdaptationControl(const float* first, const float* second, ULONG n) = 0;
    // Post-filters out in place; the output's power spectrum before the
    // gains stays in OutputPower().
    virtual VOID PostFilter(float* out, const float* estimate, const float* reference, ULONG n);

    // mode 0: the raw microphones; mode 1: the low-passed ones.
    VOID CalibrateMicGains(float* first, float* second, ULONG n, LONG mode);
    VOID DelayPrimary(const float* first, ULONG n);
    const float* Window() const { return m_Window; }
    float* ReferencePowerBuffer() { return m_ReferencePower; }
    const float* OutputPower() const { return m_OutputPower; }
    CStftChannel& OutputChannel() { return m_Output; }
    CMicCrossSpectrum* CrossSpectrum() const { return m_Cross; }
    float* ControlBuffer() { return m_Control; }
    float* ReferenceBuffer() { return m_Reference; }
    float EnergyFloor() const { return m_EnergyFloor; }
    CNlmsCanceller* Nlms() const { return m_Nlms; }

private:
    CMicCrossSpectrum* m_Cross = nullptr;
    CNlmsCanceller* m_Nlms = nullptr;
    CTwoChannelPostFilter* m_PostFilter = nullptr;
    CVoiceIirFilter* m_LowPass[2] = {};
    CFloatBlock m_Block;
    float* m_Primary = nullptr;     // H
    float* m_Estimate = nullptr;    // H
    float* m_Reference = nullptr;   // H
    float* m_Control = nullptr;     // H
    float* m_Filtered[2] = {};      // H each
    float* m_History = nullptr;     // D1 (+1)
    float* m_Window = nullptr;      // N
    float* m_ReferencePower = nullptr;  // K
    float* m_OutputPower = nullptr;     // K
    float* m_Gains = nullptr;           // K
    CStftChannel m_Output;
    ULONG m_PrimaryDelay;
    LONG m_CalibrationOn = 1;
    float m_CalibrationFactor = 1.0f;
    float m_EnergyFirst = 0.0f;
    float m_EnergySecond = 0.0f;
    ULONG m_CalibrationCount = 0;
    LONG m_CalibrationState = CalibrationMeasuring;
    float m_EnergyFloor;
    LONG m_PostFilterOn = 1;
};
