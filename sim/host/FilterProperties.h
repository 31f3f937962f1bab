// Named properties of a filter on the command line (case-insensitive
// filter name):
//   volume          the device's volume (VolumeProperty.h), dB
//   mute, boost     the device's mute (on/off) and microphone input gain (dB)
//   current-format  the device format of a wave filter, RATE/CHANNELS/BITS
//   endpoint-info   the stream's capability record (read only), hex words, then decoded
//   global-reverb   a render filter's global environment: off, N or N/small|medium|large
//   output-level, swap-centre-lfe, swap-side-back
//                   the render stream's software controls (topology filter)
//   an effect value by the name the driver stores it under (EffectValues.h)
#pragma once

#include <string>

namespace kx::sim {

bool GetFilterProperty(const std::string& filter, const std::string& property, std::string* value,
                       std::string* error);
// *stored (when given): a line saying what was stored where it may differ
// from what was asked (the volume within the device's range), else empty.
bool SetFilterProperty(const std::string& filter, const std::string& property, const std::string& value,
                       std::string* error, std::string* stored = nullptr);

}  // namespace kx::sim
