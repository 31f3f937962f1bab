#include "OutputRateConverters.h"

#include <cstring>

CInterpolator4x::CInterpolator4x()
{
    memset(m_Window, 0, sizeof(m_Window));
}

VOID CInterpolator4x::Process(const float* in, float* out)
{
    memmove(m_Window, m_Window + kInterpolatorBlock, kInterpolatorHistory * sizeof(float));
    memcpy(m_Window + kInterpolatorHistory, in, kInterpolatorBlock * sizeof(float));
    for (ULONG j = 0; j < kInterpolatorBlock; ++j) {
        const float* w = m_Window + j;
        float p1 = g_Interpolator4xFirstTap[0] * w[0];
        float p2 = g_Interpolator4xFirstTap[1] * w[0];
        float p3 = g_Interpolator4xFirstTap[2] * w[0];
        for (ULONG t = 1; t <= kInterpolatorRows; ++t) {
            const float* row = g_Interpolator4xRows[t - 1];
            p3 += row[0] * w[t];
            p2 += row[1] * w[t];
            p1 += row[2] * w[t];
        }
        out[4 * j] = w[15];
        out[4 * j + 1] = p1;
        out[4 * j + 2] = p2;
        out[4 * j + 3] = p3;
    }
}

VOID CDecimator6x::Init()
{
    memset(m_History, 0, sizeof(m_History));
    m_Taps = g_Decimator6xTaps;
    m_TapCount = kDecimatorTaps;
    m_Phase = 0;
    m_Position = 0;
}

ULONG CDecimator6x::Process(const float* in, float* out, ULONG count)
{
    ULONG produced = 0;
    for (ULONG i = 0; i < count; ++i) {
        ++m_Position;
        m_History[m_Position] = in[i];
        if (++m_Phase < kDecimatorFactor)
            continue;
        m_Phase = 0;
        float sum = 0.0f;
        for (ULONG k = 0; k < m_TapCount; ++k)
            sum += m_History[static_cast<UCHAR>(m_Position - k)] * m_Taps[k];
        out[produced++] = sum;
    }
    return produced;
}

VOID CDitherState::Process(const float* in, float* out, ULONG count)
{
    for (ULONG i = 0; i < count; ++i) {
        const LONG r = (NextRandom() + NextRandom() - 32767) >> 8;
        const LONG c = static_cast<LONG>(256.0f * in[i]) - m_Error;
        LONG v = static_cast<LONG>(static_cast<ULONG>(c + r) & ~0xFFu);
        m_Error = v - c;
        if (v < -0x800000)
            v = -0x800000;
        else if (v > 0x7FFFFF)
            v = 0x7FFFFF;
        out[i] = static_cast<float>(v >> 8);
    }
}
