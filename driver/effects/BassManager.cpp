#include "BassManager.h"

#include "EngineParameters.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kMinimumCorner = 40.0;
constexpr double kMaximumCorner = 250.0;

// Main speakers of a layout in engine channels, front pair first.
constexpr ULONG kMainOrder[7] = {ChFrontLeft, ChFrontRight, ChCentre, ChSideLeft, ChSideRight, ChBackLeft, ChBackRight};

}  // namespace

BIQUAD DesignButterworth(BOOLEAN highPass, double corner, double rate)
{
    const double w = 2.0 * M_PI * corner / rate;
    const double alpha = std::sin(w) / (2.0 * M_SQRT1_2);
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    BIQUAD q;
    if (highPass) {
        q.b0 = static_cast<float>((1.0 + c) / 2.0 / a0);
        q.b1 = static_cast<float>(-(1.0 + c) / a0);
    } else {
        q.b0 = static_cast<float>((1.0 - c) / 2.0 / a0);
        q.b1 = static_cast<float>((1.0 - c) / a0);
    }
    q.b2 = q.b0;
    q.a1 = static_cast<float>(-2.0 * c / a0);
    q.a2 = static_cast<float>((1.0 - alpha) / a0);
    return q;
}

CBassManager::CBassManager()
    : m_Params(nullptr), m_MainChannels(0), m_HasLfe(FALSE), m_Enabled(FALSE), m_Rate(48000.0),
      m_Corner(kBassCrossoverHz), m_BassGain(1.0f), m_SmallCount(0)
{
    memset(m_Small, 0, sizeof(m_Small));
    memset(m_HighState, 0, sizeof(m_HighState));
    memset(m_LowState, 0, sizeof(m_LowState));
    memset(m_LfeState, 0, sizeof(m_LfeState));
    m_Low = m_High = BIQUAD{1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
}

BOOLEAN CBassManager::Init(CEngineParameters* params, ULONG mainChannels, BOOLEAN hasLfe, ULONG, float rate, LONG,
                           LONG, ULONG)
{
    if (!(rate >= 8000.0f && rate <= 192000.0f) || mainChannels == 0 || mainChannels > 7)
        return FALSE;
    m_Params = params;
    m_MainChannels = mainChannels;
    m_HasLfe = hasLfe;
    m_Rate = rate;
    // The crossover starts at 80 Hz; a corner the panel sets replaces it.
    const LONG noSizes[kChainChannels] = {};
    Configure(FALSE, kBassCrossoverHz, 0.0f, noSizes);
    if (m_Params)
        ReadSettings(FALSE);
    return TRUE;
}

VOID CBassManager::Set()
{
    if (m_Params && m_Params->IsBassDirty(kBassModeBit | kBassCornerBit | kBassGainBit | kSpeakerSizesBit))
        ReadSettings(TRUE);
}

VOID CBassManager::ReadSettings(BOOLEAN takeCorner)
{
    LONG mode[3];
    m_Params->GetBassMode(mode, kEffectChainBit);
    double corner = m_Corner;
    const BOOLEAN cornerChanged = m_Params->IsBassDirty(kBassCornerBit);
    const double given = m_Params->GetBassCornerFrequency(kEffectChainBit);
    if (takeCorner && cornerChanged)
        corner = given;
    const float gain = m_Params->GetBassGain(kEffectChainBit);
    LONG sizes[kChainChannels];
    m_Params->GetSpeakerSizes(sizes, kEffectChainBit);
    Configure(mode[0] != 0, corner, gain, sizes);
}

VOID CBassManager::Configure(BOOLEAN enabled, double corner, float gainDb, const LONG* speakerSizes)
{
    if (!(corner >= kMinimumCorner && corner <= kMaximumCorner))
        corner = kBassCrossoverHz;
    if (!(gainDb >= -12.0f && gainDb <= 12.0f))
        gainDb = 0.0f;
    if (corner != m_Corner || m_Low.b0 == 1.0f) {
        m_Corner = corner;
        m_Low = DesignButterworth(FALSE, corner, m_Rate);
        m_High = DesignButterworth(TRUE, corner, m_Rate);
    }
    m_BassGain = static_cast<float>(std::pow(10.0, gainDb / 20.0));
    m_Enabled = enabled && m_HasLfe;
    m_SmallCount = 0;
    for (ULONG k = 0; k < m_MainChannels; ++k) {
        const ULONG channel = kMainOrder[k];
        if (speakerSizes[channel] == 0)
            m_Small[m_SmallCount++] = channel;
    }
}

VOID CBassManager::Process(float* const* work, ULONG frames)
{
    if (!m_Enabled)
        return;
    float* lfe = work[ChLfe];
    for (ULONG i = 0; i < frames; ++i) {
        const float own = m_LfeState[1].Run(m_Low, m_LfeState[0].Run(m_Low, lfe[i]));
        lfe[i] = own * m_BassGain;
    }
    for (ULONG s = 0; s < m_SmallCount; ++s) {
        const ULONG channel = m_Small[s];
        float* x = work[channel];
        BIQUAD_STATE* high = m_HighState[channel];
        BIQUAD_STATE* low = m_LowState[channel];
        for (ULONG i = 0; i < frames; ++i) {
            const float in = x[i];
            lfe[i] += low[1].Run(m_Low, low[0].Run(m_Low, in));
            x[i] = high[1].Run(m_High, high[0].Run(m_High, in));
        }
    }
}
