// Measures of what reached the headset's wire: where the sound starts and
// how strong a tone is, computed in double precision.
#pragma once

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

// The amplitude of a tone of `frequency` in `count` samples taken `stride`
// apart from `samples` (one channel of interleaved frames), at `rate`.
template <class Sample>
double ToneLevel(const Sample* samples, size_t stride, size_t count, double rate, double frequency)
{
    double re = 0, im = 0;
    for (size_t i = 0; i < count; ++i) {
        re += samples[stride * i] * std::cos(2 * M_PI * frequency * i / rate);
        im += samples[stride * i] * std::sin(2 * M_PI * frequency * i / rate);
    }
    return 2 * std::sqrt(re * re + im * im) / count;
}

// The amplitude of a tone on the left channel of a 16-bit stereo recording.
double LeftToneLevel(const kx::ksclient::WavData& wav, double frequency);

// Milliseconds of the first channel of a 16-bit recording that carry
// `frequency` above `level`, counted in 20 ms blocks.
ULONG ToneMs(const kx::ksclient::WavData& wav, double frequency, double level);

}  // namespace kx::test
