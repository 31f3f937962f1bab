// CCancellerStage: an NLMS canceller stage of the noise canceller, with a
// delay line for its desired signal and an optional tap monitor.
//
// The step is absolute (not divided by the tap count), the error is taken
// again with the updated taps. The primary delay is a quarter of the tap
// count. With the monitor on, every fs samples the taps are checked against
// the initial set and restored when they drifted:
//   mode 0:    the largest tap above 0.2, or its lag (taps - index) outside
//              3..4 at 8 kHz or 5..8 at 16 kHz;
//   modes 1, 2: correlation with the initial taps below 0.8, or one of the
//              ten shortest-lag taps above 0.2.
// Initial taps are given newest-lag first and stored reversed (taps[0]
// weighs the oldest sample).
#pragma once

#include "FloatBlock.h"
#include "NlmsCanceller.h"

class CSampleDelay;

class CCancellerStage : public CNlmsCanceller {
public:
    CCancellerStage(ULONG rate, float filterMs, float frameMs, float scale);
    ~CCancellerStage();

    BOOLEAN IsValid() const { return CNlmsCanceller::IsValid() && m_Valid; }
    // Loads initial taps (TapCount() values, shortest lag first) and turns
    // the monitor on in the given mode.
    VOID LoadInitialTaps(const float* taps, LONG monitorMode);
    VOID SetMonitor(BOOLEAN on) { m_MonitorOn = on; }
    // NLMS over n samples, the monitor checked every fs samples.
    VOID Process(const float* x, const float* d, float* e, float* y, ULONG n);
    // The stage's desired signal delayed by its primary delay (n at most
    // the frame length); the result stays in Delayed().
    VOID DelayPrimary(const float* d, ULONG n);
    const float* Delayed() const;
    ULONG PrimaryDelay() const { return m_PrimaryDelay; }
    LONG MonitorMode() const { return m_MonitorMode; }
    ULONG Restorations() const { return m_Restorations; }
    // Correlation of the taps with the initial set.
    float InitialCorrelation() const;

private:
    BOOLEAN TapsDrifted() const;
    VOID RestoreTaps();

    CSampleDelay* m_Delay = nullptr;
    ULONG m_PrimaryDelay = 0;
    CFloatBlock m_Initial;  // stored order
    float m_InitialMean = 0.0f;
    float m_InitialDeviation = 0.0f;  // sum of squared deviations
    BOOLEAN m_HasInitial = FALSE;
    BOOLEAN m_MonitorOn = FALSE;
    LONG m_MonitorMode = 0;
    ULONG m_MonitorPeriod;
    ULONG m_MonitorCount = 0;
    ULONG m_Restorations = 0;
    ULONG m_Rate;
    BOOLEAN m_Valid = FALSE;
};
