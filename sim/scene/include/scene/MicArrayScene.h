// The two microphone signals of an array headset worn in a room: far-field
// sources reach microphone 1 and, after the array's travel time for their
// direction, microphone 2 (fractional delays by a windowed sinc), and what
// the headset's loudspeaker plays may couple back into both through an
// echo path.
//
// Directions are azimuths in degrees from the talker's: 0 is the mouth.
// End-fire (the array points at the mouth, microphone 1 nearer): microphone
// 2 hears a source d cos(az) / c later. Broadside (both microphones as far
// from the mouth): d sin(az) / c later. c = 342 m/s.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kx::scene {

enum class ArrayLayout { Endfire, Broadside };

struct ArrayGeometry {
    ArrayLayout layout = ArrayLayout::Endfire;
    double spacingMm = 40.0;
    double speedOfSound = 342.0;  // m/s
};

// Seconds by which microphone 2 hears a far-field source at `azimuth` after
// microphone 1 (negative: before).
double SecondMicDelaySeconds(const ArrayGeometry& geometry, double azimuthDegrees);

struct SceneSource {
    const std::vector<double>* signal = nullptr;  // at the scene's rate, at microphone 1's level
    double azimuthDegrees = 0.0;
};

// The loudspeaker's sound at the microphones: farEnd convolved with the
// impulse response (the same at both microphones, as a headset's
// loudspeaker sits at the side of both).
struct EchoCoupling {
    const std::vector<double>* farEnd = nullptr;
    std::vector<double> impulse;
};

// Every source delayed by `leadSamples` (so that negative inter-microphone
// delays stay causal) plus its travel time, summed, and the echo added.
// Returns {microphone 1, microphone 2}, `frames` samples each.
std::array<std::vector<double>, 2> RenderScene(double rate, const ArrayGeometry& geometry,
                                               const std::vector<SceneSource>& sources, size_t frames,
                                               const EchoCoupling* echo = nullptr, double leadSamples = 40.0);

// out[n] += gain x in[n - delay] for a fractional delay of at least the
// interpolator's half-length (32 samples) less the lead; a 64-tap
// Blackman-windowed sinc, flat within 0.1 dB to 0.4 of the rate.
void AddDelayed(const std::vector<double>& in, double delaySamples, double gain, std::vector<double>* out);

// An echo path: a first reflection `delayMs` late at `gainDb`, followed by
// an exponentially decaying noise tail (60 dB in `tailMs`), reproducible
// from `seed`.
std::vector<double> MakeEchoPath(double rate, double delayMs, double gainDb, double tailMs, uint32_t seed);

}  // namespace kx::scene
