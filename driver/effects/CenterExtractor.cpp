#include "CenterExtractor.h"

#include <cmath>
#include <cstring>

namespace surround {

namespace {

constexpr float kEpsilon = 1e-10f;
constexpr float kFastSums = 0.2f;
constexpr float kSlowSums = 0.05f;
constexpr float kSmootherRates[4] = {0.002f, 0.008f, 0.025f, 0.25f};
constexpr float kGainKeep = 0.9048374f;
constexpr float kGainTake = 0.09516259f;
constexpr float kLevelMaximum = 2.0f;

// Which smoother the larger dominance picks.
ULONG SmootherFor(float dominance)
{
    return dominance >= 0.95f ? 3 : dominance >= 0.9f ? 2 : dominance >= 0.65f ? 1 : 0;
}

// Grid rows D = +1 and D = 0; columns C = +1, 0, -1; pairs (first, second).
constexpr float kGrid[2][3][2] = {
    {{0.354f, 0.354f}, {0.707f, 0.707f}, {0.354f, 0.354f}},
    {{0.0f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.0f}},
};

}  // namespace

VOID CCenterExtractor::Clear()
{
    memset(m_Sums, 0, sizeof(m_Sums));
    memset(m_HSmoothers, 0, sizeof(m_HSmoothers));
    memset(m_DSmoothers, 0, sizeof(m_DSmoothers));
    m_C = m_D = 0.0f;
    m_Gain[0] = m_Gain[1] = 0.0f;
    memset(m_DetectorState, 0, sizeof(m_DetectorState));
    memset(m_OutputState, 0, sizeof(m_OutputState));
}

VOID CCenterExtractor::Init()
{
    Start(TRUE, FALSE);
}

VOID CCenterExtractor::InitFallback()
{
    Start(FALSE, TRUE);
}

VOID CCenterExtractor::Start(BOOLEAN wideScale, BOOLEAN filterAndLimit)
{
    Clear();
    m_WideScale = wideScale;
    m_Level = 0.0f;
    m_FilterAndLimit = filterAndLimit;
    m_PeakLimiter.Reset(m_WideScale);
    m_Magic = kMagic;
}

VOID CCenterExtractor::SetLevel(float level)
{
    m_Level = level > kLevelMaximum ? kLevelMaximum : level > 0.0f ? level : 0.0f;
}

VOID CCenterExtractor::GridGains(float c, float d, float* g1, float* g2)
{
    c = c > 1.0f ? 1.0f : c < -1.0f ? -1.0f : c;
    d = d > 1.0f ? 1.0f : d < 0.0f ? 0.0f : d;
    const ULONG outer = c >= 0.0f ? 0 : 2;  // the column beside C = 0 on c's side
    const float t = std::fabs(c);
    float pair[2];
    for (ULONG k = 0; k < 2; ++k) {
        const float top = (1.0f - t) * kGrid[0][1][k] + t * kGrid[0][outer][k];
        const float bottom = (1.0f - t) * kGrid[1][1][k] + t * kGrid[1][outer][k];
        pair[k] = d * top + (1.0f - d) * bottom;
    }
    *g1 = pair[0];
    *g2 = pair[1];
}

VOID CCenterExtractor::Process(float* left, float* right, float* out)
{
    if (!IsInitialised())
        InitFallback();
    float* const channels[2] = {left, right};
    // 1. Detector band.
    for (ULONG c = 0; c < 2; ++c) {
        const BLOCK_IIR_FILTER high = {channels[c], g_CenterDetectorHighPass, m_DetectorState[c][0], channels[c], 2,
                                       kSurroundBlock};
        BlockIirFilter(high);
        const BLOCK_IIR_FILTER low = {channels[c], g_CenterDetectorLowPass, m_DetectorState[c][1], channels[c], 2,
                                      kSurroundBlock};
        BlockIirFilter(low);
    }
    // 2. Block sums, smoothed.
    float sums[4] = {};
    for (ULONG i = 0; i < kSurroundBlock; ++i) {
        sums[0] += std::fabs(left[i]);
        sums[1] += std::fabs(right[i]);
        sums[2] += std::fabs(left[i] + right[i]);
        sums[3] += std::fabs(left[i] - right[i]);
    }
    const BOOLEAN active = sums[0] > 0.0f || sums[1] > 0.0f || sums[2] > 0.0f || sums[3] > 0.0f;
    const float a = active ? kFastSums : kSlowSums;
    for (ULONG k = 0; k < 4; ++k)
        m_Sums[k] = a * sums[k] + (1.0f - a) * m_Sums[k];
    // 3. Dominances.
    const float L = m_Sums[0], R = m_Sums[1], sum = m_Sums[2], diff = m_Sums[3];
    const float h = L >= R ? 1.0f - (kEpsilon + R) / (kEpsilon + L) : (kEpsilon + L) / (kEpsilon + R) - 1.0f;
    const float d = diff <= sum ? 1.0f - (kEpsilon + diff) / (kEpsilon + sum) : 0.0f;
    // 4. Smoothed; the larger dominance picks the smoother, which all four then follow.
    for (ULONG k = 0; k < 4; ++k) {
        m_HSmoothers[k] = kSmootherRates[k] * h + (1.0f - kSmootherRates[k]) * m_HSmoothers[k];
        const float next = kSmootherRates[k] * d + (1.0f - kSmootherRates[k]) * m_DSmoothers[k];
        m_DSmoothers[k] = next > 0.0f ? next : 0.0f;
    }
    const float larger = std::fabs(h) > std::fabs(d) ? std::fabs(h) : std::fabs(d);
    const ULONG chosen = SmootherFor(larger);
    m_C = m_HSmoothers[chosen];
    m_D = m_DSmoothers[chosen];
    for (ULONG k = 0; k < 4; ++k) {
        m_HSmoothers[k] = m_C;
        m_DSmoothers[k] = m_D;
    }
    // 5. and 6. Gains, followed per sample.
    float target[2];
    GridGains(m_C, m_D, &target[0], &target[1]);
    for (ULONG i = 0; i < kSurroundBlock; ++i) {
        m_Gain[0] = kGainKeep * m_Gain[0] + kGainTake * target[0];
        m_Gain[1] = kGainKeep * m_Gain[1] + kGainTake * target[1];
        out[i] = (m_Gain[0] * left[i] + m_Gain[1] * right[i]) * m_Level;
    }
    // 7. Output filter and limiter.
    if (m_FilterAndLimit) {
        const BLOCK_IIR_FILTER high = {out, g_SurroundOutputHighPass, m_OutputState, out, 2, kSurroundBlock};
        BlockIirFilter(high);
        m_PeakLimiter.Run(out, nullptr, out, nullptr, kSurroundBlock);
    }
}

}  // namespace surround
