// The amplitude of one tone in a signal, for the signal tests of the
// driver's effects: a single-bin DFT in double precision.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace kx::test {

// Amplitude of the component at `frequency` over x[first .. first + n)
// (n should hold whole periods, or be long against the tone's period).
template <typename T>
double ToneAmplitude(const std::vector<T>& x, double frequency, double rate, size_t first, size_t n)
{
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double w = 2.0 * M_PI * frequency * double(first + i) / rate;
        re += double(x[first + i]) * std::cos(w);
        im -= double(x[first + i]) * std::sin(w);
    }
    return 2.0 * std::hypot(re, im) / double(n);
}

}  // namespace kx::test
