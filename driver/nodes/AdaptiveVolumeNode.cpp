/*
 * Evens out loudness by holding the audio in a ring and scaling it shortly before it is read.
 * ProcessBlock writes frames at unit scale and collects a mono mix; once N mix samples exist the
 * analysis turns them into N gains, which ApplyGains multiplies onto the frames due out next.
 * Configure frees and rebuilds the analysis and buffers for a rate, while mode and target stay in
 * members. ProcessBlock decides by m_Analysis alone: when it is null, audio is copied through.
 */
#include "AdaptiveVolumeNode.h"

#include "DspMemory.h"
#include "PlanarMix.h"

#include <cmath>
#include <cstring>

namespace {

constexpr ULONG kBlock = 256;
constexpr float kDefaultTargetDb = -23.0f;  // level 70
constexpr float kSqrt2 = 1.41421356f;

float LevelToTarget(float level)
{
    // The clamp keeps the target within -37..-17 dB, and GetLevel answers the clamped value: 120
    // is stored as -17 dB and reads back as 100.
    const float l = level < 0.0f ? 0.0f : level > 100.0f ? 100.0f : level;
    return 0.2f * l - 37.0f;
}

}  // namespace

CAdaptiveVolumeNode::CAdaptiveVolumeNode(ULONG rate, ULONG block, ULONG inputs, ULONG outputs, float gain)
    : TEffectNodeFace<IAdaptiveVolume>(rate, block, inputs, outputs, gain), m_Mode(0), m_TargetDb(kDefaultTargetDb),
      m_N(0), m_Analysis(nullptr), m_Memory(nullptr), m_Ring(nullptr), m_Mixed(nullptr), m_Gains(nullptr), m_Write(0),
      m_Read(0), m_Filled(0), m_Channels(0)
{
    Configure(rate, inputs, outputs, block);
}

CAdaptiveVolumeNode::~CAdaptiveVolumeNode()
{
    FreeAnalysis();
}

VOID CAdaptiveVolumeNode::FreeAnalysis()
{
    delete m_Analysis;
    m_Analysis = nullptr;
    // m_Ring, m_Mixed and m_Gains point into this one allocation, so they are cleared with it and
    // not freed themselves.
    FreeDspMemory(m_Memory);
    m_Memory = m_Ring = m_Mixed = m_Gains = nullptr;
}

LONG CAdaptiveVolumeNode::Configure(ULONG rate, ULONG inputs, ULONG outputs, ULONG block)
{
    SetChannels(inputs, outputs);
    m_RequestedBlock = block;
    m_ExternalRate = m_InternalRate = rate;
    m_InternalBlock = kBlock;
    CEffectNode::Configure();
    // The analysis, rebuilt for the rate; without it the node passes through.
    FreeAnalysis();
    m_N = static_cast<ULONG>(std::lround(rate / 100.0));
    m_Channels = m_Inputs;
    m_Write = 0;
    // Starting N ahead of the writer in a ring of 4N is the same as 3N behind it, so the first 3N
    // frames out are zeros.
    m_Read = m_N;
    m_Filled = 0;
    if (!m_N)
        return 1;
    const ULONG ringFloats = kAdaptiveVolumeRingBlocks * m_N * kNodeMaxChannels;
    m_Memory = static_cast<float*>(AllocateDspArray(ringFloats + 2 * m_N, sizeof(float)));
    m_Analysis = new CLoudnessAnalysis(rate, m_N);
    if (!m_Memory || !m_Analysis || !m_Analysis->IsValid()) {
        FreeAnalysis();
        return 1;
    }
    memset(m_Memory, 0, (static_cast<SIZE_T>(ringFloats) + 2 * m_N) * sizeof(float));
    m_Ring = m_Memory;
    m_Mixed = m_Ring + ringFloats;
    m_Gains = m_Mixed + m_N;
    // Mode and target may have been set before this analysis existed, so they are handed over
    // again after each rebuild.
    m_Analysis->SetMode(m_Mode);
    m_Analysis->SetTargetDb(m_TargetDb);
    return 1;
}

VOID CAdaptiveVolumeNode::SetLevel(float level)
{
    m_TargetDb = LevelToTarget(level);
    if (m_Analysis)
        m_Analysis->SetTargetDb(m_TargetDb);
}

VOID CAdaptiveVolumeNode::SetMode(LONG mode)
{
    m_Mode = mode;
    if (m_Analysis)
        m_Analysis->SetMode(mode);
}

float CAdaptiveVolumeNode::Mix(const float* f, ULONG channels) const
{
    // Node order FL FR C LFE BL BR SL SR; the LFE stays out.
    switch (channels) {
    case 2:
        return 0.5f * (f[0] + f[1]);
    case 6:
        return 0.5f * (f[0] + f[1] + kSqrt2 * f[2] + f[4] + f[5]);
    case 8:
        return 0.5f * (f[0] + f[1] + kSqrt2 * f[2] + f[4] + f[5]) + 0.5f * (f[6] + f[7]);
    default:
        return f[0];
    }
}

VOID CAdaptiveVolumeNode::ApplyGains(const float* gains)
{
    // The block two behind the newest: the next N frames to be read.
    const ULONG ringFrames = kAdaptiveVolumeRingBlocks * m_N;
    ULONG at = m_Read;
    for (ULONG j = 0; j < m_N; ++j) {
        float* frame = m_Ring + static_cast<SIZE_T>(at) * kNodeMaxChannels;
        for (ULONG c = 0; c < m_Channels; ++c)
            frame[c] *= gains[j];
        at = at + 1 == ringFrames ? 0 : at + 1;
    }
}

VOID CAdaptiveVolumeNode::ProcessBlock(float* const* out, ULONG nOut, float* const* in, ULONG nIn, ULONG n)
{
    if (!m_Analysis) {
        PlanarCopyChannels(out, nOut, in, nIn, n);
        return;
    }
    const ULONG ringFrames = kAdaptiveVolumeRingBlocks * m_N;
    const ULONG channels = nIn < m_Channels ? nIn : m_Channels;
    const float toUnit = 1.0f / m_Gain;
    // n and N are independent, so m_Filled carries a partial block across calls: at 48 kHz N is
    // 480, and with n = 256 the first analysis runs at i = 223 of the second call.
    for (ULONG i = 0; i < n; ++i) {
        float* written = m_Ring + static_cast<SIZE_T>(m_Write) * kNodeMaxChannels;
        for (ULONG c = 0; c < channels; ++c)
            written[c] = in[c][i] * toUnit;
        m_Mixed[m_Filled++] = Mix(written, channels);
        const float* read = m_Ring + static_cast<SIZE_T>(m_Read) * kNodeMaxChannels;
        for (ULONG c = 0; c < nOut; ++c)
            out[c][i] = c < channels ? read[c] * m_Gain : 0.0f;
        m_Write = m_Write + 1 == ringFrames ? 0 : m_Write + 1;
        m_Read = m_Read + 1 == ringFrames ? 0 : m_Read + 1;
        if (m_Filled == m_N) {
            m_Analysis->AnalyseBlock(m_Mixed, m_Gains);
            // This must follow the step of m_Read, which now marks the first frame not yet handed
            // out. With N = 480 the first gains land on frames 960..1439.
            ApplyGains(m_Gains);
            m_Filled = 0;
        }
    }
}
