// Mono 16-bit PCM WAV files: the reader takes the speech synthesiser's
// output (any rate, 16-bit, one channel), the writer the test sounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mornvale::tools {

struct MonoWave {
    uint32_t rate = 0;
    std::vector<int16_t> samples;
};

// False for a file that is not 16-bit mono PCM.
bool ReadMonoWave(const std::string& path, MonoWave* wave);
bool WriteMonoWave(const std::string& path, const MonoWave& wave);

}  // namespace mornvale::tools
