/*
 * Turns the scene options into a stereo 16-bit WAV. WriteMicScene checks the options, has Source
 * fill one buffer per named source, hands the buffers to RenderScene and interleaves the two
 * microphone signals it gets back. Samples stay doubles in 16-bit units (full scale 32768) from
 * Source to the final clamp, so synthetic sources and WAV samples share one scale. A step that
 * fails leaves its reason in *error and returns false.
 */
#include "MicScene.h"

#include "ValueText.h"
#include "ksclient/audio_client.h"
#include "scene/MicArrayScene.h"
#include "scene/SceneSources.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kx::sim {

namespace {

constexpr double kRate = 48000.0;
constexpr double kFullScale = 32768.0;
constexpr double kDefaultSeconds = 10.0;
constexpr double kDefaultTalkerDbfs = -20.0;
constexpr double kDefaultInterfererDbfs = -26.0;
constexpr double kDefaultInterfererAngle = 180.0;
constexpr double kDefaultEchoDelayMs = 20.0;
constexpr double kDefaultEchoGainDb = -12.0;
constexpr double kEchoTailMs = 30.0;

// Stores the fallback first, so an absent option succeeds with its default. The message prints the
// limits as whole numbers, which suits the limits passed here.
bool Number(const std::map<std::string, std::string>& o, const char* name, double low, double high, double fallback,
            double* value, std::string* error)
{
    const auto it = o.find(name);
    *value = fallback;
    if (it == o.end())
        return true;
    if (ParseNumber(it->second, low, high, value))
        return true;
    *error = std::string("--") + name + " '" + it->second + "' is not a number in " + std::to_string(int(low)) +
             ".." + std::to_string(int(high));
    return false;
}

// A named synthetic source at the RMS, or the first channel of a 48 kHz
// integer WAV file (its own level), repeated to fill n samples.
bool Source(const std::string& text, double rms, size_t n, uint32_t seed, std::vector<double>* out, std::string* error)
{
    // Synthetic names are tried before files, so a WAV file whose path equals a source name is not
    // opened.
    if (kx::scene::SynthesiseByName(text, kRate, rms, n, seed, out))
        return true;
    kx::ksclient::WavData wav;
    if (!NT_SUCCESS(kx::ksclient::ReadWavFile(text, &wav))) {
        *error = "'" + text + "' is neither a source name (talk, voice, noise, babble, tone:HZ) nor a WAV file";
        return false;
    }
    const WAVEFORMATEX& f = wav.format.Format;
    // Requiring a block of exactly two bytes per channel lets the copy below take the first two
    // bytes of each frame as channel 0.
    if (f.nSamplesPerSec != kRate || f.wBitsPerSample != 16 || f.nChannels == 0 || f.nBlockAlign != 2 * f.nChannels) {
        *error = text + ": the scene takes 48 kHz 16-bit WAV sources";
        return false;
    }
    const size_t frames = wav.samples.size() / f.nBlockAlign;
    // An empty file must stop here, because the loop below takes the index modulo the frame count.
    if (frames == 0) {
        *error = text + ": no frames";
        return false;
    }
    out->assign(n, 0.0);
    // The index wraps at the end of the file: 48000 frames asked to fill 480000 are played ten
    // times.
    for (size_t i = 0; i < n; ++i) {
        SHORT v;
        std::memcpy(&v, wav.samples.data() + (i % frames) * f.nBlockAlign, sizeof(v));
        (*out)[i] = v;
    }
    return true;
}

// RMS in 16-bit units: -20 dBFS gives 32768 * 0.1 = 3276.8.
double Level(double dbfs) { return kFullScale * std::pow(10.0, dbfs / 20.0); }

}  // namespace

bool HasMicScene(const std::map<std::string, std::string>& options)
{
    return options.count("talker") || options.count("interferer") || options.count("far");
}

bool WriteMicScene(const std::map<std::string, std::string>& o, double seconds, const std::string& path,
                   std::string* error)
{
    kx::scene::ArrayGeometry geometry;
    const auto array = o.find("array");
    if (array != o.end() && array->second != "endfire" && array->second != "broadside") {
        *error = "--array is endfire or broadside";
        return false;
    }
    geometry.layout = array != o.end() && array->second == "broadside" ? kx::scene::ArrayLayout::Broadside
                                                                       : kx::scene::ArrayLayout::Endfire;
    double talkerDb, interfererDb, angle, delayMs, gainDb;
    if (!Number(o, "spacing", 5, 200, 40.0, &geometry.spacingMm, error) ||
        !Number(o, "talker-level", -90, 0, kDefaultTalkerDbfs, &talkerDb, error) ||
        !Number(o, "interferer-level", -90, 0, kDefaultInterfererDbfs, &interfererDb, error) ||
        !Number(o, "interferer-angle", -360, 360, kDefaultInterfererAngle, &angle, error) ||
        !Number(o, "echo-delay-ms", 0, 500, kDefaultEchoDelayMs, &delayMs, error) ||
        !Number(o, "echo-gain-db", -90, 12, kDefaultEchoGainDb, &gainDb, error))
        return false;
    // A duration of zero or less means the default, 10 s or 480000 frames.
    const size_t n = size_t((seconds > 0 ? seconds : kDefaultSeconds) * kRate);
    // The scene sources and the echo point at these vectors, so they must stay alive and in place
    // until RenderScene returns.
    std::vector<double> talker, interferer, far;
    std::vector<kx::scene::SceneSource> sources;
    if (o.count("talker")) {
        // Each source gets its own fixed seed (1, 2 and 3, with 4 for the echo path), so two
        // sources of the same name are not given the same one.
        if (!Source(o.at("talker"), Level(talkerDb), n, 1, &talker, error))
            return false;
        sources.push_back({&talker, 0.0});
    }
    if (o.count("interferer")) {
        if (!Source(o.at("interferer"), Level(interfererDb), n, 2, &interferer, error))
            return false;
        sources.push_back({&interferer, angle});
    }
    kx::scene::EchoCoupling echo;
    if (o.count("far")) {
        // The far end has no level option: a synthetic one uses the talker's default of -20 dBFS,
        // and --echo-gain-db sets how loud it couples back.
        if (!Source(o.at("far"), Level(kDefaultTalkerDbfs), n, 3, &far, error))
            return false;
        echo.farEnd = &far;
        echo.impulse = kx::scene::MakeEchoPath(kRate, delayMs, gainDb, kEchoTailMs, 4);
    }
    const auto mics = kx::scene::RenderScene(kRate, geometry, sources, n, o.count("far") ? &echo : nullptr);
    std::vector<SHORT> pairs(2 * n);
    // Frame i lands at 2i and 2i+1. Clamping before rounding keeps loud sums within SHORT, so
    // 40000 becomes 32767 instead of wrapping.
    for (size_t i = 0; i < n; ++i)
        for (size_t c = 0; c < 2; ++c)
            pairs[2 * i + c] = SHORT(std::lround(std::clamp(mics[c][i], -32768.0, 32767.0)));
    const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, DWORD(kRate), DWORD(kRate) * 4, 4, 16, 0};
    if (!NT_SUCCESS(kx::ksclient::WriteWavFile(path, format, reinterpret_cast<const BYTE*>(pairs.data()),
                                               pairs.size() * sizeof(SHORT)))) {
        *error = "cannot write the scene to " + path;
        return false;
    }
    return true;
}

}  // namespace kx::sim
