// CSfxEngine: the SFX virtualiser's convolution engine, a CEffectNode at
// 44100 Hz in 512-frame blocks.
//
//   inputs FL FR C LFE BL BR [SL SR]
//     8 inputs: BL' = 0.871 BL + 0.49 BR + SL, BR' = 0.49 BL + 0.871 BR + SR
//   sources 0 FL+LFE, 1 FR+LFE, 2 C, 3 BL', 4 BR'  (2 inputs: left, right)
//     each: 1024-sample frame [previous block, this block] -> real FFT
//   left  = sum_s X_s H(s, left)  over 2 early partitions (1024 taps)
//         + Y G(left)             over the tail's partitions, Y = the sum of
//   right = the same                the sources two blocks ago (tap 1024 on)
//     -> inverse FFT, second half x 2 (overlap-save) -> crosstalk stage
//
// Uniformly partitioned overlap-save convolution: 512-tap partitions
// zero-padded to 1024 and transformed once when a filter set loads; per
// block 5 forward transforms (2 for stereo input), 2 inverse, 10 early and
// 2 x (tail partitions) spectrum products. Filters come from
// SfxFilterSetTable; every spectrum, ring and history lives in one
// allocation made at construction, so a block allocates nothing.
#pragma once

#include "EffectNode.h"
#include "SfxCrosstalk.h"

namespace kx::dsp {
struct RealFftSetup;
}

inline constexpr ULONG kSfxRate = 44100;
inline constexpr ULONG kSfxBlock = 512;
inline constexpr ULONG kSfxTransform = 2 * kSfxBlock;
inline constexpr ULONG kSfxSources = 5;
inline constexpr ULONG kSfxEarlyPartitions = kSfxEarlyTaps / kSfxBlock;
inline constexpr ULONG kSfxMaxTailPartitions = kSfxMaxTailTaps / kSfxBlock;
inline constexpr ULONG kSfxHistoryChannels = 6;

class CSfxEngine : public CEffectNode {
public:
    // Prepares the transform and the filter memory, loads length class 1
    // with set 29, sets the crosstalk stage to pass-through, then the node
    // part for 44100 Hz, 512 frames, 6 inputs and 2 outputs.
    CSfxEngine();
    ~CSfxEngine() override;

    // FALSE when its memory or transform could not be made.
    BOOLEAN IsValid() const { return m_Memory && m_Fft && m_FftWork; }

    // External rate and channel counts; the node is configured again and
    // reset (all audio state is dropped).
    VOID SetFormat(ULONG rate, ULONG inputs, ULONG outputs);
    // Room 0 -> length class 3, room 2 -> class 1, any other -> class 2; an
    // id without a set becomes 24.
    VOID SelectRoom(LONG room, LONG setId);
    // Loads the set's filters; an unknown class or id loads nothing.
    VOID LoadFilterSet(LONG lengthClass, LONG setId);
    VOID SetCrosstalkFilter(LONG span) { m_Crosstalk.SetSpan(span); }

    LONG LengthClass() const { return m_LengthClass; }
    LONG FilterSetId() const { return m_FilterSetId; }
    LONG TailPartitions() const { return m_TailPartitions; }
    LONG CrosstalkSpan() const { return m_Crosstalk.Span(); }
    ULONG CrosstalkTaps() const { return m_Crosstalk.TapCount(); }

protected:
    VOID ProcessBlock(float* const* out, ULONG nOut, float* const* in, ULONG nIn, ULONG block) override;
    // Zeroes histories, rings, accumulators and ring indices; the filters stay.
    VOID Reset() override;

private:
    VOID BuildFilters(const SFX_FILTER_SET_ROW& row);
    VOID TransformPartition(const SFX_TAPS& taps, ULONG partition, float* slot);
    float* EarlySpectrum(ULONG filter, ULONG partition) const;
    float* TailSpectrum(ULONG ear, ULONG partition) const;
    float* SourceSpectrum(ULONG source, ULONG ringSlot) const;
    float* TailRingSlot(ULONG slot) const;
    float* History(ULONG channel) const;

    LONG m_LengthClass;
    LONG m_FilterSetId;
    LONG m_EarlyPartitions;
    LONG m_TailPartitions;
    CSfxCrosstalk m_Crosstalk;
    kx::dsp::RealFftSetup* m_Fft;
    PVOID m_FftWork;
    float* m_Memory;  // every spectrum, ring, accumulator and history
    float* m_Left;
    float* m_Right;
    ULONG m_SourceIndex;  // 0..1
    ULONG m_TailIndex;    // 0..tail partitions - 1
};
