// CMinimumTracker: the noise power of each bin by minimum statistics. The
// spectrum is smoothed over time with a factor that drops where the bin's
// posterior SNR moves (so speech onsets pass quickly into the smoothed
// power P and noise is averaged long); the minima of 2 P over U = 8
// sub-windows of V frames (about 192 ms each) give the noise N, never
// above P. Bins lo..M-1 are tracked; memory is one block from EngineAlloc.
#pragma once

#include "EngineAlloc.h"

inline constexpr ULONG kTrackerSubWindows = 8;

class CMinimumTracker : public CEngineObject {
public:
    // hopMs: the hop in milliseconds; energyFloor: the smallest noise power.
    CMinimumTracker(ULONG bins, ULONG firstBin, float hopMs, float energyFloor);
    ~CMinimumTracker();
    CMinimumTracker(const CMinimumTracker&) = delete;
    CMinimumTracker& operator=(const CMinimumTracker&) = delete;

    BOOLEAN IsValid() const { return m_Memory != nullptr; }
    // Back to the state before the first spectrum.
    VOID Clear();
    // One hop's (smoothed) power spectrum, bins lo..M-1 read.
    VOID Update(const float* spectrum);

    const float* Noise() const { return m_Noise; }
    const float* SmoothedPower() const { return m_Power; }
    const float* PosteriorSnr() const { return m_Posterior; }
    ULONG FramesPerSubWindow() const { return m_FramesPerSubWindow; }

private:
    VOID EndSubWindow();

    ULONG m_Bins;   // M
    ULONG m_First;  // lo
    ULONG m_FramesPerSubWindow;  // V
    float m_EnergyFloor;
    BOOLEAN m_Initialised;
    float m_CorrectedAlpha;
    ULONG m_Frame;      // frames of the current sub-window
    ULONG m_SubWindow;  // index of the current sub-window
    float* m_Memory;
    float* m_Power;      // P
    float* m_Posterior;  // P / N
    float* m_Noise;      // N
    float* m_Minima[kTrackerSubWindows];
    UCHAR* m_NewMinimum;
    UCHAR* m_LocalMinimum;
};
