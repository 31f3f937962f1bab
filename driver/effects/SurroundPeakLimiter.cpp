#include "SurroundPeakLimiter.h"

#include <cmath>
#include <cstring>

namespace surround {

namespace {

constexpr float kRise = 0.2f;
constexpr float kFall = 0.01f;
constexpr float kEnvelopeFloor = 1e-11f;

}  // namespace

VOID CPeakLimiter::Reset(BOOLEAN wideScale)
{
    m_Threshold = wideScale ? kLimiterThresholdWide : kLimiterThreshold;
    m_Used = FALSE;
    m_Envelope = 0.0f;
    memset(m_Ring, 0, sizeof(m_Ring));
    m_Index1 = kLimiterLookAhead;
    m_Index2 = kLimiterLookAhead - 1;
    memset(m_Delayed, 0, sizeof(m_Delayed));
}

VOID CPeakLimiter::Run(const float* p, const float* q, float* outP, float* outQ, ULONG n)
{
    if (n > kLimiterBlock)
        n = kLimiterBlock;
    float* dp = m_Delayed[0];
    float* dq = m_Delayed[1];
    memcpy(dp + kLimiterLookAhead, p, n * sizeof(float));
    if (q)
        memcpy(dq + kLimiterLookAhead, q, n * sizeof(float));
    else
        memset(dq + kLimiterLookAhead, 0, n * sizeof(float));
    ULONG first = 0;
    if (!m_Used) {
        // The history of the first block is silence.
        first = n < kLimiterLookAhead ? n : kLimiterLookAhead;
        for (ULONG i = 0; i < first; ++i) {
            outP[i] = 0.0f;
            if (outQ)
                outQ[i] = 0.0f;
        }
        m_Used = TRUE;
    }
    for (ULONG i = first; i < n; ++i) {
        float peak = 0.0f;
        for (ULONG j = i; j <= i + kLimiterLookAhead; ++j) {
            const float a = std::fabs(dp[j]) > std::fabs(dq[j]) ? std::fabs(dp[j]) : std::fabs(dq[j]);
            if (a > peak)
                peak = a;
        }
        const ULONG r1 = m_Index1 % kLimiterLookAhead;
        const ULONG r2 = m_Index2 % kLimiterLookAhead;
        const float k = peak > m_Ring[r2] ? kRise : kFall;
        const float next = (1.0f - k) * m_Ring[r2] + k * peak;
        m_Envelope += (next - m_Ring[r1]) / static_cast<float>(kLimiterLookAhead);
        m_Ring[r1] = next;
        if (m_Envelope < kEnvelopeFloor)
            m_Envelope = kEnvelopeFloor;
        const float ratio = m_Threshold / m_Envelope;
        const float gain = ratio < 1.0f ? ratio : 1.0f;
        outP[i] = gain * dp[i];
        if (outQ)
            outQ[i] = gain * dq[i];
        ++m_Index1;
        ++m_Index2;
    }
    // The block's last 32 samples are the next block's history.
    memmove(dp, dp + n, kLimiterLookAhead * sizeof(float));
    memmove(dq, dq + n, kLimiterLookAhead * sizeof(float));
}

}  // namespace surround
