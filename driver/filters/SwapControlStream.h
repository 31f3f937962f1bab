// CUACSwapControlStream: a channel-pair swap on a USB stream (node kind 16,
// a device switch): while on, the blocks of each pair of speakers it names
// change places. The pairs are found in the stream format's channel mask,
// so a format without one of the speakers leaves that pair alone.
//
//   swap               pairs
//   centre / LFE       FC <-> LFE
//   side / back        BL <-> SL, BR <-> SR
#pragma once

#include "StreamControlNode.h"

struct SPEAKER_SWAP {
    ULONG PairCount;
    ULONG First[2];   // speaker bits (SPEAKER_*)
    ULONG Second[2];
};
extern const SPEAKER_SWAP kSwapCentreLfe;
extern const SPEAKER_SWAP kSwapSideBack;

// The index of speaker `bit` among the channels of `mask`; -1 when absent.
LONG ChannelOfSpeaker(ULONG mask, ULONG bit);

class CUACSwapControlStream : public CUACStreamControlNode, public IUACSwitchControl {
public:
    DECLARE_STD_UNKNOWN();
    CUACSwapControlStream(PUNKNOWN outerUnknown, ULONG id, const SPEAKER_SWAP& swap);
    ~CUACSwapControlStream() override;

    // One switch (channel 0).
    STDMETHODIMP GetValue(ULONG channel, BOOLEAN* value) override;
    STDMETHODIMP SetValue(ULONG channel, BOOLEAN value) override;
    STDMETHODIMP GetChannelCount(ULONG* count) override;
    STDMETHODIMP InitChannels(ULONG sourceId, ULONG channels) override;

    STDMETHODIMP Process(const WAVEFORMATEXTENSIBLE* format, FLOAT* const* channels, ULONG channelCount,
                         ULONG frames) override;
    STDMETHODIMP_(BOOLEAN) IsActive() override { return m_On ? TRUE : FALSE; }

    const SPEAKER_SWAP& Swap() const { return m_Swap; }

private:
    VOID LoadValues() override;

    const SPEAKER_SWAP m_Swap;
    volatile UCHAR m_On = 0;
};
