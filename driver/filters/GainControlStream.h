// CUACGainControlStream: a per-channel software gain on a USB stream (node
// kind 8, a device level): each channel's block is multiplied by the gain
// of its level, -96 to +12 dB in 1/256 dB steps.
#pragma once

#include "StreamControlNode.h"

inline constexpr LONG kStreamGainMaximum = 12 * 65536;
inline constexpr LONG kStreamGainMinimum = -96 * 65536;
inline constexpr LONG kStreamGainStep = 65536 / 256;

class CUACGainControlStream : public CUACStreamControlNode, public IUACLevelControl {
public:
    DECLARE_STD_UNKNOWN();
    CUACGainControlStream(PUNKNOWN outerUnknown, ULONG id);
    ~CUACGainControlStream() override;

    // Levels in 1/65536 dB; one outside the range is refused
    // (STATUS_INVALID_PARAMETER) and changes nothing.
    STDMETHODIMP GetLevel(ULONG channel, LONG* level) override;
    STDMETHODIMP SetLevel(ULONG channel, LONG level) override;
    STDMETHODIMP GetRange(LONG* maximum, LONG* minimum, LONG* step) override;
    STDMETHODIMP GetChannelCount(ULONG* count) override;
    // The range is the node's own: only the source and channels are taken.
    STDMETHODIMP InitChannels(ULONG sourceId, ULONG channels, LONG maximum, LONG minimum, LONG step) override;

    STDMETHODIMP Process(const WAVEFORMATEXTENSIBLE* format, FLOAT* const* channels, ULONG channelCount,
                         ULONG frames) override;
    STDMETHODIMP_(BOOLEAN) IsActive() override;

private:
    VOID LoadValues() override;
    VOID Take(ULONG channel, LONG level);

    LONG m_Levels[kStreamProcessingMaxChannels] = {};
    // Linear factors read by Process at DISPATCH_LEVEL.
    volatile FLOAT m_Factors[kStreamProcessingMaxChannels] = {1, 1, 1, 1, 1, 1, 1, 1};
};
