// The effect chain's cost per render period.
//
// A 2 ms period at a 48 kHz mix rate is 96 mix frames, three quarters of the
// chain's 128-frame block; the chain's share of the period is
// 0.75 x (time per block) / 2 ms. Reported as counter "period_fraction"
// (1.0 would be the whole period), for a 7.1 device at 192 kHz. The library
// prints an inverted rate with a unit "s"; the number is a plain fraction.
#include "EffectChain.h"
#include "EngineParameters.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPeriodSeconds = 0.002;
constexpr double kBlocksPerPeriod = 96.0 / 128.0;

// The main mixer's output side: eight channels of precomputed noise-like tones.
class CToneSource : public IAudioNodeOutput {
public:
    CToneSource()
    {
        for (ULONG c = 0; c < kChainChannels; ++c) {
            m_Tone[c].resize(128 * 64);
            for (size_t n = 0; n < m_Tone[c].size(); ++n)
                m_Tone[c][n] = static_cast<float>(3000.0 * std::sin(0.013 * (c + 1) * n) +
                                                  1000.0 * std::sin(0.41 * (c + 3) * n));
        }
    }
    STDMETHODIMP QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SetSink(IAudioNode*) override { return S_OK; }
    STDMETHODIMP ReadStereo(float*, float*) override { return E_NOTIMPL; }
    STDMETHODIMP_(LONG) ReadPair(const AUDIO_PAIR&, ULONG, ULONG) override { return 0; }
    STDMETHODIMP_(LONG) ReadTwoPairs(const AUDIO_PAIR&, const AUDIO_PAIR&, ULONG, ULONG) override { return 0; }
    STDMETHODIMP_(LONG)
    ReadThreePairs(const AUDIO_PAIR&, const AUDIO_PAIR&, const AUDIO_PAIR&, ULONG, ULONG) override { return 0; }
    STDMETHODIMP_(LONG)
    ReadFourPairs(const AUDIO_PAIR& front, const AUDIO_PAIR& centre, const AUDIO_PAIR& side, const AUDIO_PAIR& back,
                  ULONG frames, ULONG) override
    {
        const size_t at = (m_Block++ % 64) * 128;
        Copy(front, ChFrontLeft, at, frames);
        Copy(centre, ChCentre, at, frames);
        Copy(side, ChSideLeft, at, frames);
        Copy(back, ChBackLeft, at, frames);
        return 0;
    }
    STDMETHODIMP FetchThreePairs(float* const*, ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP FetchFourPairs(float* const*, ULONG) override { return E_NOTIMPL; }

private:
    VOID Copy(const AUDIO_PAIR& pair, ULONG first, size_t at, ULONG frames)
    {
        std::copy_n(&m_Tone[first][at], frames, pair.Left);
        std::copy_n(&m_Tone[first + 1][at], frames, pair.Right);
        *pair.Valid = 1;
    }
    std::vector<float> m_Tone[kChainChannels];
    ULONG m_Block = 0;
};

// The device render stream: a ring the chain writes every block into.
class CBenchRing : public IAudioNode, public IDeviceRenderRing {
public:
    explicit CBenchRing(ULONG bytes) : m_Ring(bytes) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualGUID(iid, IID_IDeviceRenderRing)) {
            *object = static_cast<IDeviceRenderRing*>(this);
            return S_OK;
        }
        *object = static_cast<IAudioNode*>(this);
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP Start() override { return S_OK; }
    STDMETHODIMP Stop() override { return S_OK; }
    STDMETHODIMP Process() override { return S_OK; }
    STDMETHODIMP SetFrequency(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP SetGainPair(const LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetState(AUDIO_NODE_STATE*) override { return E_NOTIMPL; }
    STDMETHODIMP SetLatency(ULONG) override { return S_OK; }
    STDMETHODIMP Hold() override { return E_NOTIMPL; }
    STDMETHODIMP Unhold(IAudioNode*) override { return E_NOTIMPL; }
    STDMETHODIMP_(LONG) Render(ULONG) override { return 1; }
    STDMETHODIMP GetRenderRing(UCHAR** ring, ULONG* bytes, ULONG* position) override
    {
        *ring = m_Ring.data();
        *bytes = static_cast<ULONG>(m_Ring.size());
        *position = m_Position;
        return S_OK;
    }
    STDMETHODIMP RenderRingWritten(ULONG position, ULONG) override
    {
        m_Position = position;
        return S_OK;
    }

private:
    std::vector<UCHAR> m_Ring;
    ULONG m_Position = 0;
};

// One iteration is one 128-frame block: pull, stages, 4x interpolation of
// eight channels, ring write.
void ChainPeriod(benchmark::State& state, ULONG format, BOOLEAN dither, BOOLEAN bassManagement)
{
    CToneSource source;
    auto* params = new CEngineParameters(nullptr);
    params->m_KaraokeValues[0] = 0;
    params->m_SampleFormat = static_cast<LONG>(format);
    params->m_Dither = dither;
    params->m_BassMode[0] = bassManagement;
    auto* chain = new CEffectChain();
    chain->AddRef();
    const ULONG map[kChainChannels] = {0, 1, 4, 5, 6, 7, 2, 3};
    if (chain->ConfigureWith(params, nullptr, map, &source, 7, 48000, 192000, 8) != S_OK) {
        state.SkipWithError("configure failed");
        return;
    }
    CBenchRing ring(512 * chain->BytesPerFrame() * 3 + 7);
    chain->SetDeviceStream(&ring);
    for (auto _ : state)
        benchmark::DoNotOptimize(chain->Process());
    chain->SetDeviceStream(nullptr);
    chain->Release();
    delete params;
    // time per block x blocks per period / period
    state.counters["period_fraction"] = benchmark::Counter(
        kPeriodSeconds / kBlocksPerPeriod, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Chain8ch192kPcm32(benchmark::State& state)
{
    ChainPeriod(state, SampleFormatPcm24In32High, FALSE, FALSE);
}
void BM_Chain8ch192kPcm16Dither(benchmark::State& state)
{
    ChainPeriod(state, SampleFormatPcm16, TRUE, FALSE);
}
void BM_Chain8ch192kPcm32BassManaged(benchmark::State& state)
{
    ChainPeriod(state, SampleFormatPcm24In32High, FALSE, TRUE);
}

BENCHMARK(BM_Chain8ch192kPcm32);
BENCHMARK(BM_Chain8ch192kPcm16Dither);
BENCHMARK(BM_Chain8ch192kPcm32BassManaged);

}  // namespace

BENCHMARK_MAIN();
