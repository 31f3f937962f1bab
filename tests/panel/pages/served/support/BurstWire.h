// A tone burst played through the service on one endpoint and what reached
// its wire, for the served page tests. Kept apart from the desktop's
// headers (the wave file and wire measures use the kernel's types).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kx::pagestest {

// The burst: 1 kHz on the left, 1.6 kHz on the right (unrelated, as a
// stereo recording's sides), each at -12 dBFS, for kBurstSeconds, then
// silence up to two seconds (48 kHz stereo, 16 bits).
inline constexpr double kBurstSeconds = 0.5;

struct BurstWire {
    std::vector<int16_t> frames;  // interleaved
    size_t channels = 0;
    double rate = 0;
    size_t start = 0;  // the first frame with a sample above -40 dBFS
    std::string error;  // empty when the play and the read succeeded

    // One channel's level over [from, to) seconds after the burst's start, dB full scale.
    double LevelDb(size_t channel, double from, double to) const;
};

// Writes the burst to folder/burst.wav and runs `play` with
// "play --server --endpoint ID --in IN --wire folder/wire-LABEL.wav" (its
// exit code); reads that wire.
BurstWire PlayBurst(const std::function<int(const std::string& arguments)>& play, long endpoint,
                    const std::string& folder, const std::string& label);

}  // namespace kx::pagestest
