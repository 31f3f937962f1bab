// kelvanex-sim record's microphone scene: instead of a --mic WAV, a person
// wearing the array headset in a room.
//
//   --talker SRC [--talker-level DBFS]          at the mouth (default -20 dBFS RMS)
//   --interferer SRC [--interferer-angle DEG]   from a direction (default 180, behind)
//                    [--interferer-level DBFS]  (default -26 dBFS RMS)
//   --far SRC [--echo-delay-ms MS] [--echo-gain-db DB]
//                                               the loudspeaker's sound coupled back into both
//                                               microphones (default 20 ms, -12 dB)
//   --array endfire|broadside  --spacing MM     the array (default end-fire, 40 mm)
//
// SRC is a WAV file (48 kHz, its first channel) or a synthetic source:
// talk, talk:F0, voice, voice:F0, noise, babble, tone:HZ. The scene is
// rendered at 48 kHz into the two channels of a 16-bit WAV that feeds the
// headset's microphones.
#pragma once

#include <map>
#include <string>

namespace kx::sim {

// Whether the options describe a scene (any of --talker, --interferer, --far).
bool HasMicScene(const std::map<std::string, std::string>& options);
// Renders `seconds` (default 10) of the scene into a WAV at `path`; false
// with a one-line reason for a bad option or source.
bool WriteMicScene(const std::map<std::string, std::string>& options, double seconds, const std::string& path,
                   std::string* error);

}  // namespace kx::sim
