// CUACMuteControlStream: a software mute on a USB stream (kind 2). It
// answers the topology as a switch control, persists its channels as the
// feature-unit switches do ("Unit<node>_<stream>_<channel>"), and runs on
// the stream as a processing node that zeroes the muted channels.
#pragma once

#include "StreamProcessingNode.h"
#include "UacNode.h"

class CUACMuteControlStream : public CUACNode,
                              public IUACSwitchControl,
                              public IUACStreamBinding,
                              public IStreamProcessingNode {
public:
    DECLARE_STD_UNKNOWN();
    CUACMuteControlStream(PUNKNOWN outerUnknown, ULONG id);
    ~CUACMuteControlStream() override;

    // Up to kStreamProcessingMaxChannels channels fed by `sourceId`; the
    // persisted values are read over the unmuted start.
    NTSTATUS Init(ULONG sourceId, ULONG channels, PDEVICE_OBJECT settingsDevice);

    STDMETHODIMP GetValue(ULONG channel, BOOLEAN* value) override;
    STDMETHODIMP SetValue(ULONG channel, BOOLEAN value) override;
    STDMETHODIMP GetChannelCount(ULONG* count) override;
    STDMETHODIMP InitChannels(ULONG sourceId, ULONG channels) override;
    STDMETHODIMP BindStream(ULONG streamId) override;

    // Per-packet path: no allocation, wait or log.
    STDMETHODIMP Process(const WAVEFORMATEXTENSIBLE* format, FLOAT* const* channels, ULONG channelCount,
                         ULONG frames) override;
    STDMETHODIMP Reset() override { return STATUS_SUCCESS; }

private:
    NTSTATUS Persist(ULONG channel, BOOLEAN read);

    ULONG m_ChannelCount = 0;
    // Read by Process at DISPATCH_LEVEL; one byte per channel.
    volatile UCHAR m_Muted[kStreamProcessingMaxChannels] = {};
    ULONG m_StreamId = 0;
    PDEVICE_OBJECT m_SettingsDevice = nullptr;
};
