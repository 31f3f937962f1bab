#include "ChannelNoiseTracker.h"

#include "VoicePoolTags.h"

namespace {

constexpr float kSubWindowSpanMs = 240.0f;
constexpr float kMaxSmoothing = 0.98f;
constexpr float kMinSmoothing = 0.3f;
constexpr float kCorrectionKeep = 0.7f;
constexpr float kCorrectionFloor = 0.7f;
constexpr float kMinimumFactor = 2.0f;
constexpr float kRiseLimit = 1.2f;
constexpr float kClearedMinimum = 1e32f;
constexpr ULONG kPerBinArrays = 5;

}  // namespace

CChannelNoiseTracker::CChannelNoiseTracker(ULONG bins, float hopMs, float floor)
    : m_Bins(bins),
      m_SubWindowFrames(hopMs > 0.0f && kSubWindowSpanMs / hopMs >= 1.0f ? ULONG(kSubWindowSpanMs / hopMs) : 1),
      m_Floor(floor),
      m_Correction(kMaxSmoothing),
      m_Count(0),
      m_Slot(0),
      m_Started(FALSE),
      m_Valid(FALSE)
{
    if (bins == 0 || !m_Block.AllocatePool(SIZE_T(kPerBinArrays + kTrackerSubWindows) * bins, kNoiseTrackerTag))
        return;
    m_Smoothed = m_Block.Get();
    m_Noise = m_Smoothed + bins;
    m_Posteriori = m_Noise + bins;
    m_NewMinimum = m_Posteriori + bins;
    m_LocalMinimum = m_NewMinimum + bins;
    m_Minima = m_LocalMinimum + bins;
    m_Valid = TRUE;
    Reset();
}

VOID CChannelNoiseTracker::Reset()
{
    m_Block.Clear();
    m_Correction = kMaxSmoothing;
    m_Count = 0;
    m_Slot = 0;
    m_Started = FALSE;
}

VOID CChannelNoiseTracker::Initialise(const float* power)
{
    for (ULONG k = 0; k < m_Bins; ++k) {
        m_Smoothed[k] = power[k];
        m_Noise[k] = power[k];
        m_Posteriori[k] = 1.0f;
    }
    for (ULONG k = 0; k < kTrackerSubWindows * m_Bins; ++k)
        m_Minima[k] = kClearedMinimum;
    m_Count = m_SubWindowFrames;  // the first sub-window closes at once
    m_Started = TRUE;
}

VOID CChannelNoiseTracker::Update(const float* power)
{
    if (!m_Valid)
        return;
    if (!m_Started) {
        Initialise(power);
        return;
    }
    double smoothedSum = 0.0, powerSum = 0.0;
    for (ULONG k = kTrackerFirstBin; k < m_Bins; ++k) {
        smoothedSum += m_Smoothed[k];
        powerSum += power[k];
    }
    const float c = float(smoothedSum / (powerSum > m_Floor ? powerSum : m_Floor));
    const float tilde = 1.0f / ((c - 1.0f) * (c - 1.0f) + 1.0f);
    m_Correction = kCorrectionKeep * m_Correction + (1.0f - kCorrectionKeep) * (tilde > kCorrectionFloor ? tilde : kCorrectionFloor);

    float* current = m_Minima + SIZE_T(m_Slot) * m_Bins;
    for (ULONG k = 0; k < m_Bins; ++k) {
        const float g = m_Posteriori[k] - 1.0f;
        float alpha = kMaxSmoothing * m_Correction / (g * g + 1.0f);
        alpha = alpha > kMinSmoothing ? alpha : kMinSmoothing;
        m_Smoothed[k] = alpha * m_Smoothed[k] + (1.0f - alpha) * power[k];
        const float candidate = kMinimumFactor * m_Smoothed[k];
        m_NewMinimum[k] = candidate < current[k] ? 1.0f : 0.0f;
        if (candidate < current[k])
            current[k] = candidate;
    }
    if (m_Count < m_SubWindowFrames) {
        for (ULONG k = 0; k < m_Bins; ++k) {
            if (m_Count > 1 && m_NewMinimum[k] != 0.0f)
                m_LocalMinimum[k] = 1.0f;
            m_Noise[k] = current[k] < m_Noise[k] ? current[k] : m_Noise[k];
        }
        ++m_Count;
    } else {
        CloseSubWindow();
    }
    for (ULONG k = 0; k < m_Bins; ++k)
        m_Posteriori[k] = power[k] / (m_Noise[k] > m_Floor ? m_Noise[k] : m_Floor);
}

VOID CChannelNoiseTracker::CloseSubWindow()
{
    const float* current = m_Minima + SIZE_T(m_Slot) * m_Bins;
    for (ULONG k = 0; k < m_Bins; ++k) {
        if (m_NewMinimum[k] != 0.0f)
            m_LocalMinimum[k] = 0.0f;
        float least = m_Minima[k];
        for (ULONG w = 1; w < kTrackerSubWindows; ++w) {
            const float v = m_Minima[SIZE_T(w) * m_Bins + k];
            least = v < least ? v : least;
        }
        m_Noise[k] = least;
        if (m_LocalMinimum[k] != 0.0f && current[k] > least && current[k] < kRiseLimit * least)
            m_Noise[k] = current[k];
        m_LocalMinimum[k] = 0.0f;
    }
    m_Slot = (m_Slot + 1) % kTrackerSubWindows;
    float* next = m_Minima + SIZE_T(m_Slot) * m_Bins;
    for (ULONG k = 0; k < m_Bins; ++k)
        next[k] = kClearedMinimum;
    m_Count = 1;
}
