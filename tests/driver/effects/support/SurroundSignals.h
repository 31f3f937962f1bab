// Signals and double-precision references for the virtual surround tests.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace kx::test {

// Uniform noise in [-amplitude, amplitude), reproducible from a seed; whole
// numbers when `whole`.
inline std::vector<float> Noise(uint32_t seed, size_t n, double amplitude, bool whole = false)
{
    std::vector<float> x(n);
    uint32_t state = seed * 2654435761u + 12345u;
    for (float& v : x) {
        state = state * 1664525u + 1013904223u;
        const double u = (state >> 8) / 16777216.0 * 2.0 - 1.0;
        v = static_cast<float>(whole ? std::floor(u * amplitude) : u * amplitude);
    }
    return x;
}

inline std::vector<float> Sine(size_t n, double amplitude, double frequency, double rate, double phase = 0.0)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * frequency * i / rate + phase));
    return x;
}

// The difference equation y[n] = sum b[k] x[n-k] - sum(k >= 1) a[k] y[n-k],
// coefficients b0..bN then a0..aN.
inline std::vector<double> DifferenceEquation(const float* coefficients, size_t order, const std::vector<double>& x)
{
    const float* b = coefficients;
    const float* a = coefficients + order + 1;
    std::vector<double> y(x.size());
    for (size_t n = 0; n < x.size(); ++n) {
        double v = 0;
        for (size_t k = 0; k <= order && k <= n; ++k)
            v += b[k] * x[n - k];
        for (size_t k = 1; k <= order && k <= n; ++k)
            v -= a[k] * y[n - k];
        y[n] = v;
    }
    return y;
}

// The filter's complex response at `frequency`.
inline std::complex<double> Response(const float* coefficients, size_t order, double frequency, double rate)
{
    std::complex<double> num = 0, den = 0;
    for (size_t k = 0; k <= order; ++k) {
        const std::complex<double> z = std::polar(1.0, -2 * M_PI * frequency * k / rate);
        num += static_cast<double>(coefficients[k]) * z;
        den += static_cast<double>(coefficients[order + 1 + k]) * z;
    }
    return num / den;
}

inline double Energy(const float* x, size_t n)
{
    double e = 0;
    for (size_t i = 0; i < n; ++i)
        e += static_cast<double>(x[i]) * x[i];
    return e;
}

inline double PeakOf(const float* x, size_t n)
{
    double p = 0;
    for (size_t i = 0; i < n; ++i)
        p = std::fmax(p, std::fabs(static_cast<double>(x[i])));
    return p;
}

}  // namespace kx::test
