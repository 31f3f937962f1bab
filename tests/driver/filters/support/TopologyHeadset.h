// A fake headset graph with one node of every kind the topology filter
// publishes, for the property, event and fuzz tests:
//
//   pin 1 (stream in)  -> mute 10 -> volume 11 -> bass 12 -> pin 2 (SPK, term 3)
//   pin 3 (Mic, term 4) --+
//                         +-> mux 20 -> pin 0 (stream out, term 6)
//   pin 4 (Line, term 5) -+
//
// and, outside any path, device level 30, output type 31, device switch 32,
// device range 33, device switch 34, a one-source selector 35, AGC 36,
// loudness 37, microphone boost 38, mid 39 and treble 40.
#pragma once

#include "support/TopologyGraphs.h"

#include "TopologyTables.h"

namespace kx::topo::test {

inline const JackRecord kSpeakerJackA = {0x3, 0xFF0000, 1, 2, 0, 0, 0, 1, 1};
inline const JackRecord kSpeakerJackB = {0xC, 0x00FF00, 1, 3, 0, 0, 0, 0, 0};
inline const JackRecord kLineJack = {0x3, 0x0000FF, 1, 1, 0, 0, 0, 1, 0};

inline std::vector<FakeNodeShape> HeadsetGraph()
{
    FakeNodeShape volume = Control(11, UacNodeVolume, {10});
    volume.maximum = 6 * 65536;
    volume.minimum = -96 * 65536;
    volume.step = 65536 / 2;
    FakeNodeShape level = Control(30, UacNodeDeviceLevel, {}, 1);
    level.maximum = 100;
    level.minimum = -100;
    level.step = 5;
    FakeNodeShape outputType = Control(31, UacNodeOutputType, {});
    outputType.outputTypes = {EndpointSpeaker, EndpointHeadphones};
    FakeNodeShape range = Control(33, TopologyNodeDeviceRange, {});
    range.rangeMinimum = 10;
    range.rangeMaximum = 90;
    return {
        InputTerminal(1, EndpointStream),
        Control(10, UacNodeMute, {1}),
        volume,
        Control(12, UacNodeBass, {11}),
        OutputTerminal(3, EndpointSpeaker, 12, {kSpeakerJackA, kSpeakerJackB}),
        InputTerminal(4, EndpointMic),
        InputTerminal(5, EndpointLine, {kLineJack}),
        Control(20, UacNodeSelector, {4, 5}),
        OutputTerminal(6, EndpointStream, 20),
        level,
        outputType,
        Control(32, TopologyNodeDeviceSwitch, {}),
        range,
        Control(34, TopologyNodeDeviceSwitch2, {}),
        Control(35, UacNodeSelector, {1}),
        Control(36, UacNodeAgc, {}),
        Control(37, UacNodeLoudness, {}),
        Control(38, TopologyNodeMicBoost, {}),
        Control(39, UacNodeMid, {}),
        Control(40, UacNodeTreble, {}),
    };
}

// Pin ids of the headset's terminals.
inline constexpr ULONG kStreamOutPin = 0;
inline constexpr ULONG kStreamInPin = 1;
inline constexpr ULONG kSpeakerPin = 2;
inline constexpr ULONG kMicPin = 3;
inline constexpr ULONG kLinePin = 4;

}  // namespace kx::topo::test
