#include "EchoCanceller2Mic.h"

#include "AnalysisWindow.h"
#include "BroadsideBeamFormer.h"
#include "EchoCanceller.h"
#include "EndfireBeamFormer.h"
#include "McraNoiseEstimator.h"
#include "SampleDelay.h"
#include "TwoChannelPostFilter.h"
#include "VoicePoolTags.h"
#include "VoiceWorkspace.h"
#include "dsp/Vector.h"

namespace {

constexpr float kEndfireNlmsMs = 8.0f;
constexpr float kBroadsideNlmsMs = 6.0f;

// Post-filter detection (low, high, frame) by array criteria.
struct DETECTION {
    float Low, High, Frame;
};
constexpr DETECTION kEndfireDetection[3] = {{0.5f, 1.2f, 0.03f}, {0.8f, 1.5f, 0.04f}, {1.0f, 2.0f, 0.05f}};
constexpr DETECTION kBroadsideDetection[3] = {{0.6f, 1.8f, 0.03f}, {1.0f, 2.0f, 0.04f}, {1.0f, 2.0f, 0.04f}};
constexpr ULONG kNoiseHalfWidth = 1;
constexpr float kNoiseSmoothingMs = 32.0f;
constexpr float kNoisePresence = 0.1f;
constexpr LONG kDefaultCriteria = 1;

ULONG CriteriaRow(LONG v) { return v == 0 ? 0 : (v == 2 ? 2 : 1); }

}  // namespace

CVoiceStage* CEchoCanceller2Mic::Create(const VOICE_STAGE_PARAMETERS& p)
{
    return new (NonPagedPool, kVoiceEngineTag) CEchoCanceller2Mic(p);
}

CEchoCanceller2Mic::CEchoCanceller2Mic(const VOICE_STAGE_PARAMETERS& p)
    : CVoiceStage(p.Workspace, p.Rate, 3, p.WindowMs, p.HopMs, p.HalfRate, p.Scale),
      m_AecMode(p.AecMode),
      m_Endfire(p.ArrayArgument == 1)
{
    if (!IsValid())
        return;
    const ULONG fs = InternalRate(), h = Hop(), n = Window(), k = Bins();
    VOICE_STAGE_PARAMETERS inner = p;
    inner.Rate = fs;
    inner.HalfRate = 0;
    for (CEchoCanceller*& c : m_Inner) {
        c = new (NonPagedPool, kEchoCanceller2MicTag) CEchoCanceller(inner, kEchoCanceller2MicTag);
        if (c == nullptr || !c->IsValid()) {
            Invalidate();
            return;
        }
        c->SetAgc(0, 0);
        c->SetPreFilter(0);
        c->SetPostFilter(0);
        c->SetDelayState(EchoDelayMeasuring);
    }
    VOICE_STAGE_PARAMETERS beam = inner;
    if (m_Endfire) {
        beam.FilterMs = kEndfireNlmsMs;
        m_Beam = new (NonPagedPool, kVoiceEngineTag) CEndfireBeamFormer(beam);
    } else {
        beam.FilterMs = kBroadsideNlmsMs;
        m_Broadside = new (NonPagedPool, kVoiceEngineTag) CBroadsideBeamFormer(beam);
        m_Beam = m_Broadside;
    }
    m_Suppressor = new (NonPagedPool, kEchoCanceller2MicTag) CLeakyMcraNoiseEstimator(p.WindowMs, p.HopMs, fs);
    m_PostFilter = new (NonPagedPool, kEchoCanceller2MicTag) CTwoChannelPostFilter(p.WindowMs, p.HopMs, fs);
    m_DelayLine = new (NonPagedPool, kEchoCanceller2MicTag) CSampleDelay(m_Inner[0]->MaximumDelaySamples(), h);
    if (m_Beam == nullptr || !m_Beam->IsValid() || m_Beam->Hop() != h || m_Suppressor == nullptr ||
        !m_Suppressor->IsValid() || m_Suppressor->Bins() != k || m_PostFilter == nullptr ||
        !m_PostFilter->IsValid() || m_DelayLine == nullptr || !m_DelayLine->IsValid() ||
        !m_Block.AllocatePool(3 * SIZE_T(h) + SIZE_T(n) + 5 * SIZE_T(k), kEchoCanceller2MicTag)) {
        Invalidate();
        return;
    }
    float* at = m_Block.Get();
    m_Cancelled[0] = at;
    m_Cancelled[1] = at + h;
    m_ReferenceCopy = at + 2 * h;
    m_Window = at + 3 * h;
    m_EchoPower = m_Window + n;
    m_CancelledPower = m_EchoPower + k;
    m_BeamPower = m_CancelledPower + k;
    m_Gains = m_BeamPower + k;
    m_PostGains = m_Gains + k;
    MakeSqrtHannWindow(m_Window, LONG(Overlap()), LONG(n));
    if (!m_EchoChannel.Init(&p.Workspace->Fft(), m_Window, n, h, kEchoCanceller2MicTag) ||
        !m_CancelledChannel.Init(&p.Workspace->Fft(), m_Window, n, h, kEchoCanceller2MicTag) ||
        !m_BeamChannel.Init(&p.Workspace->Fft(), m_Window, n, h, kEchoCanceller2MicTag)) {
        Invalidate();
        return;
    }
    m_Beam->SetPostFilter(0);
    m_Beam->SetPreFilter(0);
    m_PostFilter->SetSmoothing(kNoiseHalfWidth, kNoiseSmoothingMs, kNoisePresence);
    SetArrayCriteria(kDefaultCriteria);
}

CEchoCanceller2Mic::~CEchoCanceller2Mic()
{
    for (CEchoCanceller* c : m_Inner)
        delete c;
    delete m_Beam;
    delete m_Suppressor;
    delete m_PostFilter;
    delete m_DelayLine;
}

VOID CEchoCanceller2Mic::SetFilterParameter(LONG value)
{
    m_Beam->SetFilterParameter(value);
}

VOID CEchoCanceller2Mic::SetArrayCriteria(LONG value)
{
    const DETECTION& d = (m_Endfire ? kEndfireDetection : kBroadsideDetection)[CriteriaRow(value)];
    m_PostFilter->SetDetection(d.Low, d.High, d.Frame);
    if (m_Broadside != nullptr) {
        m_Broadside->SetArrayCriteria(value);
        m_PostFilter->SetSmoothing(kNoiseHalfWidth, kNoiseSmoothingMs, kNoisePresence);
    }
}

VOID CEchoCanceller2Mic::SetCalibration(LONG on)
{
    m_Beam->SetCalibration(on);
}

VOID CEchoCanceller2Mic::SetAecMode(LONG value)
{
    m_AecMode = value;
    for (CEchoCanceller* c : m_Inner)
        c->SetAecMode(value);
}

float CEchoCanceller2Mic::EchoDelayMs() const
{
    return m_Inner[0]->EchoDelayMs();
}

VOID CEchoCanceller2Mic::ProcessFrame(float* output, float* const* inputs)
{
    float* reference = inputs[0];
    float* first = inputs[1];
    float* second = inputs[2];
    const ULONG h = Hop();
    CEchoCanceller* lead = m_Inner[0];
    if (m_DelaySwitch) {
        switch (lead->DelayState()) {
        case EchoDelayAligned:
            m_DelayLine->Push(reference, h);
            kx::dsp::Copy(m_DelayLine->Delayed(), reference, LONG(h));
            break;
        case EchoDelayMeasuring:
            // While measuring, the output is the plain beam.
            lead->MeasureDelay(reference, first);
            m_Beam->SetPostFilter(1);
            m_Beam->Process(output, first, second);
            return;
        default:
            if (lead->DelaySamples() > 0) {
                m_DelayLine->SetDelay(lead->DelaySamples());
                m_DelayLine->Push(reference, h);
                lead->SetDelayState(EchoDelayAligned);
                lead->SetDelaySwitch(0);
                for (CEchoCanceller* c : m_Inner)
                    c->ResetCanceller();
                m_Beam->Process(output, first, second);
                m_Beam->SetPostFilter(0);
                return;
            }
            m_DelaySwitch = 0;
            m_Beam->SetPostFilter(0);
            break;
        }
    }
    kx::dsp::Copy(reference, m_ReferenceCopy, LONG(h));
    lead->ProcessHop(m_Cancelled[0], reference, first);
    m_Inner[1]->ProcessHop(m_Cancelled[1], m_ReferenceCopy, second);
    const BOOLEAN suppress = m_PostFilterOn && m_EchoChannel.Analyse(lead->EchoEstimate()) &&
                             m_CancelledChannel.Analyse(m_Cancelled[0]);
    m_Beam->Process(output, m_Cancelled[0], m_Cancelled[1]);
    if (suppress)
        Suppress(output);
}

VOID CEchoCanceller2Mic::Suppress(float* out)
{
    if (!m_BeamChannel.Analyse(out))
        return;
    const ULONG k = Bins();
    m_EchoChannel.Power(m_EchoPower);
    m_CancelledChannel.Power(m_CancelledPower);
    m_BeamChannel.Power(m_BeamPower);
    m_Suppressor->Step(m_CancelledPower, m_EchoPower);
    m_Suppressor->GetGain(m_Gains);
    m_PostFilter->Step(m_BeamPower, m_Beam->ReferencePower());
    m_PostFilter->GetGain(m_PostGains);
    kx::dsp::Minimum(m_Gains, m_PostGains, m_Gains, LONG(k));
    m_BeamChannel.ApplyGains(m_Gains);
    m_BeamChannel.Synthesise(out);
    if (m_Broadside != nullptr) {
        // Its broadband gain follows the suppressed beam's power.
        for (ULONG i = 0; i < k; ++i)
            m_BeamPower[i] *= m_Gains[i] * m_Gains[i];
        m_Broadside->ApplyBroadbandGain(out, m_BeamPower, Hop());
    }
}
