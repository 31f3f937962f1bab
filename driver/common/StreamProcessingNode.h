// IStreamProcessingNode: a processing step that a unit registers on a USB
// stream. The stream converts each buffer between the device's PCM and
// planar float (16-bit scale, one block per channel, at most
// kStreamProcessingMaxChannels channels of at most kStreamProcessingBlockFrames
// frames per call), runs every registered node over the blocks in
// registration order, and converts back. The nodes of this driver are the
// stream controls of the unit graph (StreamControlNode.h).
//
// Process runs on the per-packet path at DISPATCH_LEVEL: it must not
// allocate, wait or log. A mute zeroes its channels, a level control
// multiplies each channel by its gain, a channel-pair swap exchanges the
// two blocks of a pair. Reset runs at PASSIVE_LEVEL when the stream stops
// (drop any state carried between buffers).
#pragma once

#include "ks/ksmedia.h"
#include "stdunk.h"

// {1EDBBC0C-AA74-4046-911E-C8BDE64A66FF}
KX_DEFINE_GUID(IID_IStreamProcessingNode, 0x1EDBBC0C, 0xAA74, 0x4046, 0x91, 0x1E, 0xC8, 0xBD, 0xE6, 0x4A, 0x66, 0xFF);

inline constexpr ULONG kStreamProcessingMaxChannels = 8;
// Each channel block holds 2048 bytes of float.
inline constexpr ULONG kStreamProcessingBlockFrames = 512;

struct IStreamProcessingNode : IUnknown {
    // `format` is the stream's current format (the device's PCM layout);
    // channels[0 .. channelCount-1] each point at `frames` floats.
    STDMETHOD(Process)(const WAVEFORMATEXTENSIBLE* format, FLOAT* const* channels, ULONG channelCount,
                       ULONG frames) PURE;
    STDMETHOD(Reset)() PURE;
    // TRUE while the node changes the blocks (a channel muted, a gain off
    // unity, a swap on). The stream converts and runs its nodes only while
    // one is active, so idle nodes leave the device's samples untouched.
    STDMETHOD_(BOOLEAN, IsActive)() PURE;
};
typedef IStreamProcessingNode* PSTREAMPROCESSINGNODE;
