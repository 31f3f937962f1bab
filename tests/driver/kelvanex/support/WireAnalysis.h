// Measures of what reached the headset's wire: where the sound starts and
// how strong a tone is, computed in double precision.
#pragma once

#include "ToneLevel.h"
#include "ksclient/audio_client.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace kx::test {

// The 16-bit samples of a 16-bit recording, interleaved as recorded.
std::vector<SHORT> SamplesOf(const kx::ksclient::WavData& wav);

// The first frame at or after `from` of interleaved stereo with a non-zero
// sample; the frame count when there is none.
size_t FirstSound(const std::vector<SHORT>& stereo, size_t from = 0);

// RMS of `channel` of interleaved stereo over frames [from, from + frames)
// (frames past the end count as silence).
double ChannelRms(const std::vector<SHORT>& stereo, size_t channel, size_t from, size_t frames);

// The amplitude of a tone on the left channel of a 16-bit stereo recording.
double LeftToneLevel(const kx::ksclient::WavData& wav, double frequency);

// Milliseconds of the first channel of a 16-bit recording that carry
// `frequency` above `level`, counted in 20 ms blocks.
ULONG ToneMs(const kx::ksclient::WavData& wav, double frequency, double level);

}  // namespace kx::test
