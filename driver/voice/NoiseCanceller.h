// CNoiseCanceller: the two-microphone stage of voice mode 5, microphone 1
// near the mouth, microphone 2 farther away.
//
//   mic 1 -- pre-emphasis e1 --+--> blocking stage (ref) ----------+        +--> delay --> desired
//                              |                                   v        |
//   mic 2 -- pre-emphasis e2 --|--> blocking stage (desired) --> u = e2 - estimate (noise reference)
//                              |                                   |
//                              +-- delay (cancelling stage) --> cancelling stage (ref u) --> out
//   out, u -- de-emphasis --> speech enhancer (Y against U) --> gains --> out
//
// 1 pre-emphasis y = x - 0.95 x[-1] of both microphones;
// 2 the blocking stage adapts (24 taps, step 0.002 scaled by a control)
//   only while the near microphone's band-passed envelope (500 Hz - 3 kHz,
//   slow rise 8 ms / fast fall 3 ms) dominates the far one's (fast rise,
//   slow fall): control 1 above a ratio of 2.828, 0 below 1.414; it starts
//   from the stored taps of the headset (set 1) and a monitor restores them
//   when they drift;
// 3 the cancelling stage (12 ms, 192 taps at 16 kHz; 16 ms, 128 at 8 kHz;
//   step 0.001) removes from the delayed e1 what it predicts from u,
//   frozen for a hop whose smoothed primary energy exceeds 4 x the
//   reference's (speech);
// 4 de-emphasis of the output and of u, then the speech enhancer on their
//   short-time spectra (32 ms, 16 ms hop), told when the band 200 Hz -
//   1.5 kHz of the output stays within 4 x the reference's (noise only).
#pragma once

#include "StftChannel.h"
#include "VoiceStage.h"

class CCancellerStage;
class CVoiceIirFilter;
class CSpeechEnhancer;

class CNoiseCanceller : public CVoiceStage {
public:
    explicit CNoiseCanceller(const VOICE_STAGE_PARAMETERS& parameters);
    ~CNoiseCanceller() override;

    static CVoiceStage* Create(const VOICE_STAGE_PARAMETERS& parameters);

    // Loads the blocking stage's stored taps of a set for the internal rate
    // and turns its monitor on: set 0 monitor mode 0, set 1 mode 1, any
    // other set 1's taps with mode 2.
    VOID SelectBlockingTaps(LONG set);
    // 20 log10 of the level gain (which stays 1: 0 dB).
    float GetLevelGain() const;

    VOID ResetAfterBuild() override;
    float LevelDb() const override { return GetLevelGain(); }

    const CCancellerStage* BlockingStage() const { return m_Blocking; }
    const CCancellerStage* CancellingStage() const { return m_Cancelling; }
    const CSpeechEnhancer* Enhancer() const { return m_Enhancer; }
    const float* NoiseReference() const { return m_NoiseReference; }
    BOOLEAN NoiseOnly() const { return m_NoiseOnly; }
    BOOLEAN CancellingFrozen() const { return m_Frozen; }
    const float* BlockingControl() const { return m_BlockingControl; }

protected:
    VOID ProcessFrame(float* output, float* const* inputs) override;

private:
    VOID UpdateBlockingControl(float* e1, float* e2, ULONG n);
    VOID UpdateCancellingControl(const float* primary, const float* reference, ULONG n);
    VOID Enhance(float* out, const float* reference);

    CSpeechEnhancer* m_Enhancer = nullptr;
    CCancellerStage* m_Blocking = nullptr;
    CCancellerStage* m_Cancelling = nullptr;
    CVoiceIirFilter* m_BandPass[2] = {};
    CFloatBlock m_Block;
    float* m_Window = nullptr;          // N
    float* m_OutputPower = nullptr;     // K
    float* m_ReferencePower = nullptr;  // K
    float* m_Gains = nullptr;           // K
    float* m_Filtered[2] = {};          // H each
    float* m_NoiseReference = nullptr;  // H
    float* m_BlockingControl = nullptr; // H
    float* m_CancellingControl = nullptr;  // H
    float* m_Estimate = nullptr;        // H
    CStftChannel m_OutputChannel;
    CStftChannel m_ReferenceChannel;
    float m_PreEmphasis[2] = {};   // last raw sample of each microphone
    float m_DeEmphasis[2] = {};    // last output and reference
    float m_Envelope[2] = {};
    float m_SlowCoefficient;
    float m_FastCoefficient;
    float m_PrimaryEnergy[2] = {};     // current, previous
    float m_ReferenceEnergy[2] = {};
    float m_SmoothedPrimary;
    float m_SmoothedReference;
    float m_BandOutput;
    float m_BandReference;
    ULONG m_Band200 = 0;
    ULONG m_Band1500 = 0;
    BOOLEAN m_NoiseOnly = TRUE;
    BOOLEAN m_Frozen = FALSE;
    float m_LevelGain = 1.0f;
    BOOLEAN m_LevelTracking = FALSE;
};
