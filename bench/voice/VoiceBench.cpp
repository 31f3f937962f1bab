// Cost of the voice engine per 10 ms of captured 48 kHz pairs, reported
// against real time: ratio = processing time / audio time (below 1 keeps
// up; the smaller, the more headroom). Cases: the resamplers alone (a
// switch on, no stage), and with a stage that copies its input and takes
// every hop through a 512-point forward and inverse spectrum. Also the
// NLMS canceller of 512 taps (32 ms at 16 kHz) per 16 ms frame.
#include <benchmark/benchmark.h>

#include "DspMemory.h"
#include "NlmsCanceller.h"
#include "VoiceEngine.h"
#include "support/RecordingStage.h"

#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr ULONG kChunkFrames = 480;  // 10 ms at 48 kHz
constexpr double kChunkNs = 10e6;

void EngineChunk(benchmark::State& state)
{
    const BOOLEAN withStage = state.range(0) != 0;
    kx::test::Factory().useFft = TRUE;
    auto* engine = new (NonPagedPool, kVoiceEngineTag)
        CVoiceEngine(nullptr, withStage ? &kx::test::kRecordingStages : &kx::test::kNoStages);
    engine->EnableNoiseReduction(1);
    engine->ApplyMode();
    std::vector<SHORT> pairs(2 * kChunkFrames);
    ULONG n = 0;
    double total = 0;
    for (auto _ : state) {
        for (ULONG i = 0; i < kChunkFrames; ++i, ++n) {
            const SHORT v = SHORT(8000.0 * std::sin(2.0 * M_PI * 1000.0 * n / 48000.0));
            pairs[2 * i] = v;
            pairs[2 * i + 1] = v;
        }
        const auto start = std::chrono::steady_clock::now();
        engine->ProcessInPlace(pairs.data(), nullptr, kChunkFrames);
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["chunk_ns"] = total / double(state.iterations());
    state.counters["ratio"] = total / double(state.iterations()) / kChunkNs;
    engine->Release();
}
BENCHMARK(EngineChunk)->Arg(0)->Arg(1);

void NlmsFrame(benchmark::State& state)
{
    CNlmsCanceller nlms(16000, 32.0f, 16.0f, 32768.0f);
    std::vector<float> x(256), d(256), e(256), y(256);
    for (ULONG i = 0; i < 256; ++i) {
        x[i] = float(3000.0 * std::sin(0.37 * i));
        d[i] = 0.5f * x[i];
    }
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        nlms.Process(x.data(), d.data(), e.data(), y.data(), 256);
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(e.data());
    }
    state.counters["frame_ns"] = total / double(state.iterations());
    state.counters["ratio"] = total / double(state.iterations()) / 16e6;
}
BENCHMARK(NlmsFrame);

// The driver's own stages through the engine, per 10 ms of pairs: arg 0
// end-fire and 1 broadside beam forming, 2 noise reduction, 3 noise
// cancellation, 4 one- and 5 two-microphone echo cancellation.
void EngineStage(benchmark::State& state)
{
    struct Switches { LONG ec, bf, nr, nc, arrayType; };
    const Switches modes[] = {{0, 1, 0, 0, 0}, {0, 1, 0, 0, 1}, {0, 0, 1, 0, 1},
                              {0, 0, 0, 1, 1}, {1, 0, 0, 0, 1}, {1, 1, 0, 0, 0}};
    const Switches& s = modes[state.range(0)];
    IVoiceEngine* engine = nullptr;
    CreateVoiceEngine(&engine, nullptr);
    engine->SetArrayType(s.arrayType);
    engine->SetMicSpacing(40.0f);
    engine->EnableEchoCancellation(s.ec);
    engine->EnableBeamForming(s.bf);
    engine->EnableNoiseReduction(s.nr);
    engine->EnableNoiseCancellation(s.nc);
    engine->SetReferenceSource(1);
    engine->ApplyMode();
    std::vector<SHORT> pairs(2 * kChunkFrames), reference(2 * kChunkFrames);
    ULONG n = 0;
    double total = 0;
    for (auto _ : state) {
        for (ULONG i = 0; i < kChunkFrames; ++i, ++n) {
            const SHORT v = SHORT(8000.0 * std::sin(2.0 * M_PI * 440.0 * n / 48000.0) * std::sin(0.0001 * n));
            pairs[2 * i] = v;
            pairs[2 * i + 1] = SHORT(v / 2);
            reference[2 * i] = reference[2 * i + 1] = SHORT(6000.0 * std::sin(0.031 * n));
        }
        const auto start = std::chrono::steady_clock::now();
        engine->ProcessInPlace(pairs.data(), reference.data(), kChunkFrames);
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["chunk_ns"] = total / double(state.iterations());
    state.counters["ratio"] = total / double(state.iterations()) / kChunkNs;
    engine->Release();
}
BENCHMARK(EngineStage)->DenseRange(0, 5);

}  // namespace

BENCHMARK_MAIN();
