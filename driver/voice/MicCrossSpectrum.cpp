/*
 * Estimates how far one microphone lags the other from the phase of their cross-spectrum. Process
 * analyses a hop of each channel, Accumulate smooths the spectra and leaves the normalised
 * cross-spectrum in m_NormRe and m_NormIm, and EstimateDelay turns those same arrays into the
 * correlation and finds its peak. When a step fails, the previous delay is returned, which is 0 at
 * the start.
 */
#include "MicCrossSpectrum.h"

#include "AnalysisWindow.h"
#include "Spectrum.h"
#include "VoicePoolTags.h"
#include "VoiceWorkspace.h"
#include "dsp/Vector.h"

#include <cmath>

namespace {

constexpr float kFrameMs = 32.0f;
constexpr float kBandLowHz = 500.0f;
constexpr float kBandHighHz = 3000.0f;
constexpr float kDefaultSmoothing = 0.45f;
constexpr float kFlatPeak = 1e-5f;

ULONG Nearest(double x) { return ULONG(x + 0.5); }

}  // namespace

CMicCrossSpectrum::CMicCrossSpectrum(CVoiceWorkspace* workspace, ULONG rate, float scale)
    : m_Workspace(workspace),
      m_Frame(Nearest(double(rate) * kFrameMs / 1000.0)),
      m_Band500(Nearest(double(m_Frame) * kBandLowHz / rate)),
      m_Band3000(Nearest(double(m_Frame) * kBandHighHz / rate)),
      m_SmoothingOn(TRUE),
      m_Smoothing(kDefaultSmoothing),
      m_Floor(scale * scale * 1e-5f),
      m_Delay(0.0f),
      m_Valid(FALSE)
{
    const ULONG m = m_Frame, k = Bins();
    // The frame must be a power of two: 16 kHz gives 512 and passes, 48 kHz gives 1536 and leaves
    // the object invalid.
    if (workspace == nullptr || m < 4 || (m & (m - 1)) != 0)
        return;
    if (!m_Block.AllocatePool(SIZE_T(m) * 3 + SIZE_T(k) * 5, kCrossSpectrumTag))
        return;
    m_Window = m_Block.Get();
    m_NormRe = m_Window + m;
    m_NormIm = m_NormRe + m;
    m_Auto[0] = m_NormIm + m;
    m_Auto[1] = m_Auto[0] + k;
    m_CrossRe = m_Auto[1] + k;
    m_CrossIm = m_CrossRe + k;
    m_Coherence = m_CrossIm + k;
    MakeSqrtHannWindow(m_Window, LONG(m / 2), LONG(m));
    if (!m_First.Init(&workspace->Fft(), m_Window, m, m / 2, kCrossSpectrumTag) ||
        !m_Second.Init(&workspace->Fft(), m_Window, m, m / 2, kCrossSpectrumTag) ||
        !workspace->Scratch().Reserve(k))
        return;
    m_Valid = TRUE;
}

VOID CMicCrossSpectrum::SetSmoothing(BOOLEAN on, float factor)
{
    m_SmoothingOn = on;
    m_Smoothing = factor;
}

float CMicCrossSpectrum::Process(const float* first, const float* second)
{
    if (!m_Valid || !m_First.Analyse(first) || !m_Second.Analyse(second))
        return m_Delay;
    Accumulate();
    m_Delay = EstimateDelay();
    return m_Delay;
}

VOID CMicCrossSpectrum::Accumulate()
{
    const float* r1 = m_First.Re();
    const float* i1 = m_First.Im();
    const float* r2 = m_Second.Re();
    const float* i2 = m_Second.Im();
    // With smoothing off a bin holds the current frame alone, so its normalised magnitude is 1
    // wherever the floor does not act, and the coherence then reflects phase only.
    const float keep = m_SmoothingOn ? m_Smoothing : 0.0f;
    const float take = 1.0f - keep;
    for (ULONG k = m_Band500; k < m_Band3000; ++k) {
        const float p1 = r1[k] * r1[k] + i1[k] * i1[k];
        const float p2 = r2[k] * r2[k] + i2[k] * i2[k];
        const float cr = r1[k] * r2[k] + i1[k] * i2[k];
        // On the stored values this is the imaginary part of conj(X1) X2; the stored spectra are
        // conjugated, which makes it X1 conj(X2) of the standard DFT.
        const float ci = i2[k] * r1[k] - i1[k] * r2[k];
        m_Auto[0][k] = keep * m_Auto[0][k] + take * p1;
        m_Auto[1][k] = keep * m_Auto[1][k] + take * p2;
        m_CrossRe[k] = keep * m_CrossRe[k] + take * cr;
        m_CrossIm[k] = keep * m_CrossIm[k] + take * ci;
    }
    const ULONG m = m_Frame, bins = Bins();
    // The last inverse transform left a correlation in these arrays, so they are cleared in full;
    // bins outside the band must enter the next one as 0.
    kx::dsp::Zero(m_NormRe, LONG(m));
    kx::dsp::Zero(m_NormIm, LONG(m));
    const ULONG band = m_Band3000 > m_Band500 ? m_Band3000 - m_Band500 : 0;
    float* energy = m_Workspace->Scratch().Region(1, bins);
    if (band > 0 && energy != nullptr) {
        kx::dsp::Multiply(m_Auto[0] + m_Band500, m_Auto[1] + m_Band500, energy, LONG(band));
        kx::dsp::Sqrt(energy, energy, LONG(band));
        m_Workspace->Scratch().DivideWithFloor(m_CrossRe + m_Band500, energy, m_Floor, m_NormRe + m_Band500, band);
        m_Workspace->Scratch().DivideWithFloor(m_CrossIm + m_Band500, energy, m_Floor, m_NormIm + m_Band500, band);
    }
    // Copied now because EstimateDelay overwrites m_NormRe.
    kx::dsp::Copy(m_NormRe, m_Coherence, LONG(bins));
}

float CMicCrossSpectrum::EstimateDelay()
{
    const LONG m = LONG(m_Frame);
    // The normalised spectrum is of the standard DFT; as the inverse takes
    // the conjugate layout, the correlation comes out with the lag of
    // microphone 2 behind microphone 1 positive.
    CompleteConjugateSymmetry(m_NormRe, m_NormIm, m);
    if (!InverseSpectrum(m_Workspace->Fft(), m_NormRe, m_NormIm, m))
        return m_Delay;
    const float* c = m_NormRe;
    LONG best = 0;
    // The strict comparison keeps the lowest index among equal peaks, so a tie goes to a
    // non-negative lag if there is one.
    for (LONG i = 1; i < m; ++i)
        if (c[i] > c[best])
            best = i;
    // With a frame of 512, index 3 is a lag of 3 and index 510 a lag of -2.
    float lag = float(best < m / 2 ? best : best - m);
    const float before = c[best == 0 ? m - 1 : best - 1];
    const float after = c[best == m - 1 ? 0 : best + 1];
    const float curvature = before + after - 2.0f * c[best];
    // The shift goes towards the larger neighbour and stays within half a sample, as neither
    // exceeds the peak: 0.6, 1, 0.8 gives 0.5 x -0.2 / -0.6, about +0.17.
    if (std::fabs(curvature) > kFlatPeak)
        lag += 0.5f * (before - after) / curvature;
    return lag;
}
