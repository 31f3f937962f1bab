// The output stage's two matrix decoders per 2 ms render period: a stereo
// pair decoded to 7.1 at the node's rate (128-frame blocks at 48 kHz, 512 at
// 192 kHz). Counter "period_fraction": the decoder's share of a period.
#include "NeoDecoder.h"
#include "Pl2xDecoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPeriod = 0.002;

struct StereoBlock {
    explicit StereoBlock(ULONG frames) : frames(frames), data(8, std::vector<float>(frames)), source(2)
    {
        for (ULONG c = 0; c < 8; ++c)
            ptr[c] = data[c].data();
        for (ULONG s = 0; s < 2; ++s) {
            source[s].resize(frames);
            for (ULONG i = 0; i < frames; ++i)
                source[s][i] = static_cast<float>(3000.0 * std::sin(0.013 * (s + 1) * i) +
                                                  800.0 * std::sin(0.37 * (s + 2) * i));
        }
    }
    void Refill()
    {
        std::copy(source[0].begin(), source[0].end(), data[0].begin());
        std::copy(source[1].begin(), source[1].end(), data[1].begin());
    }
    ULONG frames;
    std::vector<std::vector<float>> data;
    std::vector<std::vector<float>> source;
    float* ptr[8];
};

void Report(benchmark::State& state, ULONG rate, ULONG frames)
{
    const double blocksPerPeriod = kPeriod * rate / frames;
    state.counters["period_fraction"] = benchmark::Counter(
        kPeriod / blocksPerPeriod, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Pl2xPeriod(benchmark::State& state, ULONG rate, ULONG mode)
{
    const ULONG frames = rate > 48000 ? rate / 48000 * 128 : 128;
    auto* decoder = new CPl2xDecoder(nullptr);
    decoder->Init(9, FALSE, rate, 8);
    decoder->SetEnable(1);
    decoder->SetMode(mode);
    const PL2X_LAYOUT layout = {0, mode == 2 ? 1 : 0, mode == 2 ? 1 : 0, mode == 3 ? 1 : 0};
    decoder->SetOutputLayout(&layout);
    StereoBlock block(frames);
    for (auto _ : state) {
        block.Refill();
        decoder->Process(block.ptr, block.ptr, frames, FALSE);
        benchmark::DoNotOptimize(block.data[2][0]);
    }
    Report(state, rate, frames);
    decoder->Destroy();
}

void NeoPeriod(benchmark::State& state, ULONG rate)
{
    const ULONG frames = rate > 48000 ? rate / 48000 * 128 : 128;
    auto* decoder = new CNeoDecoder(7, rate);
    decoder->SetCenterGain(0.5f);
    decoder->SetMode(1);
    decoder->SetLevel(7);
    StereoBlock block(frames);
    for (auto _ : state) {
        block.Refill();
        decoder->Process(block.ptr, block.ptr, frames);
        benchmark::DoNotOptimize(block.data[2][0]);
    }
    Report(state, rate, frames);
    decoder->Destroy();
}

void BM_Pl2xMode3At48k(benchmark::State& state) { Pl2xPeriod(state, 48000, 3); }
void BM_Pl2xMode2At48k(benchmark::State& state) { Pl2xPeriod(state, 48000, 2); }
void BM_Pl2xMode3At192k(benchmark::State& state) { Pl2xPeriod(state, 192000, 3); }
void BM_Neo7At48k(benchmark::State& state) { NeoPeriod(state, 48000); }
void BM_Neo7At192k(benchmark::State& state) { NeoPeriod(state, 192000); }

}  // namespace

BENCHMARK(BM_Pl2xMode3At48k);
BENCHMARK(BM_Pl2xMode2At48k);
BENCHMARK(BM_Pl2xMode3At192k);
BENCHMARK(BM_Neo7At48k);
BENCHMARK(BM_Neo7At192k);
