// The `volume` (dB), `mute` (on/off) and `boost` (dB, a microphone's input
// gain) of a filter on the command line:
// the device's own controls, the feature unit of the headset a real device
// applies in its converter.
//
// On the topology filter each is its first node of the kind (the boost: the
// volume node named the microphone boost). A wave
// filter's own volume and mute nodes answer only on an open pin, so, as the
// audio stack does, the volume of a wave filter is the first volume node on
// its endpoint's path in the topology filter its bridge pin connects to, and
// its mute the first mute node there:
//
//   HPOut00Wave pin 1 (bridge) --physical--> GlobalTopo pin 1 --> [mute] --> [volume] --> ... --> out
//
// A set reaches every channel of the node in one persisted change of the
// registry; a level outside the device's range is stored clamped, and the
// answer says so.
#pragma once

#include <string>

namespace kx::sim {

// The level, "-12" or "-12.5"; channels at different levels are each
// given, "-12 / -20".
bool GetVolume(const std::string& filter, std::string* value, std::string* error);
// *stored: "volume = -47 (-96 is outside the device's range -47..0 dB)" or
// "volume = -12" when stored as asked.
bool SetVolume(const std::string& filter, const std::string& value, std::string* stored, std::string* error);

// The microphone boost (the capture path's input gain) in dB, as volume.
bool GetBoost(const std::string& filter, std::string* value, std::string* error);
bool SetBoost(const std::string& filter, const std::string& value, std::string* stored, std::string* error);

// "on" or "off" (per channel when they differ, "on / off").
bool GetMute(const std::string& filter, std::string* value, std::string* error);
// `value` on, off, 1 or 0; *stored: "mute = on".
bool SetMute(const std::string& filter, const std::string& value, std::string* stored, std::string* error);

// Called by SetVolume and SetMute after each channel's value is set, before
// the change is saved (tests end the process there); null: nothing is
// called.
using VolumeChannelObserver = void (*)(unsigned long channel);
void SetVolumeChannelObserver(VolumeChannelObserver observer);

}  // namespace kx::sim
