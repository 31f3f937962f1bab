#include "UsbStream20Capture.h"
#include "UsbStream20Render.h"

#include "nt/dbg.h"
#include "nt/sim.h"
#include "nt/verifier.h"
#include "support/StreamFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using kx::test::AdvanceMs;
using kx::test::PcmFormat;
using kx::test::StreamBench;

namespace {

constexpr UCHAR kPlayback = 1;
constexpr UCHAR kMicrophones = 2;
constexpr UCHAR kClock = 0x29;

// Counts what a stream hands its client: render frames asked for, capture
// bytes delivered.
struct CountingClient {
    ULONG blockAlign = 4;
    std::atomic<ULONGLONG> bytes{0};
    static VOID Callback(PVOID context, PVOID argument1, PVOID)
    {
        auto* self = static_cast<CountingClient*>(context);
        auto* n = static_cast<StreamNotification*>(argument1);
        if (n->code == StreamNotifyRenderData || n->code == StreamNotifyCaptureData)
            self->bytes += n->bytes;
    }
};

struct Releaser {
    void operator()(CUSBStream* s) const { static_cast<IUSBStream*>(s)->Release(); }
};
using StreamPtr = std::unique_ptr<CUSBStream, Releaser>;

template <class Stream>
StreamPtr NewStream(PUNKNOWN adapter, ULONG direction, UCHAR interfaceNumber, CClockLease* lease, WORD channels,
                    std::initializer_list<ULONG> rates)
{
    auto* s = new (NonPagedPool, KX_POOL_TAG("Test")) Stream(nullptr);
    static_cast<IUSBStream*>(s)->AddRef();
    StreamPtr stream(s);
    EXPECT_EQ(s->InitUsbStream(direction, adapter, interfaceNumber, kClock), STATUS_SUCCESS);
    s->SetClockLease(lease);
    for (ULONG rate : rates) {
        WAVEFORMATEXTENSIBLE f = PcmFormat(rate, channels, 16);
        EXPECT_EQ(s->AddAltFormat(1, &f, 2), STATUS_SUCCESS);
    }
    return stream;
}

struct Session {
    PSTREAMCLIENT client = nullptr;
    NTSTATUS acquired = STATUS_UNSUCCESSFUL;
    NTSTATUS started = STATUS_UNSUCCESSFUL;
};

Session Begin(CUSBStream* s, CountingClient& c, ULONG rate, WORD channels)
{
    Session session;
    WAVEFORMATEXTENSIBLE f = PcmFormat(rate, channels, 16);
    c.blockAlign = f.Format.nBlockAlign;
    EXPECT_EQ(s->RegisterClient(StreamClientPhysicalEndpoint, &f, 10, 0, CountingClient::Callback, &c, &session.client),
              STATUS_SUCCESS);
    ULONG period = 0, start = 0, flags = 0;
    session.acquired = s->AcquireClient(session.client, &period, &start);
    if (NT_SUCCESS(session.acquired))
        session.started = s->StartClient(session.client, start, &flags);
    return session;
}

void End(CUSBStream* s, Session& session)
{
    if (NT_SUCCESS(session.started)) {
        EXPECT_EQ(s->StopClient(session.client), STATUS_SUCCESS);
    }
    if (NT_SUCCESS(session.acquired)) {
        EXPECT_EQ(s->ReleaseClient(session.client), STATUS_SUCCESS);
    }
    EXPECT_EQ(s->UnregisterClient(session.client), STATUS_SUCCESS);
}

class Capture20Test : public ::testing::Test {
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

}  // namespace

TEST(ClockLeaseTest, TheFirstHolderChoosesTheRateUntilTheLastLetsGo)
{
    CClockLease* lease = nullptr;
    ASSERT_EQ(CClockLease::Create(kClock, &lease), STATUS_SUCCESS);
    struct Step {
        bool hold;  // else let go
        ULONG rate;
        NTSTATUS status;
        ULONG holders, heldRate;
    };
    const Step steps[] = {
        {true, 48000, STATUS_SUCCESS, 1, 48000},     {true, 96000, STATUS_DEVICE_BUSY, 1, 48000},
        {true, 48000, STATUS_SUCCESS, 2, 48000},     {false, 0, STATUS_SUCCESS, 1, 48000},
        {true, 96000, STATUS_DEVICE_BUSY, 1, 48000}, {false, 0, STATUS_SUCCESS, 0, 0},
        {false, 0, STATUS_SUCCESS, 0, 0},            {true, 96000, STATUS_SUCCESS, 1, 96000},
        {true, 0, STATUS_INVALID_PARAMETER, 1, 96000},
    };
    ULONG n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(n++);
        if (s.hold) {
            EXPECT_EQ(lease->Hold(s.rate), s.status);
        } else {
            lease->Unhold();
        }
        EXPECT_EQ(lease->GetHolderCount(), s.holders);
        EXPECT_EQ(lease->GetHeldRate(), s.heldRate);
    }
    lease->Unhold();
    EXPECT_EQ(lease->Release(), 0u);
    EXPECT_EQ(NtPoolOutstandingBlocksWithTag(NT_POOL_OWNER_ANY, kClockLeaseTag), 0u);
}

TEST_F(Capture20Test, MicrophonesOnTheSpeakersClockOpenOnlyAtTheRateItRuns)
{
    // The playback and the microphone interface share clock source 0x29:
    // while the speakers stream at 96 kHz the microphones cannot retune it
    // to 48 kHz, but may join at 96 kHz; once both close, 48 kHz is free.
    headset::Fixture fixture = headset::SurroundHeadset();
    StreamBench bench(fixture);
    ASSERT_TRUE(bench.Started());
    CClockLease* lease = nullptr;
    ASSERT_EQ(CClockLease::Create(kClock, &lease), STATUS_SUCCESS);
    StreamPtr speakers = NewStream<CUSBStream20Render>(bench.Adapter(), StreamRender, kPlayback, lease, 8, {96000});
    StreamPtr microphones =
        NewStream<CUSBStream20Capture>(bench.Adapter(), StreamCapture, kMicrophones, lease, 2, {48000, 96000});

    CountingClient played;
    Session playing = Begin(speakers.get(), played, 96000, 8);
    ASSERT_EQ(playing.started, STATUS_SUCCESS);
    AdvanceMs(200);

    CountingClient refused;
    Session at48 = Begin(microphones.get(), refused, 48000, 2);
    EXPECT_EQ(at48.acquired, STATUS_DEVICE_BUSY);
    EXPECT_EQ(bench.Headset().StreamRate(kPlayback), 96000u);
    End(microphones.get(), at48);

    CountingClient recorded;
    Session at96 = Begin(microphones.get(), recorded, 96000, 2);
    ASSERT_EQ(at96.started, STATUS_SUCCESS);
    EXPECT_EQ(lease->GetHolderCount(), 2u);
    AdvanceMs(1000);
    End(microphones.get(), at96);
    End(speakers.get(), playing);

    // The speakers never stopped for the microphones; both moved data.
    const headset::SinkCounters sink = bench.Headset().Sink(kPlayback);
    EXPECT_EQ(sink.underruns + sink.discontinuities + sink.malformedPackets, 0u);
    EXPECT_GT(played.bytes.load(), 96000ull * 16);
    EXPECT_GT(recorded.bytes.load(), 96000ull * 4 * 9 / 10);
    EXPECT_EQ(refused.bytes.load(), 0u);
    EXPECT_EQ(lease->GetHolderCount(), 0u);

    // Nothing holds the clock now: the microphones choose 48 kHz.
    CountingClient later;
    Session again = Begin(microphones.get(), later, 48000, 2);
    EXPECT_EQ(again.started, STATUS_SUCCESS);
    EXPECT_EQ(bench.Headset().StreamRate(kMicrophones), 48000u);
    AdvanceMs(200);
    End(microphones.get(), again);
    EXPECT_GT(later.bytes.load(), 0u);

    speakers.reset();
    microphones.reset();
    EXPECT_EQ(lease->Release(), 0u);
}
