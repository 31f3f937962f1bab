/*
 * Filters sample streams with taps and histories held in one allocation: Design sets both up,
 * Filter carries the histories from call to call, and ReplaceCoefficients swaps the taps
 * mid-stream.
 */
#include "IirFilter.h"

#include <cstring>

BOOLEAN CIirFilter::Design(const float* b, ULONG nb, const float* a, ULONG na)
{
    Free();
    m_Nb = b && nb >= 2 ? nb : 0;
    m_Na = a && na >= 2 ? na : 0;
    // Two sets, taps then histories: 3 and 3 taps need 12 floats, laid out B, A, X, Y.
    const SIZE_T floats = 2 * (static_cast<SIZE_T>(m_Nb) + m_Na);
    if (floats) {
        m_Memory = EngineAllocArray<float>(floats);
        if (!m_Memory) {
            m_Nb = m_Na = 0;
            return FALSE;
        }
        memset(m_Memory, 0, floats * sizeof(float));
        m_B = m_Memory;
        m_A = m_B + m_Nb;
        m_X = m_A + m_Na;
        m_Y = m_X + m_Nb;
        if (m_Nb)
            memcpy(m_B, b, m_Nb * sizeof(float));
        if (m_Na)
            memcpy(m_A, a, m_Na * sizeof(float));
    }
    m_XPosition = m_YPosition = 0;
    // With both parts absent nothing is allocated, yet the filter is usable and copies its input.
    m_Usable = TRUE;
    return TRUE;
}

VOID CIirFilter::Free()
{
    EngineFree(m_Memory);
    m_Memory = m_B = m_A = m_X = m_Y = nullptr;
    m_Nb = m_Na = 0;
    m_Usable = FALSE;
}

VOID CIirFilter::Filter(float* dst, const float* src, ULONG n)
{
    if (!dst)
        dst = const_cast<float*>(src);
    if (!m_Usable) {
        if (dst != src)
            memmove(dst, src, n * sizeof(float));
        return;
    }
    for (ULONG t = 0; t < n; ++t) {
        const float x = src[t];
        float acc = x;
        if (m_Nb) {
            // The newest input goes into the next slot and the loop walks backwards: with 3 taps
            // at position 0 it reads slots 0, 2, 1.
            m_XPosition = m_XPosition + 1 == m_Nb ? 0 : m_XPosition + 1;
            m_X[m_XPosition] = x;
            acc = 0.0f;
            ULONG k = m_XPosition;
            for (ULONG j = 0; j < m_Nb; ++j) {
                acc += m_B[j] * m_X[k];
                k = k == 0 ? m_Nb - 1 : k - 1;
            }
        }
        if (m_Na) {
            ULONG k = m_YPosition;
            for (ULONG j = 1; j < m_Na; ++j) {
                acc -= m_A[j] * m_Y[k];
                k = k == 0 ? m_Na - 1 : k - 1;
            }
            // Advanced only after the feedback sum, so that until here the position still marks
            // y[t - 1].
            m_YPosition = m_YPosition + 1 == m_Na ? 0 : m_YPosition + 1;
            m_Y[m_YPosition] = acc;
        }
        dst[t] = acc;
    }
}

VOID CIirFilter::Clear()
{
    // Y follows X directly, so one memset covers both.
    if (m_X)
        memset(m_X, 0, (static_cast<SIZE_T>(m_Nb) + m_Na) * sizeof(float));
    m_XPosition = m_YPosition = 0;
}

VOID CIirFilter::ReplaceCoefficients(const float* b, ULONG nb, const float* a, ULONG na)
{
    const ULONG newNb = b && nb >= 2 ? nb : 0;
    const ULONG newNa = a && na >= 2 ? na : 0;
    if (!m_Usable || newNb != m_Nb || newNa != m_Na)
        return;
    if (m_Nb)
        memcpy(m_B, b, m_Nb * sizeof(float));
    if (m_Na)
        memcpy(m_A, a, m_Na * sizeof(float));
}
