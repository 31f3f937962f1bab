// CNlmsCanceller: a time-domain NLMS canceller, d[n] - sum taps x[n-k],
// on a tap delay line.
//
// Built with (rate, filter ms, frame ms, scale): N = min(round(rate x ms /
// 1000), 1024) taps; a control vector of one frame (1.0: adapt fully);
// step mu = min(0.58 / N, 0.01); power smoothing l = exp(-1000 / (rate T))
// with T = N x 1000 / rate clamped to 20..64 ms; error weight 0.1; update
// every 2nd sample; floor = scale^2 x 1e-5 (both powers start there).
//
// Process(x, d, e, y, n), per sample: push x; y = output; e = d - y;
// Px, Pe smoothed; when control > 1e-5 and the running sample count is a
// multiple of the interval, step the taps by mu control e / max(w Pe + Px,
// floor) and take the updated output and error; advance.
#pragma once

#include "PoolNew.h"

class CTapDelayLine;

inline constexpr LONG kNlmsMaxTaps = 1024;

class CNlmsCanceller : public CPoolObject {
public:
    CNlmsCanceller(ULONG rate, float filterMs, float frameMs, float scale);
    ~CNlmsCanceller();

    BOOLEAN IsValid() const { return m_Valid; }
    // n is at most the frame length.
    VOID Process(const float* x, const float* d, float* e, float* y, ULONG n);
    // mu = min(step / N, 0.01).
    VOID SetAdaptation(float step, float errorWeight, ULONG interval);
    // mu = min(step, 0.01), the step not divided by the tap count.
    VOID SetAbsoluteAdaptation(float step, float errorWeight, ULONG interval);
    // Control values for the next Process (n at most the frame length).
    VOID SetControl(const float* values, ULONG n);
    // Once the step count reaches limit: reset the line and the count when
    // the taps' weight lies in the front (long-lag) half, else set the count
    // to hold. TRUE when it reset.
    BOOLEAN CheckDivergence(ULONG limit, ULONG hold);
    VOID Reset();

    LONG TapCount() const { return m_TapCount; }
    CTapDelayLine* Line() const { return m_Line; }
    ULONG StepCount() const { return m_StepCount; }
    float Step() const { return m_Mu; }

private:
    VOID SetSmoothing();

    CTapDelayLine* m_Line;
    float* m_Control;
    ULONG m_FrameLength;
    LONG m_TapCount;
    ULONG m_Rate;
    float m_Mu;
    float m_Lambda;
    float m_ErrorWeight;
    ULONG m_Interval;
    float m_Floor;
    float m_PowerX;
    float m_PowerE;
    ULONG m_StepCount;
    ULONG m_SampleIndex;
    BOOLEAN m_Valid;
};
