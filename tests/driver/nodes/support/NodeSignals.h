// Signals and measures shared by the effect-node tests, in double precision.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace nodetest {

// Deterministic uniform noise in [-1, 1).
class CNoise {
public:
    explicit CNoise(uint32_t seed) : m_State(seed ? seed : 1u) {}
    double Next()
    {
        m_State = m_State * 1664525u + 1013904223u;
        return static_cast<double>(m_State >> 8) / 8388608.0 - 1.0;
    }

private:
    uint32_t m_State;
};

// A sum of sines at random frequencies below maxHz and random phases: a
// band-limited, non-periodic test signal of n samples at `rate`.
std::vector<float> BandLimitedNoise(size_t n, double rate, double maxHz, uint32_t seed);
// The same with the frequencies between loHz and hiHz.
std::vector<float> BandNoise(size_t n, double rate, double loHz, double hiHz, uint32_t seed);
// A sine of amplitude `amplitude` at hz.
std::vector<float> Tone(size_t n, double rate, double hz, double amplitude = 0.5);

// A speech-like test signal: a vowel-like harmonic series on a gliding
// fundamental near 120 Hz, shaped by three formants (700, 1200, 2600 Hz),
// under a syllable envelope (about four syllables a second, raised-cosine
// bursts with pauses between them); peak about `amplitude`.
std::vector<float> SpeechLike(size_t n, double rate, double amplitude, uint32_t seed);
// Uniform white noise of the given RMS.
std::vector<float> WhiteNoise(size_t n, double rms, uint32_t seed);

// SNR in dB of `out` against `ref` delayed by `lag`, over [from, to) of out.
double DelayedSnrDb(const std::vector<float>& out, const std::vector<float>& ref, long lag, size_t from, size_t to);
// The lag in [lo, hi] that maximises DelayedSnrDb.
long BestLag(const std::vector<float>& out, const std::vector<float>& ref, long lo, long hi, size_t from, size_t to,
             double* snrDb = nullptr);
// Amplitude of the component at hz over [from, to) (least squares fit).
double AmplitudeAt(const std::vector<float>& x, double rate, double hz, size_t from, size_t to);

}  // namespace nodetest
