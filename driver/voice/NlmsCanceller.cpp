/*
 * Estimates the part of d that comes from x with an adaptive tap filter, and returns the remainder
 * as e and the estimate as y. The constructor sizes the filter and leaves m_Valid FALSE if that
 * fails, after which Process does nothing. SetControl scales the adaptation per sample, and
 * CheckDivergence uses the count of updates that Process keeps.
 */
#include "NlmsCanceller.h"

#include "TapDelayLine.h"
#include "VoicePoolTags.h"

#include <cmath>

namespace {

constexpr float kDefaultStep = 0.58f;
constexpr float kMaxMu = 0.01f;
constexpr float kDefaultErrorWeight = 0.1f;
constexpr ULONG kDefaultInterval = 2;
constexpr float kControlThreshold = 1e-5f;
constexpr float kMinSmoothingMs = 20.0f;
constexpr float kMaxSmoothingMs = 64.0f;

}  // namespace

CNlmsCanceller::CNlmsCanceller(ULONG rate, float filterMs, float frameMs, float scale)
    : m_Line(nullptr),
      m_Control(nullptr),
      m_FrameLength(0),
      m_TapCount(0),
      m_Rate(rate),
      m_Mu(0.0f),
      m_Lambda(0.0f),
      m_ErrorWeight(kDefaultErrorWeight),
      m_Interval(kDefaultInterval),
      m_Floor(scale * scale * 1e-5f),
      m_PowerX(0.0f),
      m_PowerE(0.0f),
      m_StepCount(0),
      m_SampleIndex(0),
      m_Valid(FALSE)
{
    // Adding 0.5 rounds to nearest: 16000 Hz and 32 ms give 512.5, cut to 512 taps.
    const double taps = double(rate) * filterMs / 1000.0 + 0.5;
    const double frame = double(rate) * frameMs / 1000.0 + 0.5;
    // Written as negated comparisons so that a NaN length is rejected too.
    if (!(taps >= 1.0) || !(frame >= 1.0) || rate == 0)
        return;
    m_TapCount = taps > kNlmsMaxTaps ? kNlmsMaxTaps : LONG(taps);
    m_FrameLength = ULONG(frame);
    m_Line = new (NonPagedPool, kNlmsTag) CTapDelayLine(m_TapCount);
    m_Control = static_cast<float*>(AllocateZeroedPool(NonPagedPool, m_FrameLength * sizeof(float), kNlmsTag));
    if (m_Line == nullptr || !m_Line->IsValid() || m_Control == nullptr)
        return;
    SetAdaptation(kDefaultStep, kDefaultErrorWeight, kDefaultInterval);
    Reset();
    m_Valid = TRUE;
}

CNlmsCanceller::~CNlmsCanceller()
{
    delete m_Line;
    if (m_Control != nullptr)
        ExFreePool(m_Control);
}

VOID CNlmsCanceller::SetSmoothing()
{
    float t = float(m_TapCount) * 1000.0f / float(m_Rate);
    t = t < kMinSmoothingMs ? kMinSmoothingMs : (t > kMaxSmoothingMs ? kMaxSmoothingMs : t);
    // 512 taps at 16000 Hz span 32 ms, inside the limits, giving exp(-1/512), about 0.998. 100
    // taps span 6.25 ms and are treated as 20 ms.
    m_Lambda = std::exp(-1000.0f / (float(m_Rate) * t));
}

VOID CNlmsCanceller::SetAdaptation(float step, float errorWeight, ULONG interval)
{
    // The cap matters below 58 taps at the default step: 32 taps would give 0.018 and get 0.01.
    const float mu = step / float(m_TapCount);
    m_Mu = mu < kMaxMu ? mu : kMaxMu;
    m_ErrorWeight = errorWeight;
    // Process takes a remainder by the interval, so zero must not be stored.
    m_Interval = interval == 0 ? 1 : interval;
    SetSmoothing();
}

VOID CNlmsCanceller::SetAbsoluteAdaptation(float step, float errorWeight, ULONG interval)
{
    SetAdaptation(step * float(m_TapCount), errorWeight, interval);
    // Must follow SetAdaptation, which sets m_Mu by its own rule.
    m_Mu = step < kMaxMu ? step : kMaxMu;
}

VOID CNlmsCanceller::SetControl(const float* values, ULONG n)
{
    if (m_Control == nullptr)
        return;
    // Entries past n keep their old values, and the vector stays in force for later Process calls
    // until changed or Reset.
    for (ULONG i = 0; i < n && i < m_FrameLength; ++i)
        m_Control[i] = values[i];
}

VOID CNlmsCanceller::Reset()
{
    m_Line->ResetLine();
    m_PowerX = m_Floor;
    m_PowerE = m_Floor;
    m_StepCount = 0;
    m_SampleIndex = 0;
    for (ULONG i = 0; i < m_FrameLength; ++i)
        m_Control[i] = 1.0f;
}

VOID CNlmsCanceller::Process(const float* x, const float* d, float* e, float* y, ULONG n)
{
    if (!m_Valid)
        return;
    if (n > m_FrameLength)
        n = m_FrameLength;
    const float keep = m_Lambda;
    const float take = 1.0f - m_Lambda;
    for (ULONG i = 0; i < n; ++i) {
        m_Line->Push(x[i]);
        float estimate = m_Line->Output();
        float error = d[i] - estimate;
        m_PowerX = keep * m_PowerX + take * x[i] * x[i];
        // Uses the error before the taps move. A loud d that x does not explain raises this power
        // and so shrinks the step.
        m_PowerE = keep * m_PowerE + take * error * error;
        if (m_Control[i] > kControlThreshold && m_SampleIndex % m_Interval == 0) {
            float norm = m_ErrorWeight * m_PowerE + m_PowerX;
            // Keeps the divisor above zero in silence.
            norm = norm > m_Floor ? norm : m_Floor;
            estimate = m_Line->Update(m_Mu * m_Control[i] * error / norm);
            error = d[i] - estimate;
            ++m_StepCount;
        }
        // Counts skipped samples too and runs on across calls; with interval 2, samples 0, 2, 4
        // may update.
        ++m_SampleIndex;
        m_Line->Advance();
        e[i] = error;
        y[i] = estimate;
    }
}

BOOLEAN CNlmsCanceller::CheckDivergence(ULONG limit, ULONG hold)
{
    if (!m_Valid || m_StepCount < limit)
        return FALSE;
    if (m_Line->TapsFrontHeavy() != 0) {
        m_Line->ResetLine();
        m_StepCount = 0;
        return TRUE;
    }
    // Puts off the next test: limit 1000 and hold 600 mean 400 more updates.
    m_StepCount = hold;
    return FALSE;
}
