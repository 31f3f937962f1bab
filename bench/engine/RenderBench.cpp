// Cost of one render period of the engine, reported against the period's
// real-time budget: ratio = time of a period / 2 ms (below 1 keeps up; the
// smaller, the more headroom). The graph carries a 1 kHz tone at 44.1 kHz
// into the submix, so every period runs the passes, the 44.1 -> 48 kHz
// converter (or the half-band chain at 192 kHz) and the reads. Also the
// converter kernels per output sample against a plain 20-tap FIR.
#include <benchmark/benchmark.h>

#include "DriverContext.h"
#include "RateConverter.h"
#include "support/EngineTestDoubles.h"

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

void Kernel(benchmark::State& state, int kind)
{
    const ULONG frames = 128;
    std::vector<float> x(kBusHistory + 4 * frames, 0.25f), y(4 * frames);
    double total = 0;
    ULONG outputs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (kind == 0) {
            HalfBandDown(x.data() + kBusHistory, frames, y.data(), FALSE);
            outputs = frames;
        } else if (kind == 1) {
            outputs = PolyphaseConvert(Polyphase44To48, x.data() + kBusHistory, frames, {0, 0}, y.data(), 512);
        } else {
            // Reference: a direct 20-tap FIR per output.
            for (ULONG i = 0; i < frames; ++i) {
                float sum = 0;
                for (ULONG t = 0; t < 20; ++t)
                    sum += g_Polyphase44To48[0][t] * x[kBusHistory + i - t];
                y[i] = sum;
            }
            outputs = frames;
        }
        benchmark::DoNotOptimize(y.data());
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ns_per_output"] = total / static_cast<double>(state.iterations()) / outputs;
}
BENCHMARK_CAPTURE(Kernel, HalfBandDown, 0);
BENCHMARK_CAPTURE(Kernel, Polyphase44To48, 1);
BENCHMARK_CAPTURE(Kernel, Reference20TapFir, 2);

}  // namespace

BENCHMARK_MAIN();
