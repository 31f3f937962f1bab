// A speaker-test sound: the channel's spoken name, a short pause, then pink
// noise, at 48 kHz, at most 2.8 s in all.
#pragma once

#include "RiffWave.h"

namespace mornvale::tools {

constexpr uint32_t kTestSoundRate = 48000;
constexpr double kTestSoundMaxSeconds = 2.8;

// speech: the synthesiser's output at its own rate.
MonoWave MakeTestSound(const MonoWave& speech, uint32_t seed);

}  // namespace mornvale::tools
