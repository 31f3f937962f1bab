// The physical render endpoint on a booted driver's headphone stream:
// what is written to its ring reaches the headset's wire unchanged and in
// order, a ring that runs dry is padded with silence and counted, and the
// endpoint closes without leaving a client on the stream; its power slot
// takes the stream down on D3 and back up on D0, and its timer stops
// driving the engine while the stream asks for nothing (device gone).
#include "DeviceExtension.h"
#include "PhysRender.h"

#include "ks/wave_format.h"
#include "ksclient/audio_client.h"
#include "support/BootedPc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using kx::test::kPlaybackInterface;
using kx::test::Sleep;

// The 16-bit stereo sample pair of frame f: distinct for every frame.
void FrameAt(ULONG f, SHORT* pair)
{
    ++f;  // frame 0 is not silence
    pair[0] = static_cast<SHORT>((f * 7919u) & 0x7FFF);
    pair[1] = static_cast<SHORT>(-static_cast<LONG>((f * 104729u) & 0x7FFF));
}

// Counts the periods the endpoint's timer drives.
class CountingHost : public IWaveHost {
public:
    STDMETHODIMP QueryInterface(REFIID, PVOID* object) override
    {
        *object = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateHardwareRenderStream(ULONG, PVOID*, IUnknown*, const WAVE_HOST_FORMAT*) override
    {
        return STATUS_NOT_IMPLEMENTED;
    }
    STDMETHODIMP SpeakerConfigChanged(ULONG) override { return STATUS_SUCCESS; }
    STDMETHODIMP ServicePeriod() override
    {
        InterlockedIncrement(&periods);
        return STATUS_SUCCESS;
    }
    LONG periods = 0;
};

class PhysRenderTest : public ::testing::Test, protected kx::test::BootedPc {
protected:
    void SetUp() override
    {
        Boot(headset::StereoHeadset(), "kx-physrender-wire.wav");
        if (HasFatalFailure())
            return;
        IAudioHal* hal = GetDeviceRecord(IoGetAttachedDevice(m_port->PhysicalDeviceObject()))->adapter;
        ASSERT_NE(hal, nullptr);
        for (ULONG i = 0; i < hal->GetStreamCount() && !m_stream; ++i) {
            IStreamEngine* stream = nullptr;
            if (NT_SUCCESS(hal->GetStream(i, &stream)) && stream->GetDirection() == StreamRender)
                m_stream = stream;
        }
        ASSERT_NE(m_stream, nullptr);
        m_endpoint = new (NonPagedPool, KX_POOL_TAG("Test")) CPhysRender(m_stream, nullptr);
        m_endpoint->AddRef();
    }
    void TearDown() override
    {
        if (m_endpoint)
            m_endpoint->Release();
        Remove();
        EXPECT_EQ(kx::nt::PnpGetState(m_device), kx::nt::PnpState::Removed);
        Unload();
    }
    // Streams `frames` frames of FrameAt, 10 ms at a time, keeping the ring
    // ahead of the wire.
    void Stream(ULONG frames)
    {
        std::vector<SHORT> block(2 * 480);
        for (ULONG sent = 0; sent < frames;) {
            while (m_endpoint->QueuedFrames() < 960 && sent < frames) {
                const ULONG n = std::min<ULONG>(480, frames - sent);
                for (ULONG i = 0; i < n; ++i)
                    FrameAt(sent + i, &block[2 * i]);
                const ULONG taken = m_endpoint->Write(reinterpret_cast<const UCHAR*>(block.data()), n * 4);
                ASSERT_EQ(taken, n * 4);
                sent += n;
            }
            Sleep(5);
        }
    }

    IStreamEngine* m_stream = nullptr;
    CPhysRender* m_endpoint = nullptr;
};

TEST_F(PhysRenderTest, TheRingReachesTheWireBitExactAndInOrder)
{
    const WAVEFORMATEXTENSIBLE format = ks::MakeWaveFormat(48000, 2, 16, 16).WaveFormatExt;
    ASSERT_EQ(m_endpoint->Open(format, 30), STATUS_SUCCESS);
    ASSERT_EQ(m_endpoint->Start(), STATUS_SUCCESS);
    const ULONG frames = 48000 * 2;  // two seconds
    Stream(frames);
    Sleep(100);  // the tail drains, then silence
    m_endpoint->Stop();
    const PhysRenderCounters counters = m_endpoint->Counters();
    m_endpoint->Close();
    const headset::SinkCounters sink = m_headset->Sink(kPlaybackInterface);
    EXPECT_EQ(sink.malformedPackets, 0u);
    EXPECT_EQ(sink.discontinuities, 0u);
    EXPECT_EQ(sink.overruns, 0u);
    EXPECT_EQ(counters.bytesWritten, frames * 4ull);

    kx::ksclient::WavData wav;
    ASSERT_NO_FATAL_FAILURE(ReadWire(&wav));
    ASSERT_EQ(wav.format.Format.nChannels, 2);
    ASSERT_EQ(wav.format.Format.wBitsPerSample, 16);
    const auto* samples = reinterpret_cast<const SHORT*>(wav.samples.data());
    const size_t wireFrames = wav.samples.size() / 4;
    // Skip the silence sent before the first written frame.
    size_t start = 0;
    SHORT first[2];
    FrameAt(0, first);
    while (start < wireFrames && (samples[2 * start] != first[0] || samples[2 * start + 1] != first[1]))
        ++start;
    ASSERT_LT(start, wireFrames);
    ASSERT_GE(wireFrames - start, frames);
    ULONG mismatches = 0;
    for (ULONG f = 0; f < frames; ++f) {
        SHORT expected[2];
        FrameAt(f, expected);
        if (samples[2 * (start + f)] != expected[0] || samples[2 * (start + f) + 1] != expected[1])
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u) << "of " << frames << " frames, wire starts at " << start;
}

TEST_F(PhysRenderTest, ADryRingSendsSilenceAndCountsTheUnderrunsOnceFed)
{
    // The stream starts on silence before the engine's first data: no
    // underrun. Once fed, every transfer the ring cannot fill is one.
    const WAVEFORMATEXTENSIBLE format = ks::MakeWaveFormat(48000, 2, 16, 16).WaveFormatExt;
    ASSERT_EQ(m_endpoint->Open(format, 30), STATUS_SUCCESS);
    for (ULONG fedFrames : {0u, 480u}) {
        SCOPED_TRACE(fedFrames);
        const PhysRenderCounters before = m_endpoint->Counters();
        ASSERT_EQ(m_endpoint->Start(), STATUS_SUCCESS);
        Sleep(10);
        Stream(fedFrames);
        Sleep(50);
        m_endpoint->Stop();
        const PhysRenderCounters counters = m_endpoint->Counters();
        EXPECT_GT(counters.bytesSent, before.bytesSent);
        EXPECT_EQ(counters.bytesWritten - before.bytesWritten, fedFrames * 4ull);
        EXPECT_EQ(counters.underruns > before.underruns, fedFrames != 0);
    }
}

TEST_F(PhysRenderTest, FormatsTheStreamLacksAreRefused)
{
    const WAVEFORMATEXTENSIBLE format = ks::MakeWaveFormat(96000, 2, 16, 16).WaveFormatExt;
    EXPECT_NE(m_endpoint->Open(format, 30), STATUS_SUCCESS);
    EXPECT_FALSE(m_endpoint->IsOpen());
    EXPECT_EQ(m_endpoint->Start(), STATUS_INVALID_DEVICE_STATE);
    const WAVEFORMATEXTENSIBLE ok = ks::MakeWaveFormat(48000, 2, 16, 16).WaveFormatExt;
    EXPECT_EQ(m_endpoint->Open(ok, kPhysRenderRingMs), STATUS_INVALID_PARAMETER);  // latency beyond the ring
}

TEST_F(PhysRenderTest, D3TakesTheStreamOffTheWireAndD0BringsItBack)
{
    const WAVEFORMATEXTENSIBLE format = ks::MakeWaveFormat(48000, 2, 16, 16).WaveFormatExt;
    ASSERT_EQ(m_endpoint->Open(format, 30), STATUS_SUCCESS);
    ASSERT_EQ(m_endpoint->Start(), STATUS_SUCCESS);
    Sleep(50);
    ASSERT_NE(m_headset->CurrentAlternate(kPlaybackInterface), 0);

    ASSERT_EQ(m_endpoint->PowerChange(kPhysRenderPowerDeviceState, PowerDeviceD3), STATUS_SUCCESS);
    // Every transfer is back: the interface is at zero bandwidth and the bus
    // carries no more packets.
    EXPECT_EQ(m_headset->CurrentAlternate(kPlaybackInterface), 0);
    const ULONGLONG packetsAtD3 = m_port->Counters().packetsSent;
    const ULONG periodsAtD3 = m_endpoint->Counters().periods;
    Sleep(100);
    EXPECT_EQ(m_port->Counters().packetsSent, packetsAtD3);
    EXPECT_EQ(m_endpoint->Counters().periods, periodsAtD3);
    // A start asked for while powered down waits for D0.
    EXPECT_EQ(m_endpoint->Start(), STATUS_SUCCESS);
    EXPECT_EQ(m_headset->CurrentAlternate(kPlaybackInterface), 0);

    ASSERT_EQ(m_endpoint->PowerChange(kPhysRenderPowerDeviceState, PowerDeviceD0), STATUS_SUCCESS);
    Stream(48000 / 5);
    Sleep(50);
    EXPECT_NE(m_headset->CurrentAlternate(kPlaybackInterface), 0);
    EXPECT_GT(m_port->Counters().packetsSent, packetsAtD3 + 100);
    m_endpoint->Stop();
    EXPECT_EQ(m_endpoint->Counters().bytesWritten, 48000 / 5 * 4ull);
    EXPECT_EQ(m_headset->Sink(kPlaybackInterface).malformedPackets, 0u);
}

TEST_F(PhysRenderTest, AStoppedEndpointStaysStoppedAcrossD3AndD0)
{
    const WAVEFORMATEXTENSIBLE format = ks::MakeWaveFormat(48000, 2, 16, 16).WaveFormatExt;
    ASSERT_EQ(m_endpoint->Open(format, 30), STATUS_SUCCESS);
    ASSERT_EQ(m_endpoint->Start(), STATUS_SUCCESS);
    Sleep(20);
    m_endpoint->Stop();
    EXPECT_EQ(m_endpoint->PowerChange(kPhysRenderPowerDeviceState, PowerDeviceD3), STATUS_SUCCESS);
    EXPECT_EQ(m_endpoint->PowerChange(kPhysRenderPowerDeviceState, PowerDeviceD0), STATUS_SUCCESS);
    const ULONGLONG packets = m_port->Counters().packetsSent;
    Sleep(50);
    EXPECT_EQ(m_port->Counters().packetsSent, packets);
}

TEST_F(PhysRenderTest, ThePowerSlotRefusesOtherCodesAndStates)
{
    struct Case {
        ULONG code;
        ULONG state;
        NTSTATUS expected;
    };
    const Case cases[] = {
        {0, PowerDeviceD3, STATUS_NOT_SUPPORTED},
        {2, PowerDeviceD0, STATUS_NOT_SUPPORTED},
        {kPhysRenderPowerDeviceState, 0, STATUS_INVALID_PARAMETER},
        {kPhysRenderPowerDeviceState, PowerDeviceD3 + 1, STATUS_INVALID_PARAMETER},
        {kPhysRenderPowerDeviceState, 0xFFFFFFFFu, STATUS_INVALID_PARAMETER},
        {kPhysRenderPowerDeviceState, PowerDeviceD0, STATUS_SUCCESS},  // already there
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_endpoint->PowerChange(c.code, c.state), c.expected) << c.code << "/" << c.state;
        EXPECT_EQ(m_endpoint->PowerState(), static_cast<ULONG>(PowerDeviceD0));
    }
}

TEST_F(PhysRenderTest, TheTimerStopsDrivingTheEngineOnceTheDeviceIsGone)
{
    CountingHost host;
    m_endpoint->SetHost(&host);
    // A file open on the device holds its removal back, as a client's pin does.
    kx::ksclient::KsFilter filter;
    ASSERT_EQ(filter.Open(u"HPOut00Wave"), STATUS_SUCCESS);
    const WAVEFORMATEXTENSIBLE format = ks::MakeWaveFormat(48000, 2, 16, 16).WaveFormatExt;
    ASSERT_EQ(m_endpoint->Open(format, 30), STATUS_SUCCESS);
    ASSERT_EQ(m_endpoint->Start(), STATUS_SUCCESS);
    Sleep(100);
    EXPECT_GE(host.periods, 45);
    EXPECT_EQ(m_endpoint->Counters().idles, 0u);

    ASSERT_EQ(m_port->Unplug(), STATUS_SUCCESS);
    Sleep(kPhysRenderIdlePeriods * kPhysRenderPeriodMs + 50);
    const LONG periodsAfterUnplug = host.periods;
    Sleep(500);
    EXPECT_EQ(host.periods, periodsAfterUnplug) << "the timer still drives the engine of a removed device";
    EXPECT_EQ(m_endpoint->Counters().idles, 1u);
    m_endpoint->Stop();
    m_endpoint->Close();
    filter.Close();
}

TEST_F(PhysRenderTest, AStreamThatAsksAgainAfterAPauseIsDrivenAgain)
{
    CountingHost host;
    m_endpoint->SetHost(&host);
    const WAVEFORMATEXTENSIBLE format = ks::MakeWaveFormat(48000, 2, 16, 16).WaveFormatExt;
    ASSERT_EQ(m_endpoint->Open(format, 30), STATUS_SUCCESS);
    ASSERT_EQ(m_endpoint->Start(), STATUS_SUCCESS);
    Sleep(50);
    // The stream pauses under its running client, as it does while it
    // recovers from an error, and then starts sending again.
    IUSBStream* usb = nullptr;
    ASSERT_EQ(m_stream->QueryInterface(IID_IUSBStream, reinterpret_cast<PVOID*>(&usb)), STATUS_SUCCESS);
    ASSERT_EQ(usb->Stop(), STATUS_SUCCESS);
    Sleep(kPhysRenderIdlePeriods * kPhysRenderPeriodMs + 50);
    const LONG periodsPaused = host.periods;
    Sleep(200);
    EXPECT_EQ(host.periods, periodsPaused);
    EXPECT_EQ(m_endpoint->Counters().idles, 1u);
    ASSERT_EQ(usb->Start(m_bus->CurrentFrame() + 5), STATUS_SUCCESS);
    Sleep(200);
    EXPECT_GE(host.periods - periodsPaused, 90) << "the timer did not come back with the stream";
    m_endpoint->Stop();
    usb->Release();
    EXPECT_EQ(m_headset->Sink(kPlaybackInterface).malformedPackets, 0u);
}

}  // namespace
