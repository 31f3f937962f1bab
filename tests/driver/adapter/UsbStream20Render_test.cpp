#include "UsbStream20Render.h"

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

constexpr UCHAR kPlayback = 1;
constexpr UCHAR kClock = 0x29;

// The byte a client writes at byte j of frame f: a lost, doubled or shifted
// frame shows.
UCHAR ByteAt(ULONGLONG frame, ULONG j) { return UCHAR((frame * 2654435761ull >> 11) + j * 37 + (frame >> 3)); }

// A class 2.0 render stream that remembers the frames of every packet it
// sent, in order.
class CRecordingRender : public CUSBStream20Render {
public:
    CRecordingRender() : CUSBStream20Render(nullptr) {}
    STDMETHODIMP CompleteTransfer(PDEVICE_OBJECT device, PIRP irp, PVOID context) override
    {
        auto* slot = static_cast<TransferSlot*>(context);
        const _URB_ISOCH_TRANSFER& x = slot->urb->UrbIsochronousTransfer;
        const ULONG block = m_SubslotBytes ? m_CurrentFormat.Format.nChannels * m_SubslotBytes
                                           : m_CurrentFormat.Format.nBlockAlign;
        {
            std::lock_guard<std::mutex> g(lock);
            for (ULONG i = 0; i < x.NumberOfPackets && block; ++i)
                packetFrames.push_back(x.IsoPacket[i].Length / block);
        }
        return CUSBStream20Render::CompleteTransfer(device, irp, context);
    }
    std::vector<ULONG> Packets()
    {
        std::lock_guard<std::mutex> g(lock);
        return packetFrames;
    }

private:
    std::mutex lock;
    std::vector<ULONG> packetFrames;
};

struct StreamDeleter {
    void operator()(CRecordingRender* s) const { static_cast<IUSBStream*>(s)->Release(); }
};
using RenderPtr = std::unique_ptr<CRecordingRender, StreamDeleter>;

RenderPtr NewRender(PUNKNOWN adapter, CClockLease* lease = nullptr)
{
    auto* s = new (NonPagedPool, KX_POOL_TAG("Test")) CRecordingRender;
    static_cast<IUSBStream*>(s)->AddRef();
    RenderPtr stream(s);
    EXPECT_EQ(s->InitUsbStream(StreamRender, adapter, kPlayback, kClock), STATUS_SUCCESS);
    s->SetClockLease(lease);
    return stream;
}

// A render client writing ByteAt frames.
struct RenderClient {
    ULONG blockAlign = 16;
    std::atomic<ULONGLONG> framesSent{0};
    PSTREAMCLIENT handle = nullptr;

    static VOID Callback(PVOID context, PVOID argument1, PVOID)
    {
        auto* self = static_cast<RenderClient*>(context);
        auto* n = static_cast<StreamNotification*>(argument1);
        if (n->code != StreamNotifyRenderData || (n->context && self->handle && n->context != self->handle))
            return;
        auto* data = static_cast<UCHAR*>(n->data);
        ULONG frames = n->bytes / self->blockAlign;
        ULONGLONG first = self->framesSent.load();
        for (ULONG f = 0; f < frames; ++f)
            for (ULONG j = 0; j < self->blockAlign; ++j)
                data[f * self->blockAlign + j] = ByteAt(first + f, j);
        self->framesSent += frames;
    }
};

struct Session {
    PSTREAMCLIENT client = nullptr;
    NTSTATUS acquired = STATUS_UNSUCCESSFUL;
    NTSTATUS started = STATUS_UNSUCCESSFUL;
};

Session Begin(CUSBStream* s, RenderClient& c, const WAVEFORMATEXTENSIBLE& f, ULONG msPerTransfer)
{
    Session session;
    c.blockAlign = f.Format.nBlockAlign;
    EXPECT_EQ(s->RegisterClient(StreamClientPhysicalEndpoint, &f, msPerTransfer, 0, RenderClient::Callback, &c,
                                &session.client),
              STATUS_SUCCESS);
    c.handle = session.client;
    ULONG period = 0, start = 0, flags = 0;
    session.acquired = s->AcquireClient(session.client, &period, &start);
    if (NT_SUCCESS(session.acquired))
        session.started = s->StartClient(session.client, start, &flags);
    return session;
}

void End(CUSBStream* s, Session& session)
{
    EXPECT_EQ(s->StopClient(session.client), STATUS_SUCCESS);
    EXPECT_EQ(s->ReleaseClient(session.client), STATUS_SUCCESS);
    EXPECT_EQ(s->UnregisterClient(session.client), STATUS_SUCCESS);
}

class Render20Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        DbgLogClear();
    }
    void TearDown() override
    {
        for (ULONG tag : {kUsbStreamTag, kUrbTag, kSampleBufferTag, kStreamTag, kClockLeaseTag})
            EXPECT_EQ(NtPoolOutstandingBlocksWithTag(NT_POOL_OWNER_ANY, tag), 0u);
        EXPECT_EQ(NtSimLiveSystemThreadCount(), 0u);
    }
};

struct PacketCase {
    const char* name;
    ULONG rate;
    UCHAR interval;  // bInterval of the data endpoint (high speed)
    double ppm;
};

class Render20PacketTest : public Render20Test, public ::testing::WithParamInterface<PacketCase> {};

std::string PacketName(const ::testing::TestParamInfo<PacketCase>& info) { return info.param.name; }

}  // namespace

TEST_P(Render20PacketTest, PacketsPerServiceIntervalCarryTheDeviceRate)
{
    // At high speed a packet goes every 2^(bInterval-1) microframes; each
    // carries the whole or the next whole number of frames of the rate the
    // 16.16 feedback reports, and every thousand packets add up to that
    // rate to a frame (and the feedback value's step).
    const PacketCase& c = GetParam();
    headset::Fixture fixture = headset::SurroundHeadset();
    fixture.settings.ppm = c.ppm;
    WAVEFORMATEXTENSIBLE format = PcmFormat(c.rate, 8, 16);
    const ULONG packetsPerSecond = 8000 >> (c.interval - 1);
    if (c.interval != 1) {
        USHORT maxPacket = USHORT((c.rate / packetsPerSecond + 2) * format.Format.nBlockAlign);
        ASSERT_TRUE(kx::test::PatchEndpoint(fixture, kPlayback, 1, 0x01, c.interval, maxPacket));
    }
    StreamBench bench(fixture);
    ASSERT_TRUE(bench.Started());
    RenderPtr stream = NewRender(bench.Adapter());
    ASSERT_EQ(stream->AddAltFormat(1, &format, 2), STATUS_SUCCESS);
    RenderClient client;
    Session session = Begin(stream.get(), client, format, 4);
    ASSERT_EQ(session.started, STATUS_SUCCESS);
    EXPECT_EQ(stream->GetPacketsPerMs(), packetsPerSecond / 1000);
    AdvanceMs(6000);
    const double deviceRate = c.rate * (1.0 + c.ppm * 1e-6);
    const double measured = double(stream->GetEffectiveRateMilliHz()) / 1000.0;
    End(stream.get(), session);
    const std::vector<ULONG> packets = stream->Packets();
    ASSERT_GE(packets.size(), 5u * packetsPerSecond);
    const double perPacket = deviceRate / packetsPerSecond;
    // From the second second on, the feedback has long been read.
    for (size_t i = packetsPerSecond; i + 1000 <= packets.size(); i += 1000) {
        ULONG total = 0;
        for (size_t k = i; k < i + 1000; ++k) {
            ASSERT_GE(packets[k], ULONG(perPacket)) << "packet " << k;
            ASSERT_LE(packets[k], ULONG(perPacket) + 1) << "packet " << k;
            total += packets[k];
        }
        EXPECT_NEAR(double(total), 1000 * perPacket, 1.5) << "packets from " << i;
    }
    EXPECT_NEAR(measured, deviceRate, 0.15);
    const headset::SinkCounters sink = bench.Headset().Sink(kPlayback);
    EXPECT_EQ(sink.underruns + sink.overruns + sink.discontinuities + sink.malformedPackets, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    HighSpeed, Render20PacketTest,
    ::testing::Values(PacketCase{"r44k1_every_microframe", 44100, 1, 0},
                      PacketCase{"r48k_every_microframe_fast", 48000, 1, 500},
                      PacketCase{"r96k_every_microframe_slow", 96000, 1, -500},
                      PacketCase{"r192k_every_microframe", 192000, 1, 250},
                      PacketCase{"r176k4_every_microframe", 176400, 1, -250},
                      PacketCase{"r48k_every_second_microframe", 48000, 2, 500},
                      PacketCase{"r44k1_every_fourth_microframe", 44100, 3, -500},
                      PacketCase{"r88k2_once_a_frame", 88200, 4, 0}),
    PacketName);

TEST_F(Render20Test, EverySubslotSizeReachesTheWireBitExact)
{
    // Alternate settings 1 to 3 of the surround headset: 16 bits in two
    // bytes, 24 in three, 32 in four; the clock runs at the stream's rate
    // from its first packet on.
    struct Case {
        UCHAR alternate;
        WORD bits;
        ULONG rate;
    };
    for (Case c : {Case{1, 16, 96000}, Case{2, 24, 48000}, Case{3, 32, 44100}}) {
        SCOPED_TRACE(c.bits);
        StreamBench bench(headset::SurroundHeadset());
        ASSERT_TRUE(bench.Started());
        std::string path = kx::test::TempPath("uac2-subslot.wav");
        bench.Headset().SetRecordPath(kPlayback, path);
        RenderPtr stream = NewRender(bench.Adapter());
        WAVEFORMATEXTENSIBLE format = PcmFormat(c.rate, 8, c.bits);
        ASSERT_EQ(stream->AddAltFormat(c.alternate, &format, UCHAR(c.bits / 8)), STATUS_SUCCESS);
        RenderClient client;
        Session session = Begin(stream.get(), client, format, 10);
        ASSERT_EQ(session.started, STATUS_SUCCESS);
        EXPECT_EQ(bench.Headset().StreamRate(kPlayback), c.rate);
        EXPECT_EQ(bench.Headset().CurrentAlternate(kPlayback), c.alternate);
        AdvanceMs(2000);
        End(stream.get(), session);
        stream.reset();
        bench.Headset().FlushRecordings();
        headset::WavData wav;
        std::string error;
        ASSERT_TRUE(headset::ReadWav(path, &wav, &error)) << error;
        std::remove(path.c_str());
        ASSERT_EQ(wav.format.rate, c.rate);
        ASSERT_EQ(wav.format.bytesPerSample, c.bits / 8);
        ASSERT_EQ(wav.Frames(), client.framesSent.load());
        const ULONG block = format.Format.nBlockAlign;
        ULONG mismatches = 0;
        for (ULONGLONG f = 0; f < wav.Frames(); ++f)
            for (ULONG j = 0; j < block; ++j)
                mismatches += wav.bytes[f * block + j] != ByteAt(f, j);
        EXPECT_EQ(mismatches, 0u);
        const headset::SinkCounters sink = bench.Headset().Sink(kPlayback);
        EXPECT_EQ(sink.discontinuities + sink.malformedPackets, 0u);
    }
}

TEST_F(Render20Test, ARateTheClockRefusesFailsTheOpenAndLeavesTheClock)
{
    // The clock offers 44.1 to 192 kHz: a 32 kHz format (entered by hand)
    // cannot stream, and the open says so instead of streaming at another
    // rate.
    StreamBench bench(headset::SurroundHeadset());
    ASSERT_TRUE(bench.Started());
    CClockLease* lease = nullptr;
    ASSERT_EQ(CClockLease::Create(kClock, &lease), STATUS_SUCCESS);
    RenderPtr stream = NewRender(bench.Adapter(), lease);
    WAVEFORMATEXTENSIBLE format = PcmFormat(32000, 8, 16);
    ASSERT_EQ(stream->AddAltFormat(1, &format, 2), STATUS_SUCCESS);
    const ULONG before = bench.Headset().StreamRate(kPlayback);
    RenderClient client;
    Session session = Begin(stream.get(), client, format, 10);
    EXPECT_FALSE(NT_SUCCESS(session.acquired));
    EXPECT_EQ(stream->GetState(), UsbStreamClosed);
    EXPECT_EQ(bench.Headset().StreamRate(kPlayback), before);
    EXPECT_EQ(bench.Headset().CurrentAlternate(kPlayback), 0u);
    EXPECT_EQ(client.framesSent.load(), 0u);
    // The failed open left no hold on the clock.
    EXPECT_EQ(lease->GetHolderCount(), 0u);
    EXPECT_EQ(stream->UnregisterClient(session.client), STATUS_SUCCESS);
    stream.reset();
    lease->Release();
}

TEST(Feedback20Test, ReadsEachFeedbackFormAndRefusesWhatIsNotNearTheRate)
{
    struct Case {
        const char* name;
        UCHAR bytes[4];
        ULONG length;
        BOOLEAN highSpeed;
        ULONG nominal;
        ULONGLONG expected;  // mHz, 0: refused
    };
    // 48 kHz: 6 samples per microframe (16.16 0x00060000), 48 per frame
    // (10.14 0x000C0000, 16.16 0x00300000); 0x000600C5 is 48.024 kHz, 500 ppm
    // fast.
    const Case cases[] = {
        {"high speed 16.16", {0x00, 0x00, 0x06, 0x00}, 4, TRUE, 48000, 48000000},
        {"high speed 16.16 fast", {0xC5, 0x00, 0x06, 0x00}, 4, TRUE, 48000, (0x600C5ull * 8000000) >> 16},
        {"high speed three bytes", {0x00, 0x00, 0x06, 0x00}, 3, TRUE, 48000, 0},
        {"high speed twice the rate", {0x00, 0x00, 0x0C, 0x00}, 4, TRUE, 48000, 0},
        {"full speed 10.14", {0x00, 0x00, 0x0C, 0x00}, 3, FALSE, 48000, 48000000},
        {"full speed 10.14 in four bytes", {0x00, 0x00, 0x0C, 0x00}, 4, FALSE, 48000, 48000000},
        {"full speed 16.16 in four bytes", {0x00, 0x00, 0x30, 0x00}, 4, FALSE, 48000, 48000000},
        {"full speed 16.16 in three bytes", {0x00, 0x00, 0x30, 0x00}, 3, FALSE, 48000, 0},
        {"full speed two bytes", {0x00, 0x00, 0x0C, 0x00}, 2, FALSE, 48000, 0},
        {"full speed 44.1 kHz 10.14", {0x66, 0x06, 0x0B, 0x00}, 3, FALSE, 44100, 44100000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Feedback20ToMilliHz(c.bytes, c.length, c.highSpeed, c.nominal), c.expected) << c.name;
    }
}
