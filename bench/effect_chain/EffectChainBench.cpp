// The effect chain's cost per render period, and of its equaliser and
// smart volume alone.
//
// A 2 ms period at a 48 kHz mix rate is 96 mix frames, three quarters of the
// chain's 128-frame block; the chain's share of the period is
// 0.75 x (time per block) / 2 ms. Reported as counter "period_fraction"
// (1.0 would be the whole period), for a 7.1 device at 192 kHz. The library
// prints an inverted rate with a unit "s"; the number is a plain fraction.
#include "EffectChain.h"
#include "EngineParameters.h"
#include "GraphicEq.h"
#include "SmartVolume.h"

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

// The equaliser alone over one 128-frame block of work channels: at a
// 48 kHz processing rate a 2 ms period is 96 frames (0.75 block), at
// 192 kHz 384 frames (3 blocks).
void EqualiserPeriod(benchmark::State& state, ULONG rate, ULONG channels)
{
    auto* params = new CEngineParameters(nullptr);
    params->m_EqEnable = 1;
    std::vector<float> data[kChainChannels];
    float* work[kChainChannels];
    for (ULONG c = 0; c < kChainChannels; ++c) {
        data[c].resize(kChainBlockFrames);
        for (ULONG i = 0; i < kChainBlockFrames; ++i)
            data[c][i] = static_cast<float>(3000.0 * std::sin(0.01 * (c + 1) * i));
        work[c] = data[c].data();
        for (ULONG b = 0; b < 10; ++b)
            params->m_EqNormalised[c][b] = static_cast<LONG>((b % 5) * 65536) - 2 * 65536;
    }
    auto* eq = new CGraphicEq();
    eq->Init(work, channels, params, rate);
    for (auto _ : state) {
        eq->Process(kChainBlockFrames);
        benchmark::DoNotOptimize(data[0][0]);
    }
    const double blocksPerPeriod = kPeriodSeconds * rate / kChainBlockFrames;
    state.counters["period_fraction"] = benchmark::Counter(
        kPeriodSeconds / blocksPerPeriod, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    delete eq;
    delete params;
}

// The smart volume over one chain block of output: 128 frames at 48 kHz,
// 512 at 192 kHz (the 4x interpolated block); a period is 0.75 block.
void SmartVolumePeriod(benchmark::State& state, ULONG rate, ULONG channels, LONG mode)
{
    auto* params = new CEngineParameters(nullptr);
    const ULONG block = rate == 192000 ? 4 * kChainBlockFrames : kChainBlockFrames;
    // Each block is a fresh copy of one of 64 blocks of tones (the copy,
    // a few hundred bytes a channel, is timed with it).
    constexpr ULONG kSourceBlocks = 64;
    std::vector<float> source[kChainChannels], data[kChainChannels];
    float* output[kChainChannels];
    for (ULONG c = 0; c < kChainChannels; ++c) {
        source[c].resize(block * kSourceBlocks);
        for (size_t i = 0; i < source[c].size(); ++i)
            source[c][i] = static_cast<float>(8000.0 * std::sin(0.002 * (c + 1) * static_cast<double>(i)));
        data[c].resize(block);
        output[c] = data[c].data();
    }
    auto* volume = new CSmartVolume(channels, block, params, 1);
    if (!volume->Init(rate)) {
        state.SkipWithError("init failed");
        return;
    }
    volume->SetMode(mode);
    ULONG next = 0;
    for (auto _ : state) {
        for (ULONG c = 0; c < channels; ++c)
            std::copy_n(&source[c][next * block], block, data[c].data());
        next = (next + 1) % kSourceBlocks;
        volume->Process(output, block);
        benchmark::DoNotOptimize(data[0][0]);
    }
    state.counters["period_fraction"] = benchmark::Counter(
        kPeriodSeconds / kBlocksPerPeriod, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    delete volume;
    delete params;
}

void BM_Equaliser48kStereo(benchmark::State& state)
{
    EqualiserPeriod(state, 48000, 2);
}
void BM_Equaliser192k8ch(benchmark::State& state)
{
    EqualiserPeriod(state, 192000, 8);
}
void BM_SmartVolumeLimiter48kStereo(benchmark::State& state)
{
    SmartVolumePeriod(state, 48000, 2, 0);
}
void BM_SmartVolumeLeveller48kStereo(benchmark::State& state)
{
    SmartVolumePeriod(state, 48000, 2, 1);
}
void BM_SmartVolumeLimiter192k8ch(benchmark::State& state)
{
    SmartVolumePeriod(state, 192000, 8, 0);
}
void BM_SmartVolumeLeveller192k8ch(benchmark::State& state)
{
    SmartVolumePeriod(state, 192000, 8, 1);
}

BENCHMARK(BM_Chain8ch192kPcm32);
BENCHMARK(BM_Chain8ch192kPcm16Dither);
BENCHMARK(BM_Chain8ch192kPcm32BassManaged);
BENCHMARK(BM_Equaliser48kStereo);
BENCHMARK(BM_Equaliser192k8ch);
BENCHMARK(BM_SmartVolumeLimiter48kStereo);
BENCHMARK(BM_SmartVolumeLeveller48kStereo);
BENCHMARK(BM_SmartVolumeLimiter192k8ch);
BENCHMARK(BM_SmartVolumeLeveller192k8ch);

}  // namespace

BENCHMARK_MAIN();
