/*
 * Specialises the beam former for a talker straight ahead, whose sound reaches both microphones
 * together and so cancels in their difference, the reference. The delay and coherence between the
 * microphones decide how far the canceller may adapt. After the common post-filter, a broadband
 * gain can lower the whole hop when little of the input's speech-band energy is left in the
 * output. The coherence excess and the unscaled power spectrum set in the control step are read
 * again by that gain, so the hop order of the base class matters.
 */
#include "BroadsideBeamFormer.h"

#include "MicCrossSpectrum.h"
#include "NlmsCanceller.h"
#include "TwoChannelPostFilter.h"
#include "VoicePoolTags.h"
#include "dsp/Vector.h"

#include <cmath>

namespace {

constexpr float kNlmsMs = 6.0f;
constexpr float kHalfRateNlmsMs = 8.0f;
constexpr ULONG kHalfRate = 8000;
constexpr float kPrimaryFraction = 0.25f;  // of the NLMS length
constexpr float kPreEmphasis = 0.5f;
constexpr float kTemplateSeconds = 0.5f / 7000.0f;
constexpr float kDelayWindowRate = 7000.0f;
constexpr float kMaxExcess = 13.0f;
constexpr float kExcessFall = 0.05f;
constexpr float kGainAfterReset = 0.01f;
constexpr float kPassingRatio = 1.05f;
constexpr float kDiffuseSmoothing = 0.8f;

struct CRITERIA_ROW {
    float DetectionLow, DetectionHigh, DetectionFrame;
    BROADBAND_GAIN_SETTINGS Broadband;
    BOOLEAN AlternativeRule;
};
// Array criteria levels 0, 1 (and any other, as after construction) and 2.
constexpr CRITERIA_ROW kCriteria[3] = {
    {0.6f, 1.8f, 0.03f, {FALSE, 0.15f, 0.985f, 0.31622776f, 1.1f}, FALSE},
    {1.0f, 2.0f, 0.04f, {TRUE, 0.15f, 0.985f, 0.31622776f, 1.1f}, FALSE},
    {1.0f, 2.0f, 0.04f, {TRUE, 0.1f, 0.97f, 0.39810717f, 1.4f}, TRUE},
};
constexpr LONG kDefaultLevel = 1;
constexpr ULONG kNoiseHalfWidth = 1;
constexpr float kNoiseSmoothingMs = 32.0f;
constexpr float kNoisePresence = 0.1f;

constexpr float kNlmsStep = 0.5f;
constexpr float kNlmsErrorWeight = 4.0f;
constexpr ULONG kNlmsInterval = 1;

float NlmsMsFor(const VOICE_STAGE_PARAMETERS& p)
{
    const BOOLEAN half = p.HalfRate != 0 && p.Rate == 2 * kHalfRate;
    return half || p.Rate == kHalfRate ? kHalfRateNlmsMs : kNlmsMs;
}

// A free function, because the base constructor needs the delay before any member exists. At 16000
// Hz, 6 ms is 96 samples and the delay 24; halved to 8000 Hz, 8 ms is 64 samples and the delay 16.
ULONG PrimaryDelayFor(const VOICE_STAGE_PARAMETERS& p)
{
    const BOOLEAN half = p.HalfRate != 0 && p.Rate == 2 * kHalfRate;
    const ULONG fs = half ? kHalfRate : p.Rate;
    return ULONG(float(fs) * NlmsMsFor(p) / 1000.0f * kPrimaryFraction);
}

// Rounds to the nearest bin: 700 Hz with 512 points at 16000 Hz is 22.4, bin 22.
ULONG BinOf(float hz, ULONG points, ULONG rate) { return ULONG(float(points) * hz / float(rate) + 0.5f); }

}  // namespace

CVoiceStage* CBroadsideBeamFormer::Create(const VOICE_STAGE_PARAMETERS& p)
{
    return new (NonPagedPool, kVoiceEngineTag) CBroadsideBeamFormer(p);
}

CBroadsideBeamFormer::CBroadsideBeamFormer(const VOICE_STAGE_PARAMETERS& p)
    : CBeamFormer(p, NlmsMsFor(p), PrimaryDelayFor(p), kBroadsideTag),
      m_Broadband(kCriteria[kDefaultLevel].Broadband),
      m_ActivityFloor(p.Scale * p.Scale * 5e-5f)
{
    if (!IsValid())
        return;
    const ULONG k = Bins();
    // The cross spectrum's bins are read with this stage's bin indices, so both must use the same
    // frame length.
    if (CrossSpectrum()->FrameLength() != CFrameProcessor::Window() || !m_Block.AllocatePool(2 * SIZE_T(k), kBroadsideTag)) {
        Invalidate();
        return;
    }
    // Holds the spectrum of whichever microphone calibration does not scale, the input side of the
    // broadband ratio.
    m_UnscaledPower = m_Block.Get();
    m_Template = m_UnscaledPower + k;
    Nlms()->SetAdaptation(kNlmsStep, kNlmsErrorWeight, kNlmsInterval);
    PostFilterObject()->SetSmoothing(kNoiseHalfWidth, kNoiseSmoothingMs, kNoisePresence);
    SetArrayCriteria(kDefaultLevel);
    Reset();
}

VOID CBroadsideBeamFormer::Reset()
{
    const ULONG n = CFrameProcessor::Window(), k = Bins(), fs = InternalRate();
    SetFilterParameter(0);
    m_PreviousDifference = 0.0f;
    m_Band500 = BinOf(500.0f, n, fs);
    m_Band700 = BinOf(700.0f, n, fs);
    m_Band3000 = BinOf(3000.0f, n, fs);
    // Keeps every band loop inside arrays of K bins.
    if (m_Band3000 > k)
        m_Band3000 = k;
    // The coherence expected for a delay of about 71 microseconds: near 0.97 at 500 Hz, falling to
    // 0.22 at 3000 Hz. Bins outside the band stay 0 and are not compared.
    for (ULONG i = 0; i < k; ++i)
        m_Template[i] = i >= m_Band500 && i < m_Band3000
                            ? float(std::cos(2.0 * M_PI * (double(i) * fs / n) * kTemplateSeconds))
                            : 0.0f;
    // Starts almost closed, but a first ratio of 0.01 or more replaces it at once, because the
    // gain is smoothed only downward.
    m_Gain = kGainAfterReset;
    m_CoherenceExcess = 1.0f;
}

float CBroadsideBeamFormer::LastDelay() const
{
    return CrossSpectrum()->Delay();
}

VOID CBroadsideBeamFormer::SetFilterParameter(LONG value)
{
    // In samples: at 16000 Hz the half-width is 1.14 for value 0 and 0.76 for any other, so a
    // nonzero value narrows the range accepted as straight ahead.
    m_DelayWindow = float(InternalRate()) / kDelayWindowRate / (value != 0 ? 3.0f : 2.0f);
}

VOID CBroadsideBeamFormer::SetArrayCriteria(LONG value)
{
    const CRITERIA_ROW& row = value == 0 ? kCriteria[0] : value == 2 ? kCriteria[2] : kCriteria[1];
    CTwoChannelPostFilter* post = PostFilterObject();
    post->SetDetection(row.DetectionLow, row.DetectionHigh, row.DetectionFrame);
    post->SetSmoothing(kNoiseHalfWidth, kNoiseSmoothingMs, kNoisePresence);
    post->SetAlternativeRule(row.AlternativeRule);
    m_Broadband = row.Broadband;
}

VOID CBroadsideBeamFormer::FormPrimary(float* first, float* second, ULONG n)
{
    // Calibration has to precede the delay line, or the primary would carry unscaled samples while
    // the reference is formed from scaled ones.
    CalibrateMicGains(first, second, n, 1);
    DelayPrimary(first, n);
}

VOID CBroadsideBeamFormer::FormReference(float* first, float* second, ULONG n)
{
    float* r = ReferenceBuffer();
    for (ULONG i = 0; i < n; ++i) {
        const float d = first[i] - second[i];
        // The previous difference survives the hop boundary, so the pre-emphasis has no seam. Two
        // equal differences of 4 give 4 - 2 = 2 for the second.
        r[i] = d - kPreEmphasis * m_PreviousDifference;
        m_PreviousDifference = d;
    }
}

VOID CBroadsideBeamFormer::UpdateAdaptationControl(const float* first, const float* second, ULONG n)
{
    CMicCrossSpectrum* cross = CrossSpectrum();
    // Runs for quiet hops too, since the delay and both spectra are needed below whatever the
    // energy.
    const float tau = cross->Process(first, second);

    float x = 0.0f;
    float energy = 0.0f;
    kx::dsp::DotProduct(first, first, LONG(n), &energy);
    // In a quiet hop x stays 0, which becomes the lowest excess, 1.
    if (energy > float(n) * m_ActivityFloor) {
        const float* coherence = cross->Coherence();
        for (ULONG k = m_Band500; k < m_Band3000; ++k) {
            const float excess = coherence[k] - m_Template[k];
            x += excess > 0.0f ? excess : 0.0f;
        }
    }
    float v = x - 1.0f;
    // Limits the excess to 1 .. 13: a sum of 1.5 gives 1 and a sum of 20 gives 13.
    v = v <= 0.0f ? 1.0f : (v < 1.0f ? 1.0f : (v > kMaxExcess ? kMaxExcess : v));
    // Rises at once and falls by 5 percent of the gap per hop: from 13 toward 1 the next value is
    // 12.4.
    m_CoherenceExcess = v < m_CoherenceExcess ? kExcessFall * v + (1.0f - kExcessFall) * m_CoherenceExcess : v;

    const BOOLEAN ahead = -m_DelayWindow < tau && tau < m_DelayWindow;
    // Sound from straight ahead sets the control to 0, so the canceller does not learn to remove
    // the talker. Otherwise it lies between 1/13 and 1, lower for a larger excess.
    kx::dsp::Set(ahead ? 0.0f : 1.0f / m_CoherenceExcess, ControlBuffer(), LONG(n));

    // The post-filter's reference |X1 - X2|^2 and the unscaled microphone.
    const CStftChannel& a = cross->First();
    const CStftChannel& b = cross->Second();
    float* reference = ReferencePowerBuffer();
    const ULONG k = Bins();
    // Subtracting the complex spectra keeps the phase difference between the microphones, which a
    // difference of their powers would lose.
    for (ULONG i = 0; i < k; ++i) {
        const float re = a.Re()[i] - b.Re()[i];
        const float im = a.Im()[i] - b.Im()[i];
        reference[i] = re * re + im * im;
    }
    (CalibrationState() == CalibrationScaleFirst ? b : a).Power(m_UnscaledPower);
}

VOID CBroadsideBeamFormer::PostFilter(float* out, const float* estimate, const float* reference, ULONG n)
{
    CBeamFormer::PostFilter(out, estimate, reference, n);
    if (m_Broadband.Enabled)
        ApplyBroadbandGain(out, OutputPower(), n);
}

VOID CBroadsideBeamFormer::ApplyBroadbandGain(float* frame, const float* outputPower, ULONG n)
{
    // Starting both sums at the floor avoids a division by zero and makes complete silence give a
    // ratio of 1.
    float in = EnergyFloor(), out = EnergyFloor();
    for (ULONG k = m_Band700; k < m_Band3000; ++k) {
        in += m_UnscaledPower[k];
        out += outputPower[k];
    }
    float ratio = out / in;
    // A ratio above the ceiling counts as speech to be passed: with a ceiling of 0.3, 0.5 becomes
    // 1.05 while 0.2 stays as it is.
    if (ratio > m_Broadband.Ceiling)
        ratio = kPassingRatio;
    float s = m_Broadband.Smoothing;
    // The excess is never below 1, so a threshold under 1 would switch this branch off.
    if (m_Broadband.DiffuseThreshold >= m_CoherenceExcess) {
        ratio *= m_Broadband.Attenuation;
        s = kDiffuseSmoothing;
    }
    // Opens immediately and closes gradually: with s = 0.8, a gain of 1.05 and a ratio of 0.05
    // give 0.01 + 0.84 = 0.85.
    m_Gain = ratio < m_Gain ? (1.0f - s) * ratio + s * m_Gain : ratio;
    kx::dsp::MultiplyConst(frame, m_Gain, frame, LONG(n));
}
