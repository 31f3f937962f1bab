/*
 * Steers a voice frame toward a target level in short sub-blocks, each scaled by a single gain,
 * and hands the scaled frame to a peak limiter. Level and gain carry over from frame to frame, so
 * one object serves one continuous stream. Each sub-block is measured before it is written, which
 * lets the output overwrite the input.
 */
#include "AutoGainControl.h"

#include "PeakLimiter.h"
#include "VoicePoolTags.h"

#include <cmath>

namespace {

constexpr double kSubBlockSeconds = 0.004;
constexpr float kGateBelowFullScaleDb = 40.0f;
constexpr float kGainSmoothing = 0.985f;
constexpr float kGateStep = 0.9f;
constexpr float kLevelFast = 0.8f;  // share of a rising energy
constexpr float kLevelSlow = 0.2f;  // share of a falling energy

}  // namespace

CAutoGainControl::CAutoGainControl(ULONG rate, float frameMs, float targetDb, float scale)
    : m_FrameLength(ULONG(double(rate) * frameMs / 1000.0 + 0.5)),
      m_SubBlock(ULONG(double(rate) * kSubBlockSeconds + 0.5)),
      m_TargetDb(targetDb + 20.0f * std::log10(scale)),
      m_GateDb(20.0f * std::log10(scale) - kGateBelowFullScaleDb),
      m_Level(0.0f),
      m_Gain(1.0f),
      m_Limiter(nullptr),
      m_Valid(FALSE)
{
    // A sub-block length of zero would keep the loop in Process from advancing, and the logarithms
    // above need a positive scale.
    if (m_FrameLength == 0 || m_SubBlock == 0 || !(scale > 0.0f))
        return;
    m_Limiter = new (NonPagedPool, kAutoGainTag) CPeakLimiter(rate, scale);
    m_Valid = m_Limiter != nullptr && m_Limiter->IsValid();
}

CAutoGainControl::~CAutoGainControl()
{
    delete m_Limiter;
}

VOID CAutoGainControl::Process(const float* in, float* out)
{
    if (!m_Valid)
        return;
    for (ULONG start = 0; start < m_FrameLength; start += m_SubBlock) {
        const ULONG length = m_FrameLength - start < m_SubBlock ? m_FrameLength - start : m_SubBlock;
        float energy = 0.0f;
        for (ULONG i = 0; i < length; ++i)
            energy += in[start + i] * in[start + i];
        m_Level = energy > m_Level ? kLevelSlow * m_Level + kLevelFast * energy
                                   : kLevelFast * m_Level + kLevelSlow * energy;
        // The small constant keeps the logarithm finite: digital silence reads about -300 dB
        // instead of minus infinity.
        const float db = 10.0f * std::log10(m_Level / float(length) + 1e-30f);
        if (db < m_GateDb) {
            // Back toward unity from either side, landing on it exactly.
            if (m_Gain > 1.0f)
                m_Gain = m_Gain * kGateStep > 1.0f ? m_Gain * kGateStep : 1.0f;
            else if (m_Gain < 1.0f)
                m_Gain = m_Gain / kGateStep < 1.0f ? m_Gain / kGateStep : 1.0f;
        } else {
            // A level 20 dB under the target asks for a gain of 10; starting from 1, this
            // sub-block moves the gain only to 0.985 + 0.15 = 1.135.
            m_Gain = kGainSmoothing * m_Gain +
                     (1.0f - kGainSmoothing) * std::pow(10.0f, (m_TargetDb - db) / 20.0f);
        }
        for (ULONG i = 0; i < length; ++i)
            out[start + i] = m_Gain * in[start + i];
    }
    m_Limiter->Limit(out, m_FrameLength);
}
