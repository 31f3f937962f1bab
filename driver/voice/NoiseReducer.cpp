#include "NoiseReducer.h"

#include "AnalysisWindow.h"
#include "McraNoiseEstimator.h"
#include "VoicePoolTags.h"
#include "VoiceWorkspace.h"

namespace {

constexpr ULONG kHalfWidth = 3;
constexpr float kSmoothingMs = 128.0f;
constexpr float kPresenceSmoothing = 0.3f;

}  // namespace

CVoiceStage* CNoiseReducer::Create(const VOICE_STAGE_PARAMETERS& p)
{
    return new (NonPagedPool, kVoiceEngineTag) CNoiseReducer(p);
}

CNoiseReducer::CNoiseReducer(const VOICE_STAGE_PARAMETERS& p)
    : CVoiceStage(p.Workspace, p.Rate, 1, p.WindowMs, p.HopMs, 0, p.Scale)
{
    if (!IsValid())
        return;
    const ULONG n = Window(), k = Bins();
    if (!m_Work.AllocatePool(SIZE_T(n) + 2 * SIZE_T(k), kNoiseReducerTag)) {
        Invalidate();
        return;
    }
    m_Window = m_Work.Get();
    m_Power = m_Window + n;
    m_Gains = m_Power + k;
    MakeSqrtHannWindow(m_Window, LONG(Overlap()), LONG(n));
    m_Estimator = new (NonPagedPool, kNoiseReducerTag) CMcraNoiseEstimator(0, p.WindowMs, p.HopMs, InternalRate());
    if (!m_Input.Init(&p.Workspace->Fft(), m_Window, n, Hop(), kNoiseReducerTag) || m_Estimator == nullptr ||
        !m_Estimator->IsValid() || m_Estimator->Bins() != k) {
        Invalidate();
        return;
    }
    m_Estimator->SetSmoothing(kHalfWidth, kSmoothingMs, kPresenceSmoothing);
    SetPreFilter(0);
    m_Estimator->Reset();
}

CNoiseReducer::~CNoiseReducer()
{
    delete m_Estimator;
}

VOID CNoiseReducer::ProcessFrame(float* output, float* const* inputs)
{
    if (!m_Input.Analyse(inputs[0]))
        return;
    m_Input.Power(m_Power);
    m_Estimator->Step(m_Power, nullptr);
    m_Estimator->GetGain(m_Gains);
    m_Input.ApplyGains(m_Gains);
    m_Input.Synthesise(output);
}
