// CUACMuteControlStream: a software mute on a USB stream (node kind 2). It
// answers the topology as a switch control and zeroes the muted channels.
#pragma once

#include "StreamControlNode.h"

class CUACMuteControlStream : public CUACStreamControlNode, public IUACSwitchControl {
public:
    DECLARE_STD_UNKNOWN();
    CUACMuteControlStream(PUNKNOWN outerUnknown, ULONG id);
    ~CUACMuteControlStream() override;

    // Up to kStreamProcessingMaxChannels channels fed by `sourceId`; the
    // persisted values are read over the unmuted start.
    NTSTATUS Init(ULONG sourceId, ULONG channels, PDEVICE_OBJECT settingsDevice)
    {
        return InitStreamNode(sourceId, channels, settingsDevice);
    }

    STDMETHODIMP GetValue(ULONG channel, BOOLEAN* value) override;
    STDMETHODIMP SetValue(ULONG channel, BOOLEAN value) override;
    STDMETHODIMP GetChannelCount(ULONG* count) override;
    STDMETHODIMP InitChannels(ULONG sourceId, ULONG channels) override;

    STDMETHODIMP Process(const WAVEFORMATEXTENSIBLE* format, FLOAT* const* channels, ULONG channelCount,
                         ULONG frames) override;
    STDMETHODIMP_(BOOLEAN) IsActive() override;

private:
    VOID LoadValues() override;

    // Read by Process at DISPATCH_LEVEL; one byte per channel.
    volatile UCHAR m_Muted[kStreamProcessingMaxChannels] = {};
};
