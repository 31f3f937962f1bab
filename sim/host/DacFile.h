// What the headset's converter plays: the wire scaled by the volume and
// silenced by the mute of the feature units on its playback path, as the
// device applies them (master and channel controls add in dB; 0x8000 is
// silence). A real headset does this in its DAC, so the wire itself is
// never scaled; the DAC file is how a person hears the volume.
#pragma once

#include "headset/Headset.h"

#include <string>
#include <vector>

namespace kx::sim {

// A stream's level (headset::Headset::Level) as text: "volume -12.00 dB,
// mute off" (per channel when the channels differ); a path with an input
// gain adds it: "volume 0.00 dB, input gain 20.00 dB, mute off".
std::string HeadsetLevelText(const headset::StreamLevel& level);

// The wire file, scaled, as 32-bit float samples (the converter's
// precision) in `dacPath`; false with a one-line reason.
bool WriteDacFile(const std::string& wirePath, const headset::StreamLevel& level, const std::string& dacPath,
                  std::string* error);

}  // namespace kx::sim
