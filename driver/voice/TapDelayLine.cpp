/*
 * Runs an adaptive FIR filter one sample at a time over a window sliding through a single buffer.
 * Push writes the sample that completes the window, Output and Update read that window, and
 * Advance then moves it on, so each Push needs one Advance after it. Taps, energy and output
 * persist between samples until ResetLine clears them.
 */
#include "TapDelayLine.h"

#include "dsp/Vector.h"

CTapDelayLine::CTapDelayLine(LONG taps)
{
    m_Valid = FALSE;
    if (taps <= 0 || !m_Block.AllocateAligned(6 * SIZE_T(taps)))
        return;
    m_Length = taps;
    m_SlideLimit = 3 * taps - 4;
    ResetLine();
    m_Valid = TRUE;
}

VOID CTapDelayLine::ResetLine()
{
    m_Block.Clear();
    m_WindowStart = 1;
    m_PushPosition = m_Length;
    m_Energy = 0.0f;
    m_Output = 0.0f;
}

VOID CTapDelayLine::Push(float x)
{
    float* history = m_Block.Get();
    const float dropped = history[m_PushPosition - m_Length];
    history[m_PushPosition++] = x;
    m_Energy += x * x - dropped * dropped;
}

float CTapDelayLine::Output()
{
    kx::dsp::Multiply(Taps(), Window(), Products(), m_Length);
    kx::dsp::Sum(Products(), m_Length, &m_Output);
    return m_Output;
}

float CTapDelayLine::Update(float mu)
{
    // Adding mu times the window to the taps raises the output by mu times the energy, so no
    // second sum is needed: 0.5 + 0.1 * 2 = 0.7.
    m_Output += mu * m_Energy;
    kx::dsp::AddProductConst(Window(), mu, Taps(), m_Length);
    return m_Output;
}

VOID CTapDelayLine::Advance()
{
    ++m_WindowStart;
    if (m_WindowStart < m_SlideLimit)
        return;
    // Keep the newest L + 1 samples: the window and the one that drops out next.
    const LONG shift = m_PushPosition - (m_Length + 1);
    // With L = 8 the push position goes from 27 to 9 and the window start from 20 to 2. An L of 1
    // or 2 meets the limit at once, with nothing to move yet.
    if (shift <= 0)
        return;
    float* history = m_Block.Get();
    for (LONG i = 0; i <= m_Length; ++i)
        history[i] = history[i + shift];
    m_PushPosition -= shift;
    m_WindowStart -= shift;
}

LONG CTapDelayLine::TapsFrontHeavy() const
{
    const float* taps = Taps();
    const LONG half = m_Length / 2;
    float front = 0.0f, back = 0.0f;
    for (LONG i = 0; i < half; ++i)
        front += taps[i] < 0 ? -taps[i] : taps[i];
    for (LONG i = half; i < m_Length; ++i)
        back += taps[i] < 0 ? -taps[i] : taps[i];
    return front > 0.5f * back ? -1 : 0;
}

LONG CTapDelayLine::Transform(const float*, const float*, float* outA, float*, LONG)
{
    const float y = Output();
    if (outA != nullptr)
        outA[0] = y;
    return 1;
}
