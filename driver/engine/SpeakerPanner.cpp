// Speaker-angle panner.
#include "SpeakerPanner.h"

#include "EngineAlloc.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kTiny = 1e-12f;

float Mod360(float v)
{
    float r = std::fmod(v, 360.0f);
    if (r < 0.0f)
        r += 360.0f;
    return r;
}

// Engine slot of input or output index k (slot 5 is the low frequency).
ULONG SlotOf(ULONG k) { return k < 5 ? k : k + 1; }

}  // namespace

VOID CSpeakerPanner::Init(ULONG channels, ULONG layout)
{
    m_Inputs = channels > 0 ? channels - 1 : 0;
    if (m_Inputs > 7)
        m_Inputs = 7;
    switch (layout) {
    case 1:
    case 4:
        m_Outputs = m_Inputs;
        m_Fold = 1;
        break;
    case 3:
    case 5:
        m_Outputs = 4;
        m_Fold = 1;
        break;
    case 6:
        m_Outputs = 5;
        break;
    case 7:
        m_Outputs = 7;
        break;
    case 19:
        m_Outputs = 4;
        break;
    case 20:
        m_Outputs = m_Inputs;
        break;
    default:
        break;
    }
    if (m_Outputs > 7)
        m_Outputs = 7;
    for (ULONG k = 0; k < kPannerInputs; ++k) {
        m_New[k] = m_Current[k] = {k, k, 1.0f, kTiny};
        m_Work[k] = nullptr;
    }
    m_Low = nullptr;
    m_Changed = 0;
}

LONG CSpeakerPanner::AllocateBuffers()
{
    for (ULONG k = 0; k < m_Inputs; ++k) {
        m_Work[k] = EngineAllocArray<float>(kPannerMaxFrames);
        if (!m_Work[k]) {
            FreeBuffers();
            return 0;
        }
    }
    m_Low = EngineAllocArray<float>(kPannerMaxFrames);
    if (!m_Low) {
        FreeBuffers();
        return 0;
    }
    static const float k4[] = {-45, 45, -135, 135};
    static const float k5[] = {-45, 45, -135, 135, 0};
    static const float k7[] = {-45, 45, -120, 120, 0, -165, 165};
    for (ULONG j = 0; j < kPannerInputs; ++j) {
        if (m_Outputs == 4 && j < 4)
            m_SpeakerAngles[j] = k4[j];
        else if (m_Outputs == 5 && j < 5)
            m_SpeakerAngles[j] = k5[j];
        else if (m_Outputs == 7 && j < 7)
            m_SpeakerAngles[j] = k7[j];
        else if (m_Outputs != 4 && m_Outputs != 5 && m_Outputs != 7 && m_Outputs)
            m_SpeakerAngles[j] = 360.0f / static_cast<float>(m_Outputs) * static_cast<float>(j);
    }
    static const float inputs[] = {-45, 45, -135, 135, 0, -165, 165, 90};
    std::memcpy(m_InputAngles, inputs, sizeof(inputs));
    m_NewLowGain = m_LowGain = 1.0f;
    return 1;
}

VOID CSpeakerPanner::FreeBuffers()
{
    for (ULONG k = 0; k < kPannerInputs; ++k) {
        EngineFree(m_Work[k]);
        m_Work[k] = nullptr;
    }
    EngineFree(m_Low);
    m_Low = nullptr;
}

LONG CSpeakerPanner::SetSpeakerAngle(ULONG k, float c, float g)
{
    if (k >= kPannerInputs || !std::isfinite(c))
        return 1;
    // Into -180..180 by steps of 360.
    while (c > 180.0f)
        c -= 360.0f;
    while (c < -180.0f)
        c += 360.0f;
    m_InputAngles[k] = c;
    if (k == 7) {
        m_NewLowGain = m_Fold ? g * 0.70795f : g;
        m_Changed = 1;
        return 1;
    }
    ULONG lower = 0;
    ULONG upper = 0;
    if (m_Outputs >= 2) {
        float bestLower = Mod360(c - m_SpeakerAngles[0]);
        float bestUpper = Mod360(m_SpeakerAngles[0] - c);
        for (ULONG i = 1; i < m_Outputs; ++i) {
            const float l = Mod360(c - m_SpeakerAngles[i]);
            const float u = Mod360(m_SpeakerAngles[i] - c);
            if (l < bestLower) {
                bestLower = l;
                lower = i;
            }
            if (u < bestUpper) {
                bestUpper = u;
                upper = i;
            }
        }
    }
    const float l = Mod360(c - m_SpeakerAngles[lower]);
    const float arc = Mod360(m_SpeakerAngles[upper] - m_SpeakerAngles[lower]);
    float lowerGain = 1.0f;
    float upperGain = kTiny;
    if (arc > 1.1920929e-7f) {
        const float t = l / arc;
        lowerGain = std::sqrt(1.0f - t);
        upperGain = std::sqrt(t);
    }
    lowerGain *= g;
    upperGain *= g;
    if (lowerGain == 0.0f)
        lowerGain = kTiny;
    if (upperGain == 0.0f)
        upperGain = kTiny;
    m_New[k] = {lower, upper, lowerGain, upperGain};
    m_Changed = 1;
    return 1;
}

LONG CSpeakerPanner::Process(float* const* buffers, ULONG n)
{
    if (n > kPannerMaxFrames || !buffers || !m_Low)
        return 0;
    for (ULONG k = 0; k < m_Inputs; ++k) {
        if (!m_Work[k])
            return 0;
        const float* in = buffers[SlotOf(k)];
        if (in)
            std::memcpy(m_Work[k], in, n * sizeof(float));
        else
            std::memset(m_Work[k], 0, n * sizeof(float));
    }
    if (buffers[5])
        std::memcpy(m_Low, buffers[5], n * sizeof(float));
    else
        std::memset(m_Low, 0, n * sizeof(float));

    const ULONG M = m_Outputs;
    const float invN = n ? 1.0f / static_cast<float>(n) : 0.0f;
    for (ULONG j = 0; j < n; ++j) {
        float acc[kPannerInputs] = {};
        const float b = static_cast<float>(j) * invN;
        const float a = 1.0f - b;
        for (ULONG k = 0; k < m_Inputs; ++k) {
            const float x = m_Work[k][j];
            const PANNER_TARGET& c = m_Current[k];
            if (m_Changed) {
                const PANNER_TARGET& w = m_New[k];
                acc[c.Lower] += x * c.LowerGain * a;
                acc[c.Upper] += x * c.UpperGain * a;
                acc[w.Lower] += x * w.LowerGain * b;
                acc[w.Upper] += x * w.UpperGain * b;
            } else {
                acc[c.Lower] += x * c.LowerGain;
                acc[c.Upper] += x * c.UpperGain;
            }
        }
        for (ULONG i = 0; i < M; ++i)
            if (float* out = buffers[SlotOf(i)])
                out[j] = acc[i];
        const float G = m_Changed ? m_LowGain * a + m_NewLowGain * b : m_LowGain;
        const float lfe = m_Low[j] * G;
        if (m_Fold) {
            if (buffers[0])
                buffers[0][j] += lfe;
            if (buffers[1])
                buffers[1][j] += lfe;
            if (buffers[5])
                buffers[5][j] = 0.0f;
        } else if (buffers[5]) {
            buffers[5][j] = lfe;
        }
    }
    if (m_Changed) {
        for (ULONG k = 0; k < kPannerInputs; ++k)
            m_Current[k] = m_New[k];
        m_LowGain = m_NewLowGain;
        m_Changed = 0;
    }
    for (ULONG i = 0; i < M; ++i)
        if (float* out = buffers[SlotOf(i)]; out && n)
            out[0] += kTiny;
    return 1;
}
