#include "TestSound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mornvale::tools {
namespace {

constexpr double kSpeechMaxSeconds = 1.3;
constexpr double kPauseSeconds = 0.15;
constexpr double kNoiseSeconds = 1.2;
constexpr double kNoiseRms = 0.125;      // -18 dBFS
constexpr double kFadeSeconds = 0.02;

// Speech resampled to the test rate by linear interpolation; its band (the
// synthesiser's output is below 11 kHz) needs nothing finer.
std::vector<double> Resample(const MonoWave& speech)
{
    std::vector<double> out;
    if (speech.samples.empty() || speech.rate == 0)
        return out;
    const double step = static_cast<double>(speech.rate) / kTestSoundRate;
    const size_t count = std::min<size_t>(static_cast<size_t>(speech.samples.size() / step),
                                          static_cast<size_t>(kSpeechMaxSeconds * kTestSoundRate));
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const double at = i * step;
        const size_t k = static_cast<size_t>(at);
        const double frac = at - k;
        const double a = speech.samples[k] / 32768.0;
        const double b = k + 1 < speech.samples.size() ? speech.samples[k + 1] / 32768.0 : a;
        out.push_back(a + (b - a) * frac);
    }
    return out;
}

// Pink noise: white noise through Paul Kellet's economy filter (-3 dB per
// octave within 0.5 dB above 9 Hz at 44.1-48 kHz), scaled to kNoiseRms.
std::vector<double> PinkNoise(size_t count, uint32_t seed)
{
    uint64_t state = 0x9E3779B97F4A7C15ull ^ seed;
    auto white = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<double>(state >> 11) / 9007199254740992.0 * 2.0 - 1.0;
    };
    std::vector<double> out(count);
    double b0 = 0, b1 = 0, b2 = 0;
    for (double& s : out) {
        const double w = white();
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        s = b0 + b1 + b2 + w * 0.1848;
    }
    double energy = 0;
    for (double s : out)
        energy += s * s;
    const double scale = count ? kNoiseRms / std::sqrt(energy / count) : 0;
    for (double& s : out)
        s *= scale;
    return out;
}

void Fade(std::vector<double>& part)
{
    const size_t n = std::min(part.size() / 2, static_cast<size_t>(kFadeSeconds * kTestSoundRate));
    for (size_t i = 0; i < n; ++i) {
        const double g = static_cast<double>(i) / n;
        part[i] *= g;
        part[part.size() - 1 - i] *= g;
    }
}

}  // namespace

MonoWave MakeTestSound(const MonoWave& speech, uint32_t seed)
{
    std::vector<double> voice = Resample(speech);
    Fade(voice);
    std::vector<double> noise = PinkNoise(static_cast<size_t>(kNoiseSeconds * kTestSoundRate), seed);
    Fade(noise);

    MonoWave out;
    out.rate = kTestSoundRate;
    auto append = [&out](const std::vector<double>& part) {
        for (double s : part)
            out.samples.push_back(static_cast<int16_t>(std::lround(std::clamp(s, -1.0, 32767.0 / 32768.0) * 32768.0)));
    };
    append(voice);
    out.samples.resize(out.samples.size() + static_cast<size_t>(kPauseSeconds * kTestSoundRate), 0);
    append(noise);
    return out;
}

}  // namespace mornvale::tools
