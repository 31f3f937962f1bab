#include "FrameProcessor.h"

#include "VoiceIirFilter.h"
#include "VoicePoolTags.h"
#include "dsp/Vector.h"

namespace {

constexpr ULONG kHalfRateInput = 16000;
constexpr float kFullScale = 32768.0f;

ULONG MsToSamples(ULONG rate, float ms)
{
    const double samples = double(rate) * ms / 1000.0 + 0.5;
    return samples > 0.0 ? ULONG(samples) : 0;
}

}  // namespace

CFrameProcessor::CFrameProcessor(CVoiceWorkspace* workspace, ULONG rate, ULONG channels, float windowMs,
                                 float hopMs, LONG halfRate, float scale)
    : m_Workspace(workspace),
      m_InputRate(rate),
      m_InternalRate(rate),
      m_Factor(1),
      m_Channels(channels),
      m_Position(0),
      m_Scale(scale),
      m_PreFilterOn(1),
      m_Valid(FALSE),
      m_PreFilterOf{},
      m_Decimator{},
      m_Interpolator(nullptr)
{
    const BOOLEAN half = halfRate != 0 && rate == kHalfRateInput;
    if (half) {
        m_InternalRate = rate / 2;
        m_Factor = 2;
    }
    m_InputHop = MsToSamples(rate, hopMs);
    m_Hop = m_InputHop / m_Factor;
    m_Window = MsToSamples(m_InternalRate, windowMs);
    m_Bins = m_Window / 2 + 1;
    m_Overlap = m_Window > m_Hop ? m_Window - m_Hop : 0;
    if (channels == 0 || channels > kFrameMaxChannels || m_Hop == 0)
        return;

    BOOLEAN ok = TRUE;
    for (ULONG c = 0; c < channels; ++c) {
        ok = ok && m_InputHopBuffer[c].AllocatePool(m_InputHop, kFramePrepTag);
        m_PreFilterOf[c] = CreateIirFilterOfKind(IirPreFilter, m_InternalRate);
        ok = ok && m_PreFilterOf[c] != nullptr && m_PreFilterOf[c]->IsValid();
    }
    ok = ok && m_OutputHopBuffer.AllocatePool(m_InputHop, kFramePrepTag);
    if (half) {
        for (ULONG c = 0; c < channels; ++c) {
            m_Decimator[c] = CreateIirFilterOfKind(IirHalfRateLowPass, rate);
            ok = ok && m_Decimator[c] != nullptr && m_Decimator[c]->IsValid();
            ok = ok && m_HalfHopBuffer[c].AllocatePool(m_Hop, kFramePrepTag);
        }
        m_Interpolator = CreateIirFilterOfKind(IirHalfRateLowPass, rate);
        ok = ok && m_Interpolator != nullptr && m_Interpolator->IsValid();
        ok = ok && m_HalfOutput.AllocatePool(m_Hop, kFramePrepTag);
        ok = ok && m_FullRateWork.AllocatePool(m_InputHop, kFramePrepTag);
    }
    if (!ok)
        return;
    m_Scale = kFullScale;
    m_Valid = TRUE;
}

CFrameProcessor::~CFrameProcessor()
{
    for (ULONG c = 0; c < kFrameMaxChannels; ++c) {
        delete m_PreFilterOf[c];
        delete m_Decimator[c];
    }
    delete m_Interpolator;
}

ULONG CFrameProcessor::Run(ULONG n, float* output, const float* in0, const float* in1, const float* in2)
{
    if (!m_Valid)
        return 0;
    const float* inputs[kFrameMaxChannels] = {in0, in1, in2};
    ULONG hops = 0;
    ULONG done = 0;
    while (done < n) {
        const ULONG k = n - done < m_InputHop - m_Position ? n - done : m_InputHop - m_Position;
        for (ULONG c = 0; c < m_Channels; ++c) {
            float* fill = m_InputHopBuffer[c].Get() + m_Position;
            if (inputs[c] != nullptr)
                kx::dsp::Copy(inputs[c] + done, fill, LONG(k));
            else
                kx::dsp::Zero(fill, LONG(k));  // a channel not given is silence
        }
        kx::dsp::Copy(m_OutputHopBuffer.Get() + m_Position, output + done, LONG(k));
        m_Position += k;
        done += k;
        if (m_Position == m_InputHop) {
            CompleteHop();
            m_Position = 0;
            ++hops;
        }
    }
    return hops;
}

VOID CFrameProcessor::CompleteHop()
{
    float* frames[kFrameMaxChannels] = {};
    for (ULONG c = 0; c < m_Channels; ++c) {
        float* hop = m_InputHopBuffer[c].Get();
        if (m_Factor > 1) {
            m_Decimator[c]->Filter(hop, LONG(m_InputHop), nullptr);
            float* half = m_HalfHopBuffer[c].Get();
            for (ULONG i = 0; i < m_Hop; ++i)
                half[i] = hop[i * m_Factor];
            hop = half;
        }
        if (m_PreFilterOn)
            m_PreFilterOf[c]->Filter(hop, LONG(m_Hop), nullptr);
        frames[c] = hop;
    }
    if (m_Factor == 1) {
        ProcessFrame(m_OutputHopBuffer.Get(), frames);
        return;
    }
    ProcessFrame(m_HalfOutput.Get(), frames);
    float* work = m_FullRateWork.Get();
    kx::dsp::Zero(work, LONG(m_InputHop));
    for (ULONG i = 0; i < m_Hop; ++i)
        work[i * m_Factor] = m_HalfOutput[i];
    m_Interpolator->Filter(work, LONG(m_InputHop), m_OutputHopBuffer.Get());
    kx::dsp::MultiplyConst(m_OutputHopBuffer.Get(), float(m_Factor), m_OutputHopBuffer.Get(), LONG(m_InputHop));
}
