// CGraphicEq: the ten-band graphic equaliser of the effect chain.
//
//   x ──┬──────────────────────────────────────────(+)── y
//       ├─ R0(z) ── x w[c][0] ──────────────────────┤
//       ├─ ...                                       │
//       └─ R9(z) ── x w[c][9] ──────────────────────┘
//
//   R_b(z) = (1 - z^-2) / (1 + a1[b] z^-1 + a2[b] z^-2),
//   w[c][b] = (10^(d/20) - 1) s[b], d the band's gain in dB.
//
// A parallel bank of two-pole resonators per channel (the LFE, engine
// channel 5, is neither filtered nor measured), with one coefficient set
// per processing rate (GraphicEqTables.cpp). The scale s brings every inner
// band's peak to about 0.5623, so a band at d dB adds (10^(d/20) - 1) x
// 0.5623 at its centre. The gains are the engine's normalised copy
// (CEngineParameters::m_EqNormalised: each channel's ten gains lowered by
// their mean when it is positive), refreshed per channel through the
// record's equaliser mask. It also measures a level display: the peak of
// each band over the last 20 blocks, in 16.16 dB, published through
// CEngineParameters::StoreEqBandLevels.
#pragma once

#include "ChainStages.h"
#include "OutputRateConverters.h"

class CEngineParameters;

inline constexpr ULONG kGraphicEqBands = 10;
inline constexpr ULONG kGraphicEqLanes = 12;  // two spare lanes per row
inline constexpr ULONG kGraphicEqHistory = 20;

// One rate's coefficients, twelve entries each (the last two zero).
struct GRAPHIC_EQ_TABLE {
    ULONG Rate;
    float A1[kGraphicEqLanes];
    float A2[kGraphicEqLanes];
    float Scale[kGraphicEqLanes];
};
extern const GRAPHIC_EQ_TABLE g_GraphicEqTables[3];  // 48000 (every other rate), 96000, 192000

// The table serving a processing rate.
const GRAPHIC_EQ_TABLE& GraphicEqTableFor(ULONG rate);

class CGraphicEq : public CEngineObject {
public:
    CGraphicEq();
    // channelPointers: the chain's eight work channels (engine order);
    // channelCount: the channels processed (at most 8).
    VOID Init(float* const* channelPointers, ULONG channelCount, CEngineParameters* settings, ULONG processingRate);
    // In place over `frames` samples of each channel.
    VOID Process(ULONG frames);
    // Every band's history and level back to -96 dB.
    VOID ResetMeter();

    const LONG* BandLevels() const { return m_BandLevels; }
    const GRAPHIC_EQ_TABLE& Table() const { return *m_Table; }

private:
    VOID RefreshWeights();
    VOID FilterChannel(ULONG channel, ULONG frames, BOOLEAN enabled, float* channelPeak);
    VOID UpdateLevels(const float* peak, const ULONG* peakChannel, BOOLEAN enabled);

    ULONG m_ChannelCount;
    float m_Weights[kChainChannels][kGraphicEqLanes];
    float m_State1[kChainChannels][kGraphicEqLanes];
    float m_State2[kChainChannels][kGraphicEqLanes];
    float* m_Channels[kChainChannels];
    LONG m_History[kGraphicEqBands][kGraphicEqHistory];
    LONG m_BandLevels[kGraphicEqBands];
    ULONG m_HistoryIndex;
    const GRAPHIC_EQ_TABLE* m_Table;
    CEngineParameters* m_Settings;
};
