/*
 * Follows the noise power of each spectral bin by comparing the smoothed power with its recent
 * minimum: where it stands well above, the noise average is nearly held, elsewhere it follows the
 * input. InitNoise seeds the smoothed power and minima from a first frame; UpdateNoise then
 * carries them on and ends by writing the base class's m_Noise. The presence it leaves behind also
 * bends the base class's gain in GetGain.
 */
#include "McraNoiseEstimator.h"

#include "VoicePoolTags.h"

#include <cmath>

namespace {

constexpr ULONG kDefaultHalfWidth = 1;
constexpr float kDefaultSmoothingMs = 64.0f;
constexpr float kMinTimeSmoothing = 0.2f;
constexpr float kDefaultPresenceSmoothing = 0.3f;
constexpr float kNoiseSmoothing = 0.85f;
constexpr float kSubWindowMs = 192.0f;
constexpr float kLowThreshold = 2.0f;
constexpr float kHighThreshold = 5.0f;
constexpr float kClearedMinimum = 1e25f;
constexpr float kEchoLeak = 0.001f;
constexpr ULONG kPerBinArrays = 5;  // S, Smin, p, thresholds, work

}  // namespace

CMcraNoiseEstimator::CMcraNoiseEstimator(LONG estimatorOnly, float windowMs, float hopMs, ULONG rate)
    : CSpectralGain(windowMs, rate),
      m_EstimatorOnly(estimatorOnly),
      m_WindowMs(windowMs),
      m_HopMs(hopMs),
      m_HalfWidth(kDefaultHalfWidth),
      m_Weights{},
      m_TimeSmoothing(0.0f),
      m_PresenceSmoothing(kDefaultPresenceSmoothing),
      m_NoiseSmoothing(kNoiseSmoothing),
      m_SubWindowFrames(1),
      m_FrameCount(0),
      m_SubWindow(0)
{
    if (!IsValid())
        return;
    // Negated so that a NaN hop is refused along with zero and negative ones before it becomes a
    // divisor. The block holds 13 arrays of m_Bins floats: 5 single ones and 8 sub-window minima.
    if (!(hopMs > 0.0f) ||
        !m_Block.AllocatePool(SIZE_T(kPerBinArrays + kMcraSubWindows) * m_Bins, kNoiseEstimatorTag)) {
        Invalidate();
        return;
    }
    m_Smoothed = m_Block.Get();
    m_Minimum = m_Smoothed + m_Bins;
    m_Presence = m_Minimum + m_Bins;
    m_Threshold = m_Presence + m_Bins;
    m_Work = m_Threshold + m_Bins;
    m_SubMinimum = m_Work + m_Bins;
    const float frames = kSubWindowMs / hopMs;
    // Truncated, and at least 1 because UpdateNoise takes a remainder by it: a 10 ms hop gives
    // 19.2, so 19 frames.
    m_SubWindowFrames = frames >= 1.0f ? ULONG(frames) : 1;
    SetSmoothing(kDefaultHalfWidth, kDefaultSmoothingMs, kDefaultPresenceSmoothing);
    CMcraNoiseEstimator::Reset();
}

VOID CMcraNoiseEstimator::SetSmoothing(ULONG halfWidth, float timeMs, float presenceSmoothing)
{
    m_HalfWidth = halfWidth > kMcraMaxHalfWidth ? kMcraMaxHalfWidth : halfWidth;
    const ULONG count = 2 * m_HalfWidth + 1;
    float sum = 0.0f;
    for (ULONG i = 1; i <= count; ++i) {
        // Counting from 1 skips the Hann window's zero end points. Half-width 1 gives 0.5, 1, 0.5,
        // normalised to 0.25, 0.5, 0.25; half-width 0 gives the single weight 1.
        m_Weights[i - 1] = float((1.0 - std::cos(M_PI * i / (m_HalfWidth + 1))) / 2.0);
        sum += m_Weights[i - 1];
    }
    for (ULONG i = 0; i < count; ++i)
        m_Weights[i] /= sum;
    const float a = timeMs > 0.0f ? 1.0f - m_HopMs / timeMs : 0.0f;
    m_TimeSmoothing = a > kMinTimeSmoothing ? a : kMinTimeSmoothing;
    m_PresenceSmoothing = presenceSmoothing;
}

VOID CMcraNoiseEstimator::SetThresholds()
{
    // Bin W lies at 1 kHz for a frame of W ms.
    const float oneKhz = m_WindowMs;
    for (ULONG k = 0; k < m_Bins; ++k) {
        // With a 32 ms window bin 32 gets 2, bin 64 gets 2 + 3 x 32 / 64 = 3.5 and bin 96 gets 5,
        // so the ramp meets both flat parts.
        if (k < oneKhz)
            m_Threshold[k] = kLowThreshold;
        else if (k <= 3.0f * oneKhz)
            m_Threshold[k] = kLowThreshold + (kHighThreshold - kLowThreshold) * (k - oneKhz) / (2.0f * oneKhz);
        else
            m_Threshold[k] = kHighThreshold;
    }
}

VOID CMcraNoiseEstimator::Reset()
{
    CSpectralGain::Reset();
    if (!IsValid())
        return;
    for (ULONG k = 0; k < m_Bins; ++k) {
        m_Smoothed[k] = 0.0f;
        m_Minimum[k] = 0.0f;
        // Full presence makes GetGain return m_Gain unchanged until UpdateNoise has run.
        m_Presence[k] = 1.0f;
    }
    for (ULONG k = 0; k < kMcraSubWindows * m_Bins; ++k)
        m_SubMinimum[k] = kClearedMinimum;
    SetThresholds();
    m_FrameCount = 0;
    m_SubWindow = 0;
}

VOID CMcraNoiseEstimator::SmoothInFrequency(const float* power, float* out) const
{
    const ULONG w = m_HalfWidth;
    for (ULONG k = 0; k < m_Bins; ++k) {
        // The edge test also keeps k + i - w from wrapping below zero. The output must not be the
        // input array, as later bins still read their lower neighbours.
        if (k < w || k + w >= m_Bins) {
            out[k] = power[k];
            continue;
        }
        float acc = 0.0f;
        for (ULONG i = 0; i <= 2 * w; ++i)
            acc += m_Weights[i] * power[k + i - w];
        out[k] = acc;
    }
}

VOID CMcraNoiseEstimator::InitNoise(const float* power, const float* extra)
{
    SmoothInFrequency(power, m_Smoothed);
    for (ULONG k = 0; k < m_Bins; ++k) {
        m_Minimum[k] = m_Smoothed[k];
        m_SubMinimum[k] = m_Smoothed[k];
    }
    m_SubWindow = 0;
    // The seeding frame counts as the first of its sub-window, so with 12 frames per sub-window
    // the first one closes after 11 updates.
    m_FrameCount = 1;
    CSpectralGain::InitNoise(power, extra);
}

VOID CMcraNoiseEstimator::UpdateSnr(const float* power)
{
    if (!m_EstimatorOnly)
        CSpectralGain::UpdateSnr(power);
}

VOID CMcraNoiseEstimator::ComputeGain()
{
    if (!m_EstimatorOnly)
        CSpectralGain::ComputeGain();
}

VOID CMcraNoiseEstimator::UpdateNoise(const float* power, const float* extra)
{
    SmoothInFrequency(power, m_Work);
    float* current = m_SubMinimum + SIZE_T(m_SubWindow) * m_Bins;
    const float keep = m_TimeSmoothing;
    for (ULONG k = 0; k < m_Bins; ++k) {
        const float s = keep * m_Smoothed[k] + (1.0f - keep) * m_Work[k];
        m_Smoothed[k] = s;
        m_Minimum[k] = s < m_Minimum[k] ? s : m_Minimum[k];
        current[k] = s < current[k] ? s : current[k];
    }
    if (++m_FrameCount % m_SubWindowFrames == 0) {
        // Sub-windows not filled yet hold the cleared value and never win.
        for (ULONG k = 0; k < m_Bins; ++k) {
            float low = m_SubMinimum[k];
            for (ULONG w = 1; w < kMcraSubWindows; ++w) {
                const float v = m_SubMinimum[SIZE_T(w) * m_Bins + k];
                low = v < low ? v : low;
            }
            // This rescan is where the minimum can rise; between rescans it can only fall. A low
            // value stays in force for eight to nine sub-windows before its slot is reused, so a
            // raised noise floor is accepted with that delay.
            m_Minimum[k] = low;
        }
        m_SubWindow = (m_SubWindow + 1) % kMcraSubWindows;
        float* next = m_SubMinimum + SIZE_T(m_SubWindow) * m_Bins;
        for (ULONG k = 0; k < m_Bins; ++k)
            next[k] = kClearedMinimum;
    }
    const float a_p = m_PresenceSmoothing;
    for (ULONG k = 0; k < m_Bins; ++k) {
        const float minimum = m_Minimum[k] > kSpectralPowerFloor ? m_Minimum[k] : kSpectralPowerFloor;
        const float present = m_Smoothed[k] / minimum > m_Threshold[k] ? 1.0f : 0.0f;
        m_Presence[k] = a_p * m_Presence[k] + (1.0f - a_p) * present;
        // Presence 0 gives 0.85, 0.7 gives 0.955 and 1 gives 1, which freezes the noise. The
        // average takes the unsmoothed power; the smoothed one serves the presence decision.
        const float a = m_NoiseSmoothing + (1.0f - m_NoiseSmoothing) * m_Presence[k];
        m_Noise[k] = a * m_Noise[k] + (1.0f - a) * power[k];
    }
}

VOID CMcraNoiseEstimator::GetGain(float* out)
{
    // Interpolates between the two gains on a log scale: from a minimum of 0.01 to a gain of 1,
    // presence 0.5 gives 0.1. m_MinGain must not be 0.
    for (ULONG k = 0; k < m_Bins; ++k)
        out[k] = m_MinGain * std::pow(m_Gain[k] / m_MinGain, m_Presence[k]);
}

CLeakyMcraNoiseEstimator::CLeakyMcraNoiseEstimator(float windowMs, float hopMs, ULONG rate)
    : CMcraNoiseEstimator(0, windowMs, hopMs, rate)
{
}

VOID CLeakyMcraNoiseEstimator::UpdateNoise(const float* power, const float* extra)
{
    CMcraNoiseEstimator::UpdateNoise(power, extra);
    if (extra == nullptr)
        return;
    // The leak stays in m_Noise and enters the next average, so it builds up: under a steady echo
    // E with presence 0 it settles at 0.001 E / 0.15, about 0.0067 E.
    for (ULONG k = 0; k < m_Bins; ++k)
        m_Noise[k] += kEchoLeak * extra[k];
}
