// The sound-enhancement nodes per 2 ms render period: the output mixers'
// voice clarity and audio brilliant nodes and the chain's adaptive volume
// and virtual bass nodes, in place in 128-frame calls
// (counter "period_fraction": the share of a period, 1.0 the whole period;
// the library prints it as an inverted rate with a unit "s"), and the
// spectral nodes' own FFT beside FFTW3f's real transform of the same
// length (paired batches, counters ours_ns, ref_ns, ratio).
#include "AudioBrilliantNode.h"
#include "NodeFactory.h"
#include "PairedTiming.h"
#include "SpectralFft.h"
#include "VoiceClarityNode.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr ULONG kFrames = 128;

// Eight channels of speech-band tones in the 16-bit scale, precomputed for
// 64 calls and copied in before each call (the copy is part of the cost).
struct Block {
    static constexpr ULONG kCalls = 64;
    std::vector<float> tones = std::vector<float>(8 * kFrames * kCalls);
    std::vector<float> data = std::vector<float>(8 * kFrames);
    float* pointers[8];
    ULONG call = 0;
    Block()
    {
        for (ULONG c = 0; c < 8; ++c) {
            pointers[c] = &data[c * kFrames];
            for (ULONG i = 0; i < kFrames * kCalls; ++i)
                tones[c * kFrames * kCalls + i] = static_cast<float>(3000.0 * std::sin(0.031 * (c + 1) * i) +
                                                                     800.0 * std::sin(0.37 * (c + 2) * i));
        }
    }
    VOID Refill()
    {
        const ULONG at = (call++ % kCalls) * kFrames;
        for (ULONG c = 0; c < 8; ++c)
            std::copy_n(&tones[c * kFrames * kCalls + at], kFrames, pointers[c]);
    }
};

template <class I>
void RunNode(benchmark::State& state, I* node, ULONG rate, ULONG channels)
{
    if (!node) {
        state.SkipWithError("no node");
        return;
    }
    Block block;
    for (auto _ : state) {
        block.Refill();
        node->Process(block.pointers, channels, block.pointers, channels, kFrames);
        benchmark::ClobberMemory();
    }
    node->Destroy();
    const double blocksPerPeriod = rate * 0.002 / kFrames;
    state.counters["period_fraction"] = benchmark::Counter(
        0.002 / blocksPerPeriod, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Clarity and noise suppression both on: three spectral processors per hop.
void BM_VoiceClarityNode(benchmark::State& state)
{
    const ULONG rate = static_cast<ULONG>(state.range(0)), channels = static_cast<ULONG>(state.range(1));
    IVoiceClarity* node = nullptr;
    CreateVoiceClarityNode(rate, channels, &node);
    if (node) {
        node->SetLevel(10);
        node->SetNoiseSuppressionLevel(static_cast<LONG>(state.range(2)));
    }
    RunNode(state, node, rate, channels);
}

void BM_AudioBrilliantNode(benchmark::State& state)
{
    const ULONG rate = static_cast<ULONG>(state.range(0)), channels = static_cast<ULONG>(state.range(1));
    IAudioBrilliant* node = nullptr;
    CreateAudioBrilliantNode(rate, channels, &node);
    if (node)
        node->SetLevel(7);
    RunNode(state, node, rate, channels);
}

// The adaptive volume on the chain's output (at 192 kHz the output block of
// 512 frames is four calls of 128).
void BM_AdaptiveVolumeNode(benchmark::State& state)
{
    const ULONG rate = static_cast<ULONG>(state.range(0)), channels = static_cast<ULONG>(state.range(1));
    IAdaptiveVolume* node = nullptr;
    CreateAdaptiveVolumeNode(rate, channels, &node);
    RunNode(state, node, rate, channels);
}

// The virtual bass holder on the mix-rate block, by mode (0 filter bank,
// 1 spectral block), at the default 200 Hz cut-off.
void BM_VirtualBassNode(benchmark::State& state)
{
    const ULONG rate = static_cast<ULONG>(state.range(0)), channels = static_cast<ULONG>(state.range(1));
    IVirtualBass* node = nullptr;
    CreateVirtualBassNode(rate, channels, &node);
    if (node) {
        node->SetMode(static_cast<LONG>(state.range(2)));
        node->SetCutOffFrequency(200);
    }
    RunNode(state, node, rate, channels);
}

// One forward and one inverse transform of a real 1024-point frame, ours
// and FFTW3f's (planned once, measured planning).
void BM_SpectralFftVsFftw3f(benchmark::State& state)
{
    constexpr int n = 1024;
    std::vector<float> re(n), im(n), frame(n);
    for (int i = 0; i < n; ++i)
        frame[i] = static_cast<float>(std::sin(0.05 * i) + 0.3 * std::sin(1.1 * i));
    float* in = fftwf_alloc_real(n);
    fftwf_complex* spectrum = fftwf_alloc_complex(n / 2 + 1);
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, in, spectrum, FFTW_MEASURE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(n, spectrum, in, FFTW_MEASURE);
    auto ours = [&] {
        std::copy(frame.begin(), frame.end(), re.begin());
        ForwardRealFft(re.data(), im.data(), n);
        InverseFft(re.data(), im.data(), n);
    };
    auto ref = [&] {
        std::copy(frame.begin(), frame.end(), in);
        fftwf_execute(forward);
        fftwf_execute(inverse);
    };
    kx::bench::RunPair(state, ours, ref);
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(in);
    fftwf_free(spectrum);
}

BENCHMARK(BM_VoiceClarityNode)
    ->ArgNames({"rate", "channels", "suppression"})
    ->Args({48000, 2, 20})
    ->Args({48000, 2, 0})
    ->Args({192000, 2, 20})
    ->Args({48000, 8, 0});
BENCHMARK(BM_AudioBrilliantNode)->ArgNames({"rate", "channels"})->Args({48000, 2})->Args({192000, 8});
BENCHMARK(BM_AdaptiveVolumeNode)->ArgNames({"rate", "channels"})->Args({48000, 2})->Args({192000, 8});
BENCHMARK(BM_VirtualBassNode)
    ->ArgNames({"rate", "channels", "mode"})
    ->Args({48000, 2, 0})
    ->Args({48000, 2, 1})
    ->Args({48000, 8, 0})
    ->Args({192000, 2, 0});
BENCHMARK(BM_SpectralFftVsFftw3f);

}  // namespace
