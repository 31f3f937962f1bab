// CVoiceRateConverter against speexdsp's resampler at quality 10 (its best)
// and 5, on the same stereo float stream, 128 outputs a call (a 44.1 kHz
// block; 32 and 64 at 11025 and 22050 Hz like the voice's own reads).
// Counters: ours_ns / ref_ns per call and their ratio (PairedTiming.h), and
// for each side the SNR of a tone at 0.1 and 0.4 of the client rate against
// a fitted double-precision sine and the worst of its first images
// (Fi +- f) relative to the tone.
#include "PairedTiming.h"
#include "VoiceRateConverter.h"
#include "support/ToneMeasure.h"

#include <speex/speex_resampler.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Ratio {
    ULONG client, internal, block;
};
constexpr Ratio kRatios[] = {{8000, 11025, 32}, {16000, 22050, 64}, {32000, 44100, 128}};

// Our converter over a float kernel state that reads a sine.
class Ours {
public:
    Ours(const Ratio& r, double freq) : m_History(4096 * 2), m_Left(r.block), m_Right(r.block), m_Block(r.block)
    {
        m_Freq = freq;
        m_Kernel.History = m_History.data();
        m_Kernel.Capacity = 4096;
        m_Kernel.Step = kUnityStep;
        m_Kernel.Channels = 2;
        m_Kernel.Bits = 32;
        m_Kernel.Float = TRUE;
        m_Kernel.Fetch = &Fetch;
        m_Kernel.FetchContext = this;
        m_Converter.Init(2, r.block);
        m_Converter.SetRates(r.client, r.internal);
    }
    void Run()
    {
        float* out[2] = {m_Left.data(), m_Right.data()};
        m_Converter.Read(&m_Kernel, out, m_Block);
        benchmark::DoNotOptimize(m_Left.data());
    }
    const std::vector<float>& Left() const { return m_Left; }

private:
    static ULONG Fetch(PVOID context, PVOID buffer, ULONG frames)
    {
        auto* self = static_cast<Ours*>(context);
        auto* out = static_cast<float*>(buffer);
        for (ULONG i = 0; i < frames; ++i, ++self->m_Next)
            out[2 * i] = out[2 * i + 1] = static_cast<float>(0.5 * std::sin(2 * kPi * self->m_Freq * self->m_Next));
        return frames;
    }
    std::vector<float> m_History, m_Left, m_Right;
    ULONG m_Block;
    double m_Freq = 0;
    ULONG64 m_Next = 0;
    MIX_KERNEL_STATE m_Kernel{};
    CVoiceRateConverter m_Converter;
};

// speexdsp's resampler fed the same sine, interleaved.
class Speex {
public:
    Speex(const Ratio& r, double freq, int quality) : m_Out(2 * r.block), m_Left(r.block), m_Block(r.block)
    {
        int error = 0;
        m_State = speex_resampler_init(2, r.client, r.internal, quality, &error);
        m_Freq = freq;
        m_In.resize(2 * (r.block + 8));
    }
    ~Speex() { speex_resampler_destroy(m_State); }
    Speex(const Speex&) = delete;
    Speex& operator=(const Speex&) = delete;
    void Run()
    {
        // Feed until a block of outputs is out.
        spx_uint32_t made = 0;
        while (made < m_Block) {
            if (m_InFrames == m_InUsed) {
                const spx_uint32_t n = static_cast<spx_uint32_t>(m_In.size() / 2);
                for (spx_uint32_t i = 0; i < n; ++i, ++m_Next)
                    m_In[2 * i] = m_In[2 * i + 1] = static_cast<float>(16384.0 * std::sin(2 * kPi * m_Freq * m_Next));
                m_InFrames = n;
                m_InUsed = 0;
            }
            spx_uint32_t in = m_InFrames - m_InUsed, out = m_Block - made;
            speex_resampler_process_interleaved_float(m_State, m_In.data() + 2 * m_InUsed, &in,
                                                      m_Out.data() + 2 * made, &out);
            m_InUsed += in;
            made += out;
        }
        for (ULONG i = 0; i < m_Block; ++i)
            m_Left[i] = m_Out[2 * i];
        benchmark::DoNotOptimize(m_Out.data());
    }
    const std::vector<float>& Left() const { return m_Left; }

private:
    SpeexResamplerState* m_State = nullptr;
    std::vector<float> m_In, m_Out, m_Left;
    ULONG m_Block;
    spx_uint32_t m_InFrames = 0, m_InUsed = 0;
    double m_Freq = 0;
    ULONG64 m_Next = 0;
};

struct Quality {
    double snrDb, imageDbc;
};

// The tone's SNR and worst first image over 2^14 outputs after settling.
template <typename Side>
Quality Measure(Side& side, const Ratio& r, double freq)
{
    for (int i = 0; i < 64; ++i)
        side.Run();
    std::vector<double> y;
    while (y.size() < 16384) {
        side.Run();
        y.insert(y.end(), side.Left().begin(), side.Left().end());
    }
    const double f = freq * r.client / r.internal;  // cycles per output
    double ss = 0, sc = 0, cc = 0, sy = 0, cy = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        const double s = std::sin(2 * kPi * f * i), c = std::cos(2 * kPi * f * i);
        ss += s * s, sc += s * c, cc += c * c, sy += s * y[i], cy += c * y[i];
    }
    const double d = ss * cc - sc * sc, a = (sy * cc - cy * sc) / d, b = (cy * ss - sy * sc) / d;
    double e = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        const double v = y[i] - a * std::sin(2 * kPi * f * i) - b * std::cos(2 * kPi * f * i);
        e += v * v;
    }
    const double amplitude = std::hypot(a, b);
    double worst = -300;
    for (double image : {1.0 - freq, 1.0 + freq}) {
        double at = std::fmod(image * r.client, double(r.internal));
        at = at > r.internal / 2.0 ? r.internal - at : at;
        worst = std::max(worst, 20 * std::log10(kx::test::WindowedAmplitude(y, 0, at / r.internal) / amplitude));
    }
    return {10 * std::log10(amplitude * amplitude / 2 / (e / y.size())), worst};
}

void BM_VoiceRate(benchmark::State& state)
{
    const Ratio& r = kRatios[state.range(0)];
    const int quality = static_cast<int>(state.range(1));
    Ours ours(r, 0.1);
    Speex speex(r, 0.1, quality);
    kx::bench::RunPair(state, [&] { ours.Run(); }, [&] { speex.Run(); });
    for (double freq : {0.1, 0.4}) {
        Ours o(r, freq);
        Speex s(r, freq, quality);
        const Quality qo = Measure(o, r, freq), qs = Measure(s, r, freq);
        const std::string tag = freq < 0.2 ? "_0.1" : "_0.4";
        state.counters["ours_snr" + tag] = qo.snrDb;
        state.counters["ref_snr" + tag] = qs.snrDb;
        state.counters["ours_image" + tag] = qo.imageDbc;
        state.counters["ref_image" + tag] = qs.imageDbc;
    }
    state.SetLabel(std::to_string(r.client) + "->" + std::to_string(r.internal) + " speex q" + std::to_string(quality));
}
BENCHMARK(BM_VoiceRate)->ArgsProduct({{0, 1, 2}, {10, 5}});

}  // namespace

BENCHMARK_MAIN();
