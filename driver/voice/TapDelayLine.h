// CTapDelayLine: the input history and taps of a time-domain NLMS filter
// of L taps.
//
// One aligned block of 6L floats: 4L of history over which a window of the
// last L pushed samples slides (oldest first), L of product scratch and the
// L taps (taps[0] weighs the oldest sample of the window). When the window
// start reaches 3L - 4 the newest L + 1 samples move to the front, so the
// history is copied once every 3L - 6 samples, not on every sample.
//
// Canceller sample step: Push(x); y = Output(); the caller forms the error
// and, when its control allows, y = Update(mu) with its normalisation
// folded into mu; Advance().
//
// The running energy of the window is kept incrementally
// (energy + x^2 - dropped^2) and so carries float rounding.
#pragma once

#include "FloatBlock.h"
#include "TransformBase.h"

class CTapDelayLine : public CTransform {
public:
    explicit CTapDelayLine(LONG taps);

    VOID Push(float x);
    float Output();
    float Update(float mu);
    VOID Advance();
    VOID ResetLine();
    // -1 when the absolute taps of the first half (the longest lags) sum to
    // more than half those of the second half, else 0.
    LONG TapsFrontHeavy() const;
    float* Taps() const { return m_Block.Get() + 5 * SIZE_T(m_Length); }
    // The current window, oldest sample first.
    const float* Window() const { return m_Block.Get() + m_WindowStart; }
    LONG Length() const { return m_Length; }
    float Energy() const { return m_Energy; }
    float CurrentOutput() const { return m_Output; }

    LONG Prepare() override { return 0; }
    LONG Process(float*, float*, LONG) override { return 0; }
    // Output() into outA[0] (when given); returns 1.
    LONG Transform(const float*, const float*, float* outA, float*, LONG) override;

private:
    float* Products() const { return m_Block.Get() + 4 * SIZE_T(m_Length); }

    CFloatBlock m_Block;
    LONG m_PushPosition = 0;
    LONG m_WindowStart = 0;
    LONG m_SlideLimit = 0;
    LONG m_Length = 0;
    float m_Energy = 0.0f;
    float m_Output = 0.0f;
};
