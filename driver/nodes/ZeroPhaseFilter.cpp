/*
 * Runs each block through two filters with the same taps, the second over the time-reversed result
 * of the first, so that their phase shifts cancel. One allocation holds three equal buffers: the
 * forward run, its reversal and the backward run. The start of the forward buffer carries samples
 * from call to call, so blocks must arrive in stream order, and Clear begins a new stream.
 */
#include "ZeroPhaseFilter.h"

#include <cstring>

CZeroPhaseFilter::CZeroPhaseFilter(ULONG maximumBlock, ULONG lookAhead)
    : m_MaximumBlock(maximumBlock), m_LookAhead(lookAhead), m_Work(nullptr)
{
    const SIZE_T floats = 3 * (static_cast<SIZE_T>(maximumBlock) + lookAhead);
    m_Work = EngineAllocArray<float>(floats);
    if (m_Work)
        memset(m_Work, 0, floats * sizeof(float));
}

CZeroPhaseFilter::~CZeroPhaseFilter()
{
    EngineFree(m_Work);
}

BOOLEAN CZeroPhaseFilter::SetCoefficients(const float* b, ULONG nb, const float* a, ULONG na)
{
    const BOOLEAN forward = m_Forward.Design(b, nb, a, na);
    const BOOLEAN backward = m_Backward.Design(b, nb, a, na);
    return forward && backward && m_Work;
}

VOID CZeroPhaseFilter::ReplaceCoefficients(const float* b, ULONG nb, const float* a, ULONG na)
{
    m_Forward.ReplaceCoefficients(b, nb, a, na);
    m_Backward.ReplaceCoefficients(b, nb, a, na);
}

VOID CZeroPhaseFilter::Filter(float* dst, const float* src, ULONG n)
{
    // Samples past the maximum block are neither read nor written.
    if (n > m_MaximumBlock)
        n = m_MaximumBlock;
    // Without usable filters the block is passed on undelayed.
    if (!IsUsable()) {
        if (dst != src)
            memmove(dst, src, n * sizeof(float));
        return;
    }
    const ULONG span = n + m_LookAhead;
    float* const forward = m_Work;
    float* const reversed = forward + m_MaximumBlock + m_LookAhead;
    float* const backward = reversed + m_MaximumBlock + m_LookAhead;
    // Forward, behind the look-ahead of the previous call.
    m_Forward.Filter(forward + m_LookAhead, src, n);
    for (ULONG i = 0; i < span; ++i)
        reversed[i] = forward[span - 1 - i];
    m_Backward.Filter(backward, reversed, span);
    // Reading from the end restores time order: with n = 128 and a look-ahead of 64, dst[0] is
    // backward[191], a sample that arrived in an earlier call.
    for (ULONG i = 0; i < n; ++i)
        dst[i] = backward[span - 1 - i];
    // The newest forward samples are the next call's look-ahead.
    memmove(forward, forward + n, m_LookAhead * sizeof(float));
}

VOID CZeroPhaseFilter::Clear()
{
    if (m_Work)
        memset(m_Work, 0, 3 * (static_cast<SIZE_T>(m_MaximumBlock) + m_LookAhead) * sizeof(float));
    m_Forward.Clear();
    m_Backward.Clear();
}
