// The served page tests' view of WAV files on the service's side: the
// tones they play and the measures of what reached the headset's wire
// (tests/support's wire measures). Kept apart, with plain types, because
// the kernel headers behind the measures do not mix with the desktop's.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kx::pagetest {

// Two seconds of 16-bit stereo at 48 kHz: on both channels, 250 Hz and
// 4 kHz, each at -20 dBFS.
bool WriteTwoTones(const std::string& path);

// The level in dB full scale of one channel of a 16-bit recording at a
// frequency, over its second half (NaN when the file cannot be read).
double WireLevelDb(const std::string& path, size_t channel, double frequency);

// The channel count of a recording (0 when it cannot be read).
size_t WireChannels(const std::string& path);

// The tone bursts of a 16-bit recording (a test sound's pauses of up to
// 1.5 s stay inside its burst): the loudest channel of each and how loud
// the loudest other channel is against it.
struct WireBurst {
    size_t channel = 0;
    double othersDb = 0;
};
std::vector<WireBurst> WireBursts(const std::string& path);

}  // namespace kx::pagetest
