// CPitchShifter: shifts a planar block by whole semitones (-12..+12)
// without changing its length. Each block is resampled by the level's
// 16.16 step (linear interpolation), then the splicer restores the
// duration by dropping (level below 0) or repeating (above 0) one pitch
// period at a time, each splice a one-period linear cross-fade. The period
// comes from a search on the first channel; every channel is cut at the
// same places.
//
//   block --load (16-bit)--> [input: 2 history + block]
//         --resample x step--> [resampled: 2 maxLag + 2 block]
//         --splice--> [output: 4 block + 4 maxLag, starts half full of silence]
//         --emit--> block
//
// Latency: the output starts with 2 x block + 2 x maxLag samples of
// silence, so level 0 gives the input back exactly that much later. The
// first block's resampler starts behind the two (silent) history samples,
// so they add nothing to it.
//
// All memory comes from Init (one EngineAlloc block); processing allocates
// nothing. Calls of any length are processed in pieces of at most one
// block. The level changes at the start of a block.
#pragma once

#include "EngineAlloc.h"
#include "SettingsInterfaces.h"  // kPitchShiftMaxLevel, ClampPitchShiftLevel

class CEngineParameters;

inline constexpr ULONG kPitchShiftMaxChannels = 8;
inline constexpr ULONG kUnitPitchStep = 65536;  // 16.16

// Init's search modes: the microphone objects' (voice, lags 300..450) and
// the render chain's (music, lags 500..750).
inline constexpr ULONG kPitchSearchVoice = 0;
inline constexpr ULONG kPitchSearchMusic = 1;

// The 16.16 resampling step of each level -12..+12: the nearest integer to
// 65536 x 2^(level / 12).
extern const ULONG kSemitoneStepTable[2 * kPitchShiftMaxLevel + 1];

class CPitchShifter : public CEngineObject {
public:
    // owner: the settings record whose karaoke pitch level Init takes as
    // the requested level (the render chain's), or null.
    explicit CPitchShifter(CEngineParameters* owner = nullptr);
    ~CPitchShifter();
    CPitchShifter(const CPitchShifter&) = delete;
    CPitchShifter& operator=(const CPitchShifter&) = delete;

    // 0 for a channel count other than 2, 4, 6 or 8, a block of 0, or when
    // the allocation fails; 1 on success, and at once (keeping the first
    // configuration) when already initialised.
    ULONG Init(ULONG channels, ULONG block, ULONG mode);
    VOID FreeBuffers();
    // Clamped to -12..+12; takes effect at the next block.
    VOID SetLevel(LONG semitones);

    // In place on `channels` planar channels of Init; return `count`.
    ULONG ProcessFloat(float* const* channels, ULONG count);
    ULONG ProcessInt16(SHORT* const* channels, ULONG count);

    BOOLEAN IsInitialised() const { return m_Initialised; }
    LONG RequestedLevel() const { return m_RequestedLevel; }
    LONG ActiveLevel() const { return m_ActiveLevel; }
    ULONG Step() const { return m_Step; }
    ULONG MinLag() const { return m_MinLag; }
    ULONG MaxLag() const { return m_MaxLag; }
    // Samples of silence the output starts with.
    ULONG Latency() const { return m_OutputLength / 2; }

private:
    template <typename T>
    ULONG Process(T* const* channels, ULONG count);
    VOID TakeLevel();
    // The input stage (count new samples behind the history) -> resampled.
    VOID Resample(ULONG count);
    VOID Splice();
    // Period of the first channel's resampled signal from `offset`.
    ULONG FindPeriod(ULONG offset) const;
    VOID CopyStraight(ULONG from, ULONG n);
    // Writes d samples (j = 0..d-1) fading from first[j] to second[j].
    VOID CrossFade(ULONG first, ULONG second, ULONG d);

    SHORT* m_Buffer;
    SHORT* m_Input[kPitchShiftMaxChannels];
    SHORT* m_Resampled[kPitchShiftMaxChannels];
    SHORT* m_Output[kPitchShiftMaxChannels];
    ULONG m_Channels;
    ULONG m_Block;
    ULONG m_ResampledLength;
    ULONG m_OutputLength;
    ULONG m_TotalLength;
    ULONG m_Phase;  // 16.16 within the input stage
    ULONG m_ResampledCount;
    ULONG m_OutputCount;
    LONG m_ActiveLevel;
    LONG m_RequestedLevel;
    ULONG m_Step;
    ULONG m_InverseStep;  // 2^31 / step
    ULONG m_MinLag;
    ULONG m_MaxLag;
    ULONG m_SpliceInterval;
    ULONG m_Period;
    ULONG m_CopyCount;
    BOOLEAN m_Initialised;
    CEngineParameters* m_Owner;
};
