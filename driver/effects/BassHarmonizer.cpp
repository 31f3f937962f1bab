#include "BassHarmonizer.h"

#include <cstring>

namespace surround {

namespace {

constexpr float kFullScale = 32768.0f;
constexpr float kFullScaleWide = 8388608.0f;
constexpr float kLevelMaximum = 2.0f;
constexpr float kBandWeight = 0.5f;

}  // namespace

VOID CBassHarmonizer::Init()
{
    m_WideScale = TRUE;
    m_FilterAndLimit = TRUE;
    m_Level[0] = m_Level[1] = 0.0f;
    memset(m_LowState, 0, sizeof(m_LowState));
    memset(m_BandHighState, 0, sizeof(m_BandHighState));
    memset(m_BandLowState, 0, sizeof(m_BandLowState));
    memset(m_OutputState, 0, sizeof(m_OutputState));
    memset(m_Lagged, 0, sizeof(m_Lagged));
    m_PeakLimiter.Reset(m_WideScale);
    m_Magic = kMagic;
}

VOID CBassHarmonizer::SetLevel(float level)
{
    m_Level[0] = m_Level[1] = level > kLevelMaximum ? kLevelMaximum : level > 0.0f ? level : 0.0f;
}

VOID CBassHarmonizer::ProcessEar(ULONG ear, float* x)
{
    const float S = m_WideScale ? kFullScaleWide : kFullScale;
    const float level = m_Level[ear];
    for (ULONG i = 0; i < kSurroundBlock; ++i)
        m_Normalised[i] = x[i] / S;
    // A: the low-passed signal behind its 90 samples of history.
    float* lagged = m_Lagged[ear];
    float* A = lagged + kHarmonizerLag;
    const BLOCK_IIR_FILTER low = {m_Normalised, g_HarmonizerLowPassSections[0], m_LowState[ear][0], A, 2,
                                  kSurroundBlock};
    BlockIirFilter(low);
    const BLOCK_IIR_FILTER lower = {A, g_HarmonizerLowPassSections[1], m_LowState[ear][1], A, 2, kSurroundBlock};
    BlockIirFilter(lower);
    // B: the band of the upper bass.
    const BLOCK_IIR_FILTER high = {m_Normalised, g_HarmonizerBandHighPass, m_BandHighState[ear], m_Band, 2,
                                   kSurroundBlock};
    BlockIirFilter(high);
    const BLOCK_IIR_FILTER band = {m_Band, g_HarmonizerBandLowPass, m_BandLowState[ear], m_Band, 2, kSurroundBlock};
    BlockIirFilter(band);
    for (ULONG i = 0; i < kSurroundBlock; ++i) {
        const float a = A[i];
        const float b = lagged[i];  // A[i - 90]
        const float a2 = a * a, b2 = b * b;
        const float harmonics = a2 * a2 * a + a2 * a + b2 * b2 + b2;
        x[i] += level * S * (harmonics + kBandWeight * m_Band[i]);
    }
    memmove(lagged, lagged + kSurroundBlock, kHarmonizerLag * sizeof(float));
    if (m_FilterAndLimit) {
        const BLOCK_IIR_FILTER out = {x, g_SurroundOutputHighPass, m_OutputState[ear], x, 2, kSurroundBlock};
        BlockIirFilter(out);
    }
}

VOID CBassHarmonizer::Process(float* left, float* right)
{
    if (!IsInitialised())
        Init();
    if (m_Level[0] == 0.0f && m_Level[1] == 0.0f)
        return;
    ProcessEar(0, left);
    ProcessEar(1, right);
    if (m_FilterAndLimit)
        m_PeakLimiter.Run(left, right, left, right, kSurroundBlock);
}

}  // namespace surround
