/*
 * Computes the recursive filter one sample at a time from two circular histories. Each pool block
 * holds the coefficients in its first half and the ring of equal length in its second. Filter
 * leaves the rings and positions ready for the next call, so a stream may be split into blocks of
 * any size.
 */
#include "VoiceIirFilter.h"

#include "VoicePoolTags.h"

#include <cstring>

CVoiceIirFilter::CVoiceIirFilter(const float* numerator, LONG numeratorLength, const float* denominator,
                       LONG denominatorLength)
{
    if (numerator == nullptr || numeratorLength <= 0)
        return;
    if (!m_Numerator.AllocatePool(2 * SIZE_T(numeratorLength), kIirFilterTag))
        return;
    memcpy(m_Numerator.Get(), numerator, SIZE_T(numeratorLength) * sizeof(float));
    m_NumeratorLength = numeratorLength;
    if (denominator != nullptr && denominatorLength > 1) {
        // Returning here leaves m_Valid false, so Filter does nothing rather than run as a FIR
        // without its feedback.
        if (!m_Denominator.AllocatePool(2 * SIZE_T(denominatorLength), kIirFilterTag))
            return;
        memcpy(m_Denominator.Get(), denominator, SIZE_T(denominatorLength) * sizeof(float));
        m_DenominatorLength = denominatorLength;
    }
    m_Valid = TRUE;
}

VOID CVoiceIirFilter::ResetState()
{
    // Clearing starts past the coefficients, which must survive a reset.
    if (m_NumeratorLength > 0)
        memset(m_Numerator.Get() + m_NumeratorLength, 0, SIZE_T(m_NumeratorLength) * sizeof(float));
    if (m_DenominatorLength > 0)
        memset(m_Denominator.Get() + m_DenominatorLength, 0, SIZE_T(m_DenominatorLength) * sizeof(float));
    m_InputPosition = 0;
    m_OutputPosition = 0;
}

VOID CVoiceIirFilter::Filter(float* input, LONG n, float* output)
{
    if (!m_Valid)
        return;
    if (output == nullptr)
        output = input;
    const float* b = m_Numerator.Get();
    float* xs = m_Numerator.Get() + m_NumeratorLength;
    const float* a = m_Denominator.Get();
    float* ys = m_DenominatorLength > 0 ? m_Denominator.Get() + m_DenominatorLength : nullptr;
    for (LONG i = 0; i < n; ++i) {
        // Rings hold the newest sample at the position, older ones behind it.
        xs[m_InputPosition] = input[i];
        // input[i] is already in the ring, so writing output[i] over it is harmless when filtering
        // in place.
        float acc = 0.0f;
        LONG p = m_InputPosition;
        for (LONG j = 0; j < m_NumeratorLength; ++j) {
            acc += b[j] * xs[p];
            // With length 4 and position 1 the slots are read 1, 0, 3, 2, which is x[n] back to
            // x[n-3].
            p = p == 0 ? m_NumeratorLength - 1 : p - 1;
        }
        m_InputPosition = m_InputPosition + 1 == m_NumeratorLength ? 0 : m_InputPosition + 1;
        if (ys != nullptr) {
            // ys[position] is y[n-1], the slot before it y[n-2], ...
            LONG q = m_OutputPosition;
            // a[0] is never read, so the coefficients must come already divided by it.
            for (LONG j = 1; j < m_DenominatorLength; ++j) {
                acc -= a[j] * ys[q];
                q = q == 0 ? m_DenominatorLength - 1 : q - 1;
            }
            m_OutputPosition = m_OutputPosition + 1 == m_DenominatorLength ? 0 : m_OutputPosition + 1;
            // Unlike the input ring, this one advances before the write, so the position stays on
            // the newest output.
            ys[m_OutputPosition] = acc;
        }
        output[i] = acc;
    }
}
