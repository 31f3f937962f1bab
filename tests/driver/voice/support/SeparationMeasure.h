// How a processed signal keeps a talker and removes an interferer, when
// both entered it: the output is projected (least squares, in double
// precision) onto the talker as it reached microphone 1, delayed by the
// processing's lag; the projection's gain is what the talker kept, and
// what remains is interferer and distortion, compared band by band with
// the interferer at microphone 1.
#pragma once

#include <cmath>
#include <complex>
#include <vector>

namespace kx::test {

struct Separation {
    double talkerGainDb = 0.0;   // projection of the output on the talker
    size_t lag = 0;              // samples, the best of the searched range
    std::vector<double> residualDb;  // per band: residual over the interferer at microphone 1
};

// In-place radix-2 FFT of a power-of-two length, double precision.
inline void Fft(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2.0 * M_PI / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1.0;
            for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// Band energy of x[first .. first + n) between lo and hi Hz: Hann frames
// of 512 at half overlap, DFT bins summed.
template <typename T>
double BandEnergy(const std::vector<T>& x, size_t first, size_t n, double rate, double lo, double hi)
{
    constexpr size_t kFrame = 512;
    double energy = 0.0;
    const size_t kLo = size_t(lo * kFrame / rate), kHi = size_t(hi * kFrame / rate);
    std::vector<std::complex<double>> frame(kFrame);
    for (size_t at = first; at + kFrame <= first + n; at += kFrame / 2) {
        for (size_t i = 0; i < kFrame; ++i)
            frame[i] = (0.5 - 0.5 * std::cos(2.0 * M_PI * (i + 0.5) / kFrame)) * double(x[at + i]);
        Fft(frame);
        for (size_t k = kLo; k < kHi; ++k)
            energy += std::norm(frame[k]);
    }
    return energy;
}

template <typename T>
Separation MeasureSeparation(const std::vector<T>& output, const std::vector<double>& talker,
                             const std::vector<double>& interferer, size_t first, size_t n, size_t lagLow,
                             size_t lagHigh, double rate, const std::vector<std::pair<double, double>>& bands)
{
    Separation s;
    double best = -1.0, bestGain = 0.0;
    for (size_t lag = lagLow; lag <= lagHigh; ++lag) {
        double cross = 0.0, power = 0.0;
        for (size_t i = first; i < first + n; ++i) {
            cross += double(output[i]) * talker[i - lag];
            power += talker[i - lag] * talker[i - lag];
        }
        const double explained = cross * cross / power;
        if (explained > best) {
            best = explained;
            bestGain = cross / power;
            s.lag = lag;
        }
    }
    s.talkerGainDb = 20.0 * std::log10(std::fabs(bestGain));
    std::vector<double> residual(output.size(), 0.0);
    for (size_t i = first; i < first + n; ++i)
        residual[i] = double(output[i]) - bestGain * talker[i - s.lag];
    for (const auto& band : bands)
        s.residualDb.push_back(10.0 * std::log10(BandEnergy(residual, first, n, rate, band.first, band.second) /
                                                 BandEnergy(interferer, first - s.lag, n, rate, band.first, band.second)));
    return s;
}

}  // namespace kx::test
