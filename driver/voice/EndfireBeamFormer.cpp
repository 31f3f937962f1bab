/*
 * Turns two in-line microphones into a reference that suppresses the talker and a front signal
 * that suppresses sound from behind, then decides from their energy ratio whether the noise
 * canceller may adapt. FormReference has to run first in a hop, because UpdateAdaptationControl
 * analyses the two signals it leaves in ReferenceBuffer and m_Front. The blocking delay is fixed
 * at construction and selects whole-sample or interpolated subtraction for the life of the object.
 * Smoothed spectra and sample histories carry over between hops.
 */
#include "EndfireBeamFormer.h"

#include "FractionalDelay.h"
#include "NlmsCanceller.h"
#include "TwoChannelPostFilter.h"
#include "VoicePoolTags.h"
#include "VoiceWorkspace.h"
#include "dsp/Vector.h"

#include <cmath>

namespace {

constexpr float kNlmsMs = 8.0f;
constexpr ULONG kPrimaryDelay = 32;
constexpr float kSpeedOfSound = 342.0f;  // m/s
constexpr float kWholeSampleTolerance = 0.15f;
constexpr ULONG kInterpolatorTaps = 21;
constexpr float kSpectralSmoothing = 0.7f;
constexpr float kBandEdgesHz[4] = {500.0f, 1500.0f, 2500.0f, 3500.0f};
constexpr float kThreshold = 2.0f;
constexpr float kStrictThreshold = 4.0f;

// Array criteria: the post-filter's detection bounds per level.
struct DETECTION {
    float Low, High, Frame;
};
constexpr DETECTION kDefaultDetection = {0.8f, 1.5f, 0.04f};
constexpr DETECTION kLooseDetection = {0.5f, 1.2f, 0.03f};   // level 0
constexpr DETECTION kStrictDetection = {1.0f, 2.0f, 0.05f};  // level 2
constexpr ULONG kNoiseHalfWidth = 1;
constexpr float kNoiseSmoothingMs = 64.0f;
constexpr float kNoisePresence = 0.1f;

// NLMS tuning: step factor, error-power weight, update interval.
constexpr float kNlmsStep = 0.2f;
constexpr float kNlmsErrorWeight = 1.0f;
constexpr ULONG kNlmsInterval = 1;

}  // namespace

CVoiceStage* CEndfireBeamFormer::Create(const VOICE_STAGE_PARAMETERS& p)
{
    return new (NonPagedPool, kVoiceEngineTag) CEndfireBeamFormer(p);
}

CEndfireBeamFormer::CEndfireBeamFormer(const VOICE_STAGE_PARAMETERS& p)
    : CBeamFormer(p, kNlmsMs, kPrimaryDelay, kEndfireTag),
      m_Delay(0.0f),
      m_WholeDelay(0),
      m_Fractional(FALSE),
      m_Band{},
      m_Threshold(kThreshold),
      m_Ratio(0.0f)
{
    if (!IsValid())
        return;
    // Two members are called Window: the CFrameProcessor one gives the length used here, the
    // CBeamFormer one is handed to the STFT channels below.
    const ULONG h = Hop(), n = CFrameProcessor::Window(), k = Bins(), fs = InternalRate();
    // A spacing that is not finite or not positive becomes 0, which gives zero delay and plain
    // differences.
    const float spacing = std::isfinite(p.SpacingMm) && p.SpacingMm > 0.0f ? p.SpacingMm : 0.0f;
    // At 16 kHz, 50 mm gives 2.34 samples, which is 0.34 from a whole number and needs
    // interpolation; 43 mm gives 2.01 and uses a delay of 2.
    m_Delay = float(fs) * spacing / 1000.0f / kSpeedOfSound;
    m_WholeDelay = ULONG(m_Delay + 0.5f);
    m_Fractional = std::fabs(m_Delay - float(m_WholeDelay)) > kWholeSampleTolerance;
    const ULONG history = m_WholeDelay + h;
    // The delay is checked first, so one longer than a hop is refused before any memory is
    // requested.
    if (m_WholeDelay > h || !m_Block.AllocatePool(SIZE_T(h) + 2 * SIZE_T(history) + 3 * SIZE_T(k), kEndfireTag)) {
        Invalidate();
        return;
    }
    m_Front = m_Block.Get();
    m_HistoryA = m_Front + h;
    m_HistoryB = m_HistoryA + history;
    m_FrontPower = m_HistoryB + history;
    m_SmoothedReference = m_FrontPower + k;
    m_SmoothedFront = m_SmoothedReference + k;
    if (m_Fractional) {
        for (CFractionalDelay*& d : m_Interpolator) {
            d = new (NonPagedPool, kEndfireTag) CFractionalDelay(m_Delay, h, kInterpolatorTaps, 1);
            // Whatever was already built stays in m_Interpolator, and the destructor deletes it.
            if (d == nullptr || !d->IsValid()) {
                Invalidate();
                return;
            }
        }
    }
    if (!m_ReferenceChannel.Init(&p.Workspace->Fft(), CBeamFormer::Window(), n, h, kEndfireTag) ||
        !m_FrontChannel.Init(&p.Workspace->Fft(), CBeamFormer::Window(), n, h, kEndfireTag)) {
        Invalidate();
        return;
    }
    // With a 512-point window at 16 kHz the edges fall on bins 16, 48, 80 and 112.
    for (ULONG i = 0; i < 4; ++i)
        m_Band[i] = ULONG(float(n) * kBandEdgesHz[i] / float(fs) + 0.5f);
    for (ULONG i = 0; i < 4; ++i)
        if (m_Band[i] >= k)
            m_Band[i] = k - 1;
    Nlms()->SetAdaptation(kNlmsStep, kNlmsErrorWeight, kNlmsInterval);
    PostFilterObject()->SetDetection(kDefaultDetection.Low, kDefaultDetection.High, kDefaultDetection.Frame);
    PostFilterObject()->SetSmoothing(kNoiseHalfWidth, kNoiseSmoothingMs, kNoisePresence);
    SetFilterParameter(0);
}

CEndfireBeamFormer::~CEndfireBeamFormer()
{
    for (CFractionalDelay* d : m_Interpolator)
        delete d;
}

VOID CEndfireBeamFormer::SetFilterParameter(LONG value)
{
    // The higher threshold lets the canceller keep adapting at ratios from 2 up to 4, where the
    // lower one stops it.
    m_Threshold = value != 0 ? kStrictThreshold : kThreshold;
}

VOID CEndfireBeamFormer::SetArrayCriteria(LONG value)
{
    // Values other than 0 and 2 select the default set, which the constructor also installs.
    const DETECTION& d = value == 0 ? kLooseDetection : value == 2 ? kStrictDetection : kDefaultDetection;
    PostFilterObject()->SetDetection(d.Low, d.High, d.Frame);
}

VOID CEndfireBeamFormer::FormReference(float* first, float* second, ULONG n)
{
    // Gains are matched before the subtraction, because a source cancels only as far as both
    // microphones carry it at the same level.
    CalibrateMicGains(first, second, n, 0);
    if (m_Fractional)
        BlockFractional(first, second, n);
    else
        BlockWhole(first, second, n);
}

VOID CEndfireBeamFormer::BlockWhole(const float* a, const float* b, ULONG n)
{
    // Histories hold the last Dr samples, then this hop.
    const ULONG d = m_WholeDelay;
    // The new hop goes in behind the d old samples, so index i of a history is the sample from d
    // before index i of the hop.
    kx::dsp::Copy(a, m_HistoryA + d, LONG(n));
    kx::dsp::Copy(b, m_HistoryB + d, LONG(n));
    float* r = ReferenceBuffer();
    kx::dsp::Subtract(b, m_HistoryA, r, LONG(n));     // b[i] - a[i - d]
    kx::dsp::Subtract(a, m_HistoryB, m_Front, LONG(n));
    for (ULONG i = 0; i < d; ++i) {
        m_HistoryA[i] = m_HistoryA[n + i];
        m_HistoryB[i] = m_HistoryB[n + i];
    }
}

VOID CEndfireBeamFormer::BlockFractional(const float* a, const float* b, ULONG n)
{
    // Both channels must be processed before either difference, since each one combines the
    // interpolation of one microphone with the copy of the other.
    m_Interpolator[0]->Process(a, n);
    m_Interpolator[1]->Process(b, n);
    kx::dsp::Subtract(m_Interpolator[1]->Interpolated(), m_Interpolator[0]->Copied(), ReferenceBuffer(), LONG(n));
    kx::dsp::Subtract(m_Interpolator[0]->Interpolated(), m_Interpolator[1]->Copied(), m_Front, LONG(n));
}

VOID CEndfireBeamFormer::UpdateAdaptationControl(const float*, const float*, ULONG n)
{
    // On failure the control buffer, the ratio and the smoothed spectra keep their previous
    // values.
    if (!m_ReferenceChannel.Analyse(ReferenceBuffer()) || !m_FrontChannel.Analyse(m_Front))
        return;
    float* referencePower = ReferencePowerBuffer();
    m_ReferenceChannel.Power(referencePower);
    m_FrontChannel.Power(m_FrontPower);
    const ULONG k = Bins();
    for (ULONG i = 0; i < k; ++i) {
        // After a step in level the smoothed power covers 30 % of it in the first frame, 51 % in
        // the second and 66 % in the third.
        m_SmoothedReference[i] = kSpectralSmoothing * m_SmoothedReference[i] + (1.0f - kSpectralSmoothing) * referencePower[i];
        m_SmoothedFront[i] = kSpectralSmoothing * m_SmoothedFront[i] + (1.0f - kSpectralSmoothing) * m_FrontPower[i];
    }
    // Bands b500..b1500, b1500+1..b2500, b2500+1..b3500.
    float ratio = 0.0f;
    for (ULONG band = 0; band < 3; ++band) {
        const ULONG from = band == 0 ? m_Band[0] : m_Band[band] + 1;
        float front = 0.0f, back = 0.0f;
        for (ULONG i = from; i <= m_Band[band + 1]; ++i) {
            front += m_SmoothedFront[i];
            back += m_SmoothedReference[i];
        }
        // The floor bounds the divisor when the reference is nearly silent. With both signals
        // silent the ratio is 0 and adaptation stays on.
        const float r = front / (back > EnergyFloor() ? back : EnergyFloor());
        ratio = r > ratio ? r : ratio;
    }
    m_Ratio = ratio;
    // Comparing the largest ratio tests all three bands at once: 1.2, 2.5 and 0.8 stop adaptation
    // at threshold 2 but not at 4. A ratio equal to the threshold stops it too.
    kx::dsp::Set(m_Threshold > ratio ? 1.0f : 0.0f, ControlBuffer(), LONG(n));
}
