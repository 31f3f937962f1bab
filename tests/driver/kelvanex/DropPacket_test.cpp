// A headset whose playback endpoint has no feedback and whose clock runs
// 500 ppm slower than the USB frames (the host 500 ppm ahead of it): the
// packets the driver sends pile up in the device, about 24 frames a second
// at 48 kHz. While its microphone streams, the render stream measures the
// device clock from the capture packets and leaves a packet empty whenever
// the backlog reaches one, so over a simulated minute the device's FIFO
// stays within a packet of where it started, nothing overruns, and the
// dropped packets are counted. Without the microphone nothing is measured
// and the FIFO overruns.
#include "DeviceExtension.h"
#include "UsbStream10Render.h"

#include "ks/wave_format.h"
#include "ksclient/audio_client.h"
#include "nt/sim.h"
#include "support/BootedPc.h"
#include "support/WireAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using kx::test::kPlaybackInterface;
using kx::test::Sleep;
constexpr ULONG kRate = 48000;
constexpr ULONG kSeconds = 60;
constexpr double kDevicePpm = -500;
constexpr UCHAR kCaptureInterface = 2;

// A capture client on a thread of its own: records `frames` from the
// microphone filter.
struct CaptureThread {
    ULONG frames = 0;
    NTSTATUS result = STATUS_PENDING;
    KEVENT done;
    void Start()
    {
        KeInitializeEvent(&done, NotificationEvent, FALSE);
        ASSERT_TRUE(NtSimStartThread("capture", Run, this));
    }
    void Wait() { KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr); }
    static VOID Run(PVOID context)
    {
        auto* self = static_cast<CaptureThread*>(context);
        {
            kx::ksclient::KsFilter filter;
            self->result = filter.Open(u"MicIn00Wave");
            KSDATAFORMAT_WAVEFORMATEX format = {};
            format.DataFormat.FormatSize = sizeof(format);
            format.DataFormat.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
            format.DataFormat.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
            format.DataFormat.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
            format.WaveFormatExt = ks::MakeWaveFormat(kRate, 1, 16, 16).WaveFormatExt;
            kx::ksclient::KsPin pin;
            if (NT_SUCCESS(self->result))
                self->result = filter.CreatePin(0, &format.DataFormat, &pin);
            std::vector<BYTE> buffer(size_t(self->frames) * 2);
            if (NT_SUCCESS(self->result))
                self->result = pin.Capture(buffer.data(), buffer.size());
        }
        KeSetEvent(&self->done, 0, FALSE);
    }
};

class DropPacketTest : public ::testing::Test, protected kx::test::BootedPc {
protected:
    void SetUp() override
    {
        headset::Fixture fixture = headset::SynchronousStereoHeadset();
        fixture.settings.ppm = kDevicePpm;
        Boot(fixture, "kx-drop-packet-wire.wav");
        if (!HasFatalFailure())
            kx::test::SetHeadphoneRate(kRate);
    }
    void TearDown() override { Shutdown(); }

    CUSBStream10Render* RenderStream()
    {
        IAudioHal* hal = GetDeviceRecord(IoGetAttachedDevice(m_port->PhysicalDeviceObject()))->adapter;
        IStreamEngine* engine = nullptr;
        for (ULONG i = 0; i < hal->GetStreamCount(); ++i)
            if (NT_SUCCESS(hal->GetStream(i, &engine)) && engine->GetDirection() == StreamRender)
                return static_cast<CUSBStream10Render*>(static_cast<CUSBStream*>(engine));
        return nullptr;
    }

    struct Outcome {
        ULONG lowest = ~0u, highest = 0;  // device FIFO, frames, from 2 s to 2 s before the end
        ULONG overruns = 0, underruns = 0;
        ULONG dropped = 0;
    };
    // A minute of tone on the headphones, with the microphone streaming or
    // not; the FIFO's level sampled every 100 ms.
    Outcome PlayMinute(bool microphone)
    {
        Outcome o;
        CaptureThread capture;
        capture.frames = kRate * (kSeconds + 2);
        if (microphone)
            capture.Start();
        kx::test::ClientThread client;
        client.format = kx::test::PlainStereoFormat(kRate);
        client.samples.resize(size_t(2) * kRate * kSeconds);
        for (size_t i = 0; i < client.samples.size() / 2; ++i)
            client.samples[2 * i] = client.samples[2 * i + 1] =
                static_cast<SHORT>(std::lround(6000 * std::sin(2 * M_PI * 1000.0 * double(i) / kRate)));
        client.Start();
        client.WaitOpened();
        EXPECT_EQ(client.open, STATUS_SUCCESS);
        for (ULONG t = 0; t < kSeconds * 10; ++t) {
            Sleep(100);
            const headset::SinkCounters sink = m_headset->Sink(kPlaybackInterface);
            if (t >= 20 && t < (kSeconds - 2) * 10 && sink.packets) {
                o.lowest = std::min(o.lowest, sink.fifoLevel);
                o.highest = std::max(o.highest, sink.fifoLevel);
            }
        }
        if (CUSBStream10Render* stream = RenderStream()) {
            o.dropped = stream->GetCounters().droppedPackets;
        }
        client.Wait();
        if (microphone) {
            capture.Wait();
            EXPECT_EQ(capture.result, STATUS_SUCCESS);
        }
        const headset::SinkCounters sink = m_headset->Sink(kPlaybackInterface);
        o.overruns = sink.overruns;
        o.underruns = sink.underruns;
        return o;
    }
};

TEST_F(DropPacketTest, WithTheMicrophoneStreamingTheBacklogStaysWithinAPacket)
{
    CUSBStream10Render* stream = RenderStream();
    ASSERT_NE(stream, nullptr);
    const Outcome o = PlayMinute(true);
    std::printf("device FIFO %u..%u frames, %u packets dropped, %u overruns, %u underruns\n", o.lowest, o.highest,
                o.dropped, o.overruns, o.underruns);
    EXPECT_EQ(o.overruns, 0u);
    EXPECT_EQ(o.underruns, 0u);
    // 24 frames a second for a minute, 48 frames a packet: about 30 drops.
    EXPECT_NEAR(double(o.dropped), kSeconds * kRate * -kDevicePpm / 1e6 / (kRate / 1000), 3.0);
    // Latency bounded: the FIFO moves within a couple of packets.
    EXPECT_LE(o.highest - o.lowest, 3 * kRate / 1000);
}

TEST_F(DropPacketTest, WithoutTheMicrophoneNothingIsMeasuredAndTheFifoOverruns)
{
    const Outcome o = PlayMinute(false);
    EXPECT_EQ(o.dropped, 0u);
    EXPECT_GT(o.overruns, 0u);
}

}  // namespace
