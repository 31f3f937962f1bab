#include "PeakLimiter.h"

#include "VoicePoolTags.h"

#include <cmath>

namespace {

constexpr float kThresholdRatio = 0.85f;
constexpr float kDefaultAttackMs = 1.0f;
constexpr float kDefaultReleaseMs = 10.0f;

// 0.01^(1000 / (rate x ms)): 99 % of a step in ms.
float StepCoefficient(ULONG rate, float ms)
{
    const double samples = double(rate) * ms / 1000.0;
    return samples > 0.0 ? float(std::pow(0.01, 1.0 / samples)) : 0.0f;
}

}  // namespace

CPeakLimiter::CPeakLimiter(ULONG rate, float level)
    : m_Threshold(kThresholdRatio * level),
      m_Delay(0),
      m_HoldCounter(0),
      m_Peak(m_Threshold),
      m_Envelope(m_Threshold),
      m_Mask(kPeakLimiterHistory - 1),
      m_WriteIndex(0),
      m_History(nullptr),
      m_Rate(rate),
      m_AttackMs(kDefaultAttackMs),
      m_ReleaseMs(kDefaultReleaseMs),
      m_AttackCoefficient(0.0f),
      m_ReleaseCoefficient(0.0f),
      m_Level(level),
      m_Valid(FALSE)
{
    SetAttack(kDefaultAttackMs);
    SetRelease(kDefaultReleaseMs);
    m_History = static_cast<float*>(
        AllocateZeroedPool(NonPagedPool, kPeakLimiterHistory * sizeof(float), kPeakLimiterTag));
    m_Valid = m_History != nullptr;
}

CPeakLimiter::~CPeakLimiter()
{
    if (m_History != nullptr)
        ExFreePool(m_History);
}

VOID CPeakLimiter::SetThreshold(float value)
{
    m_Threshold = value;
}

VOID CPeakLimiter::SetAttack(float ms)
{
    m_AttackMs = ms;
    const double samples = double(ms) * 0.001 * m_Rate;
    m_Delay = samples >= double(m_Mask) ? LONG(m_Mask) : (samples > 0.0 ? LONG(samples) : 0);
    m_AttackCoefficient = StepCoefficient(m_Rate, ms);
}

VOID CPeakLimiter::SetRelease(float ms)
{
    m_ReleaseMs = ms;
    m_ReleaseCoefficient = StepCoefficient(m_Rate, ms);
}

VOID CPeakLimiter::Limit(float* samples, ULONG n)
{
    if (!m_Valid)
        return;
    for (ULONG i = 0; i < n; ++i) {
        const float x = samples[i];
        const float magnitude = std::fabs(x);
        const float a = magnitude > m_Threshold ? magnitude : m_Threshold;
        if (++m_HoldCounter >= m_Delay || a > m_Peak) {
            m_Peak = a;
            m_HoldCounter = 0;
        }
        const float c = m_Peak > m_Envelope ? m_AttackCoefficient : m_ReleaseCoefficient;
        m_Envelope = m_Peak + (m_Envelope - m_Peak) * c;
        // Store first, so that a delay of 0 passes the current sample.
        m_History[m_WriteIndex] = x;
        const float delayed = m_History[(m_WriteIndex - ULONG(m_Delay)) & m_Mask];
        m_WriteIndex = (m_WriteIndex + 1) & m_Mask;
        samples[i] = delayed * (m_Threshold / m_Envelope);
    }
}
