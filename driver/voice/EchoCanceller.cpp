#include "EchoCanceller.h"

#include "AnalysisWindow.h"
#include "AutoGainControl.h"
#include "EchoDelayEstimator.h"
#include "Emphasis.h"
#include "LevelDetector.h"
#include "McraNoiseEstimator.h"
#include "NlmsCanceller.h"
#include "SampleDelay.h"
#include "VoicePoolTags.h"
#include "VoiceWorkspace.h"
#include "dsp/Vector.h"

namespace {

constexpr float kAgcTargetDb = -20.0f;
// Measured delays at or below this use no alignment.
constexpr float kNoAlignmentMs = 5.0f;
constexpr float kLongDelayMs = 8.0f;
constexpr float kLongDelayMarginMs = 3.0f;
constexpr float kShortDelayMarginMs = 2.0f;
// The longest alignment: the estimator's 32 ms less the long margin.
constexpr float kMaximumAlignmentMs = 32.0f - kLongDelayMarginMs;

// NLMS tuning per AEC mode: step factor, error-power weight, interval.
struct NLMS_TUNING {
    float Step, ErrorWeight;
    ULONG Interval;
};
constexpr NLMS_TUNING kFastTuning = {0.7f, 0.75f, 1};  // modes 1 and 3
constexpr NLMS_TUNING kSlowTuning = {0.4f, 5.0f, 1};   // modes 0 and 2

BOOLEAN EmphasisMode(LONG mode) { return mode == 0 || mode == 1; }

}  // namespace

CVoiceStage* CEchoCanceller::Create(const VOICE_STAGE_PARAMETERS& p)
{
    return new (NonPagedPool, kVoiceEngineTag) CEchoCanceller(p, kEchoCancellerTag);
}

CEchoCanceller::CEchoCanceller(const VOICE_STAGE_PARAMETERS& p, ULONG tag)
    : CVoiceStage(p.Workspace, p.Rate, 2, p.WindowMs, p.HopMs, p.HalfRate, p.Scale), m_Rate(0)
{
    if (!IsValid())
        return;
    const ULONG fs = InternalRate(), h = Hop(), n = Window(), k = Bins();
    m_Rate = fs;
    m_AecMode = p.AecMode;
    m_FilterLength = ULONG(double(fs) * p.FilterMs / 1000.0 + 0.5);
    m_MaximumDelay = ULONG(double(fs) * kMaximumAlignmentMs / 1000.0 + 0.5);
    // The far-end detector serves modes 0 and 1; it is made in every mode,
    // so a later SetAecMode(0) always finds it.
    m_FarEnd = new (NonPagedPool, tag) CLevelDetector(fs, p.Scale);
    m_Nlms = new (NonPagedPool, tag) CNlmsCanceller(fs, p.FilterMs, p.HopMs, p.Scale);
    m_Agc = new (NonPagedPool, tag) CAutoGainControl(fs, p.HopMs, kAgcTargetDb, p.Scale);
    m_Suppressor = new (NonPagedPool, tag) CLeakyMcraNoiseEstimator(p.WindowMs, p.HopMs, fs);
    m_Estimator = new (NonPagedPool, kEchoDelayTag) CEchoDelayEstimator(&p.Workspace->Fft(), fs, p.Scale);
    m_DelayLine = new (NonPagedPool, tag) CSampleDelay(m_MaximumDelay, h);
    if (m_FarEnd == nullptr || m_Nlms == nullptr || !m_Nlms->IsValid() || m_Agc == nullptr || !m_Agc->IsValid() ||
        m_Agc->FrameLength() != h || m_Suppressor == nullptr || !m_Suppressor->IsValid() ||
        m_Suppressor->Bins() != k || m_Estimator == nullptr || !m_Estimator->IsValid() || m_DelayLine == nullptr ||
        !m_DelayLine->IsValid() || !m_Block.AllocatePool(SIZE_T(n) + 3 * SIZE_T(k) + 2 * SIZE_T(h), tag)) {
        Invalidate();
        return;
    }
    float* at = m_Block.Get();
    m_Window = at;
    m_ErrorPower = at + n;
    m_EchoPower = m_ErrorPower + k;
    m_Gains = m_EchoPower + k;
    m_Activity = m_Gains + k;
    m_Echo = m_Activity + h;
    if (!m_ErrorChannel.Init(&p.Workspace->Fft(), m_Window, n, h, tag) ||
        !m_EchoChannel.Init(&p.Workspace->Fft(), m_Window, n, h, tag)) {
        Invalidate();
        return;
    }
    SetAecMode(m_AecMode);
    Reset();
}

CEchoCanceller::~CEchoCanceller()
{
    delete m_FarEnd;
    delete m_Nlms;
    delete m_Suppressor;
    delete m_Agc;
    delete m_Estimator;
    delete m_DelayLine;
}

VOID CEchoCanceller::Reset()
{
    SetPreFilter(1);
    m_LastReference = m_LastMicrophone = m_LastOutput = m_LastEcho = 0.0f;
    m_AgcSwitch = m_AgcSaved = 0;
    m_Nlms->Reset();
    m_PostFilterOn = 1;
    m_ErrorChannel.Clear();
    m_EchoChannel.Clear();
    MakeSqrtHannWindow(m_Window, LONG(Overlap()), LONG(Window()));
    m_Suppressor->Reset();
    m_DelayMs = 0.0f;
    m_DelayState = EchoDelayMeasuring;
    m_DelaySwitch = 0;
    m_DelaySamples = 0;
}

VOID CEchoCanceller::ResetCanceller()
{
    m_Nlms->Reset();
}

VOID CEchoCanceller::SetEchoOption(LONG value)
{
    m_DelaySwitch = value;
    m_DelayMs = 0.0f;
    m_DelaySamples = 0;
    m_DelayState = EchoDelayMeasuring;
    m_Estimator->Reset();
}

VOID CEchoCanceller::SetEchoOption2(LONG value)
{
    m_AgcSwitch = value;
    m_AgcSaved = value;
}

VOID CEchoCanceller::SetAecMode(LONG value)
{
    m_AecMode = value;
    const NLMS_TUNING& t = value == 1 || value == 3 ? kFastTuning : kSlowTuning;
    m_Nlms->SetAdaptation(t.Step, t.ErrorWeight, t.Interval);
}

VOID CEchoCanceller::MeasureDelay(const float* reference, const float* microphone)
{
    float x = m_Estimator->Feed(reference, microphone);
    m_DelayMs = x;
    if (!(x > 0.0f))
        return;
    m_DelayState = EchoDelayMeasured;
    if (x >= kLongDelayMs) {
        x -= kLongDelayMarginMs;
    } else if (x > kNoAlignmentMs) {
        x -= kShortDelayMarginMs;
    } else {
        m_DelaySwitch = 0;
        m_DelaySamples = 0;
        m_AgcSwitch = m_AgcSaved;
        return;
    }
    m_DelayMs = x;
    const ULONG samples = ULONG(double(m_Rate) * x / 1000.0 + 0.5);
    m_DelaySamples = samples < m_MaximumDelay ? samples : m_MaximumDelay;
}

VOID CEchoCanceller::ProcessFrame(float* output, float* const* inputs)
{
    float* reference = inputs[0];
    float* microphone = inputs[1];
    const ULONG h = Hop();
    if (m_DelaySwitch) {
        switch (m_DelayState) {
        case EchoDelayAligned:
            m_DelayLine->Push(reference, h);
            kx::dsp::Copy(m_DelayLine->Delayed(), reference, LONG(h));
            break;
        case EchoDelayMeasuring:
            m_AgcSwitch = 0;
            MeasureDelay(reference, microphone);
            kx::dsp::Copy(microphone, output, LONG(h));
            return;
        default:
            if (m_DelaySamples > 0) {
                m_DelayLine->SetDelay(m_DelaySamples);
                m_DelayLine->Push(reference, h);
                m_DelayState = EchoDelayAligned;
                m_Nlms->Reset();
                m_AgcSwitch = m_AgcSaved;
                kx::dsp::Copy(microphone, output, LONG(h));
                return;
            }
            m_DelaySwitch = 0;
            break;
        }
    }
    ProcessHop(output, reference, microphone);
}

VOID CEchoCanceller::ProcessHop(float* out, float* reference, float* microphone)
{
    const ULONG h = Hop();
    const BOOLEAN emphasis = EmphasisMode(m_AecMode);
    if (emphasis) {
        m_Nlms->CheckDivergence(2 * m_Rate, m_Rate);
        PreEmphasise(reference, h, &m_LastReference);
        PreEmphasise(microphone, h, &m_LastMicrophone);
        for (ULONG i = 0; i < h; ++i)
            m_Activity[i] = float(m_FarEnd->Update(reference[i]));
        m_Nlms->SetControl(m_Activity, h);
    }
    m_Nlms->Process(reference, microphone, out, m_Echo, h);
    if (emphasis) {
        DeEmphasise(out, h, &m_LastOutput);
        DeEmphasise(m_Echo, h, &m_LastEcho);
    }
    if (!m_PostFilterOn)
        return;
    SuppressResidualEcho(out);
    if (m_AgcSwitch)
        m_Agc->Process(out, out);
}

VOID CEchoCanceller::SuppressResidualEcho(float* out)
{
    if (!m_EchoChannel.Analyse(m_Echo) || !m_ErrorChannel.Analyse(out))
        return;
    m_EchoChannel.Power(m_EchoPower);
    m_ErrorChannel.Power(m_ErrorPower);
    m_Suppressor->Step(m_ErrorPower, m_EchoPower);
    m_Suppressor->GetGain(m_Gains);
    m_ErrorChannel.ApplyGains(m_Gains);
    m_ErrorChannel.Synthesise(out);
}
