// The capture path: the physical capture endpoint and the capture wave
// stream over a USB stream in miniature (blocks injected as the stream
// announces them), and the whole driver recording the class 1.0
// headset's microphone through the capture pin as the audio stack does.
#include "TempPath.h"
#include "KernelLibWaveCyclic.h"
#include "MiniportWaveStreamCapture.h"
#include "PhysCapture.h"

#include "ksclient/audio_client.h"
#include "nt/sim.h"
#include "support/BootedPc.h"
#include "support/WaveFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using kx::test::Sleep;
using kx::wave::test::Pcm;

// ---------------------------------------------------------------------------
// Over a USB stream in miniature

// A capture stream that is also an IUSBStream: it records what its one
// client asks for and lets the test announce blocks as the real stream does.
class FakeUsbStream : public kx::wave::test::FakeStream, public IUSBStream {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualGUID(iid, IID_IUSBStream)) {
            *object = static_cast<IUSBStream*>(this);
            AddRef();
            return STATUS_SUCCESS;
        }
        *object = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }

    STDMETHODIMP RegisterClient(ULONG kind, const WAVEFORMATEXTENSIBLE* format, ULONG, ULONG,
                                PCALLBACK_FUNCTION function, PVOID context, PSTREAMCLIENT* client) override
    {
        WAVEFORMATEXTENSIBLE probe = *format;
        if (!NT_SUCCESS(FindFormat(&probe)))
            return STATUS_NO_MATCH;
        clients.push_back({++registrations, kind, *format, function, context});
        clientKind = kind;
        clientFormat = *format;
        *client = reinterpret_cast<PSTREAMCLIENT>(static_cast<ULONG_PTR>(registrations));
        return STATUS_SUCCESS;
    }
    STDMETHODIMP UnregisterClient(PSTREAMCLIENT client) override
    {
        for (size_t i = 0; i < clients.size(); ++i)
            if (clients[i].id == reinterpret_cast<ULONG_PTR>(client))
                clients.erase(clients.begin() + i);
        return STATUS_SUCCESS;
    }
    STDMETHODIMP StartClient(PSTREAMCLIENT, ULONG, ULONG*) override
    {
        ++starts;
        running = true;
        AnnounceFormat(clientFormat);
        return STATUS_SUCCESS;
    }
    STDMETHODIMP StopClient(PSTREAMCLIENT) override
    {
        running = false;
        return STATUS_SUCCESS;
    }
    STDMETHODIMP AcquireClient(PSTREAMCLIENT, ULONG*, ULONG*) override { return STATUS_SUCCESS; }
    STDMETHODIMP ReleaseClient(PSTREAMCLIENT) override { return STATUS_SUCCESS; }
    STDMETHODIMP SelectAlternateSetting(UCHAR) override { return STATUS_SUCCESS; }
    STDMETHODIMP FreeTransferSlots() override { return STATUS_SUCCESS; }
    STDMETHODIMP AbortPipe() override { return STATUS_SUCCESS; }
    STDMETHODIMP RecoverFromError() override { return STATUS_SUCCESS; }
    STDMETHODIMP SelectZeroBandwidth() override { return STATUS_SUCCESS; }
    STDMETHODIMP Restart() override { return STATUS_SUCCESS; }
    STDMETHODIMP SendStreamUrb() override { return STATUS_SUCCESS; }
    STDMETHODIMP CompleteTransfer(PDEVICE_OBJECT, PIRP, PVOID) override { return STATUS_SUCCESS; }
    STDMETHODIMP_(VOID) CyclicControlThread() override {}
    STDMETHODIMP Open(const WAVEFORMATEXTENSIBLE*, ULONG*) override { return STATUS_SUCCESS; }
    STDMETHODIMP Close() override { return STATUS_SUCCESS; }
    STDMETHODIMP Start(ULONG) override { return STATUS_SUCCESS; }
    STDMETHODIMP Stop() override { return STATUS_SUCCESS; }
    STDMETHODIMP_(BOOLEAN) IsUsbStream() override { return TRUE; }

    // Every registered client's callback, at DISPATCH_LEVEL.
    void Notify(ULONG code, PVOID data, ULONG bytes)
    {
        for (const Client& c : clients) {
            StreamNotification note = {nullptr, code, data, bytes};
            KIRQL irql;
            KeRaiseIrql(DISPATCH_LEVEL, &irql);
            c.callback(c.context, &note, nullptr);
            KeLowerIrql(irql);
        }
    }
    void AnnounceFormat(WAVEFORMATEXTENSIBLE format) { Notify(StreamNotifyFormat, &format, 0); }
    void Announce(std::vector<UCHAR> block) { Notify(StreamNotifyCaptureData, block.data(), ULONG(block.size())); }

    ULONG registrations = 0;
    ULONG starts = 0;
    bool running = false;
    ULONG clientKind = 0;
    WAVEFORMATEXTENSIBLE clientFormat = {};
    struct Client {
        ULONG_PTR id;
        ULONG kind;
        WAVEFORMATEXTENSIBLE format;
        PCALLBACK_FUNCTION callback;
        PVOID context;
    };
    std::vector<Client> clients;
};

struct CaptureWorld {
    FakeUsbStream stream;
    kx::wave::test::FakeAudioHal hal{&stream};
    IPortWaveCyclic* port = nullptr;
    PUNKNOWN unknown = nullptr;
    IMiniportWaveCyclic* miniport = nullptr;

    NTSTATUS Start()
    {
        stream.direction = StreamCapture;
        PPORT plain = nullptr;
        NTSTATUS status = PcNewPort(&plain, CLSID_PortWaveCyclic);
        if (NT_SUCCESS(status))
            status = plain->QueryInterface(IID_IPortWaveCyclic, reinterpret_cast<void**>(&port));
        if (plain)
            plain->Release();
        if (NT_SUCCESS(status))
            status = CreateWaveCyclicMiniport(&unknown, CLSID_PortWaveCyclic, nullptr, NonPagedPool, 0);
        if (NT_SUCCESS(status))
            status = unknown->QueryInterface(IID_IMiniportWaveCyclic, reinterpret_cast<void**>(&miniport));
        return NT_SUCCESS(status) ? miniport->Init(&hal, nullptr, port) : status;
    }
    ~CaptureWorld()
    {
        if (miniport)
            miniport->Release();
        if (unknown)
            unknown->Release();
        if (port)
            port->Release();
    }
};

KSDATAFORMAT_WAVEFORMATEX DataFormat(const WAVEFORMATEXTENSIBLE& wave)
{
    KSDATAFORMAT_WAVEFORMATEX format = {};
    format.DataFormat.FormatSize = sizeof(format);
    format.DataFormat.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    format.DataFormat.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    format.DataFormat.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    format.WaveFormatExt = wave;
    return format;
}

struct OpenStream {
    PMINIPORTWAVECYCLICSTREAM stream = nullptr;
    PDMACHANNEL dma = nullptr;
    PSERVICEGROUP group = nullptr;
    NTSTATUS status = STATUS_UNSUCCESSFUL;

    OpenStream(IMiniportWaveCyclic* miniport, const WAVEFORMATEXTENSIBLE& wave, ULONG pin = 0)
    {
        KSDATAFORMAT_WAVEFORMATEX format = DataFormat(wave);
        status = miniport->NewStream(&stream, nullptr, NonPagedPool, pin, TRUE, &format.DataFormat, &dma, &group);
    }
    ~OpenStream() { Close(); }
    void Close()
    {
        if (stream)
            stream->SetState(KSSTATE_STOP);
        if (group)
            group->Release();
        if (dma)
            dma->Release();
        if (stream)
            stream->Release();
        stream = nullptr;
        dma = nullptr;
        group = nullptr;
    }
    CMiniportWaveStreamCapture* Object() const { return static_cast<CMiniportWaveStreamCapture*>(stream); }
};

// `frames` 16-bit mono frames counting up from `first`.
std::vector<UCHAR> Ramp(ULONG first, ULONG frames)
{
    std::vector<UCHAR> bytes(frames * 2);
    for (ULONG i = 0; i < frames; ++i) {
        const USHORT v = static_cast<USHORT>(first + i);
        std::memcpy(&bytes[2 * i], &v, 2);
    }
    return bytes;
}

class CaptureStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        m_world.stream.formats = {Pcm(1, 48000, 16), Pcm(1, 44100, 16)};
        ASSERT_EQ(m_world.Start(), STATUS_SUCCESS);
    }
    CaptureWorld m_world;
};

TEST_F(CaptureStreamTest, TheEndpointIsAPhysicalClientOfTheStreamFromInit)
{
    EXPECT_EQ(m_world.stream.registrations, 1u);
    EXPECT_EQ(m_world.stream.clientKind, ULONG(StreamClientPhysicalEndpoint));
    EXPECT_EQ(m_world.stream.clients.size(), 1u);
}

TEST_F(CaptureStreamTest, BlocksWithoutARunningStreamAreDropped)
{
    m_world.stream.AnnounceFormat(Pcm(1, 48000, 16));
    m_world.stream.Announce(Ramp(0, 96));  // no stream open
    OpenStream open(m_world.miniport, Pcm(1, 48000, 16));
    ASSERT_EQ(open.status, STATUS_SUCCESS);
    ASSERT_EQ(open.stream->SetState(KSSTATE_PAUSE), STATUS_SUCCESS);
    m_world.stream.Announce(Ramp(96, 96));  // open, not running
    ASSERT_EQ(open.stream->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    m_world.stream.Announce(Ramp(1000, 96));
    // Only the block that came while running is in the buffer, at its start.
    EXPECT_EQ(open.Object()->Counters().bytesWritten, 192u);
    const auto* buffer = static_cast<const USHORT*>(open.dma->SystemAddress());
    EXPECT_EQ(buffer[0], 1000u);
    EXPECT_EQ(buffer[95], 1095u);
}

TEST_F(CaptureStreamTest, ARunningStreamReceivesEveryBlockInOrderAndAdvancesItsWritePosition)
{
    OpenStream open(m_world.miniport, Pcm(1, 48000, 16));
    ASSERT_EQ(open.status, STATUS_SUCCESS);
    ASSERT_EQ(open.stream->SetState(KSSTATE_PAUSE), STATUS_SUCCESS);
    ASSERT_EQ(open.stream->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    EXPECT_TRUE(m_world.stream.running);
    const ULONG size = open.dma->BufferSize();
    ASSERT_EQ(size, 4800u * 2);  // 100 ms
    // 150 ms in 2 ms blocks, the port reading the position every 10 ms:
    // the write position wraps and every byte lands in order.
    ULONG written = 0, position = 0;
    for (ULONG block = 0; block < 75; ++block) {
        m_world.stream.Announce(Ramp(block * 96, 96));
        written += 96;
        if (block % 5 == 4) {
            ASSERT_EQ(open.stream->GetPosition(&position), STATUS_SUCCESS);
        }
    }
    EXPECT_EQ(position, (written * 2) % size);
    const auto* buffer = static_cast<const USHORT*>(open.dma->SystemAddress());
    for (ULONG back = 1; back <= size / 2; ++back) {
        const ULONG frame = written - back;
        ASSERT_EQ(buffer[frame % (size / 2)], static_cast<USHORT>(frame)) << "frame " << frame;
    }
    EXPECT_EQ(open.Object()->Counters().overruns, 0u);
    EXPECT_EQ(open.Object()->Counters().notifications, 15u);  // one per 10 ms
}

TEST_F(CaptureStreamTest, APortThatStopsReadingGetsOverrunsNotOverwrittenData)
{
    OpenStream open(m_world.miniport, Pcm(1, 48000, 16));
    ASSERT_EQ(open.status, STATUS_SUCCESS);
    open.stream->SetState(KSSTATE_PAUSE);
    open.stream->SetState(KSSTATE_RUN);
    ULONG position = 0;
    open.stream->GetPosition(&position);
    // 200 ms without a position read: the buffer holds 100 ms.
    for (ULONG block = 0; block < 100; ++block)
        m_world.stream.Announce(Ramp(block * 96, 96));
    const CaptureStreamCounters counters = open.Object()->Counters();
    EXPECT_GT(counters.overruns, 0u);
    EXPECT_EQ(counters.bytesWritten + counters.bytesDropped, 100u * 192);
    ASSERT_LT(counters.bytesWritten, open.dma->BufferSize());
    // What was written is the stream's first frames, untouched.
    const auto* buffer = static_cast<const USHORT*>(open.dma->SystemAddress());
    for (ULONG frame = 0; frame < counters.bytesWritten / 2; ++frame)
        ASSERT_EQ(buffer[frame], static_cast<USHORT>(frame));
    // Once the port reads the position again the stream goes on.
    open.stream->GetPosition(&position);
    m_world.stream.Announce(Ramp(0, 96));
    EXPECT_EQ(open.Object()->Counters().bytesWritten, counters.bytesWritten + 192);
}

TEST_F(CaptureStreamTest, BlocksInAnotherClientsFormatAreNotTaken)
{
    OpenStream open(m_world.miniport, Pcm(1, 48000, 16));
    ASSERT_EQ(open.status, STATUS_SUCCESS);
    open.stream->SetState(KSSTATE_PAUSE);
    open.stream->SetState(KSSTATE_RUN);
    m_world.stream.AnnounceFormat(Pcm(1, 44100, 16));  // another client owns the stream now
    m_world.stream.Announce(Ramp(0, 88));
    EXPECT_EQ(open.Object()->Counters().bytesWritten, 0u);
    m_world.stream.AnnounceFormat(Pcm(1, 48000, 16));
    m_world.stream.Announce(Ramp(0, 96));
    EXPECT_EQ(open.Object()->Counters().bytesWritten, 192u);
}

TEST_F(CaptureStreamTest, ASecondCaptureStreamIsRefusedUntilTheFirstGoes)
{
    OpenStream first(m_world.miniport, Pcm(1, 48000, 16));
    ASSERT_EQ(first.status, STATUS_SUCCESS);
    OpenStream second(m_world.miniport, Pcm(1, 48000, 16));
    EXPECT_EQ(second.status, STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(second.stream, nullptr);
    first.Close();
    OpenStream third(m_world.miniport, Pcm(1, 44100, 16));
    EXPECT_EQ(third.status, STATUS_SUCCESS);
    EXPECT_EQ(m_world.stream.clientFormat.Format.nSamplesPerSec, 44100u);  // re-registered in the new format
}

TEST_F(CaptureStreamTest, StreamsOnTheBridgePinOrInAFormatTheDeviceLacksAreRefused)
{
    struct Case {
        const char* what;
        ULONG pin;
        WAVEFORMATEXTENSIBLE format;
    };
    const Case cases[] = {
        {"bridge pin", 1, Pcm(1, 48000, 16)},
        {"rate the device lacks", 0, Pcm(1, 32000, 16)},
        {"stereo on a mono microphone", 0, Pcm(2, 48000, 16)},
    };
    for (const Case& c : cases) {
        OpenStream open(m_world.miniport, c.format, c.pin);
        EXPECT_FALSE(NT_SUCCESS(open.status)) << c.what;
        EXPECT_EQ(open.stream, nullptr) << c.what;
    }
    EXPECT_EQ(static_cast<CKernelLibWaveCyclic*>(m_world.miniport)->OpenStreamCount(), 0);
}

TEST_F(CaptureStreamTest, IntersectionFindsNoMatchWhileTheCaptureStreamIsOpen)
{
    PCFILTER_DESCRIPTOR* d = nullptr;
    ASSERT_EQ(m_world.miniport->GetDescription(&d), STATUS_SUCCESS);
    KSDATARANGE_AUDIO client = kx::ksclient::RangeFor(48000, 1, 16);
    auto intersect = [&]() {
        std::vector<BYTE> result(sizeof(KSDATAFORMAT_WAVEFORMATEX));
        ULONG length = 0;
        return m_world.miniport->DataRangeIntersection(0, &client.DataRange, d->Pins[0].KsPinDescriptor.DataRanges[0],
                                                       ULONG(result.size()), result.data(), &length);
    };
    EXPECT_EQ(intersect(), STATUS_SUCCESS);
    {
        OpenStream open(m_world.miniport, Pcm(1, 48000, 16));
        ASSERT_EQ(open.status, STATUS_SUCCESS);
        EXPECT_EQ(intersect(), STATUS_NO_MATCH);
    }
    EXPECT_EQ(intersect(), STATUS_SUCCESS);
}

TEST_F(CaptureStreamTest, AFormatChangeIsRefusedWhileRunningAndReRegistersOtherwise)
{
    OpenStream open(m_world.miniport, Pcm(1, 48000, 16));
    ASSERT_EQ(open.status, STATUS_SUCCESS);
    open.stream->SetState(KSSTATE_PAUSE);
    open.stream->SetState(KSSTATE_RUN);
    KSDATAFORMAT_WAVEFORMATEX other = DataFormat(Pcm(1, 44100, 16));
    EXPECT_EQ(open.stream->SetFormat(&other.DataFormat), STATUS_UNSUCCESSFUL);
    open.stream->SetState(KSSTATE_PAUSE);
    KSDATAFORMAT_WAVEFORMATEX missing = DataFormat(Pcm(1, 96000, 16));
    EXPECT_FALSE(NT_SUCCESS(open.stream->SetFormat(&missing.DataFormat)));
    EXPECT_EQ(open.dma->BufferSize(), 9600u);  // unchanged by the refusal
    EXPECT_EQ(open.stream->SetFormat(&other.DataFormat), STATUS_SUCCESS);
    EXPECT_EQ(m_world.stream.clientFormat.Format.nSamplesPerSec, 44100u);
    EXPECT_EQ(open.dma->BufferSize(), 4410u * 2);
    open.stream->SetState(KSSTATE_RUN);
    m_world.stream.Announce(Ramp(0, 88));
    EXPECT_EQ(open.Object()->Counters().bytesWritten, 176u);
}

TEST_F(CaptureStreamTest, PowerDownStopsTheClientAndD0StartsItAgain)
{
    OpenStream open(m_world.miniport, Pcm(1, 48000, 16));
    ASSERT_EQ(open.status, STATUS_SUCCESS);
    open.stream->SetState(KSSTATE_PAUSE);
    open.stream->SetState(KSSTATE_RUN);
    IPowerNotify* power = nullptr;
    ASSERT_EQ(m_world.miniport->QueryInterface(IID_IPowerNotify, reinterpret_cast<void**>(&power)), STATUS_SUCCESS);
    POWER_STATE state = {};
    state.DeviceState = PowerDeviceD3;
    power->PowerChangeNotify(state);
    EXPECT_FALSE(m_world.stream.running);
    m_world.stream.Announce(Ramp(0, 96));
    EXPECT_EQ(open.Object()->Counters().bytesWritten, 0u);
    state.DeviceState = PowerDeviceD0;
    power->PowerChangeNotify(state);
    EXPECT_TRUE(m_world.stream.running);
    EXPECT_EQ(m_world.stream.starts, 2u);
    m_world.stream.Announce(Ramp(0, 96));
    EXPECT_EQ(open.Object()->Counters().bytesWritten, 192u);
    power->Release();
}

// ---------------------------------------------------------------------------
// The whole driver on the class 1.0 headset

constexpr UCHAR kMicrophoneInterface = 2;
constexpr double kToneHz = 1000.0;

class CaptureDriverTest : public ::testing::Test, protected kx::test::BootedPc {
protected:
    void SetUp() override { Boot(headset::StereoHeadset(), nullptr); }
    void TearDown() override { Shutdown(); }
    void PrepareHeadset(headset::Headset& headset) override { headset.SetCaptureTone(kMicrophoneInterface, kToneHz); }

    NTSTATUS CreateCapturePin(const kx::ksclient::KsFilter& filter, kx::ksclient::KsPin* pin, ULONG rate = 48000)
    {
        KSDATARANGE_AUDIO wanted = kx::ksclient::RangeFor(rate, 1, 16);
        std::vector<BYTE> format;
        NTSTATUS status = filter.Intersect(0, &wanted.DataRange, &format);
        return NT_SUCCESS(status) ? filter.CreatePin(0, reinterpret_cast<KSDATAFORMAT*>(format.data()), pin) : status;
    }

    // The tone as the headset produces it, frame n, 16-bit.
    static SHORT Tone(ULONGLONG n, ULONG rate)
    {
        const double phase = 2.0 * M_PI * kToneHz * double(n) / double(rate);
        return static_cast<SHORT>(std::lround(std::sin(phase) * 1073741823.0) >> 16);
    }
    // The source frame the capture starts at: the one offset (in the
    // first 100 ms of the source) at which every captured sample equals
    // the source's; -1 when none does.
    static long AlignedOffset(const std::vector<SHORT>& captured, ULONG rate)
    {
        for (ULONG offset = 0; offset < rate / 10; ++offset) {
            bool all = true;
            for (size_t i = 0; i < captured.size() && all; ++i)
                all = captured[i] == Tone(offset + i, rate);
            if (all)
                return long(offset);
        }
        return -1;
    }
};

TEST_F(CaptureDriverTest, TheMicrophonesToneComesBackSampleExact)
{
    for (ULONG rate : {48000u, 44100u}) {
        kx::ksclient::KsFilter filter;
        ASSERT_EQ(filter.Open(u"MicIn00Wave"), STATUS_SUCCESS);
        kx::ksclient::KsPin pin;
        ASSERT_EQ(CreateCapturePin(filter, &pin, rate), STATUS_SUCCESS) << rate;
        std::vector<SHORT> captured(rate);  // one second, mono
        ASSERT_EQ(pin.Capture(reinterpret_cast<BYTE*>(captured.data()), captured.size() * 2), STATUS_SUCCESS);
        pin.Close();
        // Every sample is the source's, from one offset on: nothing lost,
        // repeated or reordered on the way. The offset is what the device
        // produced before the first transfer came back.
        const long offset = AlignedOffset(captured, rate);
        ASSERT_GE(offset, 0) << rate << " Hz: the capture is not the source from any offset";
        EXPECT_LT(offset * 1000.0 / rate, 30.0) << rate;
    }
}

TEST_F(CaptureDriverTest, EveryOrderOfStateChangesEndsCleanlyAndTheNextCaptureWorks)
{
    const std::vector<std::vector<KSSTATE>> orders = {
        {KSSTATE_ACQUIRE, KSSTATE_STOP},
        {KSSTATE_PAUSE, KSSTATE_STOP},
        {KSSTATE_RUN, KSSTATE_STOP},
        {KSSTATE_RUN, KSSTATE_PAUSE, KSSTATE_RUN, KSSTATE_PAUSE},
        {KSSTATE_RUN},  // closed while running
        {KSSTATE_RUN, KSSTATE_ACQUIRE, KSSTATE_RUN},
    };
    for (size_t o = 0; o < orders.size(); ++o) {
        kx::ksclient::KsFilter filter;
        ASSERT_EQ(filter.Open(u"MicIn00Wave"), STATUS_SUCCESS);
        {
            kx::ksclient::KsPin pin;
            ASSERT_EQ(CreateCapturePin(filter, &pin), STATUS_SUCCESS) << "order " << o;
            for (KSSTATE state : orders[o]) {
                ASSERT_EQ(pin.MoveTo(state), STATUS_SUCCESS) << "order " << o;
                Sleep(30);
            }
        }
        kx::ksclient::KsPin next;
        ASSERT_EQ(CreateCapturePin(filter, &next), STATUS_SUCCESS) << "after order " << o;
        std::vector<SHORT> captured(4800);
        ASSERT_EQ(next.Capture(reinterpret_cast<BYTE*>(captured.data()), captured.size() * 2), STATUS_SUCCESS)
            << "after order " << o;
        EXPECT_GE(AlignedOffset(captured, 48000), 0) << "after order " << o;
    }
}

TEST_F(CaptureDriverTest, ASecondCapturePinIsRefusedAndTheFirstKeepsCapturing)
{
    kx::ksclient::KsFilter filter;
    ASSERT_EQ(filter.Open(u"MicIn00Wave"), STATUS_SUCCESS);
    kx::ksclient::KsPin first;
    ASSERT_EQ(CreateCapturePin(filter, &first), STATUS_SUCCESS);
    kx::ksclient::KsPin second;
    KSDATAFORMAT_WAVEFORMATEX format = DataFormat(Pcm(1, 48000, 16));
    EXPECT_FALSE(NT_SUCCESS(filter.CreatePin(0, &format.DataFormat, &second)));
    // The audio stack asks for a format first: none while the stream is open.
    KSDATARANGE_AUDIO wanted = kx::ksclient::RangeFor(48000, 1, 16);
    std::vector<BYTE> intersection;
    EXPECT_EQ(filter.Intersect(0, &wanted.DataRange, &intersection), STATUS_NO_MATCH);
    std::vector<SHORT> captured(4800);
    ASSERT_EQ(first.Capture(reinterpret_cast<BYTE*>(captured.data()), captured.size() * 2), STATUS_SUCCESS);
    EXPECT_GE(AlignedOffset(captured, 48000), 0);
}

TEST_F(CaptureDriverTest, EachWaveBridgeConnectsToATopologyPinOfTheOppositeFlowThatNamesItBack)
{
    // Render: wave pin 1 (out) -> topology pin (in); capture: topology pin
    // (out) -> wave pin 1 (in).
    kx::ksclient::KsFilter topology;
    ASSERT_EQ(topology.Open(u"GlobalTopo"), STATUS_SUCCESS);
    kx::ksclient::FilterEntry topologyEntry;
    ASSERT_TRUE(kx::ksclient::FindFilter(u"GlobalTopo", &topologyEntry));
    for (const char16_t* name : {u"HPOut00Wave", u"MicIn00Wave"}) {
        const std::u16string wave = name;
        kx::ksclient::FilterEntry waveEntry;
        ASSERT_TRUE(kx::ksclient::FindFilter(wave, &waveEntry));
        kx::ksclient::KsFilter filter;
        ASSERT_EQ(filter.Open(wave), STATUS_SUCCESS);
        kx::ksclient::PinInfo bridge;
        ASSERT_EQ(filter.GetPin(1, &bridge), STATUS_SUCCESS);
        ASSERT_TRUE(bridge.hasPhysicalConnection);
        EXPECT_EQ(bridge.physicalLink, topologyEntry.link);
        kx::ksclient::PinInfo other;
        ASSERT_EQ(topology.GetPin(bridge.physicalPin, &other), STATUS_SUCCESS);
        EXPECT_NE(other.dataFlow, bridge.dataFlow) << "topology pin " << bridge.physicalPin;
        ASSERT_TRUE(other.hasPhysicalConnection) << "topology pin " << bridge.physicalPin;
        EXPECT_EQ(other.physicalLink, waveEntry.link) << "topology pin " << bridge.physicalPin;
        EXPECT_EQ(other.physicalPin, 1u);
    }
}

// A capture on a thread of its own, so the test can act under it.
struct Recorder {
    kx::ksclient::KsPin* pin = nullptr;
    std::vector<SHORT> samples;
    KEVENT done;
    NTSTATUS result = STATUS_PENDING;
    ULONGLONG endedAt = 0;

    static VOID Run(PVOID context)
    {
        auto* self = static_cast<Recorder*>(context);
        self->result = self->pin->Capture(reinterpret_cast<BYTE*>(self->samples.data()), self->samples.size() * 2);
        self->endedAt = NtSimNow();
        KeSetEvent(&self->done, 0, FALSE);
    }
    bool Start(kx::ksclient::KsPin* capturePin, ULONG frames)
    {
        pin = capturePin;
        samples.assign(frames, 0);
        KeInitializeEvent(&done, NotificationEvent, FALSE);
        return NtSimStartThread("recorder", Run, this);
    }
    // Waits at most `ms` of simulated time.
    bool Join(ULONG ms)
    {
        LARGE_INTEGER timeout;
        timeout.QuadPart = -static_cast<LONGLONG>(ms) * 10000;
        return KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, &timeout) == STATUS_SUCCESS;
    }
};

TEST_F(CaptureDriverTest, AnUnplugEndsARunningCapturePromptlyWithAFailure)
{
    kx::ksclient::KsFilter filter;
    ASSERT_EQ(filter.Open(u"MicIn00Wave"), STATUS_SUCCESS);
    kx::ksclient::KsPin pin;
    ASSERT_EQ(CreateCapturePin(filter, &pin), STATUS_SUCCESS);
    Recorder recorder;
    ASSERT_TRUE(recorder.Start(&pin, 3 * 48000));
    Sleep(300);
    const ULONGLONG unplugged = NtSimNow();
    ASSERT_EQ(m_port->Unplug(), STATUS_SUCCESS);
    ASSERT_TRUE(recorder.Join(5000)) << "the capture still runs 5 s after the unplug";
    EXPECT_FALSE(NT_SUCCESS(recorder.result));
    EXPECT_LE(recorder.endedAt - unplugged, 500ull * 10000);
    // What came before the unplug is the microphone's.
    std::vector<SHORT> before(recorder.samples.begin(), recorder.samples.begin() + 4800);
    EXPECT_GE(AlignedOffset(before, 48000), 0);
    pin.Close();
    filter.Close();
    EXPECT_EQ(kx::nt::PnpGetState(m_device), kx::nt::PnpState::Removed);
}

TEST_F(CaptureDriverTest, ACaptureRunningThroughSleepAndWakeGoesOnWithTheMicrophone)
{
    kx::ksclient::KsFilter filter;
    ASSERT_EQ(filter.Open(u"MicIn00Wave"), STATUS_SUCCESS);
    kx::ksclient::KsPin pin;
    ASSERT_EQ(CreateCapturePin(filter, &pin), STATUS_SUCCESS);
    Recorder recorder;
    ASSERT_TRUE(recorder.Start(&pin, 2 * 48000));
    Sleep(300);
    ASSERT_EQ(kx::nt::PnpSetSystemPower(PowerSystemSleeping3), STATUS_SUCCESS);
    Sleep(200);
    ASSERT_EQ(kx::nt::PnpSetSystemPower(PowerSystemWorking), STATUS_SUCCESS);
    ASSERT_TRUE(recorder.Join(5000)) << "the capture still runs 5 s after the wake";
    EXPECT_EQ(recorder.result, STATUS_SUCCESS);
    // The last 100 ms are the microphone's tone again, unbroken: within one
    // step of the source's at one phase (the source's frame count is not
    // known here, and the tone's samples repeat only to rounding).
    std::vector<SHORT> after(recorder.samples.end() - 4800, recorder.samples.end());
    bool tone = false;
    for (ULONG phase = 0; phase < 48 && !tone; ++phase) {
        tone = true;
        for (size_t i = 0; i < after.size() && tone; ++i)
            tone = std::abs(after[i] - Tone(phase + i, 48000)) <= 1;
    }
    EXPECT_TRUE(tone);
}

TEST_F(CaptureDriverTest, ASlowClientLosesTheOldestAudioButNeverGetsItScrambled)
{
    // A counting source: frame n holds n mod 65536, so any loss, repeat or
    // reorder shows as a break in the count.
    const auto path = kx::test::ProcessTempPath("kx-capture-ramp.wav").string();
    std::vector<USHORT> ramp(65536);
    for (ULONG i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<USHORT>(i);
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 48000, 96000, 2, 16, 0};
    ASSERT_EQ(kx::ksclient::WriteWavFile(path, format, reinterpret_cast<const BYTE*>(ramp.data()), ramp.size() * 2),
              STATUS_SUCCESS);
    std::string error;
    ASSERT_TRUE(m_headset->SetCaptureWav(kMicrophoneInterface, path, &error)) << error;
    kx::ksclient::KsFilter filter;
    ASSERT_EQ(filter.Open(u"MicIn00Wave"), STATUS_SUCCESS);
    kx::ksclient::KsPin pin;
    ASSERT_EQ(CreateCapturePin(filter, &pin), STATUS_SUCCESS);
    // Running with no packet queued for 300 ms: three buffers' worth.
    ASSERT_EQ(pin.MoveTo(KSSTATE_RUN), STATUS_SUCCESS);
    Sleep(300);
    std::vector<USHORT> captured(48000 / 2);
    ASSERT_EQ(pin.Capture(reinterpret_cast<BYTE*>(captured.data()), captured.size() * 2), STATUS_SUCCESS);
    for (size_t i = 1; i < captured.size(); ++i)
        ASSERT_EQ(captured[i], static_cast<USHORT>(captured[i - 1] + 1)) << "break at frame " << i;
    // The client starts on recent audio, not on what the device made first.
    EXPECT_GE(captured[0], 48u * 150);
    std::filesystem::remove(path);
}

TEST_F(CaptureDriverTest, ACaptureKeepsTheDeviceOutOfSelectiveSuspendAndItsEndLetsItSleep)
{
    kx::ksclient::KsFilter filter;
    ASSERT_EQ(filter.Open(u"MicIn00Wave"), STATUS_SUCCESS);
    {
        kx::ksclient::KsPin pin;
        ASSERT_EQ(CreateCapturePin(filter, &pin), STATUS_SUCCESS);
        // Longer than the idle time-out (first due after 5 s), unbroken.
        std::vector<SHORT> captured(8 * 48000);
        ASSERT_EQ(pin.Capture(reinterpret_cast<BYTE*>(captured.data()), captured.size() * 2), STATUS_SUCCESS);
        EXPECT_FALSE(m_headset->Suspended());
        EXPECT_GE(AlignedOffset(captured, 48000), 0) << "the capture broke while the device idled";
    }
    filter.Close();
    Sleep(12000);
    EXPECT_TRUE(m_headset->Suspended()) << "the device stayed awake after the capture ended";
}

}  // namespace
