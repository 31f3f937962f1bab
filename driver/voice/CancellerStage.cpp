#include "CancellerStage.h"

#include "SampleDelay.h"
#include "TapDelayLine.h"
#include "VoicePoolTags.h"

#include <cmath>

namespace {

constexpr float kPrimaryFraction = 0.25f;
constexpr float kMaxTap = 0.2f;
constexpr float kMinCorrelation = 0.8f;
constexpr LONG kShortLagTaps = 10;
constexpr ULONG kHalfRate = 8000;

}  // namespace

CCancellerStage::CCancellerStage(ULONG rate, float filterMs, float frameMs, float scale)
    : CNlmsCanceller(rate, filterMs, frameMs, scale), m_MonitorPeriod(rate), m_Rate(rate)
{
    if (!CNlmsCanceller::IsValid())
        return;
    const ULONG frame = ULONG(double(rate) * frameMs / 1000.0 + 0.5);
    m_PrimaryDelay = ULONG(float(rate) * filterMs / 1000.0f * kPrimaryFraction);
    m_Delay = new (NonPagedPool, kNoiseCancellerTag) CSampleDelay(m_PrimaryDelay, frame);
    if (m_Delay == nullptr || !m_Delay->IsValid() || !m_Initial.AllocatePool(SIZE_T(TapCount()), kNoiseCancellerTag))
        return;
    m_Valid = TRUE;
}

CCancellerStage::~CCancellerStage()
{
    delete m_Delay;
}

VOID CCancellerStage::DelayPrimary(const float* d, ULONG n)
{
    m_Delay->Push(d, n);
}

const float* CCancellerStage::Delayed() const
{
    return m_Delay->Delayed();
}

VOID CCancellerStage::LoadInitialTaps(const float* taps, LONG monitorMode)
{
    const LONG n = TapCount();
    double sum = 0.0;
    for (LONG i = 0; i < n; ++i) {
        m_Initial[SIZE_T(i)] = taps[n - 1 - i];
        sum += taps[i];
    }
    m_InitialMean = float(sum / n);
    double deviation = 0.0;
    for (LONG i = 0; i < n; ++i)
        deviation += (double(taps[i]) - m_InitialMean) * (double(taps[i]) - m_InitialMean);
    m_InitialDeviation = float(deviation);
    m_HasInitial = TRUE;
    m_MonitorMode = monitorMode;
    m_MonitorOn = TRUE;
    m_MonitorCount = 0;
    RestoreTaps();
}

VOID CCancellerStage::RestoreTaps()
{
    float* t = Line()->Taps();
    for (LONG i = 0; i < TapCount(); ++i)
        t[i] = m_Initial[SIZE_T(i)];
}

float CCancellerStage::InitialCorrelation() const
{
    const LONG n = TapCount();
    const float* t = Line()->Taps();
    double mean = 0.0;
    for (LONG i = 0; i < n; ++i)
        mean += t[i];
    mean /= n;
    double cross = 0.0, deviation = 0.0;
    for (LONG i = 0; i < n; ++i) {
        cross += double(t[i]) * m_Initial[SIZE_T(i)];
        deviation += (t[i] - mean) * (t[i] - mean);
    }
    const double numerator = cross - n * mean * m_InitialMean;
    const double denominator = std::sqrt(deviation * m_InitialDeviation);
    const double floor = n * 1e-5;
    return float(numerator / (denominator > floor ? denominator : floor));
}

BOOLEAN CCancellerStage::TapsDrifted() const
{
    const LONG n = TapCount();
    const float* t = Line()->Taps();
    if (m_MonitorMode == 0) {
        LONG best = 0;
        for (LONG i = 1; i < n; ++i)
            if (t[i] > t[best])
                best = i;
        const LONG lag = n - best;
        const BOOLEAN half = m_Rate == kHalfRate;
        const LONG low = half ? 3 : 5, high = half ? 4 : 8;
        return t[best] > kMaxTap || lag < low || lag > high;
    }
    float shortest = t[n - 1];
    for (LONG i = n - kShortLagTaps > 0 ? n - kShortLagTaps : 0; i < n; ++i)
        shortest = t[i] > shortest ? t[i] : shortest;
    return InitialCorrelation() < kMinCorrelation || shortest > kMaxTap;
}

VOID CCancellerStage::Process(const float* x, const float* d, float* e, float* y, ULONG n)
{
    ULONG done = 0;
    while (done < n) {
        ULONG run = n - done;
        if (m_MonitorOn && m_HasInitial && run > m_MonitorPeriod - m_MonitorCount)
            run = m_MonitorPeriod - m_MonitorCount;
        CNlmsCanceller::Process(x + done, d + done, e + done, y + done, run);
        done += run;
        if (!m_MonitorOn || !m_HasInitial)
            continue;
        m_MonitorCount += run;
        if (m_MonitorCount < m_MonitorPeriod)
            continue;
        m_MonitorCount = 0;
        if (TapsDrifted()) {
            RestoreTaps();
            ++m_Restorations;
        }
    }
}
