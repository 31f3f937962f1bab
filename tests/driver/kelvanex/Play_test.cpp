// Playing through the driver as the audio stack does: a render pin on the
// headphone wave filter, the engine voice, the effect chain and the
// physical render endpoint, out to the headset's wire.
#include "TempPath.h"
#include "KelvanexDriver.h"

#include "headset/Fixtures.h"
#include "headset/Headset.h"
#include "ksclient/audio_client.h"
#include "nt/dbg.h"
#include "nt/devif.h"
#include "nt/pnp.h"
#include "nt/sim.h"
#include "nt/zw.h"
#include "usb/UsbBus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr UCHAR kPlaybackInterface = 1;

class PlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        DbgLogSetEcho(getenv("KX_ECHO") != nullptr);
        kx::nt::PnpReset();
        kx::nt::DeviceInterfaceReset();
        kx::nt::RegistryReset();
        auto fixture = headset::StereoHeadset();
        m_bus = std::make_unique<kxusb::VirtualUsbBus>();
        ASSERT_EQ(m_bus->Initialize(), STATUS_SUCCESS);
        m_headset = std::make_unique<headset::Headset>(fixture.descriptors, fixture.settings);
        m_wire = kx::test::ProcessTempPath("kx-play-wire.wav").string();
        m_headset->SetRecordPath(kPlaybackInterface, m_wire);
        ASSERT_EQ(m_bus->Connect(m_headset.get(), &m_port), STATUS_SUCCESS);
        ASSERT_EQ(kx::nt::PnpLoadDriver(DriverEntry, u"KELVANEX", &m_driver), STATUS_SUCCESS);
        kx::nt::PnpDeviceDescription description;
        description.instanceId = u"USB\\VID_1234&PID_5678\\0001";
        description.hardwareId = u"USB\\VID_1234&PID_5678";
        description.description = u"USB headset";
        ASSERT_EQ(m_port->Plug(m_driver, description, &m_device), STATUS_SUCCESS);
    }
    void TearDown() override
    {
        if (m_device && kx::nt::PnpGetState(m_device) == kx::nt::PnpState::Started) {
            EXPECT_EQ(kx::nt::PnpQueryRemove(m_device, false), STATUS_SUCCESS);
        }
        EXPECT_EQ(kx::nt::PnpUnloadDriver(m_driver), STATUS_SUCCESS);  // fails on any leak
        m_bus.reset();
        m_headset.reset();
        kx::nt::PnpReset();
        kx::nt::RegistryReset();
        std::filesystem::remove(m_wire);
    }

    std::unique_ptr<headset::Headset> m_headset;
    std::unique_ptr<kxusb::VirtualUsbBus> m_bus;
    kxusb::UsbPort* m_port = nullptr;
    PDRIVER_OBJECT m_driver = nullptr;
    kx::nt::PnpDevice* m_device = nullptr;
    std::string m_wire;

    static void Sleep(ULONG ms)
    {
        LARGE_INTEGER interval;
        interval.QuadPart = -static_cast<LONGLONG>(ms) * 10000;
        KeDelayExecutionThread(KernelMode, FALSE, &interval);
    }
};

TEST_F(PlayTest, ASinePlayedOnTheHeadphonesReachesTheWire)
{
    kx::ksclient::KsFilter filter;
    ASSERT_EQ(filter.Open(u"HPOut00Wave"), STATUS_SUCCESS);
    KSDATARANGE_AUDIO wanted = kx::ksclient::RangeFor(44100, 2, 16);
    std::vector<BYTE> format;
    ASSERT_EQ(filter.Intersect(0, &wanted.DataRange, &format), STATUS_SUCCESS);
    auto* data = reinterpret_cast<KSDATAFORMAT_WAVEFORMATEX*>(format.data());
    data->WaveFormatExt.Format.wBitsPerSample = 16;
    data->WaveFormatExt.Format.nBlockAlign = 4;
    data->WaveFormatExt.Format.nAvgBytesPerSec = 44100 * 4;
    data->WaveFormatExt.Format.nSamplesPerSec = 44100;
    kx::ksclient::KsPin pin;
    ASSERT_EQ(filter.CreatePin(0, &data->DataFormat, &pin), STATUS_SUCCESS);
    const ULONG frames = 44100;
    std::vector<SHORT> samples(2 * frames);
    for (ULONG i = 0; i < frames; ++i)
        samples[2 * i] = samples[2 * i + 1] = static_cast<SHORT>(8000 * std::sin(2 * M_PI * 1000.0 * i / 44100));
    ASSERT_EQ(pin.Render(reinterpret_cast<const BYTE*>(samples.data()), samples.size() * 2), STATUS_SUCCESS);
    Sleep(200);  // the engine's latency reaches the wire
    pin.Close();
    m_headset->FlushRecordings();
    const headset::SinkCounters sink = m_headset->Sink(kPlaybackInterface);
    EXPECT_EQ(sink.malformedPackets, 0u);
    EXPECT_EQ(sink.discontinuities, 0u);
    kx::ksclient::WavData wav;
    ASSERT_EQ(kx::ksclient::ReadWavFile(m_wire, &wav), STATUS_SUCCESS);
    ASSERT_EQ(wav.format.Format.nSamplesPerSec, 44100u);
    const auto* wire = reinterpret_cast<const SHORT*>(wav.samples.data());
    const size_t wireFrames = wav.samples.size() / 4;
    size_t start = 0;
    while (start < wireFrames && wire[2 * start] == 0)
        ++start;
    ASSERT_GE(wireFrames, start + frames) << "the wire holds " << wireFrames << " frames from " << start;
    // The first sample of the sine is 0: the first non-zero one is frame 1.
    start -= 1;
    // The wire against the input: the gain the path applies, and what is
    // left once that gain is taken out.
    double cross = 0, power = 0;
    for (ULONG i = 0; i < 2 * frames; ++i) {
        cross += double(samples[i]) * wire[2 * start + i];
        power += double(samples[i]) * samples[i];
    }
    const double gain = cross / power;
    double noise = 0;
    for (ULONG i = 0; i < 2 * frames; ++i) {
        const double error = wire[2 * start + i] - gain * samples[i];
        noise += error * error;
    }
    const double snr = 10 * std::log10(gain * gain * power / noise);
    const double gainDb = 20 * std::log10(gain);
    std::printf("44.1 kHz sine through the engine: gain %.3f dB, SNR %.1f dB after the gain\n", gainDb, snr);
    EXPECT_NEAR(gainDb, 0.0, 0.5);
    EXPECT_GT(snr, 85.0);
}

// A client streaming on a thread of its own: opens a pin in `rate`/16-bit
// stereo on the headphone filter and renders `samples`.
struct Client {
    std::vector<SHORT> samples;
    ULONG rate = 44100;
    NTSTATUS open = STATUS_UNSUCCESSFUL;
    NTSTATUS rendered = STATUS_UNSUCCESSFUL;
    KEVENT done;

    static VOID Run(PVOID context)
    {
        auto* self = static_cast<Client*>(context);
        Play(self);  // the filter and pin are closed before the waiter wakes
        KeSetEvent(&self->done, 0, FALSE);
    }
    static VOID Play(Client* self)
    {
        kx::ksclient::KsFilter filter;
        self->open = filter.Open(u"HPOut00Wave");
        if (NT_SUCCESS(self->open)) {
            KSDATAFORMAT_WAVEFORMATEX format = {};
            format.DataFormat.FormatSize = kDataFormatWaveFormatExSize;  // a plain 18-byte format
            format.DataFormat.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
            format.DataFormat.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
            format.DataFormat.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
            format.WaveFormatExt.Format = {WAVE_FORMAT_PCM, 2, self->rate, self->rate * 4, 4, 16, 0};
            kx::ksclient::KsPin pin;
            self->open = filter.CreatePin(0, &format.DataFormat, &pin);
            if (NT_SUCCESS(self->open))
                self->rendered = pin.Render(reinterpret_cast<const BYTE*>(self->samples.data()),
                                            self->samples.size() * 2);
        }
    }
    void Start(double frequency, double amplitude, ULONG frames)
    {
        KeInitializeEvent(&done, NotificationEvent, FALSE);
        samples.resize(2 * frames);
        for (ULONG i = 0; i < frames; ++i)
            samples[2 * i] = samples[2 * i + 1] =
                static_cast<SHORT>(std::lround(amplitude * std::sin(2 * M_PI * frequency * i / rate)));
        ASSERT_TRUE(NtSimStartThread("client", Run, this));
    }
    void Wait() { KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr); }
};

double LeftToneLevel(const kx::ksclient::WavData& wav, double frequency)
{
    const auto* s = reinterpret_cast<const SHORT*>(wav.samples.data());
    const size_t frames = wav.samples.size() / 4;
    const double rate = wav.format.Format.nSamplesPerSec;
    double re = 0, im = 0;
    for (size_t i = 0; i < frames; ++i) {
        re += s[2 * i] * std::cos(2 * M_PI * frequency * i / rate);
        im += s[2 * i] * std::sin(2 * M_PI * frequency * i / rate);
    }
    return 2 * std::sqrt(re * re + im * im) / frames;
}

TEST_F(PlayTest, TwoClientsPlayingAtOnceAreMixed)
{
    Client a, b;
    a.Start(1000.0, 6000, 44100);
    b.Start(2500.0, 6000, 44100);
    a.Wait();
    b.Wait();
    EXPECT_EQ(a.open, STATUS_SUCCESS);
    EXPECT_EQ(b.open, STATUS_SUCCESS);
    EXPECT_EQ(a.rendered, STATUS_SUCCESS);
    EXPECT_EQ(b.rendered, STATUS_SUCCESS);
    m_headset->FlushRecordings();
    kx::ksclient::WavData wav;
    ASSERT_EQ(kx::ksclient::ReadWavFile(m_wire, &wav), STATUS_SUCCESS);
    const double first = LeftToneLevel(wav, 1000.0), second = LeftToneLevel(wav, 2500.0);
    // Both tones, of about equal strength, in the one device stream.
    EXPECT_GT(first, 1000.0);
    EXPECT_GT(second, 1000.0);
    EXPECT_NEAR(first / second, 1.0, 0.2);
}

}  // namespace
