// Render through a USB stream at 8 channels, 192 kHz, 32-bit: the CPU time
// the stream spends in its send step (packet sizing from the feedback rate,
// the client's fill, the processing nodes, the narrowing to the device's
// width) per simulated second, reported as a fraction of real time
// (fraction_of_real_time = CPU seconds per second of audio; below 1 keeps
// up, and the smaller, the more headroom). The send step runs on the
// stand-in's timer threads, so it is timed by the CPU clock of the thread
// that runs it, not the benchmark's main thread; the bus and headset
// simulation around it is not counted.
//   arg 0: device alternate 3 (32-bit samples, no narrowing)
//   arg 1: device alternate 2 (24-bit samples in 3 bytes, narrowed)
#include <benchmark/benchmark.h>

#include "UsbStream10Render.h"
#include "nt/sim.h"
#include "support/StreamFixture.h"

#include <time.h>

namespace {

constexpr UCHAR kSurroundClock = 41;

// Gain on every channel and a swap of the front pair: what a feature
// unit's volume and a channel-swap control register.
class CGainSwapNode : public IStreamProcessingNode, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    CGainSwapNode() : CUnknown(nullptr) {}
    STDMETHODIMP Process(const WAVEFORMATEXTENSIBLE*, FLOAT* const* channels, ULONG count, ULONG frames) override
    {
        for (ULONG c = 0; c < count; ++c)
            for (ULONG f = 0; f < frames; ++f)
                channels[c][f] *= 0.7071f;
        for (ULONG f = 0; f < frames && count >= 2; ++f) {
            FLOAT t = channels[0][f];
            channels[0][f] = channels[1][f];
            channels[1][f] = t;
        }
        return STATUS_SUCCESS;
    }
    STDMETHODIMP Reset() override { return STATUS_SUCCESS; }
    STDMETHODIMP_(BOOLEAN) IsActive() override { return TRUE; }
};

NTSTATUS CGainSwapNode::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!IsEqualIID(iid, IID_IStreamProcessingNode))
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    *object = static_cast<IStreamProcessingNode*>(this);
    AddRef();
    return STATUS_SUCCESS;
}

double ThreadCpuNs()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Times the base send step by the CPU clock of the thread it runs on.
class CTimedRender : public CUSBStream10Render {
public:
    CTimedRender() : CUSBStream10Render(nullptr) {}
    STDMETHODIMP SendStreamUrb() override
    {
        const double start = ThreadCpuNs();
        NTSTATUS status = CUSBStream10Render::SendStreamUrb();
        m_ns += ThreadCpuNs() - start;
        return status;
    }
    double m_ns = 0;
};

VOID FillClient(PVOID, PVOID argument1, PVOID)
{
    auto* n = static_cast<StreamNotification*>(argument1);
    if (n->code != StreamNotifyRenderData)
        return;
    auto* samples = static_cast<LONG*>(n->data);
    ULONG count = n->bytes / sizeof(LONG);
    for (ULONG i = 0; i < count; ++i)
        samples[i] = LONG(i * 2654435761u) >> 4;
}

void Render8ch192k32(benchmark::State& state)
{
    const bool narrowed = state.range(0) == 1;
    NtSimReset();
    kx::test::StreamBench bench(headset::SurroundHeadset());
    if (!bench.Started()) {
        state.SkipWithError("headset did not start");
        return;
    }
    auto* stream = new (NonPagedPool, KX_POOL_TAG("Bnch")) CTimedRender;
    static_cast<IUSBStream*>(stream)->AddRef();
    stream->InitUsbStream(StreamRender, bench.Adapter(), 1, kSurroundClock);
    WAVEFORMATEXTENSIBLE format =
        ks::MakeWaveFormat(192000, 8, 32, narrowed ? 24 : 32).WaveFormatExt;
    stream->AddAltFormat(narrowed ? 2 : 3, &format, narrowed ? 3 : 0);
    auto* node = new (NonPagedPool, KX_POOL_TAG("Bnch")) CGainSwapNode;
    node->AddRef();
    stream->AddProcessingNode(node);
    PSTREAMCLIENT client = nullptr;
    ULONG period = 0, start = 0, flags = 0;
    if (stream->RegisterClient(StreamClientPhysicalEndpoint, &format, 10, 0, FillClient, nullptr, &client) ||
        stream->AcquireClient(client, &period, &start) || stream->StartClient(client, start, &flags)) {
        state.SkipWithError("stream did not start");
        return;
    }
    double simulatedSeconds = 0;
    for (auto _ : state) {
        double before = stream->m_ns;
        kx::test::AdvanceMs(1000);
        simulatedSeconds += 1;
        state.SetIterationTime((stream->m_ns - before) * 1e-9);
    }
    state.counters["fraction_of_real_time"] = stream->m_ns * 1e-9 / simulatedSeconds;
    state.counters["feedback_rate_hz"] = double(stream->GetEffectiveRateMilliHz()) / 1000.0;
    state.counters["underruns"] = double(bench.Headset().Sink(1).underruns);
    stream->StopClient(client);
    stream->ReleaseClient(client);
    stream->UnregisterClient(client);
    static_cast<IUSBStream*>(stream)->Release();
    node->Release();
}
BENCHMARK(Render8ch192k32)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
