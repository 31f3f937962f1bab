/*
 * Estimates per bin how likely a beam spectrum holds speech, with a second spectrum as noise
 * reference, and steers noise and gains by it. InitNoise takes the first frame; after that
 * UpdateNoise steps both estimators, derives transient and presence values and moves the inherited
 * noise, and GetGain weighs the inherited gain by that presence. The previous gain persists
 * between calls, so GetGain belongs once in a frame, after UpdateNoise.
 */
#include "TwoChannelPostFilter.h"

#include "McraNoiseEstimator.h"
#include "VoicePoolTags.h"

#include <cmath>

namespace {

constexpr float kBeamTransient = 1.67f;       // psi_Y
constexpr float kReferenceTransient = 1.81f;  // psi_U
constexpr float kOverestimation = 1.47f;      // beta
constexpr float kMaxPosteriori = 4.6f;        // gamma_0
constexpr float kNoiseSmoothing = 0.85f;
constexpr float kDefaultLowRatio = 0.3f;
constexpr float kDefaultHighRatio = 1.2f;
constexpr float kDefaultFrameThreshold = 0.03f;
constexpr ULONG kPerBinArrays = 3;

}  // namespace

CTwoChannelPostFilter::CTwoChannelPostFilter(float windowMs, float hopMs, ULONG rate)
    : CSpectralGain(windowMs, rate),
      m_Beam(nullptr),
      m_Reference(nullptr),
      m_LowRatio(kDefaultLowRatio),
      m_HighRatio(kDefaultHighRatio),
      m_FrameThreshold(kDefaultFrameThreshold),
      m_FirstTestBin(ULONG(windowMs / 2.0f)),
      m_EndTestBin(0)
{
    if (!IsValid())
        return;
    // Bins lie 1000 / windowMs Hz apart when the transform is as long as the window, so a 32 ms
    // window puts 500 Hz at bin 16 and 3 kHz at bin 96.
    const ULONG threeKhz = ULONG(3.0f * windowMs);
    m_EndTestBin = threeKhz < m_Bins ? threeKhz : m_Bins;
    m_Beam = new (NonPagedPool, kPostFilterEstimatorTag) CMcraNoiseEstimator(1, windowMs, hopMs, rate);
    m_Reference = new (NonPagedPool, kPostFilterEstimatorTag) CMcraNoiseEstimator(1, windowMs, hopMs, rate);
    if (m_Beam == nullptr || !m_Beam->IsValid() || m_Reference == nullptr || !m_Reference->IsValid() ||
        !m_Block.AllocatePool(kPerBinArrays * SIZE_T(m_Bins), kSpectralGainTag)) {
        Invalidate();
        return;
    }
    m_Presence = m_Block.Get();
    m_Transient = m_Presence + m_Bins;
    m_PreviousGain = m_Transient + m_Bins;
    CTwoChannelPostFilter::Reset();
}

CTwoChannelPostFilter::~CTwoChannelPostFilter()
{
    delete m_Beam;
    delete m_Reference;
}

VOID CTwoChannelPostFilter::Reset()
{
    CSpectralGain::Reset();
    if (!IsValid())
        return;
    m_Beam->Reset();
    m_Reference->Reset();
    for (ULONG k = 0; k < m_Bins; ++k) {
        m_Presence[k] = 1.0f;
        m_Transient[k] = 0.0f;
        m_PreviousGain[k] = 1.0f;
    }
}

VOID CTwoChannelPostFilter::SetDetection(float lowRatio, float highRatio, float frameThreshold)
{
    m_LowRatio = lowRatio;
    m_HighRatio = highRatio;
    m_FrameThreshold = frameThreshold;
}

VOID CTwoChannelPostFilter::SetAlternativeRule(BOOLEAN on)
{
    m_AlternativeRule = on;
}

VOID CTwoChannelPostFilter::SetSmoothing(ULONG halfWidth, float timeMs, float presenceSmoothing)
{
    if (!IsValid())
        return;
    m_Beam->SetSmoothing(halfWidth, timeMs, presenceSmoothing);
    m_Reference->SetSmoothing(halfWidth, timeMs, presenceSmoothing);
}

VOID CTwoChannelPostFilter::InitNoise(const float* power, const float* extra)
{
    m_Beam->Step(power, nullptr);
    m_Reference->Step(extra, nullptr);
    CSpectralGain::InitNoise(power, nullptr);
}

VOID CTwoChannelPostFilter::UpdateNoise(const float* power, const float* extra)
{
    m_Beam->Step(power, nullptr);
    m_Reference->Step(extra, nullptr);
    const float* sy = m_Beam->Smoothed();
    const float* my = m_Beam->Minimum();
    const float* su = m_Reference->Smoothed();
    const float* mu = m_Reference->Minimum();

    const float span = m_HighRatio - m_LowRatio;
    for (ULONG k = 0; k < m_Bins; ++k) {
        float t;
        if (sy[k] <= kBeamTransient * my[k]) {
            t = 0.0f;
        } else if (su[k] <= kReferenceTransient * mu[k]) {
            t = 1.0f;
        } else {
            // Both tests above have failed, so with minima not below zero the divisor is positive.
            // A ratio of 0.75 between 0.3 and 1.2 gives 0.5; without a positive span the mapping
            // becomes a step at m_HighRatio.
            const float ratio = (sy[k] - my[k]) / (su[k] - mu[k]);
            t = ratio > m_HighRatio ? 1.0f : (ratio < m_LowRatio || !(span > 0.0f) ? 0.0f : (ratio - m_LowRatio) / span);
        }
        m_Transient[k] = t;
    }
    float mean = 0.0f;
    for (ULONG k = m_FirstTestBin; k < m_EndTestBin; ++k)
        mean += m_Transient[k];
    // An empty test range leaves the mean at 0, which the default threshold takes as noise only.
    if (m_EndTestBin > m_FirstTestBin)
        mean /= float(m_EndTestBin - m_FirstTestBin);
    const BOOLEAN noiseOnly = mean <= m_FrameThreshold;

    for (ULONG k = 0; k < m_Bins; ++k) {
        float q = 1.0f;
        if (!noiseOnly) {
            const float minimum = my[k] > kSpectralPowerFloor ? my[k] : kSpectralPowerFloor;
            const float gs = power[k] / minimum;
            if (gs <= 1.0f)
                q = 1.0f;
            else if (gs > kMaxPosteriori)
                q = m_AlternativeRule ? 1.0f - m_Transient[k] : 0.0f;
            else {
                // g_s = 2.8 gives (4.6 - 2.8) / 3.6 = 0.5. The larger absence wins, so speech
                // needs both the level and the transient in its favour.
                const float byLevel = (kMaxPosteriori - gs) / (kMaxPosteriori - 1.0f);
                const float byTransient = 1.0f - m_Transient[k];
                q = byLevel > byTransient ? byLevel : byTransient;
            }
        }
        const float xi = m_Priori[k];
        // q = 1 gives p = 0 and q = 0 gives p = 1. Between them, q = 0.5, xi = 1 and gamma = 2
        // give 0.5 / 0.868 = 0.58. The floor below prevents 0 / 0 when the exponential underflows
        // at q = 1.
        const float denominator = (1.0f + xi) * q * std::exp(-xi * m_Posteriori[k] / (1.0f + xi)) + (1.0f - q);
        const float p = (1.0f - q) / (denominator > kSpectralPowerFloor ? denominator : kSpectralPowerFloor);
        m_Presence[k] = p;
        // p = 1 freezes the noise; p = 0 moves it 15 % of the way to 1.47 times the power, e.g.
        // from 1 to 1.291 for a power of 2.
        const float a = kNoiseSmoothing + (1.0f - kNoiseSmoothing) * p;
        m_Noise[k] = a * m_Noise[k] + (1.0f - a) * kOverestimation * power[k];
    }
}

VOID CTwoChannelPostFilter::GetGain(float* out)
{
    for (ULONG k = 0; k < m_Bins; ++k) {
        const float g = m_MinGain * std::pow(m_Gain[k] / m_MinGain, m_Presence[k]);
        // The averaged value, not g, is kept for the next frame, so older gains fade by half each
        // time: from 1, a steady g of 0.1 gives 0.55, 0.325, 0.2125.
        out[k] = 0.5f * (g + m_PreviousGain[k]);
        m_PreviousGain[k] = out[k];
    }
}
