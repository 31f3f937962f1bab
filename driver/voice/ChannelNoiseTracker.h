// CChannelNoiseTracker: minimum-statistics noise tracking of one channel
// of the speech enhancer, on its warped frequency scale.
//
// The power is smoothed with a per-bin factor alpha = max(0.3, 0.98 ac /
// ((g - 1)^2 + 1)) (g the last a-posteriori SNR, ac a correction that
// follows how far the smoothed total strays from the frame's). Twice the
// smoothed power is searched for minima in 8 sub-windows of 240 / hop ms
// frames (15 at 16 ms, 1.92 s in all): within a sub-window the noise
// follows its minimum down; when it closes the noise becomes the least of
// the 8 minima, and a bin whose minimum kept falling inside the sub-window
// may take that sub-window's minimum when it lies within 1.2 x the noise.
// The first frame only initialises (power and noise = the frame's power)
// and the first sub-window closes at once.
#pragma once

#include "FloatBlock.h"
#include "PoolNew.h"

inline constexpr ULONG kTrackerSubWindows = 8;
inline constexpr ULONG kTrackerFirstBin = 3;  // bins below take no part in the correction

class CChannelNoiseTracker : public CPoolObject {
public:
    // bins: the warped scale's; floor: the power floor of divisions.
    CChannelNoiseTracker(ULONG bins, float hopMs, float floor);

    BOOLEAN IsValid() const { return m_Valid; }
    VOID Update(const float* power);
    VOID Reset();

    const float* Smoothed() const { return m_Smoothed; }   // P
    const float* Noise() const { return m_Noise; }         // lambda
    const float* Posteriori() const { return m_Posteriori; }
    ULONG SubWindowFrames() const { return m_SubWindowFrames; }

private:
    VOID Initialise(const float* power);
    VOID CloseSubWindow();

    ULONG m_Bins;
    ULONG m_SubWindowFrames;
    float m_Floor;
    float m_Correction;  // ac
    ULONG m_Count;
    ULONG m_Slot;
    BOOLEAN m_Started;
    CFloatBlock m_Block;
    float* m_Smoothed = nullptr;
    float* m_Noise = nullptr;
    float* m_Posteriori = nullptr;
    float* m_NewMinimum = nullptr;   // 1 where this frame set the sub-window's minimum
    float* m_LocalMinimum = nullptr; // marks
    float* m_Minima = nullptr;       // kTrackerSubWindows x bins
    BOOLEAN m_Valid;
};
