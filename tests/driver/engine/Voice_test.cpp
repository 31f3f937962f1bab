#include "DriverContext.h"
#include "EngineResults.h"
#include "MixerBus.h"
#include "OutputStageNode.h"
#include "SettingsInterfaces.h"
#include "SourceFilterNode.h"
#include "Voice.h"
#include "support/EngineTestDoubles.h"
#include "support/ToneMeasure.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A client stream of 16-bit frames: a ramp or a sine, optionally ending
// after `length` frames.
class CTestClientStream : public IVoiceDataSource, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    // toneByChannel: channel c plays c + 1 times the sine's frequency.
    CTestClientStream(ULONG channels, double sineStep, ULONG length = kOpenEnded, bool toneByChannel = false)
        : m_Channels(channels), m_SineStep(sineStep), m_Length(length), m_ToneByChannel(toneByChannel)
    {
    }
    STDMETHODIMP ReadFrames(PVOID buffer, ULONG frames, ULONG* copied) override
    {
        auto* out = static_cast<SHORT*>(buffer);
        ULONG n = 0;
        for (; n < frames && m_Next < m_Length; ++n, ++m_Next)
            for (ULONG c = 0; c < m_Channels; ++c)
                out[n * m_Channels + c] = Sample(m_Next, c);
        *copied = n;
        return m_Next >= m_Length ? S_FALSE : S_OK;
    }
    STDMETHODIMP_(ULONG) RemainingFrames() override
    {
        return m_Length == kOpenEnded ? kOpenEnded : m_Length - m_Next;
    }
    SHORT Sample(ULONG64 n, ULONG c) const
    {
        if (m_SineStep > 0 && m_ToneByChannel)
            return static_cast<SHORT>(std::lround(16000.0 * std::sin(2 * kPi * m_SineStep * (c + 1) * n)));
        if (m_SineStep > 0)
            return static_cast<SHORT>(std::lround(16000.0 * std::sin(2 * kPi * m_SineStep * n + c)));
        // Never zero, so every sample is told apart from silence.
        return static_cast<SHORT>(((n * 37 + c * 1000) % 60000) - 30000) | 1;
    }
    ULONG m_Channels;
    double m_SineStep;
    ULONG m_Length;
    bool m_ToneByChannel;
    ULONG64 m_Next = 0;
};

NTSTATUS CTestClientStream::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (IsEqualGUID(iid, IID_IVoiceDataSource)) {
        *object = static_cast<IVoiceDataSource*>(this);
        AddRef();
        return S_OK;
    }
    return CEngineUnknown::NonDelegatingQueryInterface(iid, object);
}

WAVEFORMATEX Pcm(ULONG channels, ULONG rate, ULONG bits = 16)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = static_cast<WORD>(channels);
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = static_cast<WORD>(bits);
    f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

class VoiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        EngineSetNeighbourServices(TestNeighbourServices());
        ASSERT_EQ(CreateDriverContext(&m_Manager, &m_Host, nullptr), S_OK);
        m_Context = static_cast<CWdmDriverContext*>(m_Manager);
    }
    void TearDown() override
    {
        for (IUnknown* voice : m_Voices)
            voice->Release();
        for (CTestClientStream* stream : m_Streams)
            stream->Release();
        if (m_Manager) {
            EXPECT_EQ(m_Manager->Release(), 0u);
        }
        EngineSetNeighbourServices(nullptr);
        EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
    }
    void Open(ULONG rate = 48000, ULONG limit = 65, ULONG limit3D = 65, BOOLEAN reclaim = FALSE)
    {
        ASSERT_EQ(m_Manager->SetEngineConfig(limit, limit3D, FALSE, FALSE, -1, TRUE, reclaim, 192000, 192000, 30),
                  S_OK);
        // The wave miniport then applies the stream's channel-copy switch: off.
        ASSERT_EQ(m_Manager->EnableMatrixDecoder(FALSE), S_OK);
        ASSERT_EQ(m_Manager->OpenStreamManager(rate, 4, 0), S_OK);
    }
    CVoice* Voice(const WAVEFORMATEX& format, BOOLEAN positional = FALSE, double sineStep = 0,
                  ULONG length = kOpenEnded, HRESULT expected = S_OK, bool toneByChannel = false)
    {
        auto* stream = new CTestClientStream(format.nChannels, sineStep, length, toneByChannel);
        stream->AddRef();
        m_Streams.push_back(stream);
        IUnknown* voice = nullptr;
        EXPECT_EQ(m_Manager->CreateVoice(&voice, static_cast<IVoiceDataSource*>(stream), &format, positional, 0,
                                         nullptr),
                  expected);
        if (!voice)
            return nullptr;
        m_Voices.push_back(voice);
        return static_cast<CVoice*>(static_cast<IVoiceBuffer*>(voice));
    }
    // One frame of the render period; the front pair the effect chain read.
    void Frame(std::vector<float>* left, std::vector<float>* right)
    {
        m_Context->m_MainMixer->RenderFrame(kPassReset | kPassFirst, 128);
        m_Context->FrameUpdate();
        auto* chain = static_cast<CTestEffectChain*>(m_Context->m_EffectChain);
        const ULONG frames = m_Context->m_MainMixer->Bus(m_Context->m_MainMixer->OwnRow(), 0)->Frames();
        left->insert(left->end(), chain->m_Scratch[0], chain->m_Scratch[0] + frames);
        if (right)
            right->insert(right->end(), chain->m_Scratch[1], chain->m_Scratch[1] + frames);
    }

    CTestWaveHost m_Host;
    IStreamManager* m_Manager = nullptr;
    CWdmDriverContext* m_Context = nullptr;
    std::vector<IUnknown*> m_Voices;
    std::vector<CTestClientStream*> m_Streams;
};

TEST_F(VoiceTest, StereoVoiceAtTheMixRateLeavesTheGraphSampleExact)
{
    Open();
    CVoice* voice = Voice(Pcm(2, 48000));
    ASSERT_TRUE(voice->IsConnected());
    EXPECT_EQ(voice->Mixer(), m_Context->m_OutputRateMixer);
    ASSERT_EQ(voice->Start(), S_OK);
    std::vector<float> left, right;
    for (int f = 0; f < 20; ++f)
        Frame(&left, &right);
    ASSERT_EQ(left.size(), 20u * 128);
    ULONG mismatches = 0;
    for (size_t i = 0; i < left.size(); ++i)
        mismatches += left[i] != m_Streams[0]->Sample(i, 0) || right[i] != m_Streams[0]->Sample(i, 1);
    EXPECT_EQ(mismatches, 0u);
}

// SNR of y against the best-fitting sine at `freq` cycles per sample.
double SineSnrDb(const std::vector<float>& y, size_t from, double freq, double* amplitude)
{
    double ss = 0, sc = 0, cc = 0, sy = 0, cy = 0;
    for (size_t i = from; i < y.size(); ++i) {
        const double s = std::sin(2 * kPi * freq * i), c = std::cos(2 * kPi * freq * i);
        ss += s * s, sc += s * c, cc += c * c, sy += s * y[i], cy += c * y[i];
    }
    const double d = ss * cc - sc * sc;
    const double a = (sy * cc - cy * sc) / d, b = (cy * ss - sy * sc) / d;
    double e = 0;
    for (size_t i = from; i < y.size(); ++i) {
        const double r = y[i] - a * std::sin(2 * kPi * freq * i) - b * std::cos(2 * kPi * freq * i);
        e += r * r;
    }
    *amplitude = std::hypot(a, b);
    return 10 * std::log10((a * a + b * b) / 2 / (e / static_cast<double>(y.size() - from)));
}

TEST_F(VoiceTest, Voice44100Into48000MixKeepsItsFrequencyAndTheConverterDoesNotDrift)
{
    Open();
    CVoice* voice = Voice(Pcm(2, 44100), FALSE, 1000.0 / 44100);
    ASSERT_EQ(voice->InternalRate(), 44100u);
    ASSERT_EQ(voice->Start(), S_OK);
    CMixerBus* row = m_Context->m_OutputRateMixer->Bus(2, 0);
    ASSERT_NE(row, nullptr);
    std::vector<float> left;
    ULONG lowest = ~0u, highest = 0, firstMinuteHigh = 0, lastMinuteHigh = 0;
    // Ten simulated minutes at 375 frames a second.
    const int frames = 10 * 60 * 375;
    for (int f = 0; f < frames; ++f) {
        left.clear();
        Frame(&left, nullptr);
        if (f >= 10) {
            lowest = std::min(lowest, row->m_ConvHeld);
            highest = std::max(highest, row->m_ConvHeld);
            if (f < 60 * 375)
                firstMinuteHigh = std::max(firstMinuteHigh, row->m_ConvHeld);
            if (f >= frames - 60 * 375)
                lastMinuteHigh = std::max(lastMinuteHigh, row->m_ConvHeld);
        }
        if (f == 1000) {
            std::vector<float> tone;
            for (int g = 0; g < 200; ++g)
                Frame(&tone, nullptr);
            double amplitude = 0;
            const double snr = SineSnrDb(tone, 0, 1000.0 / 48000, &amplitude);
            RecordProperty("snr_db", std::to_string(snr));
            EXPECT_NEAR(amplitude, 16000.0, 80.0);
            EXPECT_GT(snr, 60.0);
        }
    }
    RecordProperty("fill_min", std::to_string(lowest));
    RecordProperty("fill_max", std::to_string(highest));
    // The fill swings with the 147:160 cycle of the rates and no further:
    // the last minute reaches no higher than the first.
    EXPECT_LE(lastMinuteHigh, firstMinuteHigh);
    EXPECT_LT(highest, kConverterCapacity);
}

// Low client rates reach the 48 kHz mix band-limited: a 16-bit tone of an
// 8 or 16 kHz voice (and 12, 24, 32 kHz) comes out at its level with
// everything else at least 85 dB down, its first images (Fi +- f) below
// -85 dBc; at another pitch the voice reads through the linear step.
TEST_F(VoiceTest, LowRateVoicesReachTheMixBandLimited)
{
    struct Case {
        ULONG rate;
        double toneHz;
    };
    const Case cases[] = {{8000, 300}, {8000, 1000}, {8000, 3000}, {16000, 1000}, {16000, 6000},
                          {12000, 2000}, {24000, 9000}, {32000, 12000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.toneHz) + " Hz tone");
        Open();
        CVoice* voice = Voice(Pcm(1, c.rate), FALSE, c.toneHz / c.rate);
        ASSERT_EQ(voice->Start(), S_OK);
        EXPECT_EQ(voice->Step(), kUnityStep);  // the converter takes the ratio
        std::vector<float> left;
        for (int f = 0; f < 120; ++f)
            Frame(&left, nullptr);
        const std::vector<float> steady(left.begin() + 40 * 128, left.end());
        double amplitude = 0;
        const double snr = SineSnrDb(steady, 0, c.toneHz / 48000, &amplitude);
        RecordProperty("snr_db_" + std::to_string(c.rate) + "_" + std::to_string(int(c.toneHz)), std::to_string(snr));
        EXPECT_NEAR(20 * std::log10(amplitude / 16000.0), 0.0, 0.05);
        EXPECT_GE(snr, 85.0);
        for (double image : {c.rate - c.toneHz, c.rate + c.toneHz}) {
            const double level = kx::test::WindowedAmplitude(steady, 0, image / 48000);
            EXPECT_LE(20 * std::log10(level / amplitude), -85.0) << image << " Hz";
        }
        ASSERT_EQ(voice->SetPitch(0x11000), S_OK);
        EXPECT_NE(voice->Step(), kUnityStep);
        ASSERT_EQ(voice->SetPitch(kUnityStep), S_OK);
        EXPECT_EQ(voice->Step(), kUnityStep);
        TearDown();
        m_Voices.clear();
        m_Streams.clear();
        SetUp();
    }
}

// A finite low-rate voice plays out what its converter still holds after
// the source ended: the last client frames are heard before it finishes.
TEST_F(VoiceTest, AFiniteLowRateVoicePlaysItsLastFramesBeforeItFinishes)
{
    Open();
    // 0.1 s of a steady 500 Hz tone at 8 kHz.
    CVoice* voice = Voice(Pcm(1, 8000), FALSE, 500.0 / 8000, 800);
    ASSERT_EQ(voice->Start(), S_OK);
    std::vector<float> left;
    int frames = 0;
    while (voice->m_PlayState != VoiceFinished && frames < 200) {
        Frame(&left, nullptr);
        ++frames;
    }
    ASSERT_LT(frames, 200);
    for (int f = 0; f < 10; ++f)
        Frame(&left, nullptr);
    size_t first = 0, last = left.size();
    while (first < left.size() && std::fabs(left[first]) < 100)
        ++first;
    while (last > first && std::fabs(left[last - 1]) < 100)
        --last;
    // The tone lasts its 0.1 s at the mix rate, within a period of 500 Hz.
    EXPECT_NEAR(static_cast<double>(last - first), 4800.0, 96.0);
}

TEST_F(VoiceTest, WrongStateAndOutOfRangeRequestsAreRefused)
{
    Open();
    CVoice* voice = Voice(Pcm(2, 48000));
    ASSERT_EQ(voice->Start(), S_OK);
    const WAVEFORMATEX mono = Pcm(1, 22050);
    EXPECT_EQ(voice->SetFormat(&mono), DSERR_INVALIDCALL);
    EXPECT_EQ(voice->SetChannelVolume(2, 1000), E_INVALIDARG);
    EXPECT_EQ(voice->SetChannelVolume(1, 0), S_OK);
    EXPECT_EQ(voice->Gain(1), 1u);
    ASSERT_EQ(voice->Stop(), S_OK);
    ASSERT_EQ(voice->SetFormat(&mono), S_OK);
    EXPECT_TRUE(voice->IsConnected());
    EXPECT_EQ(voice->InternalRate(), 22050u);
}

TEST_F(VoiceTest, PositionCountsClientBytesAtTheInternalRate)
{
    Open(96000);
    CVoice* voice = Voice(Pcm(2, 96000));
    ASSERT_EQ(voice->InternalRate(), 96000u);
    ASSERT_EQ(voice->Start(), S_OK);
    std::vector<float> left;
    for (int f = 0; f < 10; ++f)
        Frame(&left, nullptr);
    ULONG64 bytes = 0;
    ASSERT_EQ(voice->GetPosition(&bytes), S_OK);
    // 10 frames of 256 samples at 96 kHz, four bytes a frame.
    EXPECT_EQ(bytes, 10u * 256 * 4);
}

// A 16 kHz voice runs at 22050 Hz inside: its position is in client bytes.
TEST_F(VoiceTest, PositionOfASlowVoiceIsScaledFromItsInternalRate)
{
    Open(44100);
    CVoice* voice = Voice(Pcm(1, 16000));
    ASSERT_EQ(voice->InternalRate(), 22050u);
    ASSERT_EQ(voice->Start(), S_OK);
    std::vector<float> left;
    for (int f = 0; f < 10; ++f)
        Frame(&left, nullptr);
    ULONG64 bytes = 0;
    ASSERT_EQ(voice->GetPosition(&bytes), S_OK);
    // 10 frames of 64 samples at 22050 Hz are 464 client frames of 2 bytes.
    EXPECT_EQ(bytes, 2u * (10 * 64 * 16000 / 22050));
}

// The global environment applied to the mix reverberates every voice: one
// that is not 3D mixes at 44.1 kHz and sends its channels, folded by the
// send downmix (the LFE left out), into the reverb. Each client channel
// plays its own tone; the send's room copy holds each at its weight.
TEST_F(VoiceTest, AVoiceThatIsNot3DSendsItsFoldedChannelsWhileTheGlobalEnvironmentIsApplied)
{
    Open(44100);
    IGlobalReverb* reverb = nullptr;
    ASSERT_EQ(m_Manager->QueryInterface(IID_IGlobalReverb, reinterpret_cast<void**>(&reverb)), S_OK);
    reverb->Release();  // the context keeps it
    const I3DL2_LISTENER_RECORD hall = {-1000, -100, 0.0f, 1.49f, 0.83f, -1479, 0.02f, 200, 0.03f, 100, 100, 5000};
    const struct {
        ULONG channels;
        std::vector<double> weights;  // of each client channel, in client order
    } cases[] = {
        {1, {1.0}},
        {2, {0.5, 0.5}},
        {4, {0.5, 0.5, 0.5, 0.5}},
        {5, {0.25, 0.25, 0.25, 0.25, 0.25}},  // mixed as six, nothing on the LFE
        {6, {0.25, 0.25, 0.25, 0.0, 0.25, 0.25}},
        {7, {0.25, 0.25, 0.25, 0.0, 0.25, 0.25, 0.25}},
        {8, {0.25, 0.25, 0.25, 0.0, 0.25, 0.25, 0.25, 0.25}},
    };
    const double step = 441.0 / 44100;  // channel c at (c + 1) x 441 Hz
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels");
        // The default environment sends nothing and leaves the voice at its rate.
        ASSERT_EQ(reverb->SetGlobalReverb(nullptr, 0), S_OK);
        CVoice* dry = Voice(Pcm(c.channels, 48000));
        EXPECT_EQ(dry->SendNode(), nullptr);
        EXPECT_EQ(dry->InternalRate(), 48000u);
        // Applying an environment reconnects it with a send.
        ASSERT_EQ(reverb->SetGlobalReverb(&hall, 0x2), S_OK);
        EXPECT_NE(dry->SendNode(), nullptr);
        EXPECT_EQ(dry->InternalRate(), 44100u);

        CVoice* voice = Voice(Pcm(c.channels, 44100), FALSE, step, kOpenEnded, S_OK, true);
        ASSERT_NE(voice->SendNode(), nullptr);
        ASSERT_EQ(voice->Start(), S_OK);
        // After the kernel's first frames, 25 frames: a whole number of
        // periods of every tone.
        std::vector<float> send, left;
        for (int f = 0; f < 30; ++f) {
            left.clear();
            Frame(&left, nullptr);
            const float* room = voice->SendNode()->RoomBuffer();
            if (f >= 5)
                send.insert(send.end(), room, room + 128);
        }
        for (ULONG ch = 0; ch < c.channels; ++ch) {
            double amplitude = 0;
            SineSnrDb(send, 0, step * (ch + 1), &amplitude);
            EXPECT_NEAR(amplitude / 16000.0, c.weights[ch], 1e-4) << "channel " << ch;
        }
        for (IUnknown* v : m_Voices)
            v->Release();
        m_Voices.clear();
    }
}

// The engine's source gain (dB) scales every 3D voice's final gain, those
// already playing on their next frame and those created later.
TEST_F(VoiceTest, TheSourceGainScalesEvery3DVoice)
{
    Open();
    CVoice* first = Voice(Pcm(1, 44100), TRUE);
    ASSERT_EQ(first->Start(), S_OK);
    std::vector<float> left;
    Frame(&left, nullptr);
    const double unity = first->State3D().Gain16;
    ASSERT_GT(unity, 30000.0);
    const struct {
        float db;
        HRESULT result;
        double factor;
    } steps[] = {{-6.0206f, S_OK, 0.5}, {-20.0f, S_OK, 0.1}, {NAN, E_INVALIDARG, 0.1}, {INFINITY, E_INVALIDARG, 0.1},
                 {0.0f, S_OK, 1.0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.db);
        EXPECT_EQ(m_Manager->SetSourceGain(step.db), step.result);
        Frame(&left, nullptr);
        EXPECT_NEAR(first->State3D().Gain16, unity * step.factor, 1.0);
    }
    ASSERT_EQ(m_Manager->SetSourceGain(-6.0206f), S_OK);
    CVoice* later = Voice(Pcm(1, 44100), TRUE);
    ASSERT_EQ(later->Start(), S_OK);
    Frame(&left, nullptr);
    EXPECT_NEAR(later->State3D().Gain16, unity * 0.5, 1.0);
    // A voice that is not 3D has no 3D gain to scale.
    CVoice* flat = Voice(Pcm(2, 48000));
    EXPECT_EQ(flat->State3D().Gain16, 0xFFFFu);
}

TEST_F(VoiceTest, FiveChannelVoiceMixesAsSix)
{
    Open();
    CVoice* voice = Voice(Pcm(5, 48000));
    EXPECT_EQ(voice->MixChannels(), 6u);
    EXPECT_EQ(voice->Kernel(), MixKernelRemap16);
}

struct InternalRateCase {
    ULONG client;
    BOOLEAN positional;
    LONG rateClass;
    ULONG internal;
};

TEST(VoiceRates, InternalRateByClientRateAndDeviceClass)
{
    const InternalRateCase cases[] = {
        {8000, FALSE, 6, 11025},   {11025, FALSE, 6, 11025}, {16000, FALSE, 6, 22050}, {32000, FALSE, 6, 44100},
        {48000, TRUE, 6, 44100},   {48000, FALSE, 6, 48000}, {96000, FALSE, 4, 48000}, {96000, FALSE, 5, 96000},
        {192000, FALSE, 5, 96000}, {192000, FALSE, 6, 192000}, {88200, FALSE, 6, 96000},
    };
    for (const InternalRateCase& c : cases)
        EXPECT_EQ(CVoice::InternalRateFor(c.client, c.positional, FALSE, c.rateClass), c.internal) << c.client;
}

// --- voice manager ----------------------------------------------------------

TEST_F(VoiceTest, FullNonPositionalTableReturnsAllocated)
{
    Open(48000, 2, 2);
    Voice(Pcm(2, 48000));
    Voice(Pcm(2, 48000));
    CVoice* third = Voice(Pcm(2, 48000));
    EXPECT_FALSE(third->IsConnected());
    EXPECT_EQ(third->Start(), E_FAIL);
    EXPECT_EQ(m_Context->m_VoiceCount, 2u);
}

TEST_F(VoiceTest, FinishedVoiceIsReclaimedBeforeAPlayingOneIsStolen)
{
    Open(48000, 2, 2);
    CVoice* shortVoice = Voice(Pcm(1, 44100), TRUE, 0, 10);
    CVoice* playing = Voice(Pcm(1, 44100), TRUE, 0, 44100);
    ASSERT_EQ(shortVoice->Start(), S_OK);
    ASSERT_EQ(playing->Start(), S_OK);
    std::vector<float> left;
    for (int f = 0; f < 3; ++f)
        Frame(&left, nullptr);
    ASSERT_EQ(shortVoice->m_PlayState, VoiceFinished);
    CVoice* late = Voice(Pcm(1, 44100), TRUE, 0, 1000);
    ASSERT_EQ(late->Start(), S_OK);
    EXPECT_FALSE(shortVoice->IsConnected());
    EXPECT_TRUE(playing->IsConnected());
}

struct StealCase {
    ULONG mode;
    ULONG newFrames;
    HRESULT result;
    int victim;  // index of the stolen voice, -1 for none
};

class StealTable : public VoiceTest, public ::testing::WithParamInterface<StealCase> {};

// Two playing 3D voices of 1000 ms and 2000 ms remaining fill the table.
TEST_P(StealTable, StealingFollowsTheMode)
{
    const StealCase& c = GetParam();
    Open(48000, 2, 2);
    CVoice* playing[2] = {Voice(Pcm(1, 44100), TRUE, 0, 44100), Voice(Pcm(1, 44100), TRUE, 0, 88200)};
    for (CVoice* v : playing)
        ASSERT_EQ(v->Start(), S_OK);
    m_Context->m_VoiceManagerMode = c.mode;
    CVoice* incoming = Voice(Pcm(1, 44100), TRUE, 0, c.newFrames);
    EXPECT_EQ(incoming->Start(), c.result);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(playing[i]->IsConnected(), i != c.victim) << i;
    if (c.victim >= 0) {
        EXPECT_EQ(playing[c.victim]->m_PlayState, VoiceFinished);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, StealTable,
    ::testing::Values(StealCase{0, 441000, DSERR_ALLOCATED, -1}, StealCase{2, 441000, DSERR_ALLOCATED, -1},
                      // Mode 1: the shortest (1000 ms) goes when the new one has 9/8 of it.
                      StealCase{1, 49613, S_OK, 0}, StealCase{1, 49611, DSERR_ALLOCATED, -1},
                      // Mode 3: equal rank, the least remaining time not above the new one's.
                      StealCase{3, 441000, S_OK, 0}, StealCase{3, 100, DSERR_ALLOCATED, -1},
                      StealCase{7, 441000, E_FAIL, -1}));

// --- output stage -----------------------------------------------------------

struct UpmixCase {
    ULONG balance, width;
    double front, centre, rear;
};

TEST(OutputStage, UpmixGainsFollowBalanceAndWidth)
{
    const UpmixCase cases[] = {
        {14, 7, 1.0, 0.0, 0.0},
        {14, 0, std::sqrt(0.5), 1.0, 0.0},
        {7, 7, std::sqrt(0.5), 0.0, std::sqrt(0.5) * 0.7079},
        {0, 3, 0.0, 0.0, 0.7079},
    };
    for (const UpmixCase& c : cases) {
        float f, ce, r;
        COutputStageNode::UpmixGains(c.balance, c.width, &f, &ce, &r);
        EXPECT_NEAR(f, c.front, 1e-6);
        EXPECT_NEAR(ce, c.centre, 1e-6);
        EXPECT_NEAR(r, c.rear, 1e-6);
    }
    EXPECT_EQ(COutputStageNode::FrameLengthFor(176400), 384u);
    EXPECT_EQ(COutputStageNode::FrameLengthFor(44100), 128u);
}

// A front pair attenuated by 0.376 ahead of the effects comes out of the
// stage at its level again.
TEST_F(VoiceTest, StageCompensationRestoresTheFrontLevel)
{
    Open();
    m_Context->m_Params->m_ModeWord = 1;
    m_Context->m_Params->m_LevelCompensation = 1;
    CVoice* voice = Voice(Pcm(2, 48000));
    ASSERT_EQ(voice->SetVolumePair(static_cast<ULONG>(std::lround(0.376 * 65535)),
                                   static_cast<ULONG>(std::lround(0.376 * 65535))),
              S_OK);
    ASSERT_EQ(voice->Start(), S_OK);
    std::vector<float> left, right;
    for (int f = 0; f < 4; ++f)
        Frame(&left, &right);
    double worst = 0;
    for (size_t i = 0; i < left.size(); ++i)
        worst = std::fmax(worst, std::fabs(left[i] / m_Streams[0]->Sample(i, 0) - 1.0));
    EXPECT_LT(worst, 1e-4);
}

}  // namespace

namespace {

// A 5.1 voice through the splitter: the front pair by the output-rate mixer
// and its stage, the rest straight into the main mixer; every client
// channel arrives unchanged where the chain reads it.
TEST_F(VoiceTest, MultichannelVoiceReachesEveryChannelThroughTheSplitter)
{
    ASSERT_EQ(m_Manager->SetEngineConfig(65, 65, FALSE, FALSE, -1, TRUE, FALSE, 192000, 192000, 30), S_OK);
    ASSERT_EQ(m_Manager->EnableMatrixDecoder(FALSE), S_OK);  // channel copy off
    ASSERT_EQ(m_Manager->OpenStreamManager(48000, 6, 0), S_OK);
    // No virtualiser: the rear leaves the splitter undelayed at unity.
    m_Context->m_Params->m_DecoderSelection[1] = 0;
    auto* stream = new CTestClientStream(6, 0);
    stream->AddRef();
    m_Streams.push_back(stream);
    const WAVEFORMATEX format = Pcm(6, 48000);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(m_Manager->CreateMultichannelVoice(&unknown, static_cast<IVoiceDataSource*>(stream), &format, nullptr),
              S_OK);
    m_Voices.push_back(unknown);
    auto* voice = static_cast<CVoice*>(static_cast<IVoiceBuffer*>(unknown));
    ASSERT_TRUE(voice->IsConnected());
    ASSERT_NE(voice->m_Splitter, nullptr);
    ASSERT_EQ(voice->Start(), S_OK);
    auto* chain = static_cast<CTestEffectChain*>(m_Context->m_EffectChain);
    // Client order FL FR FC LFE BL BR is the order of the chain's pairs
    // (front, centre/LFE, back).
    ULONG mismatches = 0;
    for (ULONG f = 0; f < 10; ++f) {
        m_Context->m_MainMixer->RenderFrame(kPassReset | kPassFirst, 128);
        m_Context->FrameUpdate();
        for (ULONG c = 0; c < 6; ++c)
            for (ULONG i = 0; i < 128; ++i)
                mismatches += chain->m_Scratch[c][i] != stream->Sample(f * 128 + i, c);
    }
    EXPECT_EQ(mismatches, 0u);
}

}  // namespace

namespace {

TEST_F(VoiceTest, PitchAskingMoreThanTenInputFramesIsHeldAtTheStepCap)
{
    Open();
    CVoice* voice = Voice(Pcm(1, 11025));
    ASSERT_EQ(voice->Start(), S_OK);
    EXPECT_EQ(voice->Step(), kUnityStep);
    ASSERT_EQ(voice->SetPitch(0x100000), S_OK);
    EXPECT_EQ(voice->Step(), kMaximumStep);
    float left[64], right[64];
    LONG valid = 0;
    EXPECT_EQ(voice->ReadPair(AUDIO_PAIR{left, right, &valid}, 32, 0), 32);
    EXPECT_EQ(m_Streams[0]->m_Next, 10u * 32 + kKernelLookahead);
}

// Back left, back right and side left (mask 0x230) is no layout of its own:
// the side channel folds into the back after each channel's own gain.
TEST_F(VoiceTest, FoldedChannelsTakeTheirOwnGainsBeforeTheyMeet)
{
    Open();
    WAVEFORMATEXTENSIBLE format{};
    format.Format = Pcm(3, 48000);
    format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    format.Format.cbSize = kWaveFormatExtensibleExtra;
    format.dwChannelMask = 0x230;
    CVoice* voice = Voice(format.Format);
    ASSERT_EQ(voice->Kernel(), MixKernelRemap16);
    ASSERT_EQ(voice->SetChannelVolume(0, 32768), S_OK);
    ASSERT_EQ(voice->Start(), S_OK);
    float ch[8][128] = {};
    LONG valid[4] = {};
    AUDIO_PAIR pairs[4];
    for (ULONG p = 0; p < 4; ++p)
        pairs[p] = AUDIO_PAIR{ch[2 * p], ch[2 * p + 1], &valid[p]};
    ASSERT_EQ(voice->ReadFourPairs(pairs[0], pairs[1], pairs[2], pairs[3], 128, 0), 128);
    EXPECT_EQ(valid[0], 0);  // no front channel
    ASSERT_EQ(valid[2], 1);
    const float half = 32768.0f / 65535.0f;
    for (ULONG i = 0; i < 128; ++i) {
        ASSERT_FLOAT_EQ(ch[4][i], half * m_Streams[0]->Sample(i, 0) + m_Streams[0]->Sample(i, 2)) << i;
        ASSERT_FLOAT_EQ(ch[5][i], m_Streams[0]->Sample(i, 1)) << i;
    }
}

TEST_F(VoiceTest, ReclaimFlagLetsAFullNonPositionalTableTakeAFinishedVoice)
{
    Open(48000, 2, 2, TRUE);
    CVoice* finished = Voice(Pcm(2, 48000), FALSE, 0, 10);
    CVoice* playing = Voice(Pcm(2, 48000));
    ASSERT_EQ(finished->Start(), S_OK);
    ASSERT_EQ(playing->Start(), S_OK);
    std::vector<float> left;
    Frame(&left, nullptr);
    ASSERT_EQ(finished->m_PlayState, VoiceFinished);
    CVoice* late = Voice(Pcm(2, 48000));
    EXPECT_FALSE(late->IsConnected());
    EXPECT_EQ(late->Start(), S_OK);
    EXPECT_FALSE(finished->IsConnected());
    EXPECT_TRUE(playing->IsConnected());
    // Nothing finished is left: the next one is refused.
    CVoice* fourth = Voice(Pcm(2, 48000));
    EXPECT_EQ(fourth->Start(), E_FAIL);
}

}  // namespace

namespace {

// A render stream may let the engine go before its voice: the voice keeps
// the context until it is released itself.
TEST_F(VoiceTest, VoiceOutlivingItsClientsReferenceKeepsTheContext)
{
    Open();
    CVoice* voice = Voice(Pcm(2, 48000));
    ASSERT_EQ(voice->Start(), S_OK);
    EXPECT_GT(m_Manager->Release(), 0u);
    m_Manager = nullptr;
    EXPECT_TRUE(voice->IsConnected());
    EXPECT_EQ(m_Voices[0]->Release(), 0u);
    m_Voices.clear();
    EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 1u);  // only the client stream is left
}

}  // namespace

namespace {

// A graph rebuild takes every voice out and puts it back: a playing voice
// plays on, from where its client stream stood.
TEST_F(VoiceTest, PlayingVoiceSurvivesAGraphRebuild)
{
    Open();
    CVoice* voice = Voice(Pcm(2, 48000));
    ASSERT_EQ(voice->Start(), S_OK);
    std::vector<float> left, right;
    Frame(&left, &right);
    ASSERT_EQ(m_Manager->SetSpeakerConfig(3), S_OK);
    ASSERT_TRUE(m_Context->m_GraphBuilt);
    EXPECT_TRUE(voice->IsConnected());
    EXPECT_EQ(voice->Mixer(), m_Context->m_OutputRateMixer);
    EXPECT_EQ(m_Context->m_VoiceCount, 1u);
    const ULONG64 resumeAt = m_Streams[0]->m_Next;
    left.clear();
    right.clear();
    Frame(&left, &right);
    ASSERT_EQ(left.size(), 128u);
    EXPECT_EQ(left[0], m_Streams[0]->Sample(resumeAt, 0));
    EXPECT_EQ(right[127], m_Streams[0]->Sample(resumeAt + 127, 1));
}

}  // namespace

namespace {

struct RouteCase {
    ULONG channels, rate;
    BOOLEAN positional;
    ULONG role;
};

// One 96 kHz 7.1 graph with the high-rate tap on: each voice goes to the
// mixer of its shape.
TEST_F(VoiceTest, EachVoiceShapeFindsItsMixer)
{
    ASSERT_EQ(m_Manager->SetEngineConfig(65, 65, FALSE, FALSE, -1, TRUE, FALSE, 192000, 192000, 30), S_OK);
    ASSERT_EQ(m_Manager->SetEngineWordG(1), S_OK);
    ASSERT_EQ(m_Manager->OpenStreamManager(96000, 7, 0), S_OK);
    ASSERT_NE(m_Context->m_HighRateMixer, nullptr);
    ASSERT_NE(m_Context->m_EightMixerB, nullptr);
    const RouteCase cases[] = {
        {2, 96000, FALSE, MixerRoleHighRate},    {2, 48000, FALSE, MixerRoleOutputRate},
        {1, 22050, FALSE, MixerRoleOutputRate},  {6, 48000, FALSE, MixerRoleEightChannelA},
        {8, 48000, FALSE, MixerRoleEightChannelB}, {1, 44100, TRUE, MixerRoleSubmix44},
        {2, 96000, TRUE, MixerRoleSubmix44},
    };
    for (const RouteCase& c : cases) {
        CVoice* voice = Voice(Pcm(c.channels, c.rate), c.positional);
        ASSERT_TRUE(voice->IsConnected()) << c.channels << " " << c.rate;
        EXPECT_EQ(voice->Mixer()->Role(), c.role) << c.channels << " " << c.rate;
    }
    EXPECT_EQ(m_Context->m_VoiceCount, 5u);
    EXPECT_EQ(m_Context->m_Voice3DCount, 2u);
    EXPECT_EQ(m_Context->m_VoiceTotal, 7u);
}

}  // namespace
