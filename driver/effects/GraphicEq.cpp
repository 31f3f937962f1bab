#include "GraphicEq.h"

#include "EngineParameters.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kSpareLane = 1e-12f;
// Band 9's resonator rings higher than the inner bands; its display peak
// is divided by this before scaling.
constexpr float kTopBandDisplayDivisor = 1.6f;
// A band output whose scaled peak reaches 18360 shows 0 dB.
constexpr float kDisplayFullScale = 18360.0f;

LONG LevelOf(float v)
{
    if (v == 0.0f)
        return kLevelFloorDb;
    if (v >= 1.0f)
        return 0;
    const float db = static_cast<float>(20.0 * std::log10(static_cast<double>(v)));
    if (db < -96.0f)
        return kLevelFloorDb;
    return static_cast<LONG>(db * 65536.0f);
}

}  // namespace

CGraphicEq::CGraphicEq()
    : m_ChannelCount(0), m_Weights{}, m_State1{}, m_State2{}, m_Channels{}, m_HistoryIndex(0),
      m_Table(&g_GraphicEqTables[0]), m_Settings(nullptr)
{
    ResetMeter();
}

VOID CGraphicEq::Init(float* const* channelPointers, ULONG channelCount, CEngineParameters* settings,
                      ULONG processingRate)
{
    m_ChannelCount = channelCount < kChainChannels ? channelCount : kChainChannels;
    m_Settings = settings;
    m_Table = &GraphicEqTableFor(processingRate);
    // Every processed channel's weights are computed on the first block.
    m_Settings->m_EqChangedMask = (1u << m_ChannelCount) - 1;
    for (ULONG c = 0; c < m_ChannelCount; ++c)
        m_Weights[c][10] = m_Weights[c][11] = kSpareLane;
    for (ULONG c = 0; c < kChainChannels; ++c)
        m_Channels[c] = channelPointers[c];
    memset(m_State1, 0, sizeof(m_State1));
    memset(m_State2, 0, sizeof(m_State2));
}

VOID CGraphicEq::ResetMeter()
{
    m_HistoryIndex = 0;
    for (ULONG b = 0; b < kGraphicEqBands; ++b) {
        for (LONG& level : m_History[b])
            level = kLevelFloorDb;
        m_BandLevels[b] = kLevelFloorDb;
    }
}

VOID CGraphicEq::RefreshWeights()
{
    const ULONG mask = m_Settings->m_EqChangedMask;
    for (ULONG c = 0; c < m_ChannelCount; ++c) {
        if (!(mask & (1u << c)))
            continue;
        for (ULONG b = 0; b < kGraphicEqBands; ++b) {
            const double db = m_Settings->m_EqNormalised[c][b] / 65536.0;
            m_Weights[c][b] = static_cast<float>((std::pow(10.0, db / 20.0) - 1.0) * m_Table->Scale[b]);
        }
        m_Settings->m_EqChangedMask &= ~(1u << c);
    }
}

VOID CGraphicEq::FilterChannel(ULONG channel, ULONG frames, BOOLEAN enabled, float* channelPeak)
{
    const float* a1 = m_Table->A1;
    const float* a2 = m_Table->A2;
    const float* weight = m_Weights[channel];
    float z1[kGraphicEqBands], z2[kGraphicEqBands], peak[kGraphicEqBands];
    for (ULONG b = 0; b < kGraphicEqBands; ++b) {
        z1[b] = m_State1[channel][b];
        z2[b] = m_State2[channel][b];
        peak[b] = 0.0f;
    }
    float* x = m_Channels[channel];
    for (ULONG i = 0; i < frames; ++i) {
        const float in = x[i];
        float acc = in;
        for (ULONG b = 0; b < kGraphicEqBands; ++b) {
            const float w = in - a1[b] * z1[b] - a2[b] * z2[b];
            const float y = w - z2[b];
            acc += y * weight[b];
            peak[b] = y > peak[b] ? y : peak[b];
            z2[b] = z1[b];
            z1[b] = w;
        }
        if (enabled)
            x[i] = acc;
    }
    for (ULONG b = 0; b < kGraphicEqBands; ++b) {
        m_State1[channel][b] = z1[b];
        m_State2[channel][b] = z2[b];
        channelPeak[b] = peak[b];
    }
}

VOID CGraphicEq::UpdateLevels(const float* peak, const ULONG* peakChannel, BOOLEAN enabled)
{
    for (ULONG b = 0; b < kGraphicEqBands; ++b) {
        float p = b == kGraphicEqBands - 1 ? peak[b] / kTopBandDisplayDivisor : peak[b];
        float v = p * (enabled ? m_Table->Scale[b] + m_Weights[0][b] : m_Table->Scale[b]);
        v = v / kDisplayFullScale * m_Settings->m_SmartVolumeGain[peakChannel[b]];
        m_History[b][m_HistoryIndex] = LevelOf(v);
        LONG level = kLevelFloorDb;
        for (LONG entry : m_History[b])
            level = entry > level ? entry : level;
        m_BandLevels[b] = level;
    }
    m_HistoryIndex = m_HistoryIndex + 1 == kGraphicEqHistory ? 0 : m_HistoryIndex + 1;
    m_Settings->StoreEqBandLevels(m_BandLevels);
}

VOID CGraphicEq::Process(ULONG frames)
{
    const BOOLEAN enabled = m_Settings->m_EqEnable ? TRUE : FALSE;
    if (!enabled && !m_Settings->m_LevelMeterEnable)
        return;
    if (m_Settings->m_EqChangedMask)
        RefreshWeights();
    // Positive excursions only; the first channel wins a tie.
    float peak[kGraphicEqBands] = {};
    ULONG peakChannel[kGraphicEqBands] = {};
    for (ULONG c = 0; c < m_ChannelCount; ++c) {
        if (c == ChLfe)
            continue;
        float channelPeak[kGraphicEqBands];
        FilterChannel(c, frames, enabled, channelPeak);
        for (ULONG b = 0; b < kGraphicEqBands; ++b)
            if (channelPeak[b] > peak[b]) {
                peak[b] = channelPeak[b];
                peakChannel[b] = c;
            }
    }
    UpdateLevels(peak, peakChannel, enabled);
}
