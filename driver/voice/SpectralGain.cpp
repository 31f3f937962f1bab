#include "SpectralGain.h"

#include "VoicePoolTags.h"

#include <cmath>

namespace {

constexpr float kDecisionDirected = 0.92f;
constexpr float kMinGain = 0.1f;
constexpr ULONG kInitialFrames = 1;

// Piecewise approximation of the exponential integral E1(v).
float ExponentialIntegral(float v)
{
    const float lv = std::log10(v);
    if (lv < -1.0f)
        return -2.31f * lv - 0.6f;
    if (v <= 1.0f)
        return 0.166f - 1.544f * lv;
    return std::pow(10.0f, -0.52f * v - 0.26f);
}

}  // namespace

CSpectralGain::CSpectralGain(float windowMs, ULONG rate)
    : m_Frame(ULONG(double(rate) * windowMs / 1000.0 + 0.5)),
      m_Bins(m_Frame / 2 + 1),
      m_Alpha(kDecisionDirected),
      m_MinGain(kMinGain),
      m_InitialFrames(kInitialFrames)
{
    if (m_Frame < 2 || !m_Block.AllocatePool(4 * SIZE_T(m_Bins), kSpectralGainTag))
        return;
    m_Posteriori = m_Block.Get();
    m_Priori = m_Posteriori + m_Bins;
    m_Gain = m_Priori + m_Bins;
    m_Noise = m_Gain + m_Bins;
    m_Valid = TRUE;
    CSpectralGain::Reset();
}

VOID CSpectralGain::Reset()
{
    if (!m_Valid)
        return;
    for (ULONG k = 0; k < m_Bins; ++k) {
        m_Posteriori[k] = 1.0f;
        m_Priori[k] = 0.0f;
        m_Gain[k] = 1.0f;
        m_Noise[k] = 0.0f;
    }
    m_InitialFrames = kInitialFrames;
}

VOID CSpectralGain::InitNoise(const float* power, const float*)
{
    for (ULONG k = 0; k < m_Bins; ++k)
        m_Noise[k] = power[k];
}

VOID CSpectralGain::UpdateSnr(const float* power)
{
    for (ULONG k = 0; k < m_Bins; ++k) {
        const float noise = m_Noise[k] > kSpectralPowerFloor ? m_Noise[k] : kSpectralPowerFloor;
        const float posteriori = power[k] / noise;
        const float excess = posteriori > 1.0f ? posteriori - 1.0f : 0.0f;
        m_Priori[k] = m_Alpha * m_Gain[k] * m_Gain[k] * m_Posteriori[k] + (1.0f - m_Alpha) * excess;
        m_Posteriori[k] = posteriori;
    }
}

VOID CSpectralGain::ComputeGain()
{
    for (ULONG k = 0; k < m_Bins; ++k) {
        const float wiener = m_Priori[k] / (1.0f + m_Priori[k]);
        float v = wiener * m_Posteriori[k];
        v = v > kSpectralPowerFloor ? v : kSpectralPowerFloor;
        m_Gain[k] = wiener * std::exp(0.5f * ExponentialIntegral(v));
    }
}

VOID CSpectralGain::GetGain(float* out)
{
    for (ULONG k = 0; k < m_Bins; ++k)
        out[k] = m_Gain[k] > m_MinGain ? m_Gain[k] : m_MinGain;
}

VOID CSpectralGain::Step(const float* power, const float* extra)
{
    if (!m_Valid)
        return;
    if (m_InitialFrames > 0) {
        InitNoise(power, extra);
        --m_InitialFrames;
        return;
    }
    UpdateSnr(power);
    ComputeGain();
    UpdateNoise(power, extra);
}
