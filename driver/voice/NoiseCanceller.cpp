#include "NoiseCanceller.h"

#include "AnalysisWindow.h"
#include "CancellerStage.h"
#include "Emphasis.h"
#include "VoiceIirFilter.h"
#include "SpeechEnhancer.h"
#include "VoicePoolTags.h"
#include "VoiceWorkspace.h"
#include "dsp/Vector.h"

#include <cmath>

namespace {

constexpr ULONG kHalfRate = 8000;

// Sixth-order band-passes of the blocking control (about 500 Hz .. 3 kHz,
// 15 dB down at 200 Hz), b then a.
const float kBandPass16kB[] = {0.08863293f, 0.0f, -0.26589879f, 0.0f, 0.26589879f, 0.0f, -0.08863293f};
const float kBandPass16kA[] = {1.0f, -3.31044292f, 4.5765729f, -3.64705944f, 1.90881777f, -0.59362531f, 0.06794876f};
const float kBandPass8kB[] = {0.46926716f, 0.0f, -1.40780151f, 0.0f, 1.40780151f, 0.0f, -0.46926716f};
const float kBandPass8kA[] = {1.0f, -0.40991494f, -1.47805142f, 0.31326663f, 0.96693778f, -0.09246815f, -0.21947336f};

// The headset's blocking taps (shortest lag first), per rate and set.
constexpr LONG kBlockingTaps = 24;
const float kBlockingTaps16k[2][kBlockingTaps] = {
    {0.009464113f, 0.005374742f, -0.011849528f, -0.011338621f, 0.030157808f, 0.08917161f, 0.11434144f, 0.085095696f,
     0.033989146f, 0.0050972453f, 0.0061568315f, 0.012790311f, 0.007472268f, -0.0034877874f, -0.008299881f,
     -0.006749786f, -0.0050407625f, -0.004612314f, -0.002825814f, 0.0005316778f, 0.0030636298f, 0.0037323455f,
     0.003258842f, 0.002011978f},
    {0.0063199163f, -0.011228225f, 0.021884415f, -0.023060083f, 0.122406125f, 0.14099222f, 0.028735194f, 0.0203138f,
     0.016614847f, 0.002395584f, -0.016439363f, 0.021365631f, 0.00008843113f, -0.0031640336f, -0.008160561f,
     0.00032724038f, 0.00028849742f, 0.0009062407f, 0.0023939647f, 0.0047837608f, 0.004794243f, 0.002451646f,
     0.0036220492f, 0.0019879169f},
};
const float kBlockingTaps8k[2][kBlockingTaps] = {
    {0.009464113f, -0.011849528f, 0.030157808f, 0.11434144f, 0.033989146f, 0.0061568315f, 0.007472268f,
     -0.008299881f, -0.0050407625f, -0.002825814f, 0.0030636298f, 0.003258842f, 0.00017543616f, -0.0010502876f,
     0.000014954092f, -0.0005045461f, -0.0005869254f, 0.00046775985f, 0.0003785987f, -0.00016951132f,
     -0.00017041521f, -0.0005049779f, 0.0009891477f, -0.00030489874f},
    {0.011718403f, -0.015599748f, 0.18441819f, 0.14480709f, -0.010910176f, 0.017436821f, -0.0011087571f,
     -0.005906631f, -0.0020492587f, 0.0073736133f, 0.007512908f, 0.0065924698f, 0.0009086887f, 0.0034322864f,
     0.0026751603f, 0.001319605f, 0.0007986454f, 0.003879985f, 0.0026347914f, 0.0034158914f, 0.0019460263f,
     0.003073828f, 0.0034103347f, 0.0026162174f},
};

// Stage lengths (ms) per internal rate: 24 taps for blocking, 192 / 128
// for cancelling.
constexpr float kBlockingMs16k = 1.5f, kBlockingMs8k = 3.0f;
constexpr float kCancellingMs16k = 12.0f, kCancellingMs8k = 16.0f;
constexpr float kBlockingStep = 0.002f, kBlockingWeight = 16.0f;
constexpr float kCancellingStep = 0.001f, kCancellingWeight = 10.0f;
constexpr ULONG kEveryStep = 1;

constexpr float kControlUpper = 2.828f;
constexpr float kControlLower = 1.414f;
constexpr float kEnvelopeFloor = 1e-6f;
constexpr float kEnergyKeep = 0.25f;
constexpr float kSpeechRatio = 4.0f;
constexpr float kEnergyFloorPerSample = 1e-6f;

constexpr ULONG kHopVectors = 6;  // filtered x2, noise reference, two controls, estimate

ULONG BinOf(float hz, ULONG points, ULONG rate) { return ULONG(double(hz) * points / rate + 0.5); }

float Energy(const float* x, ULONG n)
{
    float e = 0.0f;
    kx::dsp::DotProduct(x, x, LONG(n), &e);
    return e;
}

}  // namespace

CVoiceStage* CNoiseCanceller::Create(const VOICE_STAGE_PARAMETERS& p)
{
    return new (NonPagedPool, kVoiceEngineTag) CNoiseCanceller(p);
}

CNoiseCanceller::CNoiseCanceller(const VOICE_STAGE_PARAMETERS& p)
    : CVoiceStage(p.Workspace, p.Rate, 2, p.WindowMs, p.HopMs, p.HalfRate, p.Scale),
      m_SlowCoefficient(0.0f),
      m_FastCoefficient(0.0f),
      m_SmoothedPrimary(p.Scale * p.Scale * 1e-6f),
      m_SmoothedReference(p.Scale * p.Scale * 1e-6f),
      m_BandOutput(p.Scale * p.Scale * 1e-6f),
      m_BandReference(p.Scale * p.Scale * 1e-6f)
{
    if (!IsValid())
        return;
    const ULONG fs = InternalRate(), h = Hop(), n = Window(), k = Bins();
    const BOOLEAN half = fs == kHalfRate;
    m_SlowCoefficient = 1.0f - 1000.0f / (8.0f * fs);
    m_FastCoefficient = 1.0f - 1000.0f / (3.0f * fs);
    m_Enhancer = new (NonPagedPool, kNoiseCancellerTag) CSpeechEnhancer(fs, n, p.HopMs, p.Scale);
    m_Blocking = new (NonPagedPool, kNoiseCancellerTag)
        CCancellerStage(fs, half ? kBlockingMs8k : kBlockingMs16k, p.HopMs, p.Scale);
    m_Cancelling = new (NonPagedPool, kNoiseCancellerTag)
        CCancellerStage(fs, half ? kCancellingMs8k : kCancellingMs16k, p.HopMs, p.Scale);
    for (CVoiceIirFilter*& f : m_BandPass)
        f = half ? new (NonPagedPool, kIirFilterTag) CVoiceIirFilter(kBandPass8kB, 7, kBandPass8kA, 7)
                 : new (NonPagedPool, kIirFilterTag) CVoiceIirFilter(kBandPass16kB, 7, kBandPass16kA, 7);
    const SIZE_T floats = SIZE_T(n) + 3 * SIZE_T(k) + SIZE_T(kHopVectors) * h;
    if (m_Enhancer == nullptr || !m_Enhancer->IsValid() || m_Enhancer->Bins() != k || m_Blocking == nullptr ||
        !m_Blocking->IsValid() || m_Blocking->TapCount() != kBlockingTaps || m_Cancelling == nullptr ||
        !m_Cancelling->IsValid() || m_BandPass[0] == nullptr || !m_BandPass[0]->IsValid() ||
        m_BandPass[1] == nullptr || !m_BandPass[1]->IsValid() || !m_Block.AllocatePool(floats, kNoiseCancellerTag)) {
        Invalidate();
        return;
    }
    float* at = m_Block.Get();
    m_Window = at;
    at += n;
    m_OutputPower = at;
    m_ReferencePower = at + k;
    m_Gains = at + 2 * k;
    at += 3 * k;
    for (float** v : {&m_Filtered[0], &m_Filtered[1], &m_NoiseReference, &m_BlockingControl, &m_CancellingControl,
                      &m_Estimate}) {
        *v = at;
        at += h;
    }
    MakeSqrtHannWindow(m_Window, LONG(Overlap()), LONG(n));
    if (!m_OutputChannel.Init(&p.Workspace->Fft(), m_Window, n, h, kNoiseCancellerTag) ||
        !m_ReferenceChannel.Init(&p.Workspace->Fft(), m_Window, n, h, kNoiseCancellerTag)) {
        Invalidate();
        return;
    }
    m_Band200 = BinOf(200.0f, n, fs);
    m_Band1500 = BinOf(1500.0f, n, fs);
    m_Blocking->SetAbsoluteAdaptation(kBlockingStep, kBlockingWeight, kEveryStep);
    m_Cancelling->SetAbsoluteAdaptation(kCancellingStep, kCancellingWeight, kEveryStep);
    SelectBlockingTaps(1);
}

CNoiseCanceller::~CNoiseCanceller()
{
    delete m_Enhancer;
    delete m_Blocking;
    delete m_Cancelling;
    for (CVoiceIirFilter* f : m_BandPass)
        delete f;
}

VOID CNoiseCanceller::SelectBlockingTaps(LONG set)
{
    const BOOLEAN half = InternalRate() == kHalfRate;
    const float(*taps)[kBlockingTaps] = half ? kBlockingTaps8k : kBlockingTaps16k;
    const LONG mode = set == 0 ? 0 : (set == 1 ? 1 : 2);
    m_Blocking->LoadInitialTaps(taps[set == 0 ? 0 : 1], mode);
}

float CNoiseCanceller::GetLevelGain() const
{
    return 20.0f * std::log10(m_LevelGain);
}

VOID CNoiseCanceller::ResetAfterBuild()
{
    SelectBlockingTaps(1);
    m_LevelTracking = FALSE;
}

VOID CNoiseCanceller::UpdateBlockingControl(float* e1, float* e2, ULONG n)
{
    m_BandPass[0]->Filter(e1, LONG(n), m_Filtered[0]);
    m_BandPass[1]->Filter(e2, LONG(n), m_Filtered[1]);
    const float span = kControlUpper - kControlLower;
    for (ULONG i = 0; i < n; ++i) {
        const float a1 = std::fabs(m_Filtered[0][i]);
        const float a2 = std::fabs(m_Filtered[1][i]);
        // Near microphone: slow rise, fast fall; far: fast rise, slow fall.
        const float c1 = a1 > m_Envelope[0] ? m_SlowCoefficient : m_FastCoefficient;
        const float c2 = a2 > m_Envelope[1] ? m_FastCoefficient : m_SlowCoefficient;
        m_Envelope[0] = (1.0f - c1) * a1 + c1 * m_Envelope[0];
        m_Envelope[1] = (1.0f - c2) * a2 + c2 * m_Envelope[1];
        const float ratio = m_Envelope[0] / (m_Envelope[1] > kEnvelopeFloor ? m_Envelope[1] : kEnvelopeFloor);
        m_BlockingControl[i] = ratio > kControlUpper ? 1.0f : (ratio < kControlLower ? 0.0f : (ratio - kControlLower) / span);
    }
}

VOID CNoiseCanceller::UpdateCancellingControl(const float* primary, const float* reference, ULONG n)
{
    m_PrimaryEnergy[1] = m_PrimaryEnergy[0];
    m_ReferenceEnergy[1] = m_ReferenceEnergy[0];
    m_PrimaryEnergy[0] = Energy(primary, n);
    m_ReferenceEnergy[0] = Energy(reference, n);
    m_SmoothedPrimary = kEnergyKeep * m_SmoothedPrimary + (1.0f - kEnergyKeep) * (m_PrimaryEnergy[0] + m_PrimaryEnergy[1]);
    m_SmoothedReference =
        kEnergyKeep * m_SmoothedReference + (1.0f - kEnergyKeep) * (m_ReferenceEnergy[0] + m_ReferenceEnergy[1]);
    const float floor = float(n) * kEnergyFloorPerSample;
    m_Frozen = kSpeechRatio < m_SmoothedPrimary / (m_SmoothedReference > floor ? m_SmoothedReference : floor);
    kx::dsp::Set(m_Frozen ? 0.0f : 1.0f, m_CancellingControl, LONG(n));
}

VOID CNoiseCanceller::ProcessFrame(float* output, float* const* inputs)
{
    const ULONG h = Hop();
    float* e1 = inputs[0];
    float* e2 = inputs[1];
    PreEmphasise(e1, h, &m_PreEmphasis[0]);
    PreEmphasise(e2, h, &m_PreEmphasis[1]);
    UpdateBlockingControl(e1, e2, h);
    m_Blocking->SetControl(m_BlockingControl, h);
    m_Blocking->Process(e1, e2, m_NoiseReference, m_Estimate, h);

    m_Cancelling->DelayPrimary(e1, h);
    const float* primary = m_Cancelling->Delayed();
    UpdateCancellingControl(primary, m_NoiseReference, h);
    m_Cancelling->SetControl(m_CancellingControl, h);
    m_Cancelling->Process(m_NoiseReference, primary, output, m_Estimate, h);

    DeEmphasise(output, h, &m_DeEmphasis[0]);
    DeEmphasise(m_NoiseReference, h, &m_DeEmphasis[1]);
    Enhance(output, m_NoiseReference);
}

VOID CNoiseCanceller::Enhance(float* out, const float* reference)
{
    if (!m_OutputChannel.Analyse(out) || !m_ReferenceChannel.Analyse(reference))
        return;
    m_OutputChannel.Power(m_OutputPower);
    m_ReferenceChannel.Power(m_ReferencePower);
    float ey = 0.0f, eu = 0.0f;
    for (ULONG k = m_Band200; k < m_Band1500; ++k) {
        ey += m_OutputPower[k];
        eu += m_ReferencePower[k];
    }
    m_BandOutput = kEnergyKeep * m_BandOutput + (1.0f - kEnergyKeep) * ey;
    m_BandReference = kEnergyKeep * m_BandReference + (1.0f - kEnergyKeep) * eu;
    const float floor = float(m_Band1500 - m_Band200) * kEnergyFloorPerSample;
    m_NoiseOnly = !(m_BandOutput / (m_BandReference > floor ? m_BandReference : floor) > kSpeechRatio);
    m_Enhancer->Update(m_OutputPower, m_ReferencePower, m_NoiseOnly, m_Gains);
    m_OutputChannel.ApplyGains(m_Gains);
    m_OutputChannel.Synthesise(out);
}
