/*
 * Reduces a spectrum of transformLength / 2 + 1 bins to fewer bands that widen with frequency, and
 * spreads per-band gains back over the bins. BandBin and BandWidth define the layout for both
 * directions: Smooth centres a kernel on each band's first bin, and Expand fills the band from
 * that bin on. Only lengths 128 and 256 are supported; any other leaves no bands and no buffer, so
 * both calls do nothing.
 */
#include "BandSmoother.h"

namespace {

constexpr ULONG kPlainBands = 16;    // bins 0..15, one band each
constexpr ULONG kBandsPerLevel = 8;  // at every level above 0
constexpr ULONG kMaximumLevels = 4;

// The taps of each of these three kernels sum to about 1.01, so a flat spectrum comes out about 1
// % higher in the bands that use them.
constexpr float kLevel1[7] = {0.04122f, 0.12446f, 0.21329f, 0.25195f, 0.21329f, 0.12446f, 0.04122f};
constexpr float kLevel2[15] = {0.0067553f, 0.019974f, 0.038909f, 0.061916f, 0.085955f, 0.10716f, 0.12175f, 0.12695f,
                               0.12175f,   0.10716f,  0.085955f, 0.061916f, 0.038909f, 0.019974f, 0.0067553f};
constexpr float kLevel3[31] = {0.00078877f, 0.0028576f, 0.0056907f, 0.0093171f, 0.013718f, 0.018819f, 0.024497f,
                               0.030572f,   0.036825f,  0.043005f,  0.048842f,  0.054068f, 0.058432f, 0.061719f,
                               0.063761f,   0.064453f,  0.063761f,  0.061719f,  0.058432f, 0.054068f, 0.048842f,
                               0.043005f,   0.036825f,  0.030572f,  0.024497f,  0.018819f, 0.013718f, 0.0093171f,
                               0.0056907f,  0.0028576f, 0.00078877f};

struct BAND_KERNEL {
    const float* Taps;
    ULONG Length;
};
// Level 0 is the identity (0, 1, 0).
constexpr float kLevel0[3] = {0.0f, 1.0f, 0.0f};
constexpr BAND_KERNEL kKernels[kMaximumLevels] = {{kLevel0, 3}, {kLevel1, 7}, {kLevel2, 15}, {kLevel3, 31}};

}  // namespace

CBandSmoother::CBandSmoother(ULONG transformLength)
    : m_TransformLength(transformLength), m_Levels(0), m_HalfLength(0), m_Bands(0), m_Padded(nullptr)
{
    if (transformLength == 128)
        m_Levels = 3;
    else if (transformLength == 256)
        m_Levels = 4;
    else
        return;
    m_HalfLength = kKernels[m_Levels - 1].Length / 2;
    // The final 1 is the Nyquist bin, a band of its own: 16 + 8 * 2 + 1 = 33 bands for length 128,
    // 41 for 256.
    m_Bands = kPlainBands + kBandsPerLevel * (m_Levels - 1) + 1;
    m_Padded = EngineAllocArray<float>(transformLength / 2 + 1 + 2 * m_HalfLength);
}

CBandSmoother::~CBandSmoother()
{
    EngineFree(m_Padded);
}

ULONG CBandSmoother::BandBin(ULONG band) const
{
    if (band < kPlainBands)
        return band;
    if (band + 1 == m_Bands)
        return m_TransformLength / 2;
    const ULONG level = 1 + (band - kPlainBands) / kBandsPerLevel;
    const ULONG k = (band - kPlainBands) % kBandsPerLevel;
    // Level 1 starts at bin 16 in steps of 2, level 2 at 32 in steps of 4, level 3 at 64 in steps
    // of 8. Band 26 is level 2, k = 2: bin 32 + 8 = 40.
    return (kBandsPerLevel << level) + (k << level);
}

ULONG CBandSmoother::BandWidth(ULONG band) const
{
    if (band < kPlainBands || band + 1 == m_Bands)
        return 1;
    return 1u << (1 + (band - kPlainBands) / kBandsPerLevel);
}

VOID CBandSmoother::Smooth(const float* S, float* bands)
{
    if (!m_Padded)
        return;
    const ULONG K = m_TransformLength / 2 + 1, h = m_HalfLength;
    // Mirrored at both ends: S[h - j] below bin 0, S[K - 2 - j] above bin K - 1.
    for (ULONG j = 0; j < h; ++j) {
        // The end bins are not repeated. For length 128 (K = 65, h = 7) bin 65 takes S[63] and bin
        // 71 takes S[57], just as far as the last band's 15 taps reach from bin 64.
        m_Padded[j] = S[h - j];
        m_Padded[h + K + j] = S[K - 2 - j];
    }
    for (ULONG i = 0; i < K; ++i)
        m_Padded[h + i] = S[i];
    for (ULONG b = 0; b < m_Bands; ++b) {
        const ULONG level = b < kPlainBands ? 0 : b + 1 == m_Bands ? m_Levels - 1 : 1 + (b - kPlainBands) / kBandsPerLevel;
        const BAND_KERNEL& kernel = kKernels[level];
        const float* centre = m_Padded + h + BandBin(b) - kernel.Length / 2;
        float sum = 0.0f;
        for (ULONG t = 0; t < kernel.Length; ++t)
            sum += kernel.Taps[t] * centre[t];
        bands[b] = sum;
    }
}

VOID CBandSmoother::Expand(const float* bandGains, float* gains) const
{
    // The bands adjoin without gap or overlap, so each bin is written once.
    for (ULONG b = 0; b < m_Bands; ++b) {
        const ULONG first = BandBin(b), width = BandWidth(b);
        for (ULONG k = 0; k < width; ++k)
            gains[first + k] = bandGains[b];
    }
}
