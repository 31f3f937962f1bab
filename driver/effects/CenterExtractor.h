// surround::CCenterExtractor: finds the part of a stereo pair that sits in
// the middle (dialogue) and returns it, band-limited, for the centre.
//
//   L' = FL + 0.707 C, R' = FR + 0.707 C
//     -> detector high-pass and low-pass (in place)
//     -> block sums of |L'|, |R'|, |L' + R'|, |L' - R'|, smoothed
//     -> left/right dominance h, front dominance d, each through four
//        one-pole smoothers (0.002, 0.008, 0.025, 0.25) of which the
//        larger of |h| and |d| picks one
//     -> gain pair from the grid (bilinear in C = h and D = d), followed
//        per sample: g = 0.9048374 g + 0.09516259 target
//     -> (g1 L' + g2 R') x level [-> output high-pass, limiter]
#pragma once

#include "BlockIirFilter.h"
#include "HrtfConvolver.h"

namespace surround {

class CCenterExtractor {
public:
    static constexpr ULONG kMagic = 0x40004000;

    // Init's words: wide scale, level 0, output filter-and-limit off.
    VOID Init();
    // Words of an extractor used before Init: level 0, filter-and-limit on.
    VOID InitFallback();
    BOOLEAN IsInitialised() const { return m_Magic == kMagic; }
    // Clamped to 0..2.
    VOID SetLevel(float level);
    float Level() const { return m_Level; }
    VOID SetOutputFilterAndLimit(BOOLEAN on) { m_FilterAndLimit = on; }

    // left, right: L' and R' (512 samples, filtered in place); out: the
    // extracted centre.
    VOID Process(float* left, float* right, float* out);

    // The gain pair for dominances c (-1..1) and d (0..1), from the grid.
    static VOID GridGains(float c, float d, float* g1, float* g2);
    float Dominance() const { return m_C; }
    float FrontDominance() const { return m_D; }

private:
    VOID Start(BOOLEAN wideScale, BOOLEAN filterAndLimit);
    VOID Clear();

    ULONG m_Magic;
    BOOLEAN m_WideScale;
    BOOLEAN m_FilterAndLimit;
    float m_Level;
    float m_Sums[4];          // smoothed |L|, |R|, |L + R|, |L - R|
    float m_HSmoothers[4];
    float m_DSmoothers[4];
    float m_C, m_D;
    float m_Gain[2];
    double m_DetectorState[2][2][BlockIirStateValues(2)];  // channel, filter
    double m_OutputState[BlockIirStateValues(2)];
    CPeakLimiter m_PeakLimiter;
};

}  // namespace surround
