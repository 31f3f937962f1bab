#include "UsbStream10Render.h"

#include "headset/WavFile.h"
#include "nt/dbg.h"
#include "nt/sim.h"
#include "nt/verifier.h"
#include "support/StreamFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

using kx::test::AdvanceMs;
using kx::test::PcmFormat;
using kx::test::StreamBench;

namespace {

// The byte a test client writes at byte j of frame f: every frame differs
// from its neighbours, so a lost, doubled or shifted frame shows.
UCHAR ByteAt(ULONGLONG frame, ULONG j) { return UCHAR((frame * 2654435761ull >> 11) + j * 37 + (frame >> 3)); }

// A render client: fills what the stream asks with ByteAt and remembers
// the sizes it was asked for.
struct RenderClient {
    ULONG blockAlign = 4;
    std::atomic<ULONGLONG> framesSent{0};
    std::atomic<ULONG> bytesDone{0};
    std::atomic<ULONG> formatNotices{0};
    std::atomic<ULONG> restartNotices{0};
    bool keepRequests = false;
    PSTREAMCLIENT handle = nullptr;  // codes 2 and 3 addressed to another client are not ours
    std::mutex lock;
    std::vector<ULONG> requestFrames;

    static VOID Callback(PVOID context, PVOID argument1, PVOID)
    {
        auto* self = static_cast<RenderClient*>(context);
        auto* n = static_cast<StreamNotification*>(argument1);
        if (n->context && self->handle && n->context != self->handle)
            return;
        switch (n->code) {
        case StreamNotifyRenderData: {
            auto* data = static_cast<UCHAR*>(n->data);
            ULONG frames = n->bytes / self->blockAlign;
            ULONGLONG first = self->framesSent.load();
            for (ULONG f = 0; f < frames; ++f)
                for (ULONG j = 0; j < self->blockAlign; ++j)
                    data[f * self->blockAlign + j] = ByteAt(first + f, j);
            self->framesSent += frames;
            if (self->keepRequests) {
                std::lock_guard<std::mutex> g(self->lock);
                self->requestFrames.push_back(frames);
            }
            break;
        }
        case StreamNotifyBytesDone:
            self->bytesDone += 1;
            break;
        case StreamNotifyFormat:
            ++self->formatNotices;
            if (n->bytes & kStreamPeriodRestart)
                ++self->restartNotices;
            break;
        default:
            break;
        }
    }
};

struct StreamDeleter {
    void operator()(CUSBStream10Render* s) const { static_cast<IUSBStream*>(s)->Release(); }
};
using RenderPtr = std::unique_ptr<CUSBStream10Render, StreamDeleter>;

constexpr UCHAR kSurroundClock = 41;

RenderPtr NewRender(PUNKNOWN adapter, bool surround)
{
    auto* s = new (NonPagedPool, KX_POOL_TAG("Test")) CUSBStream10Render(nullptr);
    static_cast<IUSBStream*>(s)->AddRef();
    RenderPtr stream(s);
    EXPECT_EQ(s->InitUsbStream(StreamRender, adapter, 1, surround ? kSurroundClock : 0), STATUS_SUCCESS);
    if (surround) {
        for (ULONG rate : {44100u, 48000u, 96000u, 192000u}) {
            WAVEFORMATEXTENSIBLE f = PcmFormat(rate, 8, 16);
            EXPECT_EQ(s->AddAltFormat(1, &f, 0), STATUS_SUCCESS);
        }
    } else {
        for (ULONG rate : {48000u, 44100u}) {
            WAVEFORMATEXTENSIBLE f = PcmFormat(rate, 2, 16);
            EXPECT_EQ(s->AddAltFormat(1, &f, 0), STATUS_SUCCESS);
        }
    }
    return stream;
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        DbgLogClear();
    }
    void TearDown() override
    {
        // Nothing the streams allocate outlives them.
        for (ULONG tag : {kUsbStreamTag, kUrbTag, kSampleBufferTag, kStreamTag})
            EXPECT_EQ(NtPoolOutstandingBlocksWithTag(NT_POOL_OWNER_ANY, tag), 0u);
        EXPECT_EQ(NtSimLiveSystemThreadCount(), 0u);
    }
};

struct Session {
    PSTREAMCLIENT client = nullptr;
    ULONG period = 0, start = 0;
};

Session StartClient(CUSBStream10Render* s, RenderClient& c, const WAVEFORMATEXTENSIBLE& f, ULONG msPerTransfer)
{
    Session session;
    c.blockAlign = f.Format.nBlockAlign;
    EXPECT_EQ(s->RegisterClient(StreamClientPhysicalEndpoint, &f, msPerTransfer, 0, RenderClient::Callback, &c,
                                &session.client),
              STATUS_SUCCESS);
    c.handle = session.client;
    EXPECT_EQ(s->AcquireClient(session.client, &session.period, &session.start), STATUS_SUCCESS);
    ULONG flags = 0;
    EXPECT_EQ(s->StartClient(session.client, session.start, &flags), STATUS_SUCCESS);
    return session;
}

void EndClient(CUSBStream10Render* s, Session& session)
{
    EXPECT_EQ(s->StopClient(session.client), STATUS_SUCCESS);
    EXPECT_EQ(s->ReleaseClient(session.client), STATUS_SUCCESS);
    EXPECT_EQ(s->UnregisterClient(session.client), STATUS_SUCCESS);
}

}  // namespace

TEST_F(RenderTest, FullSpeedPacketsFollowTheNominalRate)
{
    // 44.1 kHz at full speed: nine packets of 44 frames and one of 45 in
    // every ten; 48 kHz: 48 every time.
    for (ULONG rate : {44100u, 48000u}) {
        headset::Fixture fixture = headset::StereoHeadset();
        fixture.settings.ppm = 0;
        StreamBench bench(fixture);
        ASSERT_TRUE(bench.Started());
        RenderPtr stream = NewRender(bench.Adapter(), false);
        RenderClient client;
        client.keepRequests = true;
        Session session = StartClient(stream.get(), client, PcmFormat(rate, 2, 16), 1);
        AdvanceMs(2000);
        EndClient(stream.get(), session);
        std::vector<ULONG> frames;
        {
            std::lock_guard<std::mutex> g(client.lock);
            frames = client.requestFrames;
        }
        ASSERT_GE(frames.size(), 1000u);
        ULONG base = rate / 1000;
        for (size_t i = 0; i + 10 <= frames.size(); i += 10) {
            ULONG big = 0, total = 0;
            for (size_t k = i; k < i + 10; ++k) {
                EXPECT_TRUE(frames[k] == base || frames[k] == base + 1) << rate << " packet " << k;
                big += frames[k] == base + 1;
                total += frames[k];
            }
            ASSERT_EQ(total, rate / 100) << rate << " packets " << i << ".." << i + 9;
            ASSERT_EQ(big, rate % 1000 / 100) << rate;
        }
    }
}

TEST_F(RenderTest, FullSpeedPacketsFollowTheFeedbackOfAnOffsetClock)
{
    // With the headset clock 500 ppm off, every thousand packets carry the
    // device's rate (to a frame) once the first feedback value arrived.
    struct Case {
        ULONG rate;
        double ppm;
    };
    for (Case c : {Case{44100, 500}, Case{44100, -500}, Case{48000, 500}, Case{48000, -500}}) {
        headset::Fixture fixture = headset::StereoHeadset();
        fixture.settings.ppm = c.ppm;
        StreamBench bench(fixture);
        ASSERT_TRUE(bench.Started());
        RenderPtr stream = NewRender(bench.Adapter(), false);
        RenderClient client;
        client.keepRequests = true;
        Session session = StartClient(stream.get(), client, PcmFormat(c.rate, 2, 16), 1);
        AdvanceMs(5000);
        EndClient(stream.get(), session);
        std::vector<ULONG> frames;
        {
            std::lock_guard<std::mutex> g(client.lock);
            frames = client.requestFrames;
        }
        ASSERT_GE(frames.size(), 4000u);
        double expected = c.rate * (1.0 + c.ppm * 1e-6) / 1000.0 * 1000.0;
        for (size_t i = 100; i + 1000 <= frames.size(); i += 1000) {
            ULONG total = 0;
            for (size_t k = i; k < i + 1000; ++k)
                total += frames[k];
            EXPECT_NEAR(double(total), expected, 1.0) << c.rate << " " << c.ppm << " packets from " << i;
        }
    }
}

TEST_F(RenderTest, HeadsetReceivesExactlyTheSamplesSent)
{
    headset::Fixture fixture = headset::StereoHeadset();
    StreamBench bench(fixture);
    ASSERT_TRUE(bench.Started());
    std::string path = kx::test::TempPath("render.wav");
    bench.Headset().SetRecordPath(1, path);
    RenderPtr stream = NewRender(bench.Adapter(), false);
    RenderClient client;
    Session session = StartClient(stream.get(), client, PcmFormat(44100, 2, 16), 10);
    AdvanceMs(20000);
    EndClient(stream.get(), session);
    bench.Headset().FlushRecordings();
    headset::WavData wav;
    std::string error;
    ASSERT_TRUE(headset::ReadWav(path, &wav, &error)) << error;
    std::remove(path.c_str());
    ASSERT_EQ(wav.Frames(), client.framesSent.load());
    ULONG mismatches = 0;
    for (ULONGLONG f = 0; f < wav.Frames(); ++f)
        for (ULONG j = 0; j < 4; ++j)
            mismatches += wav.bytes[f * 4 + j] != ByteAt(f, j);
    EXPECT_EQ(mismatches, 0u);
}

namespace {

enum SoakDevice { Stereo, Surround, Tone };

struct SoakCase {
    const char* name;
    SoakDevice device;
    ULONG rate;
    double ppm;
    UCHAR interval;  // high speed: bInterval of the data endpoint
    ULONG seconds;
};

std::string SoakName(const ::testing::TestParamInfo<SoakCase>& info) { return info.param.name; }

class RenderSoakTest : public RenderTest, public ::testing::WithParamInterface<SoakCase> {};

}  // namespace

TEST_P(RenderSoakTest, StreamsWithoutGapsAndFollowsTheDeviceClock)
{
    const SoakCase& c = GetParam();
    const bool surround = c.device == Surround;
    headset::Fixture fixture = surround         ? headset::SurroundHeadset()
                               : c.device == Tone ? headset::ToneControlDevice()
                                                  : headset::StereoHeadset();
    fixture.settings.ppm = c.ppm;
    WAVEFORMATEXTENSIBLE format = PcmFormat(c.rate, surround ? 8 : 2, 16);
    if (surround && c.interval != 1) {
        ULONG packetsPerSecond = 8000 >> (c.interval - 1);
        USHORT maxPacket = USHORT((c.rate / packetsPerSecond + 1) * format.Format.nBlockAlign);
        ASSERT_TRUE(kx::test::PatchEndpoint(fixture, 1, 1, 0x01, c.interval, maxPacket));
    }
    StreamBench bench(fixture);
    ASSERT_TRUE(bench.Started());
    RenderPtr stream = NewRender(bench.Adapter(), surround);
    RenderClient client;
    Session session = StartClient(stream.get(), client, format, 10);
    ASSERT_EQ(stream->GetState(), UsbStreamRunning);
    AdvanceMs(ULONGLONG(c.seconds) * 1000);
    double expectedHz = c.rate * (1.0 + c.ppm * 1e-6);
    double measuredHz = double(stream->GetEffectiveRateMilliHz()) / 1000.0;
    EndClient(stream.get(), session);
    headset::SinkCounters sink = bench.Headset().Sink(1);
    EXPECT_EQ(sink.frames, client.framesSent.load());
    EXPECT_EQ(sink.underruns, 0u);
    EXPECT_EQ(sink.overruns, 0u);
    EXPECT_EQ(sink.discontinuities, 0u);
    EXPECT_EQ(sink.malformedPackets, 0u);
    // An adaptive endpoint has no feedback: it follows the host's nominal rate.
    if (c.device == Tone) {
        EXPECT_EQ(stream->GetFeedbackReads(), 0u);
    } else {
        EXPECT_GT(stream->GetFeedbackReads(), 0u);
    }
    // The packets follow the rate the feedback endpoint reports (within
    // one step of its fixed-point value).
    EXPECT_NEAR(measuredHz, expectedHz, 0.15);
    EXPECT_EQ(stream->GetCounters().transferErrors, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Headsets, RenderSoakTest,
    ::testing::Values(SoakCase{"stereo_44k1_slow", Stereo, 44100, -500, 1, 600},
                      SoakCase{"stereo_44k1_nominal", Stereo, 44100, 0, 1, 600},
                      SoakCase{"stereo_44k1_fast", Stereo, 44100, 500, 1, 600},
                      SoakCase{"stereo_48k_slow", Stereo, 48000, -500, 1, 600},
                      SoakCase{"stereo_48k_nominal", Stereo, 48000, 0, 1, 600},
                      SoakCase{"stereo_48k_fast", Stereo, 48000, 500, 1, 600},
                      SoakCase{"tone_48k_adaptive", Tone, 48000, 0, 1, 600},
                      SoakCase{"surround_44k1_slow", Surround, 44100, -500, 1, 600},
                      SoakCase{"surround_48k_nominal", Surround, 48000, 0, 1, 600},
                      SoakCase{"surround_96k_fast", Surround, 96000, 500, 1, 600},
                      // The other clock offsets at high speed, one simulated minute each.
                      SoakCase{"surround_44k1_nominal", Surround, 44100, 0, 1, 60},
                      SoakCase{"surround_44k1_fast", Surround, 44100, 500, 1, 60},
                      SoakCase{"surround_48k_slow", Surround, 48000, -500, 1, 60},
                      SoakCase{"surround_48k_fast", Surround, 48000, 500, 1, 60},
                      SoakCase{"surround_96k_slow", Surround, 96000, -500, 1, 60},
                      SoakCase{"surround_96k_nominal", Surround, 96000, 0, 1, 60},
                      SoakCase{"surround_48k_interval2_fast", Surround, 48000, 500, 2, 60},
                      SoakCase{"surround_48k_interval3_slow", Surround, 48000, -500, 3, 60},
                      SoakCase{"surround_48k_interval4_nominal", Surround, 48000, 0, 4, 60}),
    SoakName);

TEST_F(RenderTest, StopReturnsOnceEveryTransferInFlightCompleted)
{
    StreamBench bench(headset::StereoHeadset());
    ASSERT_TRUE(bench.Started());
    RenderPtr stream = NewRender(bench.Adapter(), false);
    RenderClient client;
    Session session = StartClient(stream.get(), client, PcmFormat(48000, 2, 16), 10);
    AdvanceMs(1000);
    ULONGLONG before = NtSimNow();
    EXPECT_EQ(stream->StopClient(session.client), STATUS_SUCCESS);
    ULONGLONG stoppedMs = (NtSimNow() - before) / 10000;
    // Ten transfers of 10 ms were queued: the last completion ends the wait.
    EXPECT_LE(stoppedMs, 110u);
    EXPECT_FALSE(DbgLogContains("still outstanding"));
    EXPECT_EQ(stream->GetState(), UsbStreamOpen);
    EXPECT_EQ(stream->ReleaseClient(session.client), STATUS_SUCCESS);
    EXPECT_EQ(stream->UnregisterClient(session.client), STATUS_SUCCESS);
}

TEST_F(RenderTest, TransferErrorsRecoverAndStreamingResumes)
{
    const USBD_STATUS faults[] = {USBD_STATUS_XACT_ERROR, USBD_STATUS_CRC, USBD_STATUS_DEV_NOT_RESPONDING,
                                  USBD_STATUS_ISOCH_REQUEST_FAILED};
    for (USBD_STATUS fault : faults) {
        DbgLogClear();
        StreamBench bench(headset::StereoHeadset());
        ASSERT_TRUE(bench.Started());
        RenderPtr stream = NewRender(bench.Adapter(), false);
        RenderClient client;
        Session session = StartClient(stream.get(), client, PcmFormat(44100, 2, 16), 10);
        AdvanceMs(1000);
        bench.Port()->FailTransfer(3, fault);
        AdvanceMs(1000);
        headset::SinkCounters afterRecovery = bench.Headset().Sink(1);
        AdvanceMs(2000);
        headset::SinkCounters later = bench.Headset().Sink(1);
        UsbStreamCounters counters = stream->GetCounters();
        EndClient(stream.get(), session);
        EXPECT_GE(counters.transferErrors, 1u) << std::hex << fault;
        EXPECT_GE(counters.recoveries, 1u) << std::hex << fault;
        EXPECT_EQ(counters.portCycles, 0u);
        EXPECT_TRUE(DbgLogContains("Enter CUSBStream::RecoverFromError"));
        EXPECT_TRUE(DbgLogContains("Render RecoverStart = 0"));
        EXPECT_GE(client.restartNotices.load(), 2u);
        // Two more seconds of audio reached the headset after the recovery.
        // Two more seconds of audio reached the headset after the recovery,
        // without a gap (the recovery's own gap came before).
        EXPECT_NEAR(double(later.frames - afterRecovery.frames), 88200.0, 500.0) << std::hex << fault;
        EXPECT_EQ(later.underruns, afterRecovery.underruns) << std::hex << fault;
        EXPECT_EQ(later.discontinuities, afterRecovery.discontinuities) << std::hex << fault;
    }
}

TEST_F(RenderTest, UnplugMidStreamEndsInACleanStop)
{
    ULONG violations = NtVerifierViolationCount();
    StreamBench bench(headset::StereoHeadset());
    ASSERT_TRUE(bench.Started());
    RenderPtr stream = NewRender(bench.Adapter(), false);
    RenderClient client;
    Session session = StartClient(stream.get(), client, PcmFormat(48000, 2, 16), 10);
    AdvanceMs(1000);
    ASSERT_EQ(bench.Port()->Unplug(), STATUS_SUCCESS);
    AdvanceMs(1000);
    EXPECT_TRUE(stream->IsDeviceGone());
    EndClient(stream.get(), session);
    EXPECT_EQ(stream->GetState(), UsbStreamClosed);
    stream.reset();
    EXPECT_EQ(NtVerifierViolationCount(), violations);
}

namespace {

// Swaps the front pair and halves every channel.
class CSwapHalfNode : public IStreamProcessingNode, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    CSwapHalfNode() : CUnknown(nullptr) {}
    STDMETHODIMP Process(const WAVEFORMATEXTENSIBLE*, FLOAT* const* channels, ULONG count, ULONG frames) override
    {
        for (ULONG f = 0; f < frames; ++f) {
            std::swap(channels[0][f], channels[1][f]);
            for (ULONG c = 0; c < count; ++c)
                channels[c][f] *= 0.5f;
        }
        return STATUS_SUCCESS;
    }
    STDMETHODIMP Reset() override { return ++m_resets, STATUS_SUCCESS; }
    STDMETHODIMP_(BOOLEAN) IsActive() override { return TRUE; }
    ULONG m_resets = 0;
};

NTSTATUS CSwapHalfNode::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!IsEqualIID(iid, IID_IStreamProcessingNode))
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    *object = static_cast<IStreamProcessingNode*>(this);
    AddRef();
    return STATUS_SUCCESS;
}

// A client that writes a ramp: left +8 f, right -8 f (f modulo 1000).
VOID RampClient(PVOID context, PVOID argument1, PVOID)
{
    auto* n = static_cast<StreamNotification*>(argument1);
    auto* next = static_cast<ULONGLONG*>(context);
    if (n->code != StreamNotifyRenderData)
        return;
    auto* samples = static_cast<SHORT*>(n->data);
    for (ULONG f = 0; f < n->bytes / 4; ++f, ++*next) {
        samples[2 * f] = SHORT(*next % 1000 * 8);
        samples[2 * f + 1] = SHORT(-SHORT(*next % 1000 * 8));
    }
}

}  // namespace

TEST_F(RenderTest, ProcessingNodesShapeWhatTheHeadsetReceives)
{
    StreamBench bench(headset::StereoHeadset());
    ASSERT_TRUE(bench.Started());
    std::string path = kx::test::TempPath("nodes.wav");
    bench.Headset().SetRecordPath(1, path);
    RenderPtr stream = NewRender(bench.Adapter(), false);
    auto* node = new (NonPagedPool, KX_POOL_TAG("Test")) CSwapHalfNode;
    node->AddRef();
    ASSERT_EQ(stream->AddProcessingNode(node), STATUS_SUCCESS);
    WAVEFORMATEXTENSIBLE format = PcmFormat(48000, 2, 16);
    ULONGLONG next = 0;
    PSTREAMCLIENT client = nullptr;
    ULONG period = 0, start = 0, flags = 0;
    ASSERT_EQ(stream->RegisterClient(StreamClientWaveStream, &format, 10, 0, RampClient, &next, &client),
              STATUS_SUCCESS);
    ASSERT_EQ(stream->AcquireClient(client, &period, &start), STATUS_SUCCESS);
    ASSERT_EQ(stream->StartClient(client, start, &flags), STATUS_SUCCESS);
    AdvanceMs(2000);
    ASSERT_EQ(stream->StopClient(client), STATUS_SUCCESS);
    EXPECT_EQ(node->m_resets, 1u);
    ASSERT_EQ(stream->ReleaseClient(client), STATUS_SUCCESS);
    ASSERT_EQ(stream->UnregisterClient(client), STATUS_SUCCESS);
    stream.reset();
    node->Release();
    bench.Headset().FlushRecordings();
    headset::WavData wav;
    std::string error;
    ASSERT_TRUE(headset::ReadWav(path, &wav, &error)) << error;
    std::remove(path.c_str());
    ASSERT_EQ(wav.Frames(), next);
    ULONG mismatches = 0;
    for (ULONGLONG f = 0; f < wav.Frames(); ++f) {
        LONG ramp = LONG(f % 1000 * 8);
        mismatches += headset::DecodeSample(wav.bytes.data() + f * 4, 2) != -ramp / 2;
        mismatches += headset::DecodeSample(wav.bytes.data() + f * 4 + 2, 2) != ramp / 2;
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST_F(RenderTest, SamplesAreNarrowedToTheDeviceWidth)
{
    // 32-bit containers with 24 valid bits go out in the device's
    // three-byte subslots (alternate setting 2 of the surround headset).
    StreamBench bench(headset::SurroundHeadset());
    ASSERT_TRUE(bench.Started());
    std::string path = kx::test::TempPath("narrow.wav");
    bench.Headset().SetRecordPath(1, path);
    auto* s = new (NonPagedPool, KX_POOL_TAG("Test")) CUSBStream10Render(nullptr);
    static_cast<IUSBStream*>(s)->AddRef();
    RenderPtr stream(s);
    ASSERT_EQ(s->InitUsbStream(StreamRender, bench.Adapter(), 1, kSurroundClock), STATUS_SUCCESS);
    WAVEFORMATEXTENSIBLE format = ks::MakeWaveFormat(48000, 8, 32, 24).WaveFormatExt;
    ASSERT_EQ(s->AddAltFormat(2, &format, 3), STATUS_SUCCESS);
    RenderClient client;
    Session session = StartClient(s, client, format, 10);
    AdvanceMs(2000);
    EndClient(s, session);
    stream.reset();
    bench.Headset().FlushRecordings();
    headset::WavData wav;
    std::string error;
    ASSERT_TRUE(headset::ReadWav(path, &wav, &error)) << error;
    std::remove(path.c_str());
    ASSERT_EQ(wav.format.bytesPerSample, 3);
    ASSERT_EQ(wav.Frames(), client.framesSent.load());
    EXPECT_EQ(bench.Headset().Sink(1).malformedPackets, 0u);
    ULONG mismatches = 0;
    for (ULONGLONG f = 0; f < wav.Frames(); ++f)
        for (ULONG c = 0; c < 8; ++c)
            for (ULONG b = 0; b < 3; ++b)
                mismatches += wav.bytes[f * 24 + c * 3 + b] != ByteAt(f, c * 4 + 1 + b);
    EXPECT_EQ(mismatches, 0u);
}

TEST_F(RenderTest, TheFirstRunningClientOwnsTheFormat)
{
    StreamBench bench(headset::StereoHeadset());
    ASSERT_TRUE(bench.Started());
    RenderPtr stream = NewRender(bench.Adapter(), false);
    RenderClient first, second;
    Session a = StartClient(stream.get(), first, PcmFormat(48000, 2, 16), 10);
    AdvanceMs(500);
    EXPECT_EQ(bench.Headset().StreamRate(1), 48000u);
    Session b = StartClient(stream.get(), second, PcmFormat(44100, 2, 16), 10);
    AdvanceMs(500);
    // The owner keeps the stream; the second client is told its format
    // stands but is not asked for data.
    EXPECT_EQ(second.framesSent.load(), 0u);
    EXPECT_EQ(ULONG(stream->GetCurrentFormat().Format.nSamplesPerSec), 48000u);
    EXPECT_EQ(stream->StopClient(a.client), STATUS_SUCCESS);
    ULONGLONG firstFrames = first.framesSent.load();
    AdvanceMs(1000);
    // The second client now owns the stream at its rate, from a restart.
    EXPECT_EQ(ULONG(stream->GetCurrentFormat().Format.nSamplesPerSec), 44100u);
    EXPECT_EQ(bench.Headset().StreamRate(1), 44100u);
    EXPECT_EQ(first.framesSent.load(), firstFrames);
    // One second of audio and the ten 10 ms transfers queued at the start.
    EXPECT_NEAR(double(second.framesSent.load()), 44100.0 + 4410.0, 100.0);
    EXPECT_GE(second.restartNotices.load(), 1u);
    EXPECT_EQ(stream->ReleaseClient(a.client), STATUS_SUCCESS);
    EXPECT_EQ(stream->UnregisterClient(a.client), STATUS_SUCCESS);
    EndClient(stream.get(), b);
    EXPECT_EQ(stream->GetState(), UsbStreamClosed);
    EXPECT_EQ(stream->UnregisterClient(a.client), STATUS_UNSUCCESSFUL);
}

namespace {

// The adapter's device with selections of alternate setting 0 failing a
// given number of times (a device that will not let go of its bandwidth).
class CStubbornDeviceIo : public IUSBDeviceIo, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    CStubbornDeviceIo(IUSBDeviceIo* inner, ULONG failures) : CUnknown(nullptr), m_inner(inner), m_failures(failures)
    {
        m_inner->AddRef();
    }
    ~CStubbornDeviceIo() override { m_inner->Release(); }
    STDMETHODIMP GetDeviceDescriptor(PUSB_DEVICE_DESCRIPTOR* d) override { return m_inner->GetDeviceDescriptor(d); }
    STDMETHODIMP GetConfigurationDescriptor(PUSB_CONFIGURATION_DESCRIPTOR* d) override
    {
        return m_inner->GetConfigurationDescriptor(d);
    }
    STDMETHODIMP SelectAlternateSetting(UCHAR number, UCHAR alternate, PUSBD_INTERFACE_INFORMATION* info) override
    {
        if (alternate == 0 && m_armed && m_failures) {
            --m_failures;
            ++m_refused;
            return STATUS_UNSUCCESSFUL;
        }
        return m_inner->SelectAlternateSetting(number, alternate, info);
    }
    STDMETHODIMP_(UCHAR) GetInterfaceNumber() override { return m_inner->GetInterfaceNumber(); }
    STDMETHODIMP_(BOOLEAN) IsHighSpeed() override { return m_inner->IsHighSpeed(); }
    STDMETHODIMP AllocateTransferIrp(PIRP* irp) override { return m_inner->AllocateTransferIrp(irp); }
    STDMETHODIMP CallLowerDriver(PIRP irp) override { return m_inner->CallLowerDriver(irp); }
    STDMETHODIMP SubmitUrbSynchronously(PURB urb) override { return m_inner->SubmitUrbSynchronously(urb); }
    STDMETHODIMP GetCurrentFrameNumber(ULONG* frame) override { return m_inner->GetCurrentFrameNumber(frame); }
    STDMETHODIMP CyclePort() override { return ++m_cycles, STATUS_SUCCESS; }
    STDMETHODIMP_(BOOLEAN) IsDeviceGone() override { return m_inner->IsDeviceGone(); }
    STDMETHODIMP_(void) PrepareUrbIrp(PIRP irp, PURB urb) override { m_inner->PrepareUrbIrp(irp, urb); }

    IUSBDeviceIo* m_inner;
    ULONG m_failures;
    bool m_armed = false;
    ULONG m_refused = 0;
    ULONG m_cycles = 0;
};

NTSTATUS CStubbornDeviceIo::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!IsEqualIID(iid, IID_IUSBDeviceIo))
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    *object = static_cast<IUSBDeviceIo*>(this);
    AddRef();
    return STATUS_SUCCESS;
}

}  // namespace

TEST_F(RenderTest, RecoveryRetriesZeroBandwidthThenCyclesThePort)
{
    struct Case {
        ULONG failures;
        ULONG cycles;
        const char* log;
    };
    const Case cases[] = {
        {3, 0, "Render RecoverStart = 0"},
        {kZeroBandwidthRetries, 1, "Render ReCyclicPort lCount == 50"},
    };
    for (const Case& c : cases) {
        DbgLogClear();
        StreamBench bench(headset::StereoHeadset());
        ASSERT_TRUE(bench.Started());
        IUSBDeviceIo* real = nullptr;
        ASSERT_EQ(bench.Adapter()->QueryInterface(IID_IUSBDeviceIo, reinterpret_cast<PVOID*>(&real)), STATUS_SUCCESS);
        auto* io = new (NonPagedPool, KX_POOL_TAG("Test")) CStubbornDeviceIo(real, c.failures);
        real->Release();
        static_cast<IUSBDeviceIo*>(io)->AddRef();
        {
            auto* s = new (NonPagedPool, KX_POOL_TAG("Test")) CUSBStream10Render(nullptr);
            static_cast<IUSBStream*>(s)->AddRef();
            RenderPtr stream(s);
            ASSERT_EQ(s->InitUsbStream(StreamRender, io, 1, 0), STATUS_SUCCESS);
            WAVEFORMATEXTENSIBLE format = PcmFormat(48000, 2, 16);
            ASSERT_EQ(s->AddAltFormat(1, &format, 0), STATUS_SUCCESS);
            RenderClient client;
            Session session = StartClient(s, client, format, 10);
            AdvanceMs(500);
            io->m_armed = true;
            bench.Port()->FailTransfer(2, USBD_STATUS_XACT_ERROR);
            AdvanceMs(7000);
            io->m_armed = false;
            EXPECT_EQ(io->m_refused, c.failures);
            EXPECT_EQ(io->m_cycles, c.cycles);
            EXPECT_EQ(s->GetCounters().portCycles, c.cycles);
            EXPECT_TRUE(DbgLogContains(c.log)) << c.log;
            if (c.cycles == 0) {
                headset::SinkCounters before = bench.Headset().Sink(1);
                AdvanceMs(1000);
                EXPECT_NEAR(double(bench.Headset().Sink(1).frames - before.frames), 48000.0, 100.0);
            }
            EndClient(s, session);
        }
        static_cast<IUSBDeviceIo*>(io)->Release();
    }
}

TEST_F(RenderTest, OpenThatRunsOutOfPoolUndoesEverything)
{
    // Transfer buffers, the sample buffer, and the nth allocation of the
    // open in turn: the open fails, the stream stays closed and holds
    // nothing, and the next open succeeds.
    struct Case {
        ULONG tag;
        ULONG nth;
    };
    const Case cases[] = {{kUrbTag, 0}, {kSampleBufferTag, 0}, {0, 1}, {0, 5}, {0, 12}, {0, 25}};
    for (const Case& c : cases) {
        StreamBench bench(headset::StereoHeadset());
        ASSERT_TRUE(bench.Started());
        RenderPtr stream = NewRender(bench.Adapter(), false);
        RenderClient client;
        WAVEFORMATEXTENSIBLE format = PcmFormat(48000, 2, 16);
        PSTREAMCLIENT handle = nullptr;
        ASSERT_EQ(stream->RegisterClient(StreamClientPhysicalEndpoint, &format, 10, 0, RenderClient::Callback,
                                         &client, &handle),
                  STATUS_SUCCESS);
        ULONG period = 0, start = 0;
        if (c.tag)
            NtVerifierFailAllocationsWithTag(c.tag, TRUE);
        else
            NtVerifierFailNthAllocation(c.nth);
        NTSTATUS status = stream->AcquireClient(handle, &period, &start);
        NtVerifierClearFaultInjection();
        EXPECT_EQ(status, STATUS_INSUFFICIENT_RESOURCES) << c.tag << " " << c.nth;
        EXPECT_EQ(stream->GetState(), UsbStreamClosed);
        for (ULONG tag : {kUrbTag, kSampleBufferTag})
            EXPECT_EQ(NtPoolOutstandingBlocksWithTag(NT_POOL_OWNER_ANY, tag), 0u) << c.tag << " " << c.nth;
        EXPECT_EQ(bench.Headset().CurrentAlternate(1), 0);
        ASSERT_EQ(stream->AcquireClient(handle, &period, &start), STATUS_SUCCESS);
        EXPECT_EQ(stream->ReleaseClient(handle), STATUS_SUCCESS);
        EXPECT_EQ(stream->UnregisterClient(handle), STATUS_SUCCESS);
    }
}
