// Per-channel output-rate converters and the 16-bit dither of the effect
// chain. Plain objects from EngineAlloc, one per device channel; none of
// them allocates or branches on settings while processing.
//
//   CInterpolator4x  128 frames at 44.1/48 kHz -> 512 at 176.4/192 kHz
//   CDecimator6x     48 kHz -> 8 kHz, 21 or 22 outputs per 128 inputs
//   CDitherState     requantises to 16-bit steps with triangular dither
//                    and error feedback
//
// The 2x step (48 -> 96, 44.1 -> 88.2 kHz) is the engine's half-band
// upsampler (HalfBandUp of RateConverter.h), run over the chain's work
// channels and their history.
#pragma once

#include "EngineAlloc.h"

#include <cstddef>

inline constexpr ULONG kInterpolatorHistory = 31;
inline constexpr ULONG kInterpolatorRows = 31;
inline constexpr ULONG kInterpolatorBlock = 128;
inline constexpr ULONG kDecimatorTaps = 72;
inline constexpr ULONG kDecimatorFactor = 6;
inline constexpr ULONG kDitherBlock = 512;

// Rows t = 1..31 of the three interpolating phases, columns phase 3, 2, 1.
extern const float g_Interpolator4xRows[kInterpolatorRows][3];
// Tap 0 (oldest sample) of phases 1, 2, 3.
extern const float g_Interpolator4xFirstTap[3];
extern const float g_Decimator6xTaps[kDecimatorTaps];

class CInterpolator4x : public CEngineObject {
public:
    CInterpolator4x();
    // 128 inputs, 512 outputs; out[4j] is in[j - 16] (window sample j + 15).
    VOID Process(const float* in, float* out);

private:
    float m_Window[kInterpolatorHistory + kInterpolatorBlock];
};

class CDecimator6x : public CEngineObject {
public:
    CDecimator6x() { Init(); }
    VOID Init();
    // Returns the outputs written (count / 6 rounded by the carried phase).
    ULONG Process(const float* in, float* out, ULONG count);

private:
    float m_History[256];
    const float* m_Taps;
    ULONG m_TapCount;
    ULONG m_Phase;
    UCHAR m_Position;
};

class CDitherState : public CEngineObject {
public:
    CDitherState() : m_Error(0), m_Seed(1) {}
    // `count` (at most kDitherBlock) samples in 16-bit scale; out holds
    // whole numbers in -32768..32767. in and out may be the same buffer.
    VOID Process(const float* in, float* out, ULONG count = kDitherBlock);

private:
    // The C library's generator (0..32767), one sequence per channel.
    LONG NextRandom()
    {
        m_Seed = m_Seed * 214013u + 2531011u;
        return static_cast<LONG>((m_Seed >> 16) & 0x7FFF);
    }
    LONG m_Error;
    ULONG m_Seed;
};
