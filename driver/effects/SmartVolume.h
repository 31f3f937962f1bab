// CSmartVolume: the per-channel automatic gain stage at the end of the
// render chain, on the output buffers at the output rate.
//
//   mode 0, peak limiter:  target = T, or L / (20-block peak) when T x peak
//                          would pass L; falls within the block, rises by
//                          (t - g) / 10240 per sample.
//   other modes, leveller: w = 101-tap loudness weighting of the block
//                          (SmartVolumeTables.cpp, A-weighting shaped);
//                          target = sqrt(L T^2 / weighted peak), at most
//                          L / (200-block peak) and 8.0; rises by
//                          (t - g) / 204800 per sample (about 4.3 s at
//                          48 kHz), falls by (g - t) / 1024.
//
// The square-root law halves level changes in dB: a programme 20 dB louder
// comes out about 10 dB louder. L is the record's target level (16-bit
// scale), T the channel's own output gain (the chain's channel trims). It
// publishes each channel's gain and output peak into the settings record.
// Init allocates; Process never does.
#pragma once

#include "ChainStages.h"
#include "OutputRateConverters.h"

#include "dsp/Fir.h"

class CEngineParameters;

inline constexpr ULONG kSmartVolumeTaps = 101;
inline constexpr ULONG kSmartVolumeHistory = 200;
inline constexpr ULONG kSmartVolumeShortHistory = 20;
inline constexpr float kSmartVolumeGainCap = 8.0f;

// The weighting tables: 48 kHz, and every other rate (designed at 44.1 kHz).
extern const float g_SmartVolumeWeighting48k[kSmartVolumeTaps];
extern const float g_SmartVolumeWeightingOther[kSmartVolumeTaps];

class CSmartVolume : public CEngineObject {
public:
    // block: the largest frame count Process is given. The vector flag is
    // kept for the engine's interface; both forms give the same results.
    CSmartVolume(ULONG channels, ULONG block, CEngineParameters* settings, ULONG vectorFlag);
    ~CSmartVolume();

    // 1 on success, 0 when an allocation or a filter fails; a second call
    // returns 1 at once.
    ULONG Init(ULONG outputRate);
    VOID SetMode(LONG mode);
    // channel-count linear gains.
    VOID SetChannelGains(const float* gains);
    // In place over `frames` (at most the block) samples of each channel.
    VOID Process(float* const* channels, ULONG frames);

    LONG Mode() const { return m_Mode; }
    float CurrentGain(ULONG channel) const { return m_CurrentGain[channel]; }
    float TargetGain(ULONG channel) const { return m_TargetGain[channel]; }
    const float* Taps() const { return m_Taps; }

private:
    VOID AnalyseLimiter(ULONG frames);
    VOID AnalyseLeveller(ULONG frames);
    // Stores this block's peak and returns the maximum over the last
    // `blocks` blocks, this one included.
    float Remember(float (*history)[kSmartVolumeHistory], ULONG channel, float peak, ULONG blocks) const;
    VOID Ramp(ULONG channel, ULONG frames);
    VOID Publish(ULONG channel);
    VOID AdvanceHistory();

    CEngineParameters* m_Settings;
    ULONG m_ChannelCount;
    ULONG m_Block;
    float* m_Channels[kChainChannels];
    float* m_Weighted[kChainChannels];
    float m_ChannelGain[kChainChannels];
    float m_PreviousChannelGain[kChainChannels];
    float m_CurrentGain[kChainChannels];
    float m_TargetGain[kChainChannels];
    float m_LastTarget[kChainChannels];
    float m_LongPeak[kChainChannels];
    float m_WeightedPeak[kChainChannels];
    float m_ShortPeak[kChainChannels];
    float m_RawHistory[kChainChannels][kSmartVolumeHistory];
    float m_WeightedHistory[kChainChannels][kSmartVolumeHistory];
    float* m_DelayLines[kChainChannels];
    kx::dsp::FirFilter* m_Filters[kChainChannels];
    ULONG m_HistoryIndex;
    ULONG m_SettlingCounter;
    ULONG m_VectorFlag;
    LONG m_Mode;
    ULONG m_Fast[kChainChannels];
    ULONG m_GainsChanged;
    ULONG m_Initialised;
    float m_Taps[kSmartVolumeTaps];
};
