// CEchoDelayEstimator: the bulk delay from the far-end reference to the
// microphone, for the echo cancellers' alignment.
//
// Both signals are low-passed (800 Hz) and decimated to 4 kHz: 64 samples
// per 16 ms hop, 1024 (256 ms) per estimate. The reference block is kept
// behind the last 128 reference samples (32 ms) of the block before, so a
// reference leading the microphone by 0 .. 32 ms lies inside the window.
// An estimate, when the reference is active (mean square >= L^2 1e-6):
//   1 the normalised correlation |sum r m| / sum |r m| over 128 lags must
//     reach 0.7 somewhere;
//   2 then the phase transform of the Hann-windowed blocks (1024 points)
//     gives the lag of its first maximum (lags past 512 are negative);
//   3 the delay = lag / 4 ms (truncated) + 32 ms, kept when 1 <= d < 32 ms.
// Nine kept delays give their median; Feed answers it from then on (0
// until then) and the next nine give the next one.
#pragma once

#include "FloatBlock.h"
#include "PoolNew.h"

class CFftCache;
class CVoiceIirFilter;

inline constexpr ULONG kEchoDelayEstimates = 9;

class CEchoDelayEstimator : public CPoolObject {
public:
    CEchoDelayEstimator(CFftCache* fft, ULONG rate, float scale);
    ~CEchoDelayEstimator();

    BOOLEAN IsValid() const { return m_Valid; }
    // One hop of each signal at the input rate; returns the median in ms
    // (0 until nine delays were kept).
    float Feed(const float* reference, const float* microphone);
    VOID Reset();

    float Median() const { return m_Median; }
    ULONG Accepted() const { return m_Count; }
    // The last estimate in ms (0 when none was made or kept).
    float LastEstimate() const { return m_LastEstimate; }
    float LastCorrelation() const { return m_LastPeak; }

private:
    VOID Estimate();
    float PhaseTransformLag();

    CFftCache* m_Fft;
    ULONG m_Rate;
    ULONG m_Factor;
    ULONG m_HopSamples;
    float m_DivisionFloor;
    float m_ActivityFloor;
    CVoiceIirFilter* m_Decimator[2] = {};  // reference, microphone
    CFloatBlock m_Block;
    float* m_Microphone = nullptr;   // 1024
    float* m_Reference = nullptr;    // 128 history + 1024
    float* m_Correlation = nullptr;  // 128
    float* m_Window = nullptr;       // 1024
    float* m_Re[2] = {};             // 1024 each
    float* m_Im[2] = {};
    float* m_HopWork = nullptr;      // one hop at the input rate
    float m_Kept[kEchoDelayEstimates];
    ULONG m_Count;
    ULONG m_Filled;   // decimated samples of the current block
    ULONG m_Phase;    // decimation phase across hops
    float m_Median;
    float m_LastEstimate;
    float m_LastPeak;
    BOOLEAN m_Valid;
};
