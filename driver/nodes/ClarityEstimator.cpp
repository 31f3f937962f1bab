/*
 * Estimates the noise in the mid spectrum by comparing mid with side: bins where mid clearly
 * outweighs side count as wanted signal, the others as noise. Estimate fills the base class's q0,
 * noise and gamma arrays, and FinishGains turns its gains into the output, smoothed over time at
 * low frequencies. The smoothed spectra and the accumulator persist between calls until Clear.
 */
#include "ClarityEstimator.h"

#include <cstring>

namespace {

constexpr float kInputSmoothing = 0.85f;  // of the mid and side spectra
constexpr float kNoiseSmoothing = 0.85f;  // beta, raised by the presence
constexpr float kRatioLow = 3.0f, kRatioHigh = 7.0f;  // mid excess over side excess
constexpr float kAccumulatorHz = 500.0f;

}  // namespace

CClarityEstimator::CClarityEstimator(ULONG transformLength, ULONG rate, ULONG hop, float fullScale)
    : CNoiseEstimator(ClarityEstimator, transformLength, rate, hop, fullScale), m_Memory(nullptr),
      m_SmoothedMid(nullptr), m_SmoothedSide(nullptr), m_Accumulator(nullptr), m_Bin500(0)
{
    if (!m_Valid)
        return;
    // Withdrawn until this class's own memory exists, so a failed allocation leaves the object
    // invalid.
    m_Valid = FALSE;
    m_Bin500 = Bin(kAccumulatorHz);
    if (m_Bin500 > m_End)
        m_Bin500 = m_End;
    m_Memory = EngineAllocArray<float>(2 * static_cast<SIZE_T>(m_End) + m_Bins);
    if (!m_Memory)
        return;
    m_SmoothedMid = m_Memory;
    m_SmoothedSide = m_SmoothedMid + m_End;
    m_Accumulator = m_SmoothedSide + m_End;
    m_Valid = TRUE;
    SetFloorGain(m_FloorGain);
    Clear();
}

CClarityEstimator::~CClarityEstimator()
{
    EngineFree(m_Memory);
}

VOID CClarityEstimator::Clear()
{
    CNoiseEstimator::Clear();
    if (!m_Memory)
        return;
    for (ULONG i = 0; i < m_End; ++i)
        m_SmoothedMid[i] = m_SmoothedSide[i] = m_EnergyFloor;
    memset(m_Accumulator, 0, m_Bins * sizeof(float));
}

VOID CClarityEstimator::Estimate(const float* mid, const float* side)
{
    // The mid's and the side's noise floors are the energy floor.
    const float floor = m_EnergyFloor;
    for (ULONG i = m_First; i < m_End; ++i) {
        m_SmoothedMid[i] = (1.0f - kInputSmoothing) * mid[i] + kInputSmoothing * m_SmoothedMid[i];
        m_SmoothedSide[i] = (1.0f - kInputSmoothing) * side[i] + kInputSmoothing * m_SmoothedSide[i];
        const float excessMid = m_SmoothedMid[i] > floor ? m_SmoothedMid[i] - floor : 0.0f;
        const float excessSide = m_SmoothedSide[i] - floor > floor ? m_SmoothedSide[i] - floor : floor;
        const float r = excessMid / excessSide;
        // With floor F, a smoothed mid of 11F and side of 3F give r = 10F / 2F = 5 and q0 = (7 -
        // 5) / 4 = 0.5.
        const float q0 = r >= kRatioHigh ? 0.0f : r < kRatioLow ? 1.0f : (kRatioHigh - r) / (kRatioHigh - kRatioLow);
        m_Q0[i] = q0;
        // Presence 0 gives b = 0.85; presence 1 gives b = 1, which holds the old noise value.
        const float b = kNoiseSmoothing + (1.0f - kNoiseSmoothing) * m_Presence[i];
        float noise = (1.0f - b) * m_SmoothedMid[i] + b * m_Noise[i];
        // Only the part above the floor is scaled by q0: noise 5F with q0 = 0.5 becomes 3F, and q0
        // = 0 leaves F.
        noise = floor + q0 * (noise > floor ? noise - floor : 0.0f);
        m_Noise[i] = noise;
        m_Gamma[i] = m_SmoothedMid[i] / (noise > floor ? noise : floor);
    }
}

VOID CClarityEstimator::FinishGains()
{
    memcpy(m_GainOut + m_First, m_Gain + m_First, (m_End - m_First) * sizeof(float));
    // Averages with halving memory: a steady gain of 1 from a cleared state gives 0.5, 0.75,
    // 0.875. It runs over all bins from m_First, but only those below m_Bin500 are output.
    for (ULONG i = m_First; i < m_Bins; ++i)
        m_Accumulator[i] = 0.5f * (m_Accumulator[i] + m_GainOut[i]);
    for (ULONG i = m_First; i < m_Bin500; ++i)
        m_GainOut[i] = m_Accumulator[i];
}
