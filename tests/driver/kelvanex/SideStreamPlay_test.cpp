// The engine's two side streams on the stereo headset's wire: a 48 kHz
// 16-bit stream mixed into the effect chain before its effects, and one at
// the device's rate and width mixed into the ring after them. A channel
// trim of the chain (-6 dB on the left) tells the two apart: the first
// stream's tone carries it, the second's does not. The format refusals of
// both creation slots are a table of cases.
#include "StreamManagerInterface.h"
#include "Voice.h"

#include "support/OpenEngine.h"
#include "support/WireAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using kx::test::Sleep;
constexpr ULONG kRate = 48000;
constexpr double kPreHz = 1000, kPreAmplitude = 8000;
constexpr double kPostHz = 1500, kPostAmplitude = 6000;
constexpr HRESULT kAllocated = static_cast<HRESULT>(0x8878000A);

// A client stream of 16-bit stereo frames: one tone on both channels.
class CToneSource : public IVoiceDataSource {
public:
    CToneSource(double hz, double amplitude) : m_Step(hz / kRate), m_Amplitude(amplitude) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualGUID(iid, IID_IVoiceDataSource) || IsEqualGUID(iid, IID_IUnknown)) {
            *object = static_cast<IVoiceDataSource*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_Refs); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--m_Refs); }
    STDMETHODIMP ReadFrames(PVOID buffer, ULONG frames, ULONG* copied) override
    {
        auto* out = static_cast<SHORT*>(buffer);
        for (ULONG i = 0; i < frames; ++i, ++m_Next)
            out[2 * i] = out[2 * i + 1] =
                static_cast<SHORT>(std::lround(m_Amplitude * std::sin(2 * M_PI * m_Step * m_Next)));
        *copied = frames;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) RemainingFrames() override { return kOpenEnded; }

    LONG m_Refs = 0;

private:
    double m_Step;
    double m_Amplitude;
    ULONG64 m_Next = 0;
};

WAVEFORMATEX Stereo(ULONG rate, WORD bits)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = static_cast<WORD>(2 * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

class SideStreamPlayTest : public kx::test::OpenEngineTest {};

TEST_F(SideStreamPlayTest, ThePreEffectStreamTakesTheChainsTrimAndTheDeviceRateOneDoesNot)
{
    const LONG trims[8] = {-6 * 65536, 0, 0, 0, 0, 0, 0, 0};  // front left -6 dB
    ASSERT_EQ(m_engine->SetVirtualizerConfig(trims), S_OK);
    CToneSource pre(kPreHz, kPreAmplitude), post(kPostHz, kPostAmplitude);
    const WAVEFORMATEX format = Stereo(kRate, 16);
    IUnknown* preStream = nullptr;
    IUnknown* postStream = nullptr;
    ASSERT_EQ(m_engine->CreateSideStream(&preStream, &pre, &format), S_OK);
    ASSERT_EQ(m_engine->CreateDeviceRateSideStream(&postStream, &post, &format), S_OK);
    // One of each kind at a time.
    IUnknown* second = nullptr;
    EXPECT_EQ(m_engine->CreateSideStream(&second, &pre, &format), kAllocated);
    EXPECT_EQ(m_engine->CreateDeviceRateSideStream(&second, &post, &format), kAllocated);
    EXPECT_EQ(second, nullptr);
    Sleep(600);
    const ULONG64 played = m_headset->Sink(kx::test::kPlaybackInterface).frames;
    Sleep(400);
    // Released, both leave the chain and give their sources back.
    EXPECT_EQ(preStream->Release(), 0u);
    EXPECT_EQ(postStream->Release(), 0u);
    EXPECT_EQ(pre.m_Refs, 0);
    EXPECT_EQ(post.m_Refs, 0);
    Sleep(300);
    const ULONG64 released = m_headset->Sink(kx::test::kPlaybackInterface).frames;
    m_client.Wait();
    kx::ksclient::WavData wav;
    ASSERT_NO_FATAL_FAILURE(ReadWire(&wav));
    ASSERT_EQ(wav.format.Format.nSamplesPerSec, kRate);
    const std::vector<SHORT> wire = kx::test::SamplesOf(wav);
    ASSERT_GT(wire.size() / 2, released + kRate / 4);
    // A quarter second while both play; whole cycles of both tones.
    const size_t from = static_cast<size_t>(played), frames = kRate / 4;
    const double trim = std::pow(10.0, -6.0 / 20.0);
    const struct {
        ULONG channel;
        double pre, post;
    } expected[] = {{0, kPreAmplitude * trim, kPostAmplitude}, {1, kPreAmplitude, kPostAmplitude}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.channel == 0 ? "left" : "right");
        const SHORT* samples = wire.data() + 2 * from + e.channel;
        EXPECT_NEAR(kx::test::ToneLevel(samples, 2, frames, kRate, kPreHz), e.pre, 2.0);
        EXPECT_NEAR(kx::test::ToneLevel(samples, 2, frames, kRate, kPostHz), e.post, 2.0);
        // Gone after the release (the client plays silence).
        const SHORT* after = wire.data() + 2 * (released + kRate / 20) + e.channel;
        EXPECT_LT(kx::test::ToneLevel(after, 2, frames, kRate, kPreHz), 1.0);
        EXPECT_LT(kx::test::ToneLevel(after, 2, frames, kRate, kPostHz), 1.0);
    }
}

TEST_F(SideStreamPlayTest, FormatsBothCreationSlotsRefuse)
{
    CToneSource source(kPreHz, kPreAmplitude);
    WAVEFORMATEX mono = Stereo(kRate, 16);
    mono.nChannels = 1;
    const struct {
        const char* name;
        bool deviceRate;
        WAVEFORMATEX format;
        HRESULT expected;
    } cases[] = {
        {"pre: 48 kHz 16-bit stereo", false, Stereo(48000, 16), S_OK},
        {"pre: 44.1 kHz while the mix runs at 48 kHz", false, Stereo(44100, 16), kAllocated},
        {"pre: 24-bit", false, Stereo(48000, 24), kAllocated},
        {"pre: 32-bit", false, Stereo(48000, 32), kAllocated},
        {"pre: 96 kHz", false, Stereo(96000, 16), kAllocated},
        {"pre: 32 kHz", false, Stereo(32000, 16), kAllocated},
        {"pre: mono", false, mono, kAllocated},
        {"device rate: the device's rate and width", true, Stereo(48000, 16), S_OK},
        {"device rate: another rate", true, Stereo(44100, 16), kAllocated},
        {"device rate: wider than the 16-bit device", true, Stereo(48000, 24), kAllocated},
        {"device rate: 32-bit on the 16-bit device", true, Stereo(48000, 32), kAllocated},
        {"device rate: mono", true, mono, kAllocated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IUnknown* stream = nullptr;
        const HRESULT result = c.deviceRate ? m_engine->CreateDeviceRateSideStream(&stream, &source, &c.format)
                                            : m_engine->CreateSideStream(&stream, &source, &c.format);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(stream != nullptr, c.expected == S_OK);
        if (stream) {
            EXPECT_EQ(stream->Release(), 0u);
        }
        EXPECT_EQ(source.m_Refs, 0);
    }
    // A data source that is not a client stream.
    IUnknown* stream = nullptr;
    const WAVEFORMATEX format = Stereo(kRate, 16);
    EXPECT_EQ(m_engine->CreateSideStream(&stream, nullptr, &format), E_INVALIDARG);
    EXPECT_EQ(m_engine->CreateSideStream(nullptr, &source, &format), E_INVALIDARG);
}

}  // namespace
