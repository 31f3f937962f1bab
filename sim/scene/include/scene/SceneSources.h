// Synthetic sources for microphone scenes and the voice tests: a voiced
// talker, white noise, babble (a crowd of such talkers) and tones, each
// scaled to a given RMS; and their names on the command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kx::scene {

// Deterministic uniform noise in [-1, 1).
class UniformNoise {
public:
    explicit UniformNoise(uint32_t seed) : m_state(seed * 2654435761u + 1u) {}
    double Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return double(m_state >> 8) / double(1u << 23) - 1.0;
    }

private:
    uint32_t m_state;
};

// A voiced-speech stand-in: harmonics of f0 up to 3.8 kHz falling as 1/h,
// its loudness swinging at a syllable rate (3.5 Hz) between 0.4 and 1.
std::vector<double> VoiceLike(double rate, double rms, size_t n, double f0 = 140.0);
// Talk: voiced syllables of 120 to 400 ms (pitch drifting around f0)
// between pauses of 80 to 300 ms, 15 ms ramps; rms over the whole signal.
std::vector<double> Talk(double rate, double rms, size_t n, uint32_t seed, double f0 = 140.0);
std::vector<double> WhiteNoise(double rms, size_t n, uint32_t seed);
// Six talkers at different pitches and syllable phases, each with its own
// pitch drift, summed: speech-shaped and far less stationary than noise.
std::vector<double> Babble(double rate, double rms, size_t n, uint32_t seed);
std::vector<double> Tone(double frequency, double rate, double rms, size_t n);

// "talk", "talk:F0", "voice", "voice:F0", "noise", "babble" or "tone:HZ": the source at
// `rate` and `rms`; false for another name.
bool SynthesiseByName(const std::string& name, double rate, double rms, size_t n, uint32_t seed,
                      std::vector<double>* out);

}  // namespace kx::scene
