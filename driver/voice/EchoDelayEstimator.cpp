/*
 * Estimates how far the microphone lags the far-end reference by matching decimated blocks of the
 * two signals. Feed filters and decimates one hop of each into the current block and runs Estimate
 * when the block is full; Estimate checks reference energy and correlation, then takes the lag
 * from PhaseTransformLag. Both channels share one fill count and one decimation phase, so the
 * signals must arrive hop for hop. At 16 kHz the first median takes nine accepted blocks, at least
 * 2.3 s.
 */
#include "EchoDelayEstimator.h"

#include "AnalysisWindow.h"
#include "FftCache.h"
#include "VoiceIirFilter.h"
#include "Spectrum.h"
#include "VoicePoolTags.h"
#include "dsp/Vector.h"

#include <cmath>

namespace {

constexpr ULONG kDecimatedRate = 4000;
constexpr ULONG kBlock = 1024;       // decimated samples per estimate
constexpr ULONG kLags = 128;         // one segment
constexpr ULONG kSegments = 1;
constexpr float kSegmentMs = 32.0f;  // offset of the reference window
constexpr float kMaxDelayMs = 32.0f;
constexpr float kMinDelayMs = 1.0f;
constexpr float kThreshold = 0.7f;
constexpr float kHopMs = 16.0f;

}  // namespace

CEchoDelayEstimator::CEchoDelayEstimator(CFftCache* fft, ULONG rate, float scale)
    : m_Fft(fft),
      m_Rate(rate),
      m_Factor(rate >= kDecimatedRate ? rate / kDecimatedRate : 1),
      m_HopSamples(ULONG(double(rate) * kHopMs / 1000.0 + 0.5)),
      m_DivisionFloor(scale * scale * 1e-10f),
      m_ActivityFloor(scale * scale * 1e-6f),
      m_Kept{},
      m_Count(0),
      m_Filled(0),
      m_Phase(0),
      m_Median(0.0f),
      m_LastEstimate(0.0f),
      m_LastPeak(0.0f),
      m_Valid(FALSE)
{
    // An early return leaves m_Valid FALSE, which turns Feed and Reset into no-ops. The size is
    // prepared here because CFftCache::Transform returns 0 for one that was not.
    if (fft == nullptr || m_HopSamples == 0 || !fft->Prepare(LONG(kBlock)))
        return;
    for (CVoiceIirFilter*& d : m_Decimator) {
        d = CreateIirFilterOfKind(IirVoiceBandLowPass, rate);
        if (d == nullptr || !d->IsValid())
            return;
    }
    // Seven blocks hold microphone, reference, window and two complex spectra; the two kLags are
    // the reference history and the correlation. The slices below must add up to this sum.
    const SIZE_T floats = SIZE_T(kBlock) * 7 + kLags + kLags + m_HopSamples;
    if (!m_Block.AllocatePool(floats, kEchoDelayTag))
        return;
    float* at = m_Block.Get();
    m_Microphone = at;
    m_Reference = at + kBlock;
    m_Correlation = m_Reference + kLags + kBlock;
    m_Window = m_Correlation + kLags;
    m_Re[0] = m_Window + kBlock;
    m_Im[0] = m_Re[0] + kBlock;
    m_Re[1] = m_Im[0] + kBlock;
    m_Im[1] = m_Re[1] + kBlock;
    m_HopWork = m_Im[1] + kBlock;
    // Set before Reset, which returns at once while the flag is FALSE and would leave the window
    // unbuilt.
    m_Valid = TRUE;
    Reset();
}

CEchoDelayEstimator::~CEchoDelayEstimator()
{
    for (CVoiceIirFilter* d : m_Decimator)
        delete d;
}

VOID CEchoDelayEstimator::Reset()
{
    if (!m_Valid)
        return;
    // This wipes the window as well, hence the rebuild on the next line.
    m_Block.Clear();
    MakeHannWindow(m_Window, LONG(kBlock));
    for (CVoiceIirFilter* d : m_Decimator)
        d->ResetState();
    m_Count = 0;
    m_Filled = 0;
    m_Phase = 0;
    m_Median = 0.0f;
    m_LastEstimate = 0.0f;
    m_LastPeak = 0.0f;
}

float CEchoDelayEstimator::Feed(const float* reference, const float* microphone)
{
    if (!m_Valid)
        return 0.0f;
    ULONG taken = 0;
    for (ULONG channel = 0; channel < 2; ++channel) {
        // Both channels go through the same m_HopWork, so the reference must be decimated before
        // the microphone is filtered.
        m_Decimator[channel]->Filter(const_cast<float*>(channel == 0 ? reference : microphone), LONG(m_HopSamples),
                                     m_HopWork);
        float* block = channel == 0 ? m_Reference + kLags : m_Microphone;
        ULONG at = m_Filled;
        // At 16 kHz the factor is 4 and a hop 256 samples: 64 are taken per hop and 16 hops fill a
        // block.
        for (ULONG i = m_Phase; i < m_HopSamples && at < kBlock; i += m_Factor)
            block[at++] = m_HopWork[i];
        taken = at - m_Filled;
    }
    m_Phase = (m_Phase + taken * m_Factor) - m_HopSamples;
    m_Filled += taken;
    if (m_Filled >= kBlock) {
        Estimate();
        m_Filled = 0;
    }
    return m_Median;
}

VOID CEchoDelayEstimator::Estimate()
{
    m_LastEstimate = 0.0f;
    m_LastPeak = 0.0f;
    float power = 0.0f;
    const float* block = m_Reference + kLags;
    kx::dsp::DotProduct(block, block, LONG(kBlock), &power);
    if (power / float(kBlock) >= m_ActivityFloor) {
        float peak = 0.0f;
        for (ULONG i = 0; i < kLags; ++i) {
            double sum = 0.0, magnitude = 0.0;
            for (ULONG j = 0; j < kBlock; ++j) {
                // Lag i pairs the microphone with the reference 128 - i samples earlier: i = 0
                // means 32 ms, i = 127 means 0.25 ms.
                const double p = double(m_Reference[i + j]) * m_Microphone[j];
                sum += p;
                magnitude += std::fabs(p);
            }
            m_Correlation[i] = float(std::fabs(sum) / (magnitude > m_DivisionFloor ? magnitude : m_DivisionFloor));
            peak = m_Correlation[i] > peak ? m_Correlation[i] : peak;
        }
        m_LastPeak = peak;
        if (peak >= kThreshold) {
            // One segment: its own best lag decides.
            const float lag = PhaseTransformLag();
            const ULONG bestSegment = 0;
            // A delay of 40 samples (10 ms) appears as lag -88, because the reference window
            // starts 128 samples early: -88 * 1000 / 4000 = -22, plus 32 gives 10.
            const float estimate = float(LONG(lag) * 1000 / LONG(kDecimatedRate)) + kSegmentMs * (kSegments - bestSegment);
            // A failed transform reports lag 0, which becomes 32 ms and is dropped by the upper
            // bound.
            if (estimate >= kMinDelayMs && estimate < kMaxDelayMs) {
                m_LastEstimate = estimate;
                m_Kept[m_Count++] = estimate;
            }
        }
    }
    // Rejected blocks leave the batch as it is, and the count restarts at nine, which keeps the
    // write into m_Kept in range.
    if (m_Count == kEchoDelayEstimates) {
        // Insertion sort of nine; the fifth is the median.
        for (ULONG i = 1; i < kEchoDelayEstimates; ++i)
            for (ULONG j = i; j > 0 && m_Kept[j - 1] > m_Kept[j]; --j) {
                const float t = m_Kept[j];
                m_Kept[j] = m_Kept[j - 1];
                m_Kept[j - 1] = t;
            }
        m_Median = m_Kept[kEchoDelayEstimates / 2];
        m_Count = 0;
    }
    // The last 128 reference samples lead the next block.
    for (ULONG i = 0; i < kLags; ++i)
        m_Reference[i] = m_Reference[kBlock + i];
}

float CEchoDelayEstimator::PhaseTransformLag()
{
    // M conj(R) / |M||R| over the windowed blocks; the reference window
    // starts 32 ms before the microphone's.
    kx::dsp::Multiply(m_Microphone, m_Window, m_Re[0], LONG(kBlock));
    kx::dsp::Multiply(m_Reference, m_Window, m_Re[1], LONG(kBlock));
    if (!ForwardSpectrum(*m_Fft, m_Re[0], m_Im[0], LONG(kBlock)) ||
        !ForwardSpectrum(*m_Fft, m_Re[1], m_Im[1], LONG(kBlock)))
        return 0.0f;
    const ULONG bins = kBlock / 2 + 1;
    for (ULONG k = 0; k < bins; ++k) {
        const float mr = m_Re[0][k], mi = m_Im[0][k], rr = m_Re[1][k], ri = m_Im[1][k];
        // Dividing by the magnitude leaves only the phase, so each bin above the floor weighs the
        // same whatever its energy.
        const float magnitude = std::sqrt((mr * mr + mi * mi) * (rr * rr + ri * ri));
        const float norm = magnitude > m_DivisionFloor ? magnitude : m_DivisionFloor;
        m_Re[0][k] = (mr * rr + mi * ri) / norm;
        m_Im[0][k] = (mi * rr - mr * ri) / norm;
    }
    CompleteConjugateSymmetry(m_Re[0], m_Im[0], LONG(kBlock));
    if (!InverseSpectrum(*m_Fft, m_Re[0], m_Im[0], LONG(kBlock)))
        return 0.0f;
    ULONG best = 0;
    for (ULONG i = 1; i < kBlock; ++i)
        if (std::fabs(m_Re[0][i]) > std::fabs(m_Re[0][best]))
            best = i;
    // The inverse is circular, so index 936 stands for 936 - 1024 = -88.
    return float(best >= kBlock / 2 ? LONG(best) - LONG(kBlock) : LONG(best));
}
