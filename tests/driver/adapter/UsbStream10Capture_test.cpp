#include "UsbStream10Capture.h"

#include "nt/dbg.h"
#include "nt/sim.h"
#include "nt/verifier.h"
#include "support/StreamFixture.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

using kx::test::AdvanceMs;
using kx::test::PcmFormat;
using kx::test::StreamBench;

namespace {

constexpr UCHAR kSurroundClock = 41;
constexpr double kToneHz = 997.3;  // not a whole number of frames per cycle

// A capture client: keeps every byte of code 4 and checks that each
// code 1 counts exactly the code-4 bytes before it.
struct CaptureClient {
    std::mutex lock;
    std::vector<UCHAR> bytes;
    ULONG pieces = 0;         // code-4 notifications since the last code 1
    ULONG splitDeliveries = 0;  // code 1 after two pieces (the ring wrapped)
    ULONG pendingBytes = 0;
    ULONG doneMismatches = 0;
    ULONG deliveries = 0;

    static VOID Callback(PVOID context, PVOID argument1, PVOID)
    {
        auto* self = static_cast<CaptureClient*>(context);
        auto* n = static_cast<StreamNotification*>(argument1);
        std::lock_guard<std::mutex> g(self->lock);
        if (n->code == StreamNotifyCaptureData) {
            auto* data = static_cast<const UCHAR*>(n->data);
            self->bytes.insert(self->bytes.end(), data, data + n->bytes);
            self->pendingBytes += n->bytes;
            ++self->pieces;
        } else if (n->code == StreamNotifyBytesDone) {
            self->doneMismatches += n->bytes != self->pendingBytes;
            self->splitDeliveries += self->pieces == 2;
            ++self->deliveries;
            self->pieces = 0;
            self->pendingBytes = 0;
        }
    }
};

class TestCapture : public CUSBStream10Capture {
public:
    TestCapture() : CUSBStream10Capture(nullptr) {}
    using CUSBStream10Capture::CopyToRing;
    using CUSBStream10Capture::ReturnSlot;
    using CUSBStream10Capture::TakeSlot;
};

struct StreamDeleter {
    void operator()(TestCapture* s) const { static_cast<IUSBStream*>(s)->Release(); }
};
using CapturePtr = std::unique_ptr<TestCapture, StreamDeleter>;

struct CaptureCase {
    const char* name;
    bool surround;
    ULONG rate;
    WORD bits;
};

CapturePtr NewCapture(PUNKNOWN adapter, const CaptureCase& c)
{
    auto* s = new (NonPagedPool, KX_POOL_TAG("Test")) TestCapture;
    static_cast<IUSBStream*>(s)->AddRef();
    CapturePtr stream(s);
    EXPECT_EQ(s->InitUsbStream(StreamCapture, adapter, 2, c.surround ? kSurroundClock : 0), STATUS_SUCCESS);
    WAVEFORMATEXTENSIBLE f = PcmFormat(c.rate, c.surround ? 2 : 1, c.bits);
    EXPECT_EQ(s->AddAltFormat(c.surround && c.bits == 24 ? 2 : 1, &f, 0), STATUS_SUCCESS);
    return stream;
}

class CaptureTest : public ::testing::TestWithParam<CaptureCase> {
protected:
    void SetUp() override { NtSimReset(); }
    void TearDown() override
    {
        for (ULONG tag : {kUsbStreamTag, kUrbTag, kSampleBufferTag, kStreamTag})
            EXPECT_EQ(NtPoolOutstandingBlocksWithTag(NT_POOL_OWNER_ANY, tag), 0u);
        EXPECT_EQ(NtSimLiveSystemThreadCount(), 0u);
    }
};

std::string CaseName(const ::testing::TestParamInfo<CaptureCase>& info) { return info.param.name; }

}  // namespace

TEST_P(CaptureTest, DeliversTheSourceBitExactAcrossRingWraps)
{
    const CaptureCase& c = GetParam();
    headset::Fixture fixture = c.surround ? headset::SurroundHeadset() : headset::StereoHeadset();
    fixture.settings.ppm = 0;
    StreamBench bench(fixture);
    ASSERT_TRUE(bench.Started());
    bench.Headset().SetCaptureTone(2, kToneHz);
    CapturePtr stream = NewCapture(bench.Adapter(), c);
    CaptureClient client;
    WAVEFORMATEXTENSIBLE format = PcmFormat(c.rate, c.surround ? 2 : 1, c.bits);
    PSTREAMCLIENT handle = nullptr;
    ULONG period = 0, start = 0, flags = 0;
    // Three-millisecond transfers do not divide the 40 ms ring: deliveries
    // cross its end.
    ASSERT_EQ(stream->RegisterClient(StreamClientPhysicalEndpoint, &format, 3, 0, CaptureClient::Callback, &client,
                                     &handle),
              STATUS_SUCCESS);
    ASSERT_EQ(stream->AcquireClient(handle, &period, &start), STATUS_SUCCESS);
    ASSERT_EQ(stream->StartClient(handle, start, &flags), STATUS_SUCCESS);
    AdvanceMs(5000);
    ASSERT_EQ(stream->StopClient(handle), STATUS_SUCCESS);
    ASSERT_EQ(stream->ReleaseClient(handle), STATUS_SUCCESS);
    ASSERT_EQ(stream->UnregisterClient(handle), STATUS_SUCCESS);

    // The reference: the headset's own generator for this format.
    headset::IsochronousSource reference;
    reference.SetTone(kToneHz);
    headset::PcmFormat pcm;
    pcm.rate = c.rate;
    pcm.channels = USHORT(format.Format.nChannels);
    pcm.bytesPerSample = USHORT(c.bits / 8);
    pcm.validBits = c.bits;
    reference.Start(pcm, 0, 1000, 1024);
    ULONG block = format.Format.nBlockAlign, width = c.bits / 8;
    std::lock_guard<std::mutex> g(client.lock);
    ULONGLONG frames = client.bytes.size() / block;
    ASSERT_GT(frames, ULONGLONG(c.rate) * 4);
    auto sampleAt = [&](ULONGLONG f, ULONG ch) {
        return headset::DecodeSample(client.bytes.data() + f * block + ch * width, USHORT(width));
    };
    auto expected = [&](ULONGLONG f, ULONG ch) { return reference.Generate(f, USHORT(ch)) >> (32 - c.bits); };
    // The device started producing before the first transfer asked; find
    // where the captured run begins.
    ULONGLONG offset = 0;
    bool found = false;
    for (; offset < c.rate && !found; ++offset) {
        found = true;
        for (ULONGLONG f = 0; f < 64 && found; ++f)
            found = sampleAt(f, 0) == expected(offset + f, 0);
    }
    ASSERT_TRUE(found);
    --offset;
    ULONGLONG mismatches = 0;
    for (ULONGLONG f = 0; f < frames; ++f)
        for (ULONG ch = 0; ch < format.Format.nChannels; ++ch)
            mismatches += sampleAt(f, ch) != expected(offset + f, ch);
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(client.splitDeliveries, 10u);
    EXPECT_EQ(client.doneMismatches, 0u);
    EXPECT_EQ(stream->GetCounters().transferErrors, 0u);
}

INSTANTIATE_TEST_SUITE_P(Headsets, CaptureTest,
                         ::testing::Values(CaptureCase{"stereo_48k_16", false, 48000, 16},
                                           CaptureCase{"stereo_44k1_16", false, 44100, 16},
                                           CaptureCase{"surround_48k_16", true, 48000, 16},
                                           CaptureCase{"surround_96k_24", true, 96000, 24}),
                         CaseName);

TEST_F(CaptureTest, EmptyPacketBecomesSilenceOfItsExpectedLength)
{
    // High speed, 48 kHz: six frames a microframe, in a packet slot of
    // wMaxPacketSize (25 frames); one millisecond and one frame would be 49.
    CaptureCase c{"surround", true, 48000, 16};
    StreamBench bench(headset::SurroundHeadset());
    ASSERT_TRUE(bench.Started());
    CapturePtr stream = NewCapture(bench.Adapter(), c);
    WAVEFORMATEXTENSIBLE format = PcmFormat(48000, 2, 16);
    CaptureClient client;
    PSTREAMCLIENT handle = nullptr;
    ULONG period = 0, start = 0;
    ASSERT_EQ(stream->RegisterClient(StreamClientPhysicalEndpoint, &format, 1, 0, CaptureClient::Callback, &client,
                                     &handle),
              STATUS_SUCCESS);
    ASSERT_EQ(stream->AcquireClient(handle, &period, &start), STATUS_SUCCESS);
    ASSERT_EQ(stream->GetSamplesPerPacket(), 25u);
    TransferSlot* slot = stream->TakeSlot();
    ASSERT_NE(slot, nullptr);
    _URB_ISOCH_TRANSFER& x = slot->urb->UrbIsochronousTransfer;
    ULONG slotBytes = 25 * 4;
    x.NumberOfPackets = 8;
    std::memset(slot->data, 0x5A, 8 * slotBytes);
    for (ULONG i = 0; i < 8; ++i) {
        x.IsoPacket[i].Offset = i * slotBytes;
        x.IsoPacket[i].Length = i == 3 ? 0 : 6 * 4;
        x.IsoPacket[i].Status = USBD_STATUS_SUCCESS;
    }
    stream->CopyToRing(slot);
    stream->ReturnSlot(slot);
    {
        std::lock_guard<std::mutex> g(client.lock);
        ASSERT_EQ(client.bytes.size(), 8u * 6 * 4);
        for (ULONG b = 0; b < client.bytes.size(); ++b)
            ASSERT_EQ(client.bytes[b], (b / 24 == 3) ? 0 : 0x5A) << b;
    }
    EXPECT_EQ(stream->GetCounters().lateEmptyPackets, 1u);
    ASSERT_EQ(stream->ReleaseClient(handle), STATUS_SUCCESS);
    ASSERT_EQ(stream->UnregisterClient(handle), STATUS_SUCCESS);
}

TEST_F(CaptureTest, AdditionalTransactionBitsAreNotPartOfThePacketSize)
{
    // wMaxPacketSize 100 with one additional transaction per microframe
    // (bit 11): the size is still 100 bytes, 25 frames of 16-bit stereo.
    headset::Fixture fixture = headset::SurroundHeadset();
    ASSERT_TRUE(kx::test::PatchEndpoint(fixture, 2, 1, 0x82, 1, 100 | 0x0800));
    StreamBench bench(fixture);
    ASSERT_TRUE(bench.Started());
    CapturePtr stream = NewCapture(bench.Adapter(), CaptureCase{"surround", true, 48000, 16});
    WAVEFORMATEXTENSIBLE format = PcmFormat(48000, 2, 16);
    ULONG start = 0;
    ASSERT_EQ(stream->Open(&format, &start), STATUS_SUCCESS);
    EXPECT_EQ(stream->GetSamplesPerPacket(), 25u);
    EXPECT_EQ(stream->Close(), STATUS_SUCCESS);
}

TEST_F(CaptureTest, RecoversFromATransferErrorAndStopsCleanlyWhenUnplugged)
{
    ULONG violations = NtVerifierViolationCount();
    DbgLogClear();
    StreamBench bench(headset::StereoHeadset());
    ASSERT_TRUE(bench.Started());
    CaptureCase c{"stereo", false, 48000, 16};
    CapturePtr stream = NewCapture(bench.Adapter(), c);
    WAVEFORMATEXTENSIBLE format = PcmFormat(48000, 1, 16);
    CaptureClient client;
    PSTREAMCLIENT handle = nullptr;
    ULONG period = 0, start = 0, flags = 0;
    ASSERT_EQ(stream->RegisterClient(StreamClientPhysicalEndpoint, &format, 2, 0, CaptureClient::Callback, &client,
                                     &handle),
              STATUS_SUCCESS);
    ASSERT_EQ(stream->AcquireClient(handle, &period, &start), STATUS_SUCCESS);
    ASSERT_EQ(stream->StartClient(handle, start, &flags), STATUS_SUCCESS);
    AdvanceMs(500);
    bench.Port()->FailTransfer(2, USBD_STATUS_XACT_ERROR);
    AdvanceMs(500);
    size_t afterRecovery = 0;
    {
        std::lock_guard<std::mutex> g(client.lock);
        afterRecovery = client.bytes.size();
    }
    AdvanceMs(1000);
    {
        std::lock_guard<std::mutex> g(client.lock);
        // A second of 48 kHz mono after the recovery.
        EXPECT_NEAR(double(client.bytes.size() - afterRecovery), 96000.0, 400.0);
    }
    EXPECT_GE(stream->GetCounters().recoveries, 1u);
    EXPECT_TRUE(DbgLogContains("Capture RecoverStart = 0"));
    ASSERT_EQ(bench.Port()->Unplug(), STATUS_SUCCESS);
    AdvanceMs(500);
    EXPECT_TRUE(stream->IsDeviceGone());
    EXPECT_EQ(stream->StopClient(handle), STATUS_SUCCESS);
    EXPECT_EQ(stream->ReleaseClient(handle), STATUS_SUCCESS);
    EXPECT_EQ(stream->UnregisterClient(handle), STATUS_SUCCESS);
    EXPECT_EQ(stream->GetState(), UsbStreamClosed);
    stream.reset();
    EXPECT_EQ(NtVerifierViolationCount(), violations);
}
