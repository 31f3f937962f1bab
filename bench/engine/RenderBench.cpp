// Cost of one render period of the engine, reported against the period's
// real-time budget: ratio = time of a period / 2 ms (below 1 keeps up; the
// smaller, the more headroom). The graph carries a 1 kHz tone at 44.1 kHz
// into the submix, so every period runs the passes, the 44.1 -> 48 kHz
// converter (or the half-band chain at 192 kHz) and the reads. Also the
// converter kernels per output sample against plain FIRs of their length.
#include <benchmark/benchmark.h>

#include "DriverContext.h"
#include "RateConverter.h"
#include "support/EngineTestDoubles.h"

#include "PairedTiming.h"
#include "ReferenceLoops.h"
#include "dsp/Fir.h"
#include "nt/sim.h"

#include <chrono>
#include <vector>

namespace {

constexpr double kPeriodBudgetNs = 2e6;

void RenderPeriod(benchmark::State& state)
{
    const ULONG rate = static_cast<ULONG>(state.range(0));
    const ULONG config = static_cast<ULONG>(state.range(1));
    NtSimReset();
    EngineSetNeighbourServices(TestNeighbourServices());
    CTestWaveHost host;
    IStreamManager* manager = nullptr;
    CreateDriverContext(&manager, &host, nullptr);
    manager->SetEngineConfig(65, 65, FALSE, FALSE, -1, TRUE, FALSE, 192000, 192000, 30);
    manager->OpenStreamManager(rate, config, 0);
    auto* context = static_cast<CWdmDriverContext*>(manager);
    auto* tone = new CTestToneSource(1000.0, 44100, 0.5f);
    tone->AddRef();
    context->m_Submix->ConnectInput(tone, 44100, 0, 0);
    tone->m_Sink->Start();
    manager->Render();  // fill to the latency once
    auto* chain = static_cast<CTestEffectChain*>(context->m_EffectChain);
    const ULONG processedBefore = chain->m_Processed;
    CTestDeviceStream* device = host.m_Stream;
    const ULONG played = rate / 500;  // the device plays 2 ms between periods
    double total = 0;
    for (auto _ : state) {
        device->m_Queued = device->m_Queued > played ? device->m_Queued - played : 0;
        const auto start = std::chrono::steady_clock::now();
        manager->Render();
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }
    // Frames mixed per period (the device takes 2 ms of 128-frame frames).
    state.counters["frames_per_period"] =
        static_cast<double>(chain->m_Processed - processedBefore) / static_cast<double>(state.iterations());
    state.counters["period_ns"] = total / static_cast<double>(state.iterations());
    state.counters["ratio"] = total / static_cast<double>(state.iterations()) / kPeriodBudgetNs;
    tone->Detach();
    tone->Release();
    manager->CloseStreamManager();
    manager->Release();
    EngineSetNeighbourServices(nullptr);
}
BENCHMARK(RenderPeriod)->Args({48000, 4})->Args({48000, 7})->Args({44100, 4})->Args({192000, 7});

// The converters per output sample of a channel pair against plain FIRs of
// the same length over the same pair (paired timing, so both see the same
// load): the direct loop kept scalar and built at -O3 (auto-vectorised), and
// the dsp library's vectorised FIR.
constexpr ULONG kPass = 128;

struct KernelData {
    std::vector<float> x = std::vector<float>(kBusHistory + 4 * kPass);
    std::vector<float> left = std::vector<float>(4 * kPass), right = std::vector<float>(4 * kPass);
    float taps[24];
    float lineLeft[24] = {}, lineRight[24] = {};
    KernelData()
    {
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 0.25f * static_cast<float>((i * 7919) % 101) / 101.0f;
        for (ULONG t = 0; t < 24; ++t)
            taps[t] = g_Polyphase48To44[0][t];
    }
    const float* In() const { return x.data() + kBusHistory; }
};

enum class FirReference { Scalar, PlainO3, Dsp };

void ConverterAgainstFir(benchmark::State& state, POLYPHASE_DIRECTION direction, FirReference kind)
{
    KernelData d;
    const ULONG taps = direction == Polyphase44To48 ? kTaps44To48 : kTaps48To44;
    const ULONG outputs = PolyphaseOutputCount(direction, {0, 0}, kPass);
    kx::dsp::FirFilter* left = nullptr;
    kx::dsp::FirFilter* right = nullptr;
    kx::dsp::CreateFir(d.taps, static_cast<int>(taps), d.lineLeft, &left);
    kx::dsp::CreateFir(d.taps, static_cast<int>(taps), d.lineRight, &right);
    auto ours = [&] {
        PolyphaseConvert(direction, d.In(), d.In(), kPass, {0, 0}, d.left.data(), d.right.data(), 4 * kPass);
        benchmark::DoNotOptimize(d.left.data());
    };
    // The loops read a line holding taps - 1 inputs of history first.
    const float* line = d.In() - (taps - 1);
    auto loop = kind == FirReference::Scalar ? kx::bench::scalar::Fir : kx::bench::plain::Fir;
    auto reference = [&] {
        if (kind == FirReference::Dsp) {
            kx::dsp::FirProcess(left, d.In(), d.left.data(), static_cast<int>(outputs));
            kx::dsp::FirProcess(right, d.In(), d.right.data(), static_cast<int>(outputs));
        } else {
            loop(d.taps, static_cast<int>(taps), line, d.left.data(), static_cast<int>(outputs));
            loop(d.taps, static_cast<int>(taps), line, d.right.data(), static_cast<int>(outputs));
        }
        benchmark::DoNotOptimize(d.left.data());
    };
    kx::bench::RunPair(state, ours, reference);
    state.counters["ours_ns_per_output"] = state.counters["ours_ns"] / (2.0 * outputs);
    state.counters["ref_ns_per_output"] = state.counters["ref_ns"] / (2.0 * outputs);
    kx::dsp::DestroyFir(left);
    kx::dsp::DestroyFir(right);
}
BENCHMARK_CAPTURE(ConverterAgainstFir, 44To48_vs_scalar20, Polyphase44To48, FirReference::Scalar);
BENCHMARK_CAPTURE(ConverterAgainstFir, 44To48_vs_plainO3_20, Polyphase44To48, FirReference::PlainO3);
BENCHMARK_CAPTURE(ConverterAgainstFir, 44To48_vs_dsp20, Polyphase44To48, FirReference::Dsp);
BENCHMARK_CAPTURE(ConverterAgainstFir, 48To44_vs_scalar24, Polyphase48To44, FirReference::Scalar);
BENCHMARK_CAPTURE(ConverterAgainstFir, 48To44_vs_plainO3_24, Polyphase48To44, FirReference::PlainO3);
BENCHMARK_CAPTURE(ConverterAgainstFir, 48To44_vs_dsp24, Polyphase48To44, FirReference::Dsp);

void HalfBand(benchmark::State& state, bool down)
{
    KernelData d;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (down)
            HalfBandDown(d.In(), kPass, d.left.data(), FALSE);
        else
            HalfBandUp(d.In(), kPass, d.left.data(), FALSE);
        benchmark::DoNotOptimize(d.left.data());
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ns_per_output"] = total / static_cast<double>(state.iterations()) / (down ? kPass : 2 * kPass);
}
BENCHMARK_CAPTURE(HalfBand, Down, true);
BENCHMARK_CAPTURE(HalfBand, Up, false);

}  // namespace

BENCHMARK_MAIN();
