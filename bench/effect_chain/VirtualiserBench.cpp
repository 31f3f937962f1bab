// The headphone processor and the two virtual surround engines per render
// period at 48 kHz, each fed eight channels of noise in the chain's
// 128-frame blocks. The headphone surround's convolution (its diffusion
// network off) runs beside a uniformly partitioned convolution of the same
// 1024-tap filters on FFTW3f, after both are checked to give the same ears
// (the same 384-frame lag); the whole engine, the speaker engine and the
// processor are timed alone.
//
// Counters: ours_ns (and ref_ns, ratio) per 128-frame block, and each
// side's share of a 2 ms period (96 frames of the block).
#include "DolbyHeadphoneV2.h"
#include "EngineParameters.h"
#include "HrtfTables.h"
#include "PairedTiming.h"
#include "ReferenceConvolver.h"
#include "VirtualSurround.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kFrames = 128;
constexpr double kPeriodNs = 2e6;
constexpr double kBlocksPerPeriod = 96.0 / kFrames;
constexpr int kTaps = 1024;
// Engine channel of each convolver input: FL, FR, side L, side R, C.
constexpr int kInputChannel[kHrtfInputs] = {0, 1, 2, 3, 4};

// Noise on all eight channels, and the work block the engine is given.
struct Block {
    std::vector<float> in[8], work[8];
    float* pointers[8];
    Block()
    {
        std::mt19937 random(7);
        std::normal_distribution<float> noise(0.0f, 5000.0f);
        for (int c = 0; c < 8; ++c) {
            in[c].resize(kFrames);
            for (float& v : in[c])
                v = noise(random);
            work[c].assign(kFrames, 0.0f);
            pointers[c] = work[c].data();
        }
    }
    VOID Refill()
    {
        for (int c = 0; c < 8; ++c)
            std::copy(in[c].begin(), in[c].end(), work[c].begin());
    }
};

// The taps of a head-related table: each partition's spectrum back to time.
std::vector<float> TapsOf(ULONG table)
{
    std::vector<float> taps(kTaps, 0.0f);
    for (ULONG p = 0; p < kHrtfPartitions; ++p) {
        const float* bins = g_HrtfTables[table][p];
        for (int t = 0; t < kTaps / 2; ++t) {
            double v = bins[0] + bins[2 * 512] * (t % 2 ? -1.0 : 1.0);
            for (int k = 1; k < 512; ++k) {
                const double w = 2 * M_PI * k * t / kTaps;
                v += 2 * (bins[2 * k] * std::cos(w) - bins[2 * k + 1] * std::sin(w));
            }
            taps[p * 512 + t] = static_cast<float>(v / kTaps);
        }
    }
    return taps;
}

VOID ReportShares(benchmark::State& state, bool reference)
{
    state.counters["ours_period_fraction"] = state.counters["ours_ns"] * kBlocksPerPeriod / kPeriodNs;
    if (reference)
        state.counters["ref_period_fraction"] = state.counters["ref_ns"] * kBlocksPerPeriod / kPeriodNs;
}

void BM_HeadphoneSurroundConvolutionVsFftw3fReference(benchmark::State& state)
{
    std::unique_ptr<CEngineParameters> params(new CEngineParameters(nullptr));
    ISurroundEngine* made = nullptr;
    CreateSurroundEngine(kOutputHeadphones, params.get(), &made);
    if (!made || !made->Init()) {
        state.SkipWithError("no engine");
        return;
    }
    auto* ours = static_cast<CVirtualSurroundHeadphone*>(made);
    ours->Convolver().SetDiffusion(FALSE);
    kx::bench::CReferenceConvolver ref(512, kHrtfInputs, 2);
    for (ULONG i = 0; i < kHrtfInputs; ++i)
        for (ULONG e = 0; e < 2; ++e) {
            const std::vector<float> taps = TapsOf(2 * i + e);
            ref.AddFilter(static_cast<int>(i), static_cast<int>(e), taps.data(), taps.size());
        }
    Block block;
    // The reference hears what the convolver hears: the engine's gain stage,
    // the back pair in the sides, the LFE in both fronts.
    const float main = std::pow(10.0f, -0.3f / 2.0f), lfe = std::pow(10.0f, -0.6f / 2.0f);
    std::vector<float> refIn[kHrtfInputs], refOut[2];
    const float* refInPointers[kHrtfInputs];
    float* refOutPointers[2];
    for (ULONG i = 0; i < kHrtfInputs; ++i) {
        refIn[i].assign(kFrames, 0.0f);
        refInPointers[i] = refIn[i].data();
    }
    for (int e = 0; e < 2; ++e) {
        refOut[e].assign(kFrames, 0.0f);
        refOutPointers[e] = refOut[e].data();
    }
    auto runOurs = [&] {
        block.Refill();
        ours->Process(block.pointers, block.pointers, kFrames);
    };
    auto runRef = [&] {
        for (ULONG i = 0; i < kHrtfInputs; ++i)
            for (int k = 0; k < kFrames; ++k) {
                float x = block.in[kInputChannel[i]][k] * main;
                if (i < 2)
                    x += block.in[5][k] * lfe;
                if (i == 2 || i == 3)
                    x += block.in[i + 4][k];
                refIn[i][k] = x;
            }
        ref.Process(refInPointers, refOutPointers, kFrames);
    };
    double error = 0, energy = 0;
    for (int b = 0; b < 64; ++b) {
        runOurs();
        runRef();
        for (int e = 0; e < 2; ++e)
            for (int k = 0; k < kFrames; ++k) {
                error += (block.work[e][k] - refOut[e][k]) * (block.work[e][k] - refOut[e][k]);
                energy += refOut[e][k] * refOut[e][k];
            }
    }
    if (!(std::sqrt(error / energy) < 1e-4)) {
        state.SkipWithError("the two convolutions differ");
        made->Destroy();
        return;
    }
    kx::bench::RunPair(state, runOurs, runRef, 512 / kFrames);
    ReportShares(state, true);
    made->Destroy();
    ReleaseSurroundFftSpec();
}

// An engine or the processor alone, in batches of whole 512-frame frames.
template <typename Run>
void TimeAlone(benchmark::State& state, Run run)
{
    auto none = [] {};
    kx::bench::RunPair(state, run, none, 512 / kFrames);
    state.counters.erase("ref_ns");
    state.counters.erase("ratio");
    ReportShares(state, false);
}

void BM_SurroundEngine(benchmark::State& state)
{
    const ULONG outputType = static_cast<ULONG>(state.range(0));
    std::unique_ptr<CEngineParameters> params(new CEngineParameters(nullptr));
    ISurroundEngine* made = nullptr;
    CreateSurroundEngine(outputType, params.get(), &made);
    if (!made || !made->Init()) {
        state.SkipWithError("no engine");
        return;
    }
    auto* engine = static_cast<CVirtualSurround*>(made);
    Block block;
    TimeAlone(state, [&] {
        block.Refill();
        engine->Process(block.pointers, block.pointers, kFrames);
    });
    state.SetLabel(outputType == static_cast<ULONG>(kOutputHeadphones) ? "headphones, diffusion on" : "speakers");
    made->Destroy();
    ReleaseSurroundFftSpec();
}

void BM_HeadphoneProcessor(benchmark::State& state)
{
    std::unique_ptr<CDolbyHeadphoneV2> processor(new CDolbyHeadphoneV2());
    processor->Init();
    processor->Set(48000, 7);
    Block block;
    TimeAlone(state, [&] {
        block.Refill();
        processor->UpdateParams(block.pointers, block.pointers, kFrames);
    });
}

BENCHMARK(BM_HeadphoneSurroundConvolutionVsFftw3fReference);
BENCHMARK(BM_SurroundEngine)->Arg(kOutputHeadphones)->Arg(kOutputSpeakers);
BENCHMARK(BM_HeadphoneProcessor);

}  // namespace
