// Cost of the microphone effects and the karaoke key shift, reported
// against real time: ratio = processing time / audio time (below 1 keeps
// up). Cases: the key shift of the render chain (eight channels, +5
// semitones) per 128-frame block at 48 kHz; the voice changer per 10 ms of
// 48 kHz capture in its echo mode (echo line and private reverb) and with
// a voice preset (pitch shifter, silent echo).
#include <benchmark/benchmark.h>

#include "DriverContext.h"
#include "MagicSound.h"
#include "PitchShifter.h"

#include "nt/sim.h"

#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr ULONG kBlockFrames = 128;
constexpr double kBlockNs = 128.0 / 48000.0 * 1e9;
constexpr ULONG kCaptureFrames = 480;  // 10 ms at 48 kHz
constexpr double kCaptureNs = 10e6;

void KeyShiftBlock(benchmark::State& state)
{
    NtSimReset();
    CPitchShifter shifter;
    shifter.Init(8, 140, kPitchSearchMusic);
    shifter.SetLevel(5);
    std::vector<std::vector<float>> channels(8, std::vector<float>(kBlockFrames));
    float* pointers[8];
    for (ULONG c = 0; c < 8; ++c)
        pointers[c] = channels[c].data();
    ULONG n = 0;
    double total = 0;
    for (auto _ : state) {
        for (ULONG i = 0; i < kBlockFrames; ++i, ++n)
            for (ULONG c = 0; c < 8; ++c)
                channels[c][i] = float(6000.0 * std::sin(2.0 * M_PI * (440.0 + 110.0 * c) * n / 48000.0));
        const auto start = std::chrono::steady_clock::now();
        shifter.ProcessFloat(pointers, kBlockFrames);
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["block_ns"] = total / double(state.iterations());
    state.counters["ratio"] = total / double(state.iterations()) / kBlockNs;
}
BENCHMARK(KeyShiftBlock);

// Arg 0: the echo mode; 1: voice preset 2.
void VoiceChangerChunk(benchmark::State& state)
{
    NtSimReset();
    IStreamManager* engine = nullptr;
    CreateDriverContext(&engine, nullptr, nullptr);
    IUnknown* object = nullptr;
    CMagicSound::Create(static_cast<CWdmDriverContext*>(engine), &object);
    auto* sound = static_cast<IMagicSound*>(object);
    sound->SetEchoParameters(&kKaraokeEchoRoom);
    if (state.range(0)) {
        sound->SetMode(kMagicSoundPresetMode);
        sound->SetPreset(2);
    } else {
        sound->SetMode(kMagicSoundEchoMode);
        sound->SetEchoGain(0);
    }
    sound->Enable(1);
    std::vector<SHORT> frames(2 * kCaptureFrames);
    ULONG n = 0;
    double total = 0;
    for (auto _ : state) {
        for (ULONG i = 0; i < kCaptureFrames; ++i, ++n)
            frames[2 * i] = frames[2 * i + 1] = SHORT(8000.0 * std::sin(2.0 * M_PI * 180.0 * n / 48000.0));
        const auto start = std::chrono::steady_clock::now();
        sound->ProcessInt16(frames.data(), kCaptureFrames, 1);
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["chunk_ns"] = total / double(state.iterations());
    state.counters["ratio"] = total / double(state.iterations()) / kCaptureNs;
    sound->Release();
    engine->Release();
}
BENCHMARK(VoiceChangerChunk)->Arg(0)->Arg(1);

}  // namespace
