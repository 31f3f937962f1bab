/*
 * Cuts a signal into overlapping windowed frames, keeps one spectrum in m_Re and m_Im, and turns
 * it back into samples. Analyse fills that spectrum, Power reads it, ApplyGains scales it and
 * Synthesise overwrites it, so the calls belong in that order within a hop. The history and the
 * tail carry the overlap from one hop to the next.
 */
#include "StftChannel.h"

#include "FftCache.h"
#include "Spectrum.h"
#include "dsp/Vector.h"

BOOLEAN CStftChannel::Init(CFftCache* fft, const float* window, ULONG points, ULONG hop, ULONG tag)
{
    m_Block.Free();
    // An overlap longer than the hop is refused, since Analyse takes the next history from the
    // last V samples of one hop alone.
    if (fft == nullptr || window == nullptr || hop == 0 || points < hop || points - hop > hop ||
        !fft->Prepare(LONG(points)))
        return FALSE;
    m_Fft = fft;
    m_Window = window;
    m_Points = points;
    m_Hop = hop;
    m_Overlap = points - hop;
    if (!m_Block.AllocatePool(2 * SIZE_T(points) + 2 * SIZE_T(m_Overlap), tag))
        return FALSE;
    m_History = m_Block.Get();
    m_Re = m_History + m_Overlap;
    m_Im = m_Re + points;
    m_Tail = m_Im + points;
    return TRUE;
}

VOID CStftChannel::Clear()
{
    m_Block.Clear();
}

BOOLEAN CStftChannel::Analyse(const float* hop)
{
    if (!IsValid())
        return FALSE;
    const LONG v = LONG(m_Overlap);
    kx::dsp::Copy(m_History, m_Re, v);
    kx::dsp::Copy(hop, m_Re + v, LONG(m_Hop));
    kx::dsp::Copy(hop + (m_Hop - m_Overlap), m_History, v);
    kx::dsp::Multiply(m_Re, m_Window, m_Re, LONG(m_Points));
    return ForwardSpectrum(*m_Fft, m_Re, m_Im, LONG(m_Points));
}

VOID CStftChannel::Power(float* power) const
{
    kx::dsp::PowerSpectrum(m_Re, m_Im, power, LONG(Bins()));
}

VOID CStftChannel::ApplyGains(const float* gains)
{
    kx::dsp::Multiply(m_Re, gains, m_Re, LONG(Bins()));
    kx::dsp::Multiply(m_Im, gains, m_Im, LONG(Bins()));
}

BOOLEAN CStftChannel::Synthesise(float* out)
{
    if (!IsValid())
        return FALSE;
    // ApplyGains scales bins 0 to N/2 only; the mirrored upper half must be made to match before
    // the inverse.
    CompleteConjugateSymmetry(m_Re, m_Im, LONG(m_Points));
    if (!InverseSpectrum(*m_Fft, m_Re, m_Im, LONG(m_Points)))
        return FALSE;
    kx::dsp::Multiply(m_Re, m_Window, m_Re, LONG(m_Points));
    const LONG v = LONG(m_Overlap);
    kx::dsp::Add(m_Re, m_Tail, out, v);
    kx::dsp::Copy(m_Re + v, out + v, LONG(m_Hop) - v);
    kx::dsp::Copy(m_Re + m_Hop, m_Tail, v);
    return TRUE;
}
