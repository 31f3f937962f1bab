// surround::CBassHarmonizer: adds harmonics of the deep bass and a lift of
// the upper bass to each ear, so small drivers seem to reach lower.
//
//   n = x / S                      (S = 2^23 in wide scale, else 2^15)
//   A = low-pass4(n), a -> a^5 + a^3 + b^4 + b^2   (b: A 90 samples earlier)
//       (the fourth-order low-pass runs as two second-order sections)
//   B = band high-pass, band low-pass (n)
//   ear = x + level S (A + 0.5 B)   [-> output high-pass, limiter on the pair]
//
// A level of 0 passes the ears through unchanged.
#pragma once

#include "BlockIirFilter.h"
#include "HrtfConvolver.h"

namespace surround {

inline constexpr ULONG kHarmonizerLag = 90;

class CBassHarmonizer {
public:
    static constexpr ULONG kMagic = 0x30003000;

    // Init's words and the fallback's are the same: wide scale, output
    // filter-and-limit on, levels 0.
    VOID Init();
    BOOLEAN IsInitialised() const { return m_Magic == kMagic; }
    // One level for both ears, clamped to 0..2.
    VOID SetLevel(float level);
    float Level() const { return m_Level[0]; }
    VOID SetWideScale(BOOLEAN wide) { m_WideScale = wide; }
    VOID SetOutputFilterAndLimit(BOOLEAN on) { m_FilterAndLimit = on; }

    // The two ears' 512-sample blocks, in place.
    VOID Process(float* left, float* right);

private:
    VOID ProcessEar(ULONG ear, float* x);

    ULONG m_Magic;
    BOOLEAN m_WideScale;
    BOOLEAN m_FilterAndLimit;
    float m_Level[2];
    double m_LowState[2][2][BlockIirStateValues(2)];  // ear, section
    double m_BandHighState[2][BlockIirStateValues(2)];
    double m_BandLowState[2][BlockIirStateValues(2)];
    double m_OutputState[2][BlockIirStateValues(2)];
    float m_Lagged[2][kHarmonizerLag + kSurroundBlock];  // the low-passed A, 90 samples of history first
    float m_Normalised[kSurroundBlock];
    float m_Band[kSurroundBlock];
    CPeakLimiter m_PeakLimiter;
};

}  // namespace surround
