// The two virtual bass nodes: bass harmonics added to the front pair so
// that low notes are heard on small transducers. Both share one frame:
//
//   every input --> dry delay (the processor's latency) --> out
//   bass = 1 channel: in[0]; 2: L + R; 4, 6, 8: 0.5 x the sum of all
//   processor(bass) --(x mix gain with 4..8 channels)--> (+) out[0], out[1]
//
// CVirtualBassFilterBank runs the harmonic bass generator (mode 0),
// CVirtualBassBlock the spectral bass enhancer (mode 1).
//
//   stream rate     filter bank            block node (rate, hop, window, FFT)
//   8000, 16000     32000, 256             -
//   8000, 11025     -                      stream, 64, 128, 512
//   16000, 22050    -                      stream, 128, 256, 512
//   11025, 22050    44100, 256             -
//   96000, 192000   48000, 256, split      48000, 256, 512, 1024, split
//   any other       stream rate, 256       stream, 256, 512, 1024
//
// The dry delay of the filter bank follows the cut-off's generator delay;
// its lines are made for the longest, so a cut-off change between blocks
// allocates nothing. A level L gives the processor an output gain of
// L / 10 in both nodes.
#pragma once

#include "BassHarmonicGenerator.h"
#include "EffectNode.h"
#include "SpectralBassEnhancer.h"

inline constexpr float kVirtualBassMixGain = 2.0f;

// What the two nodes share: the dry lines, the bass mix and the frame.
class CVirtualBassFrame : public CEffectNode {
public:
    CVirtualBassFrame(ULONG rate, ULONG block, ULONG inputs, ULONG outputs, float gain);
    ~CVirtualBassFrame() override;

    BOOLEAN IsValid() const { return m_Ready && !PassesThrough(); }
    // Rates, blocks and channels again; rebuilds everything. Returns 1.
    LONG Configure(ULONG rate, ULONG inputs, ULONG outputs, ULONG block);
    VOID SetMixGain(float gain) { m_MixGain = gain; }
    float MixGain() const { return m_MixGain; }
    virtual VOID SetLevel(float level) = 0;
    virtual BOOLEAN SetCutOff(LONG hz) = 0;
    LONG CutOff() const { return m_CutOff; }
    float Level() const { return m_Level; }
    // The dry path's delay in internal samples.
    ULONG DryDelay() const { return m_DryLine[0] ? m_DryLine[0]->Delay() : 0; }

protected:
    // The node's rate table: internal rate, block, window, transform, split.
    virtual VOID ChooseRates(ULONG streamRate) = 0;
    // Makes the processor for the internal rate; FALSE when memory runs out.
    virtual BOOLEAN MakeProcessor() = 0;
    virtual VOID FreeProcessor() = 0;
    virtual VOID ClearProcessor() = 0;
    // The processor's latency (the dry delay) and the longest it can have.
    virtual ULONG ProcessorDelay() const = 0;
    virtual ULONG MaximumProcessorDelay() const = 0;
    // n samples of the bass signal (mono or a left/right pair) into bass harmonics.
    virtual const float* RunProcessor(const float* left, const float* right, ULONG n) = 0;

    VOID Reset() override;
    VOID ProcessBlock(float* const* out, ULONG nOut, float* const* in, ULONG nIn, ULONG n) override;
    // The dry lines follow the processor's delay (no allocation).
    VOID FollowProcessorDelay();

    float m_MixGain;
    float m_Level;
    LONG m_CutOff;

private:
    VOID FreeFrame();

    float* m_Mix;  // 2 x internal block
    CDelayLine* m_DryLine[kNodeMaxChannels];
    BOOLEAN m_Ready;
};

class CVirtualBassFilterBank : public CVirtualBassFrame {
public:
    CVirtualBassFilterBank(ULONG rate, ULONG block, ULONG inputs, ULONG outputs, float gain);
    ~CVirtualBassFilterBank() override;
    VOID SetLevel(float level) override;
    BOOLEAN SetCutOff(LONG hz) override;
    const CBassHarmonicGenerator* Generator() const { return m_Generator; }

protected:
    VOID ChooseRates(ULONG streamRate) override;
    BOOLEAN MakeProcessor() override;
    VOID FreeProcessor() override;
    VOID ClearProcessor() override;
    ULONG ProcessorDelay() const override;
    ULONG MaximumProcessorDelay() const override;
    const float* RunProcessor(const float* left, const float* right, ULONG n) override;

private:
    CBassHarmonicGenerator* m_Generator;
};

class CVirtualBassBlock : public CVirtualBassFrame {
public:
    CVirtualBassBlock(ULONG rate, ULONG block, ULONG inputs, ULONG outputs, float gain);
    ~CVirtualBassBlock() override;
    VOID SetLevel(float level) override;
    BOOLEAN SetCutOff(LONG hz) override;
    const CSpectralBassEnhancer* Enhancer() const { return m_Enhancer; }

protected:
    VOID ChooseRates(ULONG streamRate) override;
    BOOLEAN MakeProcessor() override;
    VOID FreeProcessor() override;
    VOID ClearProcessor() override;
    ULONG ProcessorDelay() const override { return m_InternalBlock; }
    ULONG MaximumProcessorDelay() const override { return m_InternalBlock; }
    const float* RunProcessor(const float* left, const float* right, ULONG n) override;

private:
    CSpectralBassEnhancer* m_Enhancer;
};
