/*
 * Adds delayed copies of each source into two zeroed buffers, then the same echo into both.
 * RenderScene turns a direction into samples through SecondMicDelaySeconds and leaves the shifting
 * to AddDelayed. The far end takes the same lead as the sources, so the echo stays aligned with
 * them.
 */
#include "scene/MicArrayScene.h"

#include "scene/SceneSources.h"

#include <cmath>

namespace kx::scene {

namespace {

constexpr int kHalfTaps = 32;  // the interpolator weighs 64 input samples

double Sinc(double x) { return x == 0.0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x); }

// Blackman window over |t| < kHalfTaps.
double Window(double t)
{
    const double u = (t + kHalfTaps) / (2.0 * kHalfTaps);
    if (u <= 0.0 || u >= 1.0)
        return 0.0;
    return 0.42 - 0.5 * std::cos(2.0 * M_PI * u) + 0.08 * std::cos(4.0 * M_PI * u);
}

}  // namespace

// With 40 mm and 342 m/s, end-fire gives about +117 microseconds at 0 degrees and -117 at 180;
// broadside gives 0 at 0 and +117 at 90.
double SecondMicDelaySeconds(const ArrayGeometry& geometry, double azimuthDegrees)
{
    const double a = azimuthDegrees * M_PI / 180.0;
    const double path = geometry.spacingMm / 1000.0 * (geometry.layout == ArrayLayout::Endfire ? std::cos(a) : std::sin(a));
    return path / geometry.speedOfSound;
}

void AddDelayed(const std::vector<double>& in, double delaySamples, double gain, std::vector<double>* out)
{
    // floor keeps the fraction in [0, 1) for negative delays too: 42.3 splits into 42 and 0.3,
    // -0.25 into -1 and 0.75. One set of taps then serves the whole signal.
    const double whole = std::floor(delaySamples);
    const double fraction = delaySamples - whole;
    double taps[2 * kHalfTaps];
    // out[n] = sum_t in[n - whole - t] h(t - fraction), t = -31 .. 32.
    for (int t = -kHalfTaps + 1; t <= kHalfTaps; ++t)
        taps[t + kHalfTaps - 1] = gain * Sinc(t - fraction) * Window(t - fraction);
    const long shift = long(whole);
    const long n = long(out->size()), m = long(in.size());
    for (long i = 0; i < n; ++i) {
        double acc = 0.0;
        for (int t = -kHalfTaps + 1; t <= kHalfTaps; ++t) {
            // With a whole delay of 40, input 0 spreads over outputs 9 to 72; a whole delay under
            // 31 would lose the start of that spread. Samples outside the input count as zero.
            const long k = i - shift - t;
            if (k >= 0 && k < m)
                acc += in[size_t(k)] * taps[t + kHalfTaps - 1];
        }
        (*out)[size_t(i)] += acc;
    }
}

std::array<std::vector<double>, 2> RenderScene(double rate, const ArrayGeometry& geometry,
                                               const std::vector<SceneSource>& sources, size_t frames,
                                               const EchoCoupling* echo, double leadSamples)
{
    std::array<std::vector<double>, 2> mics{std::vector<double>(frames, 0.0), std::vector<double>(frames, 0.0)};
    for (const SceneSource& s : sources) {
        if (!s.signal)
            continue;
        const double between = SecondMicDelaySeconds(geometry, s.azimuthDegrees) * rate;
        AddDelayed(*s.signal, leadSamples, 1.0, &mics[0]);
        AddDelayed(*s.signal, leadSamples + between, 1.0, &mics[1]);
    }
    if (echo && echo->farEnd && !echo->impulse.empty()) {
        // Direct convolution of the lead-delayed far end with the path.
        std::vector<double> played(frames, 0.0);
        AddDelayed(*echo->farEnd, leadSamples, 1.0, &played);
        for (size_t i = 0; i < frames; ++i) {
            double acc = 0.0;
            // Early on, only i + 1 played samples exist; without this bound the unsigned i - j
            // would wrap around.
            const size_t taps = echo->impulse.size() < i + 1 ? echo->impulse.size() : i + 1;
            for (size_t j = 0; j < taps; ++j)
                if (echo->impulse[j] != 0.0)
                    acc += echo->impulse[j] * played[i - j];
            mics[0][i] += acc;
            mics[1][i] += acc;
        }
    }
    return mics;
}

std::vector<double> MakeEchoPath(double rate, double delayMs, double gainDb, double tailMs, uint32_t seed)
{
    const size_t first = size_t(std::lround(delayMs * rate / 1000.0));
    const size_t tail = size_t(std::lround(tailMs * rate / 1000.0));
    // At 16000 Hz, 5 ms and a 50 ms tail give first = 80, tail = 800 and 881 taps. With a zero
    // tail the loop below does not run, so nothing divides by it.
    std::vector<double> h(first + tail + 1, 0.0);
    const double gain = std::pow(10.0, gainDb / 20.0);
    h[first] = gain;
    UniformNoise noise(seed);
    // 60 dB of decay over the tail, starting 10 dB under the first reflection.
    for (size_t i = 1; i <= tail; ++i)
        h[first + i] = 0.3 * gain * noise.Next() * std::pow(10.0, -3.0 * double(i) / double(tail));
    return h;
}

}  // namespace kx::scene
