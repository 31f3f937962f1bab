/*
 * Keeps a running noise floor for each tracked bin from one power spectrum per call. The first
 * call after Clear only seeds the state. Each later one smooths the power with the posterior left
 * by the call before, lowers the current sub-window's minimum, updates the noise and last computes
 * the posterior that steers the next call. EndSubWindow, run from Update when the frame count
 * reaches V, rebuilds the noise from the ring of minima; between two such ends the noise can only
 * fall.
 */
#include "MinimumTracker.h"

#include <cstring>

namespace {

constexpr float kAlphaMax = 0.98f;
constexpr float kAlphaMin = 0.3f;
constexpr float kCorrectionMin = 0.7f;
constexpr float kUnsetMinimum = 1e32f;
constexpr float kSnrLow = 0.01f, kSnrHigh = 100.0f;
// A sub-window minimum this close above the noise replaces it at the
// sub-window's end when it stayed a local minimum.
constexpr float kLocalMinimumSpan = 1.2f;

float Clamp(float x, float lo, float hi)
{
    return x < lo ? lo : x > hi ? hi : x;
}

}  // namespace

CMinimumTracker::CMinimumTracker(ULONG bins, ULONG firstBin, float hopMs, float energyFloor)
    : m_Bins(bins), m_First(firstBin < bins ? firstBin : bins), m_FramesPerSubWindow(1), m_EnergyFloor(energyFloor),
      m_Initialised(FALSE), m_CorrectedAlpha(kAlphaMax), m_Frame(0), m_SubWindow(0), m_Memory(nullptr),
      m_Power(nullptr), m_Posterior(nullptr), m_Noise(nullptr), m_Minima{}, m_NewMinimum(nullptr),
      m_LocalMinimum(nullptr)
{
    if (hopMs > 0.0f) {
        // The conversion truncates: a 10 ms hop gives 19 frames. A hop above 192 ms gives 0, which
        // the frame count would not meet again after its reset to 1, hence the minimum of 1.
        const ULONG v = static_cast<ULONG>(192.0f / hopMs);
        m_FramesPerSubWindow = v ? v : 1;
    }
    const SIZE_T floats = (3 + kTrackerSubWindows) * static_cast<SIZE_T>(bins);
    // Two flag arrays of one byte per bin after the floats.
    m_Memory = static_cast<float*>(EngineAlloc(floats * sizeof(float) + 2 * bins + 1));
    if (!m_Memory)
        return;
    m_Power = m_Memory;
    m_Posterior = m_Power + bins;
    m_Noise = m_Posterior + bins;
    for (ULONG u = 0; u < kTrackerSubWindows; ++u)
        m_Minima[u] = m_Noise + bins + static_cast<SIZE_T>(u) * bins;
    m_NewMinimum = reinterpret_cast<UCHAR*>(m_Memory + floats);
    m_LocalMinimum = m_NewMinimum + bins;
    Clear();
}

CMinimumTracker::~CMinimumTracker()
{
    EngineFree(m_Memory);
}

VOID CMinimumTracker::Clear()
{
    if (!m_Memory)
        return;
    memset(m_Power, 0, 3 * static_cast<SIZE_T>(m_Bins) * sizeof(float));
    for (ULONG u = 0; u < kTrackerSubWindows; ++u)
        for (ULONG i = 0; i < m_Bins; ++i)
            m_Minima[u][i] = i < m_First ? 0.0f : kUnsetMinimum;
    memset(m_NewMinimum, 0, 2 * static_cast<SIZE_T>(m_Bins));
    m_Initialised = FALSE;
    m_CorrectedAlpha = kAlphaMax;
    // The count starts full, so the first smoothed frame closes sub-window 0 at once and the noise
    // leaves its seed value without waiting V frames.
    m_Frame = m_FramesPerSubWindow;
    m_SubWindow = 0;
}

VOID CMinimumTracker::Update(const float* S)
{
    if (!m_Memory)
        return;
    const ULONG lo = m_First, M = m_Bins;
    if (!m_Initialised) {
        for (ULONG i = lo; i < M; ++i) {
            m_Posterior[i] = 1.0f;
            m_Noise[i] = S[i];
            m_Power[i] = S[i];
        }
        m_Initialised = TRUE;
        return;
    }
    // The smoothing is corrected down when the smoothed power lags the spectrum.
    float sumP = 0.0f, sumS = 0.0f;
    for (ULONG i = lo; i < M; ++i) {
        sumP += m_Power[i];
        sumS += S[i];
    }
    // A mismatch in either direction lowers the correction: a smoothed sum twice the spectrum's
    // gives ratio 1 and 0.5, held at 0.7. The floor keeps the division finite in silence.
    const float ratio = sumP / (sumS > m_EnergyFloor ? sumS : m_EnergyFloor) - 1.0f;
    float correction = 1.0f / (ratio * ratio + 1.0f);
    if (correction < kCorrectionMin)
        correction = kCorrectionMin;
    m_CorrectedAlpha = 0.7f * m_CorrectedAlpha + 0.3f * correction;
    float* current = m_Minima[m_SubWindow];
    for (ULONG i = lo; i < M; ++i) {
        const float d = m_Posterior[i] - 1.0f;
        // A posterior of 1 keeps the long smoothing; at 3 the divisor is 5 and the factor falls to
        // its lower limit 0.3.
        float a = kAlphaMax * m_CorrectedAlpha / (d * d + 1.0f);
        if (a < kAlphaMin)
            a = kAlphaMin;
        m_Power[i] = a * m_Power[i] + (1.0f - a) * S[i];
        const float twice = 2.0f * m_Power[i];
        m_NewMinimum[i] = current[i] > twice ? 1 : 0;
        if (m_NewMinimum[i])
            current[i] = twice;
    }
    if (m_Frame == m_FramesPerSubWindow) {
        EndSubWindow();
    } else {
        // Frame 1 is left out because there any power undercuts the unset minimum, which says
        // nothing about a local one.
        if (m_Frame >= 2)
            for (ULONG i = lo; i < M; ++i)
                if (m_NewMinimum[i]) {
                    m_LocalMinimum[i] = 1;
                    if (current[i] < m_Noise[i])
                        m_Noise[i] = current[i];
                }
        ++m_Frame;
    }
    for (ULONG i = lo; i < M; ++i) {
        // The minima hold 2 P: a steady power of 5 stores 10, and this brings N back to 5, a
        // posterior of 1. Below 1 it falls only where the energy floor replaces N.
        if (m_Power[i] < m_Noise[i])
            m_Noise[i] = m_Power[i];
        const float n = m_Noise[i] > m_EnergyFloor ? m_Noise[i] : m_EnergyFloor;
        m_Posterior[i] = Clamp(m_Power[i] / n, kSnrLow, kSnrHigh);
    }
}

VOID CMinimumTracker::EndSubWindow()
{
    const float* current = m_Minima[m_SubWindow];
    for (ULONG i = m_First; i < m_Bins; ++i) {
        // A minimum reached in the last frame may still be falling, so it does not count as local.
        if (m_NewMinimum[i])
            m_LocalMinimum[i] = 0;
        float smallest = m_Minima[0][i];
        for (ULONG u = 1; u < kTrackerSubWindows; ++u)
            if (m_Minima[u][i] < smallest)
                smallest = m_Minima[u][i];
        m_Noise[i] = smallest;
        // Lets the noise rise before the old minimum leaves the ring: with smallest 1.0, a local
        // minimum of 1.15 is taken, one of 1.3 is not.
        if (m_LocalMinimum[i] && smallest < current[i] && current[i] < kLocalMinimumSpan * smallest)
            m_Noise[i] = current[i];
        m_LocalMinimum[i] = 0;
    }
    // The slot stepped into holds the oldest minima; resetting them below forgets that sub-window.
    m_SubWindow = (m_SubWindow + 1) % kTrackerSubWindows;
    m_Frame = 1;
    for (ULONG i = m_First; i < m_Bins; ++i)
        m_Minima[m_SubWindow][i] = kUnsetMinimum;
}
