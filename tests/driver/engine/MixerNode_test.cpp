#include "MixerNode.h"

#include "EngineParameters.h"
#include "NodeConnection.h"
#include "VoiceNode3D.h"
#include "support/EngineTestDoubles.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// SNR of y against the best-fitting sine at `freq` cycles per sample.
double SineSnrDb(const std::vector<float>& y, size_t from, double freq, double* amplitude)
{
    // Two-parameter fit (the signals here carry no offset).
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
    const double n = static_cast<double>(y.size() - from);
    return 10 * std::log10((a * a + b * b) / 2 / (e / n));
}

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        m_Params = new CEngineParameters(nullptr);
        ASSERT_NE(m_Params, nullptr);
        m_Params->m_DeviceRateClass = 6;
    }
    void TearDown() override
    {
        for (CTestToneSource* source : m_Sources) {
            source->Detach();
            source->Release();
        }
        for (CMixerNode* mixer : m_Mixers)
            EXPECT_EQ(mixer->Release(), 0u);
        delete m_Params;
        EngineSetNeighbourServices(nullptr);
        EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
    }
    CMixerNode* Mixer(ULONG rate, ULONG channels, ULONG role)
    {
        auto* mixer = new CMixerNode();
        EXPECT_EQ(mixer->Init(m_Params, rate, channels, role, rate, 1), S_OK);
        auto* sink = new CTestDeviceStream();
        mixer->SetSink(sink);
        m_Mixers.push_back(mixer);
        return mixer;
    }
    CTestToneSource* Tone(CMixerNode* mixer, double frequency, ULONG rate, bool start = true, LONG late = 0)
    {
        auto* source = new CTestToneSource(frequency, rate, 0.5f);
        source->AddRef();
        EXPECT_EQ(mixer->ConnectInput(source, rate, late, 0), S_OK);
        if (start)
            source->m_Sink->Start();
        m_Sources.push_back(source);
        return source;
    }
    // One frame as the render period pulls the main mixer: first pull, then
    // the late pull that converts the rows.
    static void Frame(CMixerNode* mixer)
    {
        mixer->RenderFrame(kPassReset | kPassFirst, 128);
        mixer->RenderFrame(kFrameCommit, 128);
    }

    CEngineParameters* m_Params = nullptr;
    std::vector<CMixerNode*> m_Mixers;
    std::vector<CTestToneSource*> m_Sources;
};

struct PathCase {
    ULONG mixerRate;
    ULONG sourceRate;
};

class ConversionPath : public MixerTest, public ::testing::WithParamInterface<PathCase> {};

// A 1 kHz tone entering a row of another rate reaches the mixer's own row
// at its frequency, without gaps or repeats from the converters' bookkeeping.
TEST_P(ConversionPath, ToneKeepsItsFrequencyAndIsClean)
{
    const PathCase& c = GetParam();
    CMixerNode* mixer = Mixer(c.mixerRate, 2, MixerRoleMain);
    Tone(mixer, 1000.0, c.sourceRate);
    std::vector<float> out;
    std::vector<float> left(1024), right(1024);
    for (int frame = 0; frame < 400; ++frame) {
        Frame(mixer);
        LONG valid = 0;
        const LONG frames = mixer->ReadPair(AUDIO_PAIR{left.data(), right.data(), &valid}, 0, 0);
        ASSERT_EQ(valid, 1) << frame;
        out.insert(out.end(), left.begin(), left.begin() + frames);
    }
    double amplitude = 0;
    const double snr = SineSnrDb(out, 4096, 1000.0 / c.mixerRate, &amplitude);
    RecordProperty("snr_db", std::to_string(snr));
    EXPECT_NEAR(amplitude, 0.5, 0.005);
    EXPECT_GT(snr, 90.0) << c.mixerRate << " from " << c.sourceRate;
}

INSTANTIATE_TEST_SUITE_P(Rows, ConversionPath,
                         ::testing::Values(PathCase{48000, 44100}, PathCase{48000, 11025}, PathCase{48000, 96000},
                                           PathCase{96000, 44100}, PathCase{192000, 44100}, PathCase{44100, 48000},
                                           PathCase{44100, 192000}, PathCase{44100, 22050}));

TEST_F(MixerTest, SubmixRowFramesFollowTheConverterFill)
{
    CMixerNode* mixer = Mixer(48000, 2, MixerRoleMain);
    mixer->Bus(2, 0)->m_ConvHeld = 59;
    EXPECT_EQ(mixer->SubmixFrames44(128), 64u);
    mixer->Bus(2, 0)->m_ConvHeld = 58;
    EXPECT_EQ(mixer->SubmixFrames44(128), 128u);
    CMixerNode* mixer44 = Mixer(44100, 2, MixerRoleMain);
    EXPECT_EQ(mixer44->SubmixFrames44(128), 128u);
    mixer44->Bus(3, 0)->m_ConvHeld = 10;
    EXPECT_EQ(mixer44->SubmixFrames48(128), 256u);
    mixer44->Bus(3, 0)->m_ConvHeld = 11;
    EXPECT_EQ(mixer44->SubmixFrames48(128), 128u);
}

// A 44.1 kHz input that stops and starts again (silences of one to many
// frames): the 48 kHz row carries the double-precision conversion of what
// the 44.1 kHz row held, every output of a silent pass zero, no output
// lost, repeated or left over from an earlier stretch.
TEST_F(MixerTest, RowThatFallsSilentKeepsTimeAndResumesCleanly)
{
    CMixerNode* mixer = Mixer(48000, 2, MixerRoleMain);
    CTestToneSource* source = Tone(mixer, 1234.5, 44100);
    const struct {
        bool live;
        int frames;
    } stretches[] = {{true, 40}, {false, 25}, {true, 30}, {false, 1}, {true, 9}, {false, 3}, {true, 20}};
    std::vector<double> held;      // what the 44.1 kHz row carried, pass after pass
    std::vector<bool> heldLive;    // per sample: its pass was live
    std::vector<float> out[2];
    std::vector<float> left(1024), right(1024);
    for (const auto& stretch : stretches) {
        if (stretch.live)
            source->m_Sink->Start();
        else
            source->m_Sink->Stop();
        for (int frame = 0; frame < stretch.frames; ++frame) {
            Frame(mixer);
            const CMixerBus* row44 = mixer->Bus(2, 0);
            ASSERT_EQ(row44->m_Valid != 0, stretch.live);
            for (ULONG i = 0; i < row44->Frames(); ++i) {
                held.push_back(row44->m_Valid ? row44->Left()[i] : 0.0);
                heldLive.push_back(row44->m_Valid != 0);
            }
            LONG valid = 0;
            LONG frames = mixer->ReadPair(AUDIO_PAIR{left.data(), right.data(), &valid}, 0, 0);
            if (!valid) {
                frames = 128;
                std::fill(left.begin(), left.begin() + frames, 0.0f);
                std::fill(right.begin(), right.begin() + frames, 0.0f);
            }
            ASSERT_EQ(frames, 128);
            out[0].insert(out[0].end(), left.begin(), left.begin() + frames);
            out[1].insert(out[1].end(), right.begin(), right.begin() + frames);
        }
    }
    // The converter's walk over the whole stream: 160 phases per input,
    // 147 per output (44100 : 48000).
    constexpr ULONG kStep44To48 = 147;
    LONG position = 0;
    ULONG phase = 0;
    size_t checked = 0, nonZero = 0;
    for (size_t k = 0; k < out[0].size() && static_cast<size_t>(position) < held.size(); ++k) {
        double want = 0.0;
        if (heldLive[position])
            for (ULONG t = 0; t < kTaps44To48; ++t) {
                const LONG at = position - static_cast<LONG>(kTaps44To48 - 1) + static_cast<LONG>(t);
                if (at >= 0)
                    want += double(g_Polyphase44To48[phase][t]) * held[at];
            }
        ASSERT_NEAR(out[0][k], want, 1e-5) << "output " << k;
        ASSERT_NEAR(out[1][k], -want, 1e-5) << "output " << k;
        if (want != 0.0)
            ++nonZero;
        ++checked;
        phase += kStep44To48;
        while (phase >= kPhases44To48) {
            phase -= kPhases44To48;
            ++position;
        }
    }
    EXPECT_GT(checked, 120u * 128u);
    EXPECT_GT(nonZero, 90u * 128u);
}

TEST_F(MixerTest, ConnectionNeverStartedIsNotReadAndLeavesTheReaderAlone)
{
    CMixerNode* mixer = Mixer(48000, 2, MixerRoleMain);
    CTestToneSource* source = Tone(mixer, 1000.0, 48000, false);
    Frame(mixer);
    EXPECT_EQ(source->m_Reads, 0u);
    float left[4] = {7, 7, 7, 7}, right[4] = {7, 7, 7, 7};
    LONG valid = 0;
    EXPECT_EQ(mixer->ReadPair(AUDIO_PAIR{left, right, &valid}, 0, 0), 0);
    EXPECT_EQ(valid, 0);
    EXPECT_EQ(left[0], 7.0f);
}

TEST_F(MixerTest, PairReadsCopyOrAddAndMapColumnsToPairs)
{
    CMixerNode* mixer = Mixer(48000, 6, MixerRoleMain);
    for (ULONG column = 0; column < 3; ++column) {
        CMixerBus* bus = mixer->Bus(3, column);
        bus->SetFrames(4);
        for (ULONG i = 0; i < 4; ++i) {
            bus->Left()[i] = static_cast<float>(10 * column + 1);
            bus->Right()[i] = static_cast<float>(10 * column + 2);
        }
        bus->m_Valid = 1;
    }
    float buf[6][4] = {};
    LONG valid[3] = {};
    const AUDIO_PAIR p1{buf[0], buf[1], &valid[0]}, p2{buf[2], buf[3], &valid[1]}, p3{buf[4], buf[5], &valid[2]};
    mixer->ReadThreePairs(p1, p2, p3, 4, 0);
    EXPECT_EQ(buf[0][0], 1.0f);
    EXPECT_EQ(buf[2][0], 21.0f);  // column 2 (centre) into the second pair
    EXPECT_EQ(buf[4][0], 11.0f);  // column 1 into the third
    EXPECT_EQ(valid[0] + valid[1] + valid[2], 3);
    mixer->ReadTwoPairs(p1, p2, 4, 0);
    EXPECT_EQ(buf[0][3], 2.0f);   // added the second time
    EXPECT_EQ(buf[2][3], 32.0f);  // 21 + column 1's 11
    // An inactive bus delivers nothing.
    mixer->Bus(3, 0)->m_Valid = 0;
    LONG fresh = 0;
    float untouched[4] = {5, 5, 5, 5};
    mixer->ReadPair(AUDIO_PAIR{untouched, untouched, &fresh}, 4, 0);
    EXPECT_EQ(fresh, 0);
    EXPECT_EQ(untouched[0], 5.0f);
}

TEST_F(MixerTest, BusComingBackStartsFromSilentHistory)
{
    CMixerNode* mixer = Mixer(48000, 2, MixerRoleMain);
    CMixerBus* bus = mixer->Bus(3, 0);
    float out[256];
    LONG valid = 0;
    bus->SetFrames(128);
    for (ULONG i = 0; i < 128; ++i)
        bus->Left()[i] = 1.0f;
    bus->m_Valid = 1;
    bus->ReadInto(AUDIO_PAIR{out, out, &valid});
    bus->AdvanceHistory();
    bus->m_Valid = 0;
    bus->ReadInto(AUDIO_PAIR{out, out, &valid});
    bus->m_Valid = 1;
    bus->ReadInto(AUDIO_PAIR{out, out, &valid});
    for (ULONG i = 1; i <= kBusHistory; ++i)
        EXPECT_EQ(bus->Left()[-static_cast<LONG>(i)], 0.0f);
}

TEST_F(MixerTest, FocusScalesTheMainCentreByTheFocusLevel)
{
    m_Params->m_FocusSwitch = 1;
    m_Params->m_FocusLevel = -600;
    CMixerNode* mixer = Mixer(48000, 6, MixerRoleMain);
    Tone(mixer, 1000.0, 48000);
    Frame(mixer);
    const float* front = mixer->Channel(0);
    const float* centre = mixer->Channel(2);
    EXPECT_NEAR(centre[10] / front[10], 0.501, 0.001);
}

// A voice joins a mixer through a 3D node made for it: refused for a width
// or rate the mixer has no row for; otherwise the node is an input of the
// format's row, with its outputs by the mixer's role, and leaves the row
// when it goes.
TEST_F(MixerTest, AVoiceJoinsThroughANodeOfItsRowOrIsRefused)
{
    const struct {
        const char* name;
        ULONG mixerRate, role, speakerConfig, graphChannels;
        WAVEFORMATEX format;
        LONG positional;
        HRESULT result;
        ULONG outputs;
    } cases[] = {
        {"24 bits", 48000, MixerRoleMain, 4, 8, {WAVE_FORMAT_PCM, 2, 48000, 288000, 6, 24, 0}, 0, DSERR_ALLOCATED, 0},
        {"32 kHz", 48000, MixerRoleMain, 4, 8, {WAVE_FORMAT_PCM, 2, 32000, 128000, 4, 16, 0}, 0, DSERR_ALLOCATED, 0},
        {"96 kHz on a 48 kHz row set", 48000, MixerRoleMain, 4, 8, {WAVE_FORMAT_PCM, 2, 96000, 384000, 4, 16, 0}, 0,
         S_OK, 2},
        {"submix rows end at 44.1 kHz", 44100, MixerRoleSubmix44, 4, 8, {WAVE_FORMAT_PCM, 1, 48000, 96000, 2, 16, 0},
         1, DSERR_ALLOCATED, 0},
        {"main: the voice's channels", 48000, MixerRoleMain, 4, 8, {WAVE_FORMAT_PCM, 6, 48000, 576000, 12, 16, 0}, 0,
         S_OK, 6},
        {"output rate: two", 48000, MixerRoleOutputRate, 4, 8, {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 32, 0}, 0,
         S_OK, 2},
        {"submix, 3D, 7.1: front and rear pairs", 44100, MixerRoleSubmix44, 7, 8,
         {WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0}, 1, S_OK, 4},
        {"submix, 3D, stereo: the rear pair too", 44100, MixerRoleSubmix44, 4, 8,
         {WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0}, 1, S_OK, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMixerNode* mixer = Mixer(c.mixerRate, 8, c.role);
        CTestToneSource voice(1000, c.format.nSamplesPerSec, 0.5f);
        C3DVoiceNode* node = nullptr;
        EXPECT_EQ(mixer->ConnectVoice(&node, &voice, &c.format, c.positional, c.speakerConfig, c.graphChannels),
                  c.result);
        if (FAILED(c.result)) {
            EXPECT_EQ(node, nullptr);
            continue;
        }
        ASSERT_NE(node, nullptr);
        const ULONG row = c.format.nSamplesPerSec == 44100 ? 2 : c.format.nSamplesPerSec == 48000 ? 3 : 4;
        EXPECT_EQ(mixer->Bus(row, 0)->InputCount(), 1u);
        EXPECT_EQ(node->Outputs(), c.outputs);
        node->SetSink(nullptr);  // the voice's release of its node
        EXPECT_EQ(node->Release(), 0u);
        EXPECT_EQ(mixer->Bus(row, 0)->InputCount(), 0u);
    }
}

TEST_F(MixerTest, CrossfeedFeedsTheOtherChannelDelayedAndFiltered)
{
    CMixerBus bus(m_Params, MixerRoleSubmix44, 44100);
    ASSERT_EQ(bus.Init(nullptr), S_OK);
    bus.SetFrames(32);
    for (ULONG i = 0; i < 32; ++i)
        bus.Left()[i] = bus.Right()[i] = 0.0f;
    bus.Left()[0] = 1.0f;
    bus.ProcessCrossfeed();
    for (ULONG i = 0; i < 10; ++i)
        EXPECT_EQ(bus.Right()[i], 0.0f) << i;
    EXPECT_FLOAT_EQ(bus.Right()[10], -0.066162109375f);
    // The four-output word keeps cross-feed off for every layout.
    bus.SetCrossfeedEnable(4);
    EXPECT_FALSE(bus.CrossfeedEnabled());
}

// A speech-clarity stage that doubles the signal.
struct DoublingStage : IVoiceClarity {
    LONG GetLevel() override { return level; }
    VOID SetLevel(LONG l) override { level = l; }
    LONG GetNoiseSuppressionLevel() override { return 0; }
    VOID SetNoiseSuppressionLevel(LONG) override {}
    VOID Process(float* const* in, ULONG count, float* const*, ULONG, ULONG frames) override
    {
        for (ULONG c = 0; c < count; ++c)
            for (ULONG i = 0; i < frames; ++i)
                in[c][i] *= 2.0f;
    }
    VOID Destroy() override { ++destroyed; }
    LONG level = -1;
    int destroyed = 0;
};

DoublingStage g_Stage;

ULONG CreateDoublingStage(ULONG, ULONG, IVoiceClarity** stage)
{
    *stage = &g_Stage;
    return 1;
}

TEST_F(MixerTest, SpeechClarityStaysDryFourFramesThenFadesIn)
{
    static const ENGINE_NEIGHBOUR_SERVICES services = {nullptr, CreateDoublingStage, nullptr, nullptr,
                                                       nullptr, nullptr,             nullptr};
    EngineSetNeighbourServices(&services);
    CMixerNode* mixer = Mixer(48000, 2, MixerRoleOutputRate);
    auto* source = new CTestToneSource(0.0, 48000, 0.0f);
    source->AddRef();
    ASSERT_EQ(mixer->ConnectInput(source, 48000, 0, 0), S_OK);
    source->m_Sink->Start();
    m_Sources.push_back(source);
    m_Params->m_VoiceClarityEnable = 1;
    std::vector<float> gains;
    for (int frame = 0; frame < 7; ++frame) {
        // Constant input 0.25 (a DC "tone" of phase 0.25 cycles at amplitude 0.25).
        source->m_Amplitude = 0.25f;
        source->m_Phase = 0.25;
        mixer->RenderFrame(kPassReset | kFrameCommit, 128);
        gains.push_back(mixer->Channel(0)[127] / 0.25f);
    }
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_NEAR(gains[frame], 1.0, 1e-5) << frame;
    EXPECT_NEAR(gains[4], 1.0 + 127.0 / 128.0, 1e-4);  // cross-fade frame
    EXPECT_NEAR(gains[5], 2.0, 1e-5);
    EXPECT_EQ(g_Stage.level, m_Params->m_VoiceClarityLevel);
}

}  // namespace

namespace {

TEST(VoiceOutputChannelsTest, ByRoleAndLayout)
{
    struct {
        ULONG role, formatChannels, config, graphChannels, expected;
    } cases[] = {
        {MixerRoleMain, 1, 7, 8, 1},          {MixerRoleEightChannelA, 8, 4, 8, 8}, {MixerRoleOutputRate, 6, 7, 8, 2},
        {MixerRoleSubmix44, 2, 3, 8, 4},      {MixerRoleSubmix44, 2, 19, 8, 4},     {MixerRoleSubmix44, 2, 6, 8, 6},
        {MixerRoleSubmix44, 2, 7, 8, 8},      {MixerRoleSubmix44, 2, 7, 6, 6},      {MixerRoleReverb, 2, 1, 8, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMixerNode::VoiceOutputChannels(c.role, c.formatChannels, c.config, c.graphChannels), c.expected)
            << c.role << " " << c.config;
}

}  // namespace

#include "RenderTryLock.h"

namespace {

TEST(RenderTryLockTest, TryFailsWhileHeldAndSucceedsAfterRelease)
{
    CRenderTryLock lock;
    ASSERT_TRUE(lock.TryAcquire());
    EXPECT_FALSE(lock.TryAcquire());
    lock.Release();
    EXPECT_TRUE(lock.TryAcquire());
    lock.Release();
}

TEST_F(MixerTest, FetchWritesZerosForAnInactiveBusAndSamplesForAnActiveOne)
{
    CMixerNode* mixer = Mixer(48000, 8, MixerRoleMain);
    std::vector<float> storage(8 * 16, 9.0f);
    float* buffers[8];
    for (int i = 0; i < 8; ++i)
        buffers[i] = storage.data() + 16 * i;
    CMixerBus* column2 = mixer->Bus(3, 2);
    column2->SetFrames(16);
    for (int i = 0; i < 16; ++i)
        column2->Left()[i] = 3.0f;
    column2->m_Valid = 1;
    ASSERT_EQ(mixer->FetchFourPairs(buffers, 16), S_OK);
    EXPECT_EQ(buffers[0][15], 0.0f);  // column 0 inactive
    EXPECT_EQ(buffers[4][15], 3.0f);  // column 2 in the third pair of the record
    EXPECT_EQ(buffers[7][0], 0.0f);
}

}  // namespace
