// CEffectNode: the base of every block-processing node of the effect-node
// library.
//
//   caller's planar channels, any length, external rate
//     -> input block buffers (external block) ----------------------+
//        ConvertIn: decimate / copy / interpolate                    |
//     -> internal inputs (internal block, internal rate)             | split band:
//        ProcessBlock (the derived node)                             | high-pass at the
//     -> internal outputs                                            | lower Nyquist,
//        ConvertOut: interpolate / copy / decimate                   | delayed to line up
//     -> output block buffers <-----------------------(+)------------+
//     -> caller's channels, one external block later
//
// The node frames the caller's audio into external blocks, converts each
// block to its internal rate by an integer ratio, runs ProcessBlock once per
// block, converts back and hands the result out while the next block is
// collected. Its delay is exactly one external block at equal rates; with
// resampling, 128 samples of the higher rate more (the look-ahead of the
// two zero-phase filters), plus the derived node's own delay. In split-band
// mode (set by the derived node before Configure, ratios 2..4) only the low
// band is processed; the band above the lower rate's Nyquist frequency is
// high-passed at the external rate and delayed by the resampler's delay
// plus the node's latency x ratio, so it lines up with the low band.
//
// Configure allocates everything; Process allocates nothing. A ratio beyond
// the Butterworth table (above 4) or an internal block of no samples leaves
// the node in pass-through: Process copies its inputs to its outputs at
// once and ProcessBlock never runs. Allocation failures are not reported:
// a missing buffer makes the node pass through the same way.
//
// Derived classes set the external rate, internal rate and internal block,
// call Configure, then their own Reset.
#pragma once

#include "BlockResampler.h"
#include "DelayLine.h"
#include "ZeroPhaseFilter.h"

inline constexpr ULONG kNodeMaxChannels = 8;
// Added to every input sample, times the node's gain, against denormals.
inline constexpr float kNodeDenormalOffset = 1e-10f;

class CEffectNode : public CEngineObject {
public:
    // The rate argument is not kept (the derived node sets its rates).
    CEffectNode(ULONG rate, ULONG requestedBlock, ULONG inputs, ULONG outputs, float gain);
    virtual ~CEffectNode();
    CEffectNode(const CEffectNode&) = delete;
    CEffectNode& operator=(const CEffectNode&) = delete;

    // Derives the external block and the conversion from the rates and the
    // internal block, drops every buffer and allocates them again (all audio
    // state is lost).
    VOID Configure();
    // Frames of planar audio at the external rate; out and in may be the same
    // channels. Returns the blocks completed by this call.
    ULONG Process(float* const* out, ULONG nOut, const float* const* in, ULONG nIn, ULONG frames);
    // Silence without freeing: block buffers, resamplers, split-band filters
    // and delay lines; the internal buffers are left as they are.
    VOID ClearBuffers();
    // The derived node's own delay in internal samples (split band only).
    // Up to the latency capacity the high band's delay lines take the new
    // delay without allocating.
    VOID SetLatency(ULONG latency);
    VOID FreeBuffers();

    ULONG ExternalRate() const { return m_ExternalRate; }
    ULONG ExternalBlock() const { return m_ExternalBlock; }
    ULONG InternalRate() const { return m_InternalRate; }
    ULONG InternalBlock() const { return m_InternalBlock; }
    ULONG WindowLength() const { return m_WindowLength; }
    ULONG TransformLength() const { return m_TransformLength; }
    BOOLEAN SplitBand() const { return m_SplitBand; }
    ULONG Inputs() const { return m_Inputs; }
    ULONG Outputs() const { return m_Outputs; }
    LONG Direction() const { return m_Direction; }
    ULONG Ratio() const { return m_Ratio; }
    BOOLEAN PassesThrough() const { return m_PassThrough; }
    ULONG HighBandDelay() const { return m_HighBandDelay; }
    ULONG Latency() const { return m_Latency; }
    // Delay from input to output in external samples, without the derived
    // node's own delay.
    ULONG FrameworkDelay() const;

protected:
    // One internal block of nIn inputs into nOut outputs.
    virtual VOID ProcessBlock(float* const* out, ULONG nOut, float* const* in, ULONG nIn, ULONG block) {}
    virtual VOID Reset() {}
    // Channel counts of a derived node's own Configure, limited to 1..8.
    VOID SetChannels(ULONG inputs, ULONG outputs);

    ULONG m_ExternalRate;
    ULONG m_ExternalBlock;
    ULONG m_InternalRate;
    ULONG m_InternalBlock;
    // Frame and transform lengths of nodes that analyse in frames; the
    // framework does not read them.
    ULONG m_WindowLength;
    ULONG m_TransformLength;
    ULONG m_Inputs;
    ULONG m_Outputs;
    float m_Gain;
    BOOLEAN m_SplitBand;
    ULONG m_RequestedBlock;
    // The longest latency the derived node will set once configured (set
    // before Configure; 0: the latency at Configure).
    ULONG m_LatencyCapacity;

private:
    VOID ConvertIn();
    VOID ConvertOut(ULONG nOut);
    VOID PassThrough(float* const* out, ULONG nOut, const float* const* in, ULONG nIn, ULONG frames);
    BOOLEAN Allocated() const;
    // The high band runs: split mode at a ratio with a high-pass row.
    BOOLEAN SplitActive() const;

    ULONG m_Phase;  // frames handed in so far, modulo the external block
    ULONG m_Fill;   // frames of the current block collected
    float* m_InputBlock[kNodeMaxChannels];
    float* m_OutputBlock[kNodeMaxChannels];
    LONG m_Direction;
    ULONG m_Ratio;
    BOOLEAN m_PassThrough;
    CZeroPhaseFilter* m_HighBandFilter[kNodeMaxChannels];
    CBlockResampler* m_Resampler[kNodeMaxChannels];
    float* m_HighBandBuffer[kNodeMaxChannels];
    float* m_InternalIn[kNodeMaxChannels];
    float* m_InternalOut[kNodeMaxChannels];
    CDelayLine* m_HighBandLine[kNodeMaxChannels];
    ULONG m_HighBandDelay;
    ULONG m_Latency;
};
