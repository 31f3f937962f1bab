// The SFX virtualiser's cost per render period, beside a uniformly
// partitioned convolution of the same filters on FFTW3f (the reference of
// the effect benchmarks): eight channels of noise in the chain's 128-frame
// blocks, headphone branch, the longest filter set (room 0: 1024-tap early
// filters per source and ear, a 7168-tap stereo tail). The reference
// carries each source's early filters to both ears and the tail from the
// sum of the sources (made in the time domain) two partitions late.
//
// Counters: ours_ns and ref_ns per 128-frame block, ratio (ours / ref), and
// each side's share of a 2 ms period at 44.1 kHz (88.2 frames of the
// block). The speaker branch (256-tap crosstalk filters) and the 192 kHz
// rate (ratio-4 resampling of all eight channels) report our share alone.
#include "PairedTiming.h"
#include "ReferenceConvolver.h"
#include "SfxFilterSetTable.h"
#include "SfxVirtualizer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kFrames = 128;
constexpr int kChannels = 8;
constexpr double kPeriodNs = 2e6;
enum { FL, FR, C, LFE, BL, BR, SL, SR };

// The node-order block the chain hands the virtualiser (+-1.0 scale).
struct Block {
    Block()
    {
        std::mt19937 random(7);
        std::normal_distribution<float> noise(0.0f, 0.2f);
        for (int c = 0; c < kChannels; ++c) {
            source[c].resize(kFrames);
            for (float& v : source[c])
                v = noise(random);
            work[c].assign(kFrames, 0.0f);
            pointers[c] = work[c].data();
        }
    }
    void Refill()
    {
        for (int c = 0; c < kChannels; ++c)
            std::copy(source[c].begin(), source[c].end(), work[c].begin());
    }
    std::vector<float> source[kChannels], work[kChannels];
    float* pointers[kChannels];
};

std::unique_ptr<CSfxVirtualizer> MakeVirtualizer(ULONG rate, LONG speakerMode)
{
    std::unique_ptr<CSfxVirtualizer> sfx(new CSfxVirtualizer());
    if (!sfx->Engine())
        return nullptr;
    WAVEFORMATEXTENSIBLE format = {};
    format.Format.nChannels = kChannels;
    format.Format.nSamplesPerSec = rate;
    sfx->SetFormat(&format);
    sfx->SetEnabled(1);
    sfx->SetSpeakerMode(speakerMode);
    sfx->SetSpeakerSpan(4);
    if (speakerMode)
        sfx->SetSpeakerRoom(0);
    else
        sfx->SetHeadphoneRoom(0);
    return sfx;
}

void BM_SfxEngineVsFftw3fReference(benchmark::State& state)
{
    auto ours = MakeVirtualizer(44100, 0);
    if (!ours) {
        state.SkipWithError("no engine");
        return;
    }
    const SFX_FILTER_SET_ROW& row = *FindSfxFilterSet(3, 29);
    constexpr int kSources = 5;
    kx::bench::CReferenceConvolver ref(kSfxBlock, kSources + 1, 2);
    std::vector<float> taps;
    for (int ear = 0; ear < 2; ++ear) {
        for (int s = 0; s < kSources; ++s) {
            taps.resize(kSfxEarlyTaps);
            ExpandSfxTaps(row.Early[2 * s + ear], kSfxEarlyTaps, taps.data());
            ref.AddFilter(s, ear, taps.data(), taps.size(), 0, 2.0f);
        }
        taps.resize(row.TailLength);
        ExpandSfxTaps(row.Tail[ear], row.TailLength, taps.data());
        ref.AddFilter(kSources, ear, taps.data(), taps.size(), kSfxEarlyTaps / kSfxBlock, 2.0f);
    }
    Block block;
    std::vector<float> refIn[kSources + 1], refOut[2];
    const float* refInPointers[kSources + 1];
    float* refOutPointers[2];
    for (int i = 0; i <= kSources; ++i) {
        refIn[i].assign(kFrames, 0.0f);
        refInPointers[i] = refIn[i].data();
    }
    for (int e = 0; e < 2; ++e) {
        refOut[e].assign(kFrames, 0.0f);
        refOutPointers[e] = refOut[e].data();
    }
    auto runOurs = [&] {
        block.Refill();
        ours->Process(block.pointers, kFrames);
    };
    auto runRef = [&] {
        const auto& x = block.source;
        for (int k = 0; k < kFrames; ++k) {
            refIn[0][k] = x[FL][k] + x[LFE][k];
            refIn[1][k] = x[FR][k] + x[LFE][k];
            refIn[2][k] = x[C][k];
            refIn[3][k] = 0.871f * x[BL][k] + 0.49f * x[BR][k] + x[SL][k];
            refIn[4][k] = 0.49f * x[BL][k] + 0.871f * x[BR][k] + x[SR][k];
            refIn[5][k] = refIn[0][k] + refIn[1][k] + refIn[2][k] + refIn[3][k] + refIn[4][k];
        }
        ref.Process(refInPointers, refOutPointers, kFrames);
    };
    // Both give the same ears before they are timed: ours lags the
    // reference by its block and the pass-through stage, less the
    // reference's own lag (a partition less the call).
    constexpr int kBlocks = 96;
    constexpr int kLag = kSfxBlock + kSfxCrosstalkHistory - (kSfxBlock - kFrames);
    std::vector<float> oursLeft, refLeft;
    for (int b = 0; b < kBlocks; ++b) {
        runOurs();
        runRef();
        oursLeft.insert(oursLeft.end(), block.work[0].begin(), block.work[0].end());
        refLeft.insert(refLeft.end(), refOut[0].begin(), refOut[0].end());
    }
    double error = 0, energy = 0;
    for (size_t t = kLag + 8192; t < oursLeft.size(); ++t) {
        const double d = oursLeft[t] - refLeft[t - kLag];
        error += d * d;
        energy += double(refLeft[t - kLag]) * refLeft[t - kLag];
    }
    if (!(energy > 0 && std::sqrt(error / energy) < 1e-4)) {
        state.SkipWithError("the two convolutions differ");
        return;
    }
    kx::bench::RunPair(state, runOurs, runRef, kSfxBlock / kFrames);
    const double blocksPerPeriod = 88.2 / kFrames;
    state.counters["ours_period_fraction"] = state.counters["ours_ns"] * blocksPerPeriod / kPeriodNs;
    state.counters["ref_period_fraction"] = state.counters["ref_ns"] * blocksPerPeriod / kPeriodNs;
}

// Our cost alone: the speaker branch at 44.1 kHz and the headphone branch at
// 192 kHz (the node resamples by 4), per 2 ms period.
void BM_SfxEngineAlone(benchmark::State& state)
{
    const ULONG rate = static_cast<ULONG>(state.range(0));
    auto sfx = MakeVirtualizer(rate, static_cast<LONG>(state.range(1)));
    if (!sfx) {
        state.SkipWithError("no engine");
        return;
    }
    Block block;
    for (auto _ : state) {
        block.Refill();
        sfx->Process(block.pointers, kFrames);
        benchmark::ClobberMemory();
    }
    // One 128-frame call is this share of the frames of a 2 ms period.
    const double blocksPerPeriod = rate * 0.002 / kFrames;
    state.counters["period_fraction"] = benchmark::Counter(
        0.002 / blocksPerPeriod, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_SfxEngineVsFftw3fReference);
BENCHMARK(BM_SfxEngineAlone)->ArgNames({"rate", "speakers"})->Args({44100, 1})->Args({192000, 0});

}  // namespace
