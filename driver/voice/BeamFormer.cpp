/*
 * Takes two microphone signals hop by hop, subtracts from a delayed first microphone what an
 * adaptive filter can predict from a reference, and post-filters the remainder. Derived classes
 * supply the reference, the adaptation control and the reference power spectrum, writing them into
 * buffers owned here; this class never fills the reference power itself, so it must be ready
 * before PostFilter runs. Delay history and calibration state persist between hops.
 */
#include "BeamFormer.h"

#include "AnalysisWindow.h"
#include "VoiceIirFilter.h"
#include "MicCrossSpectrum.h"
#include "NlmsCanceller.h"
#include "TwoChannelPostFilter.h"
#include "VoicePoolTags.h"
#include "VoiceWorkspace.h"
#include "dsp/Vector.h"

#include <cmath>

namespace {

constexpr float kCalibrationSeconds = 3.0f;
// The accepted ratios span about 4 dB in either direction.
constexpr float kCalibrationHigh = 1.6f;
constexpr float kCalibrationLow = 0.63f;
constexpr ULONG kVectorsPerHop = 6;  // primary, estimate, reference, control, two filtered

float Energy(const float* x, ULONG n)
{
    float e = 0.0f;
    kx::dsp::DotProduct(x, x, LONG(n), &e);
    return e;
}

}  // namespace

CBeamFormer::CBeamFormer(const VOICE_STAGE_PARAMETERS& p, float nlmsMs, ULONG primaryDelay, ULONG tag)
    : CVoiceStage(p.Workspace, p.Rate, 2, p.WindowMs, p.HopMs, p.HalfRate, p.Scale),
      m_PrimaryDelay(primaryDelay),
      m_EnergyFloor(p.Scale * p.Scale * 1e-5f)
{
    // The object pointers are still null here, so the destructor can run on a stage that failed
    // early.
    if (!IsValid())
        return;
    const ULONG h = Hop(), n = CFrameProcessor::Window(), k = Bins();
    const ULONG fs = InternalRate();
    // Everything lives in one block. With H = 256, D1 = 24, N = 512 and K = 257 it takes 1536 + 25
    // + 512 + 771 = 2844 floats, and the carving below must add up to the same sum.
    const SIZE_T floats = SIZE_T(kVectorsPerHop) * h + SIZE_T(primaryDelay) + 1 + n + 3 * SIZE_T(k);
    m_Cross = new (NonPagedPool, kBeamFormerTag) CMicCrossSpectrum(p.Workspace, fs, p.Scale);
    m_Nlms = new (NonPagedPool, kBeamFormerTag) CNlmsCanceller(fs, nlmsMs, p.HopMs, p.Scale);
    m_PostFilter = new (NonPagedPool, tag) CTwoChannelPostFilter(p.WindowMs, p.HopMs, fs);
    for (CVoiceIirFilter*& lowPass : m_LowPass)
        lowPass = CreateIirFilterOfKind(IirVoiceBandLowPass, fs);
    // The bin counts must agree because the power and gain arrays exchanged with the post-filter
    // hold exactly K floats.
    if (m_Cross == nullptr || !m_Cross->IsValid() || m_Nlms == nullptr || !m_Nlms->IsValid() ||
        m_PostFilter == nullptr || !m_PostFilter->IsValid() || m_PostFilter->Bins() != k ||
        m_LowPass[0] == nullptr || !m_LowPass[0]->IsValid() || m_LowPass[1] == nullptr ||
        !m_LowPass[1]->IsValid() || !m_Block.AllocatePool(floats, kBeamFormerTag)) {
        Invalidate();
        return;
    }
    float* at = m_Block.Get();
    for (float** v : {&m_Primary, &m_Estimate, &m_Reference, &m_Control, &m_Filtered[0], &m_Filtered[1]}) {
        *v = at;
        at += h;
    }
    m_History = at;
    at += primaryDelay + 1;
    m_Window = at;
    at += n;
    m_ReferencePower = at;
    m_OutputPower = at + k;
    m_Gains = at + 2 * k;
    kx::dsp::Set(1.0f, m_Control, LONG(h));
    MakeSqrtHannWindow(m_Window, LONG(Overlap()), LONG(n));
    if (!m_Output.Init(&p.Workspace->Fft(), m_Window, n, h, tag))
        Invalidate();
}

CBeamFormer::~CBeamFormer()
{
    delete m_PostFilter;
    for (CVoiceIirFilter* lowPass : m_LowPass)
        delete lowPass;
    delete m_Cross;
    delete m_Nlms;
}

VOID CBeamFormer::ProcessFrame(float* output, float* const* inputs)
{
    Process(output, inputs[0], inputs[1]);
}

// Needs a successfully constructed object, as the canceller and buffers are used without a test.
VOID CBeamFormer::Process(float* out, float* first, float* second)
{
    const ULONG h = Hop();
    // FormPrimary comes first because an override may rescale both inputs in place, and the later
    // steps must see the same scaled samples.
    FormPrimary(first, second, h);
    FormReference(first, second, h);
    UpdateAdaptationControl(first, second, h);
    m_Nlms->SetControl(m_Control, h);
    m_Nlms->Process(m_Reference, m_Primary, out, m_Estimate, h);
    if (m_PostFilterOn)
        PostFilter(out, m_Estimate, m_Reference, h);
}

VOID CBeamFormer::DelayPrimary(const float* first, ULONG n)
{
    // primary[i] = first[i - D1], the last D1 samples carried over.
    const ULONG d = m_PrimaryDelay;
    if (d == 0) {
        kx::dsp::Copy(first, m_Primary, LONG(n));
        return;
    }
    // With d = 3 and n = 5, three history samples and first[0..1] form the primary, and
    // first[2..4] become the history.
    const ULONG fromHistory = d < n ? d : n;
    kx::dsp::Copy(m_History, m_Primary, LONG(fromHistory));
    if (n > d)
        kx::dsp::Copy(first, m_Primary + d, LONG(n - d));
    if (n >= d) {
        kx::dsp::Copy(first + (n - d), m_History, LONG(d));
    } else {
        // A hop shorter than the delay uses up only part of the history: with d = 3 and n = 2 the
        // one unused sample moves to the front and the two new ones follow it.
        for (ULONG i = 0; i + n < d; ++i)
            m_History[i] = m_History[i + n];
        kx::dsp::Copy(first, m_History + (d - n), LONG(n));
    }
}

VOID CBeamFormer::FormPrimary(float* first, float*, ULONG n)
{
    DelayPrimary(first, n);
}

VOID CBeamFormer::CalibrateMicGains(float* first, float* second, ULONG n, LONG mode)
{
    if (!m_CalibrationOn)
        return;
    // Once a factor is settled, measuring stops and each further call only scales one microphone.
    if (m_CalibrationState == CalibrationScaleFirst) {
        kx::dsp::MultiplyConst(first, m_CalibrationFactor, first, LONG(n));
        return;
    }
    if (m_CalibrationState == CalibrationScaleSecond) {
        kx::dsp::MultiplyConst(second, m_CalibrationFactor, second, LONG(n));
        return;
    }
    const float* a = first;
    const float* b = second;
    // The low-passed copies serve the measurement alone; the factor is later applied to the
    // full-band input.
    if (mode == 1) {
        m_LowPass[0]->Filter(first, LONG(n), m_Filtered[0]);
        m_LowPass[1]->Filter(second, LONG(n), m_Filtered[1]);
        a = m_Filtered[0];
        b = m_Filtered[1];
    }
    const float ea = Energy(a, n);
    // The first microphone alone decides whether a frame counts, so both sums cover the same
    // frames.
    if (ea > float(n) * m_EnergyFloor) {
        m_EnergyFirst += ea;
        m_EnergySecond += Energy(b, n);
        m_CalibrationCount += n;
    }
    // At 16000 Hz this takes 48000 counted samples; quiet frames do not advance the count.
    if (float(m_CalibrationCount) < kCalibrationSeconds * float(InternalRate()))
        return;
    const float c = std::sqrt(m_EnergyFirst / m_EnergySecond);
    // Written as a negated range so that a ratio that is not a number also restarts the
    // measurement.
    if (!(c <= kCalibrationHigh && c >= kCalibrationLow)) {
        // Out of range (an infinite ratio included): measure again.
        m_EnergyFirst = 0.0f;
        m_EnergySecond = 0.0f;
        m_CalibrationCount = 0;
        return;
    }
    // Energies of 1 and 2.25 give c = 0.667, so the first microphone is scaled by 1.5, starting
    // with the next call.
    if (m_EnergySecond > m_EnergyFirst) {
        m_CalibrationState = CalibrationScaleFirst;
        m_CalibrationFactor = 1.0f / c;
    } else {
        m_CalibrationState = CalibrationScaleSecond;
        m_CalibrationFactor = c;
    }
}

VOID CBeamFormer::PostFilter(float* out, const float*, const float*, ULONG)
{
    if (!m_Output.Analyse(out))
        return;
    // The power is taken before the gains are applied, since a derived class may compare this
    // spectrum with its input afterwards.
    m_Output.Power(m_OutputPower);
    m_PostFilter->Step(m_OutputPower, m_ReferencePower);
    m_PostFilter->GetGain(m_Gains);
    m_Output.ApplyGains(m_Gains);
    m_Output.Synthesise(out);
}
