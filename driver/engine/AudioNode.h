// Node interfaces of the engine's mixing graph.
//
// IAudioNode is a node as a unit that is started, notified and asked to
// render; IAudioNodeOutput is a node's output side, read by the node
// downstream one to four stereo pairs at a time.
//
// Read protocol: the reader passes one valid flag per pair. A node with
// something to deliver adds into a pair whose flag is set, else writes it,
// and then sets the flag; a node with nothing to deliver leaves the pair
// and its flag alone.
#pragma once

#include "base/unknwn.h"

// {B9FF62A2-C1BC-11D2-8E38-00A0C99CFEB4}
KX_DEFINE_GUID(IID_IAudioNode, 0xB9FF62A2, 0xC1BC, 0x11D2, 0x8E, 0x38, 0x00, 0xA0, 0xC9, 0x9C, 0xFE, 0xB4);
// {08806A00-5E38-11D4-AF01-0050044F07BE}
KX_DEFINE_GUID(IID_IAudioNodeOutput, 0x08806A00, 0x5E38, 0x11D4, 0xAF, 0x01, 0x00, 0x50, 0x04, 0x4F, 0x07, 0xBE);
// {302EFA20-2112-11D4-AF01-0050044F07BE}: answered with the same interface.
KX_DEFINE_GUID(IID_IAudioNodeOutputAlias, 0x302EFA20, 0x2112, 0x11D4, 0xAF, 0x01, 0x00, 0x50, 0x04, 0x4F, 0x07, 0xBE);

// State record of GetState: Queued is the number of frames queued towards
// the device.
struct AUDIO_NODE_STATE {
    ULONG Queued;
    ULONG Reserved[5];
};
static_assert(sizeof(AUDIO_NODE_STATE) == 24);

struct IAudioNode : IUnknown {
    // Begin / stop delivering data; mixers and chains pass it to their sink.
    STDMETHOD(Start)() PURE;
    STDMETHOD(Stop)() PURE;
    // A frame of the upstream mixer is ready: pull and process it.
    STDMETHOD(Process)() PURE;
    STDMETHOD(SetFrequency)(ULONG rate) PURE;
    STDMETHOD(SetGainPair)(const LONG* gains) PURE;
    STDMETHOD(GetState)(AUDIO_NODE_STATE* state) PURE;
    // Device buffer latency in frames.
    STDMETHOD(SetLatency)(ULONG frames) PURE;
    STDMETHOD(Hold)() PURE;
    STDMETHOD(Unhold)(IAudioNode* next) PURE;
    // Renders `frames` by pulling through the graph; non-zero when rendered.
    STDMETHOD_(LONG, Render)(ULONG frames) PURE;
};

// One stereo pair of a reader: planar float buffers and the pair's flag.
struct AUDIO_PAIR {
    float* Left;
    float* Right;
    LONG* Valid;
};

struct IAudioNodeOutput : IUnknown {
    // Non-null keeps the node (one reference); null releases it.
    STDMETHOD(SetSink)(IAudioNode* sink) PURE;
    // Copies the first pair, zeros when there is nothing to deliver.
    STDMETHOD(ReadStereo)(float* left, float* right) PURE;
    // Each pair read returns the frames delivered per pair (0 for nothing).
    STDMETHOD_(LONG, ReadPair)(const AUDIO_PAIR& pair, ULONG frames, ULONG pass) PURE;
    STDMETHOD_(LONG, ReadTwoPairs)(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, ULONG frames, ULONG pass) PURE;
    STDMETHOD_(LONG, ReadThreePairs)
    (const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, ULONG frames, ULONG pass) PURE;
    STDMETHOD_(LONG, ReadFourPairs)
    (const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, const AUDIO_PAIR& p4, ULONG frames,
     ULONG pass) PURE;
    // Copies `count` samples of each channel into the record's buffers
    // (pair 1 left, right, pair 2 left, right, ...); zeros when inactive.
    STDMETHOD(FetchThreePairs)(float* const* buffers, ULONG count) PURE;
    STDMETHOD(FetchFourPairs)(float* const* buffers, ULONG count) PURE;
};
