// CAutoGainControl: brings a voice frame toward a target level, then
// limits its peaks.
//
// Built with (rate, frame ms, target dB relative to full scale, scale):
// F = 20 log10(scale); target = target dB + F; gate = F - 40. Each
// sub-block of round(rate x 4 ms) samples: energy E = sum x^2; level
// L = 0.2 L + 0.8 E while E exceeds L, else 0.8 L + 0.2 E; at
// dB = 10 log10(L / length) below the gate the gain steps toward 1 by a
// factor 0.9 (reaching exactly 1 and staying there), else
// gain = 0.985 gain + 0.015 x 10^((target - dB) / 20); the sub-block is
// scaled by the gain. The peak limiter (threshold 0.85 x scale, 1 ms
// look-ahead) then runs over the whole frame, so the output lags by its
// look-ahead.
#pragma once

#include "PoolNew.h"

class CPeakLimiter;

class CAutoGainControl : public CPoolObject {
public:
    CAutoGainControl(ULONG rate, float frameMs, float targetDb, float scale);
    ~CAutoGainControl();

    BOOLEAN IsValid() const { return m_Valid; }
    // One frame of FrameLength() samples; out may be in.
    VOID Process(const float* in, float* out);
    ULONG FrameLength() const { return m_FrameLength; }
    float Gain() const { return m_Gain; }
    const CPeakLimiter* Limiter() const { return m_Limiter; }

private:
    ULONG m_FrameLength;
    ULONG m_SubBlock;
    float m_TargetDb;
    float m_GateDb;
    float m_Level;
    float m_Gain;
    CPeakLimiter* m_Limiter;
    BOOLEAN m_Valid;
};
