// CVoiceClarityNode: speech in the mix made easier to follow, run by the
// output-side mixers in place (IVoiceClarity).
//
// Clarity (level 1..10):
//   stereo  mid = 0.708 (L + R), side = 0.708 (L - R)
//           L + feed x peaks(band(mid)) ---------- delay O ---(+)--> L
//           clarity processor(mid, side) -> high-pass -> x adaptive x wet -+
//           (the same for R)
//   mono    two peaking sections (1750 and 3250 Hz)
//   5 to 8  the centre boosted and through the peaking sections
// Noise suppression (level in dB, 0 off): a suppressor per channel of the
// stereo pair (mono: one), after clarity when both run.
//
//   stream rate        internal rate   hop   window   FFT
//   8000, 16000        same            8 ms  2 hop    2 hop
//   11025, 22050       44100           256   512      1024
//   96000, 192000      48000 (split)   256   512      1024
//   any other          same            256   512      1024
//
// The adaptive wet gain moves between level - 4 dB and max(level - 10, -4)
// dB: down (in 16 s across the range) while the processed speech stands
// out of the mid, up (in 1 s) while it does not.
//
// All memory comes at construction and in Reset; a node that could not
// allocate something is invalid and passes its blocks through.
#pragma once

#include "IirFilter.h"
#include "NodeFactory.h"
#include "NodeStageInterfaces.h"
#include "SpectralFrameProcessor.h"

class CVoiceClarityNode : public TEffectNodeFace<IVoiceClarity> {
public:
    CVoiceClarityNode(ULONG rate, ULONG block, ULONG inputs, ULONG outputs, float gain);
    ~CVoiceClarityNode() override;

    // Everything allocated (the framework's buffers too).
    BOOLEAN IsValid() const { return m_Valid && !PassesThrough(); }
    // Rates and channels again: rebuilds everything (all audio state lost). Returns 1.
    LONG Configure(ULONG streamRate, ULONG inputs, ULONG outputs, ULONG block);

    // IVoiceClarity
    LONG GetLevel() override { return m_Level; }
    VOID SetLevel(LONG level) override;
    LONG GetNoiseSuppressionLevel() override { return m_SuppressionLevel; }
    VOID SetNoiseSuppressionLevel(LONG level) override;

    // Delay of the spectral path (and of the dry path beside it), internal samples.
    ULONG SpectralDelay() const { return m_Delay; }
    float AdaptiveGain() const { return m_AdaptiveGain; }
    float WetGain() const { return m_WetGain; }

protected:
    VOID ProcessBlock(float* const* out, ULONG nOut, float* const* in, ULONG nIn, ULONG hop) override;
    VOID Reset() override;

private:
    enum { kScratchVectors = 10 };
    BOOLEAN ReplaceProcessors();
    BOOLEAN ReplaceRateFilters();
    BOOLEAN BuildPeakFilters();
    VOID ComputePeakSection(ULONG index);
    VOID ClearState();
    VOID FreeObjects();
    VOID ApplyClarity(float* const* out, ULONG nOut, float* const* in, ULONG nIn, ULONG n);
    VOID ApplyStereoClarity(float* const* out, ULONG nOut, float* const* in, ULONG nIn, ULONG n);
    VOID ApplyCentreClarity(float* const* out, ULONG nOut, float* const* in, ULONG nIn, ULONG n);
    VOID ApplyNoiseSuppression(float* const* out, ULONG nOut, float* const* in, ULONG nIn, ULONG n);
    VOID UpdateAdaptiveGain(const float* mid, const float* processed, ULONG n);
    VOID RunPeaks(float* x, ULONG n);

    BOOLEAN m_Valid;
    float m_EnergyFloor;
    ULONG m_Hop;
    ULONG m_Delay;  // window - hop
    float* m_Scratch;
    float* m_Processed;
    float* m_Mid;
    float* m_Side;
    float* m_LeftOut;
    float* m_RightOut;
    float* m_Work;
    float* m_LeftDelay;
    float* m_RightDelay;
    float* m_LeftDry;
    float* m_RightDry;
    float m_SpeechFeedGain;
    float m_AdaptiveGainHigh;
    CSpectralFrameProcessor* m_ClarityProcessor;
    CIirFilter* m_PostFilter;
    float m_CentreGain;
    float m_WetGain;
    LONG m_Level;
    BOOLEAN m_ClarityOn;
    float m_PeakFrequency[2];  // radians per sample
    float m_PeakGain[2];
    float m_PeakBandwidth[2];
    float m_PeakB[2][3];
    float m_PeakA[2][3];
    CIirFilter* m_Peak[2];
    CIirFilter* m_BandFilter;
    float m_StepDown;
    float m_StepUp;
    float m_SpeechRatio;  // dB
    float m_AdaptiveGainLow;
    float m_AdaptiveGain;
    float m_MidEnergy;
    float m_SpeechEnergy;
    BOOLEAN m_AdaptiveOn;
    BOOLEAN m_SuppressionOn;
    CSpectralFrameProcessor* m_Suppressor[2];
    LONG m_SuppressionLevel;
};
