// Measuring a tone in a converter's output, in double precision.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace kx::test {

// Amplitude of the component at `freq` (cycles per sample) in y from `from`
// on, through a four-term Blackman-Harris window (sidelobes below -92 dB), so
// that a strong tone elsewhere does not leak into it.
template <typename T>
double WindowedAmplitude(const std::vector<T>& y, size_t from, double freq)
{
    constexpr double kTwoPi = 6.28318530717958647692;
    const double n = static_cast<double>(y.size() - from);
    double re = 0, im = 0, sum = 0;
    for (size_t i = from; i < y.size(); ++i) {
        const double u = kTwoPi * static_cast<double>(i - from) / n;
        const double w = 0.35875 - 0.48829 * std::cos(u) + 0.14128 * std::cos(2 * u) - 0.01168 * std::cos(3 * u);
        re += w * y[i] * std::cos(kTwoPi * freq * static_cast<double>(i));
        im += w * y[i] * std::sin(kTwoPi * freq * static_cast<double>(i));
        sum += w;
    }
    return 2 * std::hypot(re, im) / sum;
}

}  // namespace kx::test
