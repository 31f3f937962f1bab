// Side by side on the same 16 kHz scenes: ours and the peers' echo
// cancellers and noise suppressors. One table:
//
//   echo scene: a far-end talker through a 20 ms echo path (-6 dB first
//     reflection, 20 ms tail) and room noise 50 dB below; the near-end
//     talker joins for the last 3 s (double talk).
//     ERLE = far-end-only echo power in / out over seconds 6..9;
//     talker SDR = the near-end talker against what else came out, during
//     double talk (higher: less echo left and less of the talker lost).
//   noise scenes: a talker (syllables and pauses) in white or babble noise
//     at 10 dB SNR.
//     noise attenuation = noise in / output in the talker's pauses;
//     talker SDR = talker against the rest of the output, while talking.
//   CPU: processing time per second of audio (this machine, one core).
//
// Every processor's output is aligned to the talker by the lag that
// explains most of it (searched 0 .. 1200 samples).
#include "Processors.h"
#include "scene/MicArrayScene.h"
#include "scene/SceneSources.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using kx::bench::kRate;
using kx::bench::VoiceProcessor;

constexpr size_t kSeconds = 12;
constexpr size_t kLength = kSeconds * kRate;
constexpr size_t kFrame = 320;  // 20 ms segments for talk / pause

std::vector<int16_t> ToPcm(const std::vector<double>& x)
{
    std::vector<int16_t> y(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = int16_t(std::lround(std::clamp(x[i], -32768.0, 32767.0)));
    return y;
}

std::vector<double> Sum(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> y(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        y[i] = a[i] + b[i];
    return y;
}

// Segments of the clean talker: 1 where its 20 ms energy is well above
// silence, 0 in pauses (and their 40 ms margins), -1 in between.
std::vector<int> TalkSegments(const std::vector<double>& talker)
{
    std::vector<double> energy(talker.size() / kFrame, 0.0);
    for (size_t f = 0; f < energy.size(); ++f)
        for (size_t i = 0; i < kFrame; ++i)
            energy[f] += talker[f * kFrame + i] * talker[f * kFrame + i];
    double peak = *std::max_element(energy.begin(), energy.end());
    std::vector<int> kind(energy.size(), -1);
    for (size_t f = 0; f < energy.size(); ++f) {
        bool quiet = true;
        for (size_t g = f > 2 ? f - 2 : 0; g < std::min(energy.size(), f + 3); ++g)
            quiet = quiet && energy[g] == 0.0;
        kind[f] = quiet ? 0 : (energy[f] > 1e-3 * peak ? 1 : -1);
    }
    return kind;
}

size_t BestLag(const std::vector<int16_t>& out, const std::vector<double>& talker, size_t from, size_t to)
{
    size_t best = 0;
    double bestScore = -1.0;
    for (size_t lag = 0; lag <= 1200; lag += 1) {
        double cross = 0.0, power = 0.0;
        for (size_t i = from; i < to; i += 2) {
            cross += out[i] * talker[i - lag];
            power += talker[i - lag] * talker[i - lag];
        }
        const double score = power > 0 ? cross * cross / power : 0.0;
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

// Signal-to-distortion ratio of the talker in the output over the frames of
// `kinds` equal to 1 within [from, to).
double TalkerSdr(const std::vector<int16_t>& out, const std::vector<double>& talker, const std::vector<int>& kinds,
                 size_t lag, size_t from, size_t to)
{
    double cross = 0.0, power = 0.0;
    for (size_t f = from / kFrame; f < to / kFrame; ++f) {
        if (kinds[f] != 1)
            continue;
        for (size_t i = f * kFrame; i < (f + 1) * kFrame; ++i) {
            cross += out[i + lag] * talker[i];
            power += talker[i] * talker[i];
        }
    }
    const double g = cross / power;
    double error = 0.0;
    for (size_t f = from / kFrame; f < to / kFrame; ++f) {
        if (kinds[f] != 1)
            continue;
        for (size_t i = f * kFrame; i < (f + 1) * kFrame; ++i) {
            const double e = out[i + lag] - g * talker[i];
            error += e * e;
        }
    }
    return 10.0 * std::log10(g * g * power / std::max(error, 1e-9));
}

struct Row {
    std::string scene, name;
    double erle = NAN, attenuation = NAN, sdr = NAN, cpuMs = NAN;
};

double Timed(VoiceProcessor& p, const std::vector<int16_t>& mic, const std::vector<int16_t>* far,
             std::vector<int16_t>* out)
{
    const auto start = std::chrono::steady_clock::now();
    *out = p.Run(mic, far);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return ms / double(mic.size()) * kRate;  // per second of audio
}

void EchoScene(std::vector<Row>* rows)
{
    const auto farEnd = kx::scene::Talk(kRate, 4000.0, kLength, 21);
    auto nearTalker = kx::scene::Talk(kRate, 2000.0, kLength, 5, 200.0);
    std::fill(nearTalker.begin(), nearTalker.begin() + 9 * kRate, 0.0);
    const kx::scene::EchoCoupling echo{&farEnd, kx::scene::MakeEchoPath(kRate, kx::bench::kEchoDelayMs, -6.0, 20.0, 5)};
    const auto room = kx::scene::WhiteNoise(8.0, kLength, 29);
    // The scene's lead delays every source at the microphone by 40 samples;
    // the reference is what is played, as early.
    const auto mics = kx::scene::RenderScene(kRate, {}, {{&nearTalker, 0.0}, {&room, 90.0}}, kLength, &echo, 0.0);
    const std::vector<int16_t> mic = ToPcm(mics[0]), far = ToPcm(farEnd);
    const std::vector<int> kinds = TalkSegments(nearTalker);
    std::unique_ptr<VoiceProcessor> processors[] = {kx::bench::MakeOurEchoCanceller(), kx::bench::MakeWebRtcEchoCanceller(),
                                                    kx::bench::MakeSpeexEchoCanceller()};
    for (auto& p : processors) {
        std::vector<int16_t> out;
        Row row{"echo, 20 ms path", p->Name()};
        row.cpuMs = Timed(*p, mic, &far, &out);
        const size_t lag = BestLag(out, nearTalker, 9 * kRate + 2000, kLength - 1200);
        double in = 0.0, left = 0.0;
        for (size_t i = 6 * kRate; i < 9 * kRate; ++i) {
            in += double(mic[i]) * mic[i];
            left += double(out[i]) * out[i];
        }
        row.erle = 10.0 * std::log10(in / std::max(left, 1e-9));
        row.sdr = TalkerSdr(out, nearTalker, kinds, lag, 9 * kRate, kLength - 1200);
        rows->push_back(row);
    }
}

void NoiseScene(bool babble, std::vector<Row>* rows)
{
    const auto talker = kx::scene::Talk(kRate, 3000.0, kLength, 7);
    const auto noise = babble ? kx::scene::Babble(kRate, 950.0, kLength, 11) : kx::scene::WhiteNoise(950.0, kLength, 9);
    const std::vector<int16_t> mic = ToPcm(Sum(talker, noise));
    const std::vector<int> kinds = TalkSegments(talker);
    std::unique_ptr<VoiceProcessor> processors[] = {kx::bench::MakeOurNoiseReducer(), kx::bench::MakeWebRtcNoiseSuppressor(),
                                                    kx::bench::MakeSpeexNoiseSuppressor()};
    for (auto& p : processors) {
        std::vector<int16_t> out;
        Row row{babble ? "babble, 10 dB SNR" : "white noise, 10 dB SNR", p->Name()};
        row.cpuMs = Timed(*p, mic, nullptr, &out);
        const size_t from = 4 * kRate, to = kLength - 1200;
        const size_t lag = BestLag(out, talker, from, to);
        double in = 0.0, left = 0.0;
        for (size_t f = from / kFrame; f < to / kFrame; ++f) {
            if (kinds[f] != 0)
                continue;
            for (size_t i = f * kFrame; i < (f + 1) * kFrame; ++i) {
                in += noise[i] * noise[i];
                left += double(out[i + lag]) * out[i + lag];
            }
        }
        row.attenuation = 10.0 * std::log10(in / std::max(left, 1e-9));
        row.sdr = TalkerSdr(out, talker, kinds, lag, from, to);
        rows->push_back(row);
    }
}

std::string Cell(double v, const char* format)
{
    if (std::isnan(v))
        return "-";
    char text[32];
    std::snprintf(text, sizeof(text), format, v);
    return text;
}

}  // namespace

int main()
{
    std::vector<Row> rows;
    EchoScene(&rows);
    NoiseScene(false, &rows);
    NoiseScene(true, &rows);
    std::printf("%-24s %-22s %9s %12s %11s %14s\n", "scene", "processor", "ERLE dB", "noise att dB", "talker SDR",
                "CPU ms per s");
    for (const Row& r : rows)
        std::printf("%-24s %-22s %9s %12s %11s %14s\n", r.scene.c_str(), r.name.c_str(), Cell(r.erle, "%.1f").c_str(),
                    Cell(r.attenuation, "%.1f").c_str(), Cell(r.sdr, "%.1f").c_str(), Cell(r.cpuMs, "%.2f").c_str());
    return 0;
}
