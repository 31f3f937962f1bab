// CUACStreamControlNode: the frame of the software controls a USB stream
// runs on its own samples: a node of the unit graph (so the topology
// publishes it and its property requests find it) that is also the
// stream's processing node (IStreamProcessingNode) over its planar float
// blocks. Its values persist as the feature-unit controls' do, under
// "Unit<node>_<stream>_<index>".
//
//   node kind  class                    control        request
//   2          CUACMuteControlStream    switch/channel KSPROPERTY_AUDIO_MUTE
//   8          CUACGainControlStream    level/channel  KSPROPERTY_AUDIO_DEV_SPECIFIC (LONG, 1/65536 dB)
//   16         CUACSwapControlStream    switch         KSPROPERTY_AUDIO_DEV_SPECIFIC (ULONG 0/1)
//   18         CUACOutputLevelStream    range 0..2     KSPROPERTY_AUDIO_DEV_SPECIFIC (ULONG mode)
//
// Process runs on the per-packet path at DISPATCH_LEVEL: no allocation,
// wait or log; the values it reads are single words written whole.
#pragma once

#include "StreamProcessingNode.h"
#include "UacNode.h"

class CUACStreamControlNode : public CUACNode, public IUACStreamBinding, public IStreamProcessingNode {
public:
    DECLARE_STD_UNKNOWN();
    CUACStreamControlNode(PUNKNOWN outerUnknown, ULONG id, ULONG kind);
    ~CUACStreamControlNode() override;

    // `channels` (1 .. kStreamProcessingMaxChannels) controls fed by
    // `sourceId`; values persist under `settingsDevice` (none: not kept).
    NTSTATUS InitStreamNode(ULONG sourceId, ULONG channels, PDEVICE_OBJECT settingsDevice);

    // The stream's index names the persisted values: they are read again.
    STDMETHODIMP BindStream(ULONG streamId) override;
    STDMETHODIMP Reset() override { return STATUS_SUCCESS; }

    ULONG ChannelCount() const { return m_ChannelCount; }

protected:
    // One persisted value of `bytes` at `index`; a read that fails leaves
    // `value` as it is.
    NTSTATUS Persist(ULONG index, PVOID value, ULONG bytes, BOOLEAN read);
    // Reads every persisted value of the node.
    virtual VOID LoadValues() = 0;

    ULONG m_ChannelCount = 0;
    ULONG m_StreamId = 0;
    PDEVICE_OBJECT m_SettingsDevice = nullptr;
};
