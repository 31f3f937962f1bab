// The level a streaming interface's path gives each of its channels: the
// volume, input gain and mute of the feature units between the interface's
// terminal and the far end of its path (downstream to the output terminal
// for playback, upstream to the input terminal for capture), as the device
// applies them in its converters. Master and channel controls add in dB
// (1/256 dB on the wire); 0x8000 on a volume is silence. A selector on a
// capture path is followed to the input it selects; a mixer to its first.
#pragma once

#include "headset/ControlModel.h"
#include "headset/DeviceModel.h"

#include <vector>

namespace headset {

struct StreamLevel {
    bool hasVolume = false;
    bool hasMute = false;
    bool hasInputGain = false;
    std::vector<double> gainDb;       // volume, per stream channel; -infinity: silence
    std::vector<double> inputGainDb;  // input gain (and gain pad), per stream channel
    std::vector<bool> muted;

    // Channel c's factor on its samples: 0 when muted or silent.
    double LinearGain(size_t c) const;
};

// The feature units of the interface's path, in path order from its terminal.
std::vector<const UnitInfo*> PathFeatureUnits(const DeviceModel& model, const ControlModel& controls,
                                              UCHAR interfaceNumber, bool capture);

// The level of `channels` stream channels of the interface.
StreamLevel ReadStreamLevel(const DeviceModel& model, const ControlModel& controls, UCHAR interfaceNumber,
                            bool capture, ULONG channels);

}  // namespace headset
