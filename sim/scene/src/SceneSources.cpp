/*
 * Generates test signals from sines and seeded noise, each brought to the wanted RMS as its last
 * step. The speech-like sources share Voiced, which makes the harmonics; Talk then gates them into
 * syllables and Babble sums six of them. SynthesiseByName parses a name and picks the generator.
 * Random values come from a generator local to the call, so the same arguments repeat the same
 * signal.
 */
#include "scene/SceneSources.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>

namespace kx::scene {

namespace {

void ScaleToRms(std::vector<double>* x, double rms)
{
    double energy = 0.0;
    for (double v : *x)
        energy += v * v;
    // Silence cannot be scaled to a level and stays silent; an empty signal also leaves here,
    // before the division by its size.
    if (energy <= 0.0)
        return;
    const double scale = rms / std::sqrt(energy / double(x->size()));
    for (double& v : *x)
        v *= scale;
}

// Harmonics of a pitch that follows f0 x (1 + drift sin(...)), loudness
// swinging at `syllables` Hz between 0.4 and 1 from `phase`.
std::vector<double> Voiced(double rate, size_t n, double f0, double drift, double syllables, double phase)
{
    std::vector<double> x(n);
    double pitchPhase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        // A steady pitch takes its phase exactly; a drifting one accumulates it.
        const double phi = drift == 0.0 ? 2.0 * M_PI * f0 * t : pitchPhase;
        pitchPhase += 2.0 * M_PI * f0 * (1.0 + drift * std::sin(2.0 * M_PI * 0.7 * t + phase)) / rate;
        double v = 0.0;
        // f0 must be above zero, or the loop finds no end. The count follows the nominal pitch,
        // not the drifting one: 140 Hz gives 27 harmonics, up to 3780 Hz.
        for (int h = 1; f0 * h < 3800.0; ++h)
            v += std::sin(h * phi + 0.7 * h) / h;
        x[i] = v * (0.7 + 0.3 * std::sin(2.0 * M_PI * syllables * t + phase));
    }
    return x;
}

}  // namespace

std::vector<double> VoiceLike(double rate, double rms, size_t n, double f0)
{
    std::vector<double> x = Voiced(rate, n, f0, 0.0, 3.5, 0.0);
    ScaleToRms(&x, rms);
    return x;
}

std::vector<double> Talk(double rate, double rms, size_t n, uint32_t seed, double f0)
{
    UniformNoise noise(seed);
    std::vector<double> x = Voiced(rate, n, f0, 0.08, 4.0, 0.3);
    const double ramp = 0.015 * rate;
    size_t at = 0;
    bool on = false;
    while (at < n) {
        // Each stretch takes one draw, mapped from [-1, 1) to [0, 1), and the first is a pause.
        // Adding or removing a draw changes every later length for the same seed.
        const double seconds = on ? 0.12 + 0.28 * 0.5 * (noise.Next() + 1.0) : 0.08 + 0.22 * 0.5 * (noise.Next() + 1.0);
        const size_t length = size_t(seconds * rate);
        for (size_t i = 0; i < length && at + i < n; ++i) {
            // Distance to the nearer end of the syllable, in ramps. At 16000 Hz a ramp is 240
            // samples, so i = 120 gives edge 0.5 and gate 0.5. The shortest syllable, 120 ms,
            // still reaches full level between its two ramps.
            const double edge = std::min(double(i), double(length - i)) / ramp;
            const double gate = !on ? 0.0 : (edge >= 1.0 ? 1.0 : 0.5 - 0.5 * std::cos(M_PI * edge));
            x[at + i] *= gate;
        }
        at += length;
        on = !on;
    }
    // The pauses count towards the RMS, so the syllables themselves end up louder than rms.
    ScaleToRms(&x, rms);
    return x;
}

std::vector<double> WhiteNoise(double rms, size_t n, uint32_t seed)
{
    UniformNoise noise(seed);
    std::vector<double> x(n);
    for (double& v : x)
        v = noise.Next();
    ScaleToRms(&x, rms);
    return x;
}

std::vector<double> Babble(double rate, double rms, size_t n, uint32_t seed)
{
    UniformNoise noise(seed);
    std::vector<double> x(n, 0.0);
    for (int talker = 0; talker < 6; ++talker) {
        // Pitch falls in 100 to 250 Hz, syllable rate in 2.5 to 4.5 Hz. The three draws are
        // separate statements, which fixes their order and so the result for a seed.
        const double f0 = 100.0 + 150.0 * 0.5 * (noise.Next() + 1.0);
        const double syllables = 2.5 + 2.0 * 0.5 * (noise.Next() + 1.0);
        const double phase = M_PI * noise.Next();
        const std::vector<double> v = Voiced(rate, n, f0, 0.06, syllables, phase);
        for (size_t i = 0; i < n; ++i)
            x[i] += v[i];
    }
    ScaleToRms(&x, rms);
    return x;
}

std::vector<double> Tone(double frequency, double rate, double rms, size_t n)
{
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = std::sin(2.0 * M_PI * frequency * double(i) / rate);
    ScaleToRms(&x, rms);
    return x;
}

bool SynthesiseByName(const std::string& name, double rate, double rms, size_t n, uint32_t seed,
                      std::vector<double>* out)
{
    const size_t colon = name.find(':');
    const std::string kind = name.substr(0, colon);
    double value = 0.0;
    if (colon != std::string::npos) {
        char* end = nullptr;
        value = std::strtod(name.c_str() + colon + 1, &end);
        // Refuses "talk:" (no number), "talk:140x" (trailing text), zero, negatives, NaN, and
        // anything from half the rate up. Every refusal leaves *out untouched.
        if (end == name.c_str() + colon + 1 || *end != '\0' || !(value > 0.0) || value >= rate / 2.0)
            return false;
    }
    if (kind == "talk")
        *out = Talk(rate, rms, n, seed, colon == std::string::npos ? 140.0 : value);
    else if (kind == "voice")
        *out = VoiceLike(rate, rms, n, colon == std::string::npos ? 140.0 : value);
    else if (kind == "tone" && colon != std::string::npos)
        *out = Tone(value, rate, rms, n);
    else if (kind == "noise" && colon == std::string::npos)
        *out = WhiteNoise(rms, n, seed);
    else if (kind == "babble" && colon == std::string::npos)
        *out = Babble(rate, rms, n, seed);
    else
        return false;
    return true;
}

}  // namespace kx::scene
