// CPl2xDecoder: the steered Lt/Rt matrix decoder that the output stage
// hosts. A thin wrapper around CPl2xCore: it scales the float block into
// double working channels, runs the core in place, applies the mode's
// side and back delays and the output scale, and high-passes the side (and
// back) channels at 80 Hz.
//
//   in L, R --x 2^-15--> [working L..Rb] --core--> delays --x 32768 (46286 boosted)--> out
//                                                          side/back --LR4 80 Hz high band--> out
//
// Blocks of any length are decoded in runs of at most 128 frames; the
// delay lines are sized for the rate the node runs at (20 ms plus a run).
// The second node (add flag) decodes a side pair into the side channels
// and adds its surrounds into the backs, without delays or crossover.
#pragma once

#include "BassManager.h"
#include "DecoderStageInterfaces.h"
#include "EngineAlloc.h"
#include "Pl2xCore.h"

class CEngineParameters;

inline constexpr ULONG kPl2xRunFrames = 128;
inline constexpr ULONG kPl2xMaximumMode = 10;
inline constexpr ULONG kPl2xMaximumDimension = 14;
inline constexpr ULONG kPl2xMaximumCentreWidth = 7;
inline constexpr ULONG kPl2xLongestDelayMs = 20;
inline constexpr float kPl2xOutputScale = 32768.0f;
inline constexpr float kPl2xBoostedScale = 46286.0f;  // +3 dB

class CPl2xDecoder final : public IPl2xDecoderStage, public CEngineObject {
public:
    explicit CPl2xDecoder(CEngineParameters* params);

    ULONG Init(ULONG outputCode, BOOLEAN add, ULONG rate, ULONG contextChannels) override;
    ULONG SetEnable(LONG on) override;
    ULONG SetMode(ULONG mode) override;
    ULONG SetDimension(ULONG value) override;
    ULONG SetCenterWidth(ULONG value) override;
    ULONG SetPanorama(ULONG flag) override;
    ULONG SetOutputLayout(const PL2X_LAYOUT* layout) override;
    ULONG Process(float* const* input, float* const* output, ULONG frames, BOOLEAN add) override;
    VOID Destroy() override;
    VOID FreeBuffers();

    // What tests look at.
    const CPl2xCore& Core() const { return m_Core; }
    ULONG Mode() const { return m_Mode; }
    ULONG Dimension() const { return m_Dimension; }
    ULONG CentreWidth() const { return m_CentreWidth; }
    ULONG DelayCapacity() const { return m_DelayCapacity; }

private:
    VOID ClearHistories();
    USHORT SwitchWord() const;
    VOID RunCore(float* const* input, ULONG frames);
    VOID ApplyDelays(float* const* output, ULONG frames, ULONG sideMs, ULONG backMs, float scale);
    VOID Delay(ULONG line, const double* source, float* destination, ULONG frames, ULONG delay, float scale);
    VOID Crossover(float* const* output, ULONG frames);

    CEngineParameters* m_Params;
    ULONG m_OutputCode;
    BOOLEAN m_Add;
    ULONG m_Rate;
    ULONG m_ContextChannels;
    LONG m_Enable;
    ULONG m_Mode;
    ULONG m_Dimension;
    ULONG m_CentreWidth;
    ULONG m_Panorama;
    PL2X_LAYOUT m_Layout;
    ULONG m_RateCode;
    double m_OutputGain;
    double m_Work[kPl2xCoreChannels][kPl2xRunFrames];
    // Ls, Rs, Lb, Rb delay lines of m_DelayCapacity values each.
    double* m_DelayMemory;
    double* m_DelayLine[4];
    ULONG m_DelayCapacity;
    // 80 Hz high-pass (two cascaded Butterworth sections) of the side and
    // back channels; the low band of the crossover is not needed.
    BIQUAD m_HighPass;
    BIQUAD_STATE* m_CrossoverState;  // [4][2]
    ULONG m_CrossoverCount;
    CPl2xCore m_Core;
};

ULONG CreatePl2xDecoder(CEngineParameters* params, IPl2xDecoderStage** decoder);
