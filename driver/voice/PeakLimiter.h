// CPeakLimiter: keeps a float signal below a threshold T = 0.85 x level
// with a look-ahead of D = attack ms x rate / 1000 samples (16 at 16 kHz
// for 1 ms).
//
// Per sample x: a = max(|x|, T); the held peak takes a when it exceeds it
// or when the hold counter reaches D; the envelope moves toward the peak
// with the attack coefficient 0.01^(1000 / (rate attack)) when rising, the
// release coefficient (10 ms) otherwise; the output is the input of D
// samples before times T / envelope. The envelope never falls below T, so
// the gain is at most 1 and a signal below T comes out delayed by exactly
// D samples. The coefficients cover 99 % of a step in the attack or
// release time. D is held within the 1024-sample history (0..1023).
#pragma once

#include "PoolNew.h"

inline constexpr ULONG kPeakLimiterHistory = 1024;

class CPeakLimiter : public CPoolObject {
public:
    CPeakLimiter(ULONG rate, float level);
    virtual ~CPeakLimiter();

    virtual VOID SetThreshold(float value);
    virtual VOID SetAttack(float ms);
    virtual VOID SetRelease(float ms);
    virtual float GetThreshold() const { return m_Threshold; }
    virtual float GetAttack() const { return m_AttackMs; }
    virtual float GetRelease() const { return m_ReleaseMs; }
    virtual LONG GetDelay() const { return m_Delay; }

    VOID Limit(float* samples, ULONG n);
    BOOLEAN IsValid() const { return m_Valid; }

private:
    float m_Threshold;
    LONG m_Delay;
    LONG m_HoldCounter;
    float m_Peak;
    float m_Envelope;
    ULONG m_Mask;
    ULONG m_WriteIndex;
    float* m_History;
    ULONG m_Rate;
    float m_AttackMs;
    float m_ReleaseMs;
    float m_AttackCoefficient;
    float m_ReleaseCoefficient;
    float m_Level;
    BOOLEAN m_Valid;
};
