// The amplitude of one tone in a run of samples (a single-bin DFT in
// double precision), for the signal tests of every driver library.
#pragma once

#include <cmath>
#include <cstddef>

namespace kx::test {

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

}  // namespace kx::test
