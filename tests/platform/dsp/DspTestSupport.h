// Double-precision references and signals for the dsp tests.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

namespace kx::dsp::test {

using Cd = std::complex<double>;

// Direct DFT of x at bin k: sum x[t] e^(sign 2 pi i k t / N), twiddles from
// an exact table indexed by k t mod N.
class DirectDft {
public:
    explicit DirectDft(int n) : m_n(n), m_table(n) {
        for (int i = 0; i < n; ++i) {
            double a = 2.0 * M_PI * double(i) / double(n);
            m_table[i] = Cd(std::cos(a), std::sin(a));
        }
    }
    Cd Bin(const std::vector<Cd>& x, int k, int sign) const {
        Cd sum = 0;
        uint64_t step = uint64_t(k);
        uint64_t idx = 0;
        for (int t = 0; t < m_n; ++t) {
            Cd w = m_table[idx];
            sum += x[t] * (sign < 0 ? std::conj(w) : w);
            idx = (idx + step) % uint64_t(m_n);
        }
        return sum;
    }

private:
    int m_n;
    std::vector<Cd> m_table;
};

inline std::vector<float> RandomFloats(size_t n, uint32_t seed, float lo = -1.0f, float hi = 1.0f) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(lo, hi);
    std::vector<float> v(n);
    for (auto& x : v) x = dist(gen);
    return v;
}

// ||got - want|| / ||want|| over the pairs given.
struct ErrorNorm {
    double err = 0;
    double ref = 0;
    void Add(Cd got, Cd want) {
        err += std::norm(got - want);
        ref += std::norm(want);
    }
    double Relative() const { return ref > 0 ? std::sqrt(err / ref) : std::sqrt(err); }
};

}  // namespace kx::dsp::test
