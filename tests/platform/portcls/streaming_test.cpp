// Render and capture through the WaveCyclic port: what the miniport's DMA
// reads is the client's stream, byte for byte, with the position and
// notifications the port reports.
#include "support/pc_fixture.h"

#include "ks/wave_format.h"

#include <cmath>
#include <cstring>

namespace kx::pc::test {
namespace {

using namespace kx::ksclient;

constexpr DWORD kRate = 48000;
constexpr ULONG kBlock = 4;  // stereo 16-bit

std::vector<BYTE> Sine(double seconds, double hz)
{
    size_t frames = static_cast<size_t>(seconds * kRate);
    std::vector<BYTE> bytes(frames * kBlock);
    for (size_t i = 0; i < frames; ++i) {
        auto left = static_cast<SHORT>(std::lround(12000.0 * std::sin(2.0 * M_PI * hz * i / kRate)));
        auto right = static_cast<SHORT>(-left);
        std::memcpy(&bytes[i * kBlock], &left, 2);
        std::memcpy(&bytes[i * kBlock + 2], &right, 2);
    }
    return bytes;
}

class StreamingTest : public PortClsTest {
protected:
    void OpenRender(KsFilter* wave, KsPin* pin)
    {
        OpenFilter(u"Wave", wave);
        KSDATARANGE_AUDIO wanted = RangeFor(kRate, 2, 16);
        std::vector<BYTE> format;
        ASSERT_EQ(wave->Intersect(0, &wanted.DataRange, &format), STATUS_SUCCESS);
        ASSERT_EQ(wave->CreatePin(0, reinterpret_cast<const KSDATAFORMAT*>(format.data()), pin), STATUS_SUCCESS);
    }
    StreamRecord* Stream(size_t i)
    {
        std::lock_guard<std::mutex> lk(m_world->lock);
        return i < m_world->streams.size() ? m_world->streams[i] : nullptr;
    }
};

TEST_F(StreamingTest, TenSecondSineReachesTheDeviceEveryByteInOrder)
{
    KsFilter wave;
    KsPin pin;
    OpenRender(&wave, &pin);
    ASSERT_TRUE(pin.IsOpen());
    std::vector<BYTE> sine = Sine(10.0, 997.0);

    ULONGLONG start = NtSimNow();
    ASSERT_EQ(pin.Render(sine.data(), sine.size()), STATUS_SUCCESS);
    ULONGLONG elapsedMs = (NtSimNow() - start) / 10000;
    KSAUDIO_POSITION position{};
    ASSERT_EQ(pin.GetPosition(&position), STATUS_SUCCESS);
    ASSERT_EQ(pin.MoveTo(KSSTATE_STOP), STATUS_SUCCESS);

    StreamRecord* record = Stream(0);
    ASSERT_NE(record, nullptr);
    // The buffer was primed before RUN: the device's first byte is the first
    // sample, and nothing is lost or repeated up to the last one.
    ASSERT_GE(record->read.size(), sine.size());
    EXPECT_TRUE(std::equal(sine.begin(), sine.end(), record->read.begin()));
    // After the data, silence rather than stale buffer contents.
    EXPECT_TRUE(std::all_of(record->read.begin() + sine.size(), record->read.end(), [](BYTE b) { return b == 0; }));

    EXPECT_EQ(position.PlayOffset, sine.size());
    EXPECT_EQ(position.WriteOffset, sine.size());
    // Played at the pin's rate: 10 s of simulated time, give or take the
    // drain poll and the buffer.
    EXPECT_GE(elapsedMs, 10000u);
    EXPECT_LE(elapsedMs, 10000u + 150u);
    EXPECT_EQ(record->notificationMs, 10u);
    EXPECT_EQ(record->framing, kRate / 100 * kBlock);
    EXPECT_GE(record->notifications, 1000u);
    EXPECT_EQ(record->states, (std::vector<INT>{KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN, KSSTATE_PAUSE,
                                                KSSTATE_ACQUIRE, KSSTATE_STOP}));
}

TEST_F(StreamingTest, StarvedRenderPlaysSilenceAndResumesWithoutLosingData)
{
    KsFilter wave;
    KsPin pin;
    OpenRender(&wave, &pin);
    std::vector<BYTE> first = Sine(0.2, 440.0);
    std::vector<BYTE> second = Sine(0.3, 660.0);
    ASSERT_EQ(pin.Render(first.data(), first.size()), STATUS_SUCCESS);
    Delay(250);  // the device runs dry meanwhile
    StreamOptions keepRunning;
    keepRunning.run = false;
    ASSERT_EQ(pin.Render(second.data(), second.size(), keepRunning), STATUS_SUCCESS);
    KSAUDIO_POSITION position{};
    ASSERT_EQ(pin.GetPosition(&position), STATUS_SUCCESS);
    EXPECT_EQ(position.PlayOffset, first.size() + second.size());
    ASSERT_EQ(pin.MoveTo(KSSTATE_STOP), STATUS_SUCCESS);

    const std::vector<BYTE>& read = Stream(0)->read;
    ASSERT_GE(read.size(), first.size() + second.size());
    ASSERT_TRUE(std::equal(first.begin(), first.end(), read.begin()));
    // The second burst appears intact after a gap of silence only.
    auto found = std::search(read.begin() + first.size(), read.end(), second.begin(), second.end());
    ASSERT_NE(found, read.end());
    EXPECT_TRUE(std::all_of(read.begin() + first.size(), found, [](BYTE b) { return b == 0; }));
    EXPECT_GT(found - read.begin(), static_cast<ptrdiff_t>(first.size()));
}

TEST_F(StreamingTest, CaptureDeliversWhatTheDeviceProducedInOrder)
{
    KsFilter wave;
    OpenFilter(u"Wave", &wave);
    KsPin pin;
    KSDATAFORMAT_WAVEFORMATEX format = ks::MakeWaveFormat(kRate, 2, 16, 16);
    ASSERT_EQ(wave.CreatePin(2, &format.DataFormat, &pin), STATUS_SUCCESS);
    std::vector<BYTE> captured(kRate * kBlock * 2);  // 2 s
    ASSERT_EQ(pin.Capture(captured.data(), captured.size()), STATUS_SUCCESS);
    KSAUDIO_POSITION position{};
    ASSERT_EQ(pin.GetPosition(&position), STATUS_SUCCESS);
    EXPECT_EQ(position.PlayOffset, captured.size());
    EXPECT_GE(position.WriteOffset, captured.size());
    ASSERT_EQ(pin.MoveTo(KSSTATE_STOP), STATUS_SUCCESS);

    size_t wrong = 0;
    for (size_t i = 0; i < captured.size(); ++i)
        wrong += captured[i] != static_cast<BYTE>(i * 7 + 3);
    EXPECT_EQ(wrong, 0u);
    EXPECT_TRUE(Stream(0)->capture);
}

TEST_F(StreamingTest, LateCaptureClientLosesTheOldestDataOnly)
{
    KsFilter wave;
    OpenFilter(u"Wave", &wave);
    KsPin pin;
    KSDATAFORMAT_WAVEFORMATEX format = ks::MakeWaveFormat(kRate, 2, 16, 16);
    ASSERT_EQ(wave.CreatePin(2, &format.DataFormat, &pin), STATUS_SUCCESS);
    ASSERT_EQ(pin.MoveTo(KSSTATE_RUN), STATUS_SUCCESS);
    Delay(300);  // three buffers' worth with nobody reading
    std::vector<BYTE> captured(kRate * kBlock / 10);
    StreamOptions asIs;
    asIs.run = false;
    ASSERT_EQ(pin.Capture(captured.data(), captured.size(), asIs), STATUS_SUCCESS);
    KSAUDIO_POSITION position{};
    ASSERT_EQ(pin.GetPosition(&position), STATUS_SUCCESS);
    ASSERT_EQ(pin.MoveTo(KSSTATE_STOP), STATUS_SUCCESS);
    // The read offset jumped over what the device overwrote.
    EXPECT_GT(position.PlayOffset, captured.size() + m_world->bufferBytes);
    // Contiguous device data starting somewhere past what was overwritten.
    size_t start = 0;
    while (start < 256 && static_cast<BYTE>(start * 7 + 3) != captured[0])
        ++start;
    ASSERT_LT(start, 256u);
    size_t wrong = 0;
    for (size_t i = 0; i < captured.size(); ++i)
        wrong += captured[i] != static_cast<BYTE>((start + i) * 7 + 3);
    EXPECT_EQ(wrong, 0u);
}

TEST_F(StreamingTest, MalformedPinCreateNamesAreRefused)
{
    KsFilter wave;
    OpenFilter(u"Wave", &wave);
    std::u16string pinName = std::u16string(u"\\") + KSSTRING_Pin;
    const struct {
        const char* name;
        std::u16string fileName;
        NTSTATUS status;
    } cases[] = {
        {"pin string without a connect record", pinName, STATUS_INVALID_PARAMETER},
        {"not the pin string", u"\\{00000000-0000-0000-0000-000000000000}", STATUS_OBJECT_NAME_NOT_FOUND},
        {"empty", u"", STATUS_OBJECT_NAME_NOT_FOUND},
    };
    for (const auto& c : cases) {
        UNICODE_STRING name;
        name.Buffer = const_cast<PWSTR>(c.fileName.c_str());
        name.Length = name.MaximumLength = static_cast<USHORT>(c.fileName.size() * sizeof(WCHAR));
        kx::nt::IoFile file;
        EXPECT_EQ(kx::nt::IoOpenFileOnDevice(wave.FileObject()->DeviceObject, &name, wave.FileObject(),
                                             GENERIC_READ, &file),
                  c.status)
            << c.name;
        if (file.fileObject)
            kx::nt::IoCloseFile(&file);
    }
    // A pin is no parent of pins.
    KsPin pin;
    KSDATAFORMAT_WAVEFORMATEX pcm = ks::MakeWaveFormat(kRate, 2, 16, 16);
    ASSERT_EQ(wave.CreatePin(0, &pcm.DataFormat, &pin), STATUS_SUCCESS);
    UNICODE_STRING name;
    name.Buffer = const_cast<PWSTR>(pinName.c_str());
    name.Length = name.MaximumLength = static_cast<USHORT>(pinName.size() * sizeof(WCHAR));
    kx::nt::IoFile child;
    EXPECT_EQ(kx::nt::IoOpenFileOnDevice(wave.FileObject()->DeviceObject, &name, pin.FileObject(), GENERIC_READ,
                                         &child),
              STATUS_INVALID_DEVICE_REQUEST);
}

TEST_F(StreamingTest, PinCreationIsCheckedAgainstTheDescriptor)
{
    KsFilter wave, topo;
    OpenFilter(u"Wave", &wave);
    OpenFilter(u"Topo", &topo);
    KSDATAFORMAT_WAVEFORMATEX pcm = ks::MakeWaveFormat(kRate, 2, 16, 16);
    KSDATAFORMAT_WAVEFORMATEX flt = ks::MakeWaveFormat(kRate, 2, 32, 32, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
    KSDATAFORMAT_WAVEFORMATEX truncated = pcm;
    truncated.DataFormat.FormatSize = 200;  // more than the request carries
    const struct {
        const char* name;
        KsFilter* filter;
        ULONG pin;
        const KSDATAFORMAT_WAVEFORMATEX* format;
        NTSTATUS status;
    } cases[] = {
        {"no such pin", &wave, 9, &pcm, STATUS_INVALID_PARAMETER},
        {"bridge pin", &wave, 1, &pcm, STATUS_INVALID_DEVICE_REQUEST},
        {"topology bridge", &topo, 0, &pcm, STATUS_INVALID_DEVICE_REQUEST},
        {"outside the ranges", &wave, 0, &flt, STATUS_NO_MATCH},
        {"format size past the request", &wave, 0, &truncated, STATUS_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        KsPin pin;
        EXPECT_EQ(c.filter->CreatePin(c.pin, &c.format->DataFormat, &pin, sizeof(KSDATAFORMAT_WAVEFORMATEX)), c.status)
            << c.name;
        EXPECT_FALSE(pin.IsOpen()) << c.name;
    }
    // One instance per filter: a second render pin is refused until the first closes.
    KsPin first, second;
    ASSERT_EQ(wave.CreatePin(0, &pcm.DataFormat, &first), STATUS_SUCCESS);
    EXPECT_EQ(wave.CreatePin(0, &pcm.DataFormat, &second), STATUS_DEVICE_BUSY);
    PinInfo info;
    ASSERT_EQ(wave.GetPin(0, &info), STATUS_SUCCESS);
    EXPECT_EQ(info.instances.CurrentCount, 1u);
    ASSERT_EQ(first.Close(), STATUS_SUCCESS);
    EXPECT_EQ(wave.CreatePin(0, &pcm.DataFormat, &second), STATUS_SUCCESS);
}

TEST_F(StreamingTest, StreamPacketsNeedARunnablePinAndWellFormedHeaders)
{
    KsFilter wave;
    KsPin pin;
    OpenRender(&wave, &pin);
    std::vector<BYTE> data(1920);
    KSSTREAM_HEADER header{};
    header.Size = sizeof(header);
    header.Data = data.data();
    header.FrameExtent = header.DataUsed = static_cast<ULONG>(data.size());
    // Stopped: refused.
    EXPECT_EQ(pin.Ioctl(IOCTL_KS_WRITE_STREAM, nullptr, 0, &header, sizeof(header)), STATUS_INVALID_DEVICE_STATE);
    ASSERT_EQ(pin.MoveTo(KSSTATE_PAUSE), STATUS_SUCCESS);
    KSSTREAM_HEADER bad = header;
    bad.Size = 20;
    EXPECT_EQ(pin.Ioctl(IOCTL_KS_WRITE_STREAM, nullptr, 0, &bad, sizeof(bad)), STATUS_INVALID_BUFFER_SIZE);
    bad = header;
    bad.Data = nullptr;
    EXPECT_EQ(pin.Ioctl(IOCTL_KS_WRITE_STREAM, nullptr, 0, &bad, sizeof(bad)), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(pin.Ioctl(IOCTL_KS_READ_STREAM, nullptr, 0, &header, sizeof(header)), STATUS_INVALID_DEVICE_REQUEST);
    // A packet that fits the primed buffer completes at once in PAUSE.
    EXPECT_EQ(pin.Ioctl(IOCTL_KS_WRITE_STREAM, nullptr, 0, &header, sizeof(header)), STATUS_SUCCESS);
    KSAUDIO_POSITION position{};
    ASSERT_EQ(pin.GetPosition(&position), STATUS_SUCCESS);
    EXPECT_EQ(position.WriteOffset, data.size());
    EXPECT_EQ(position.PlayOffset, 0u);
}

// A write packet sent down without waiting for it.
struct PendingWrite {
    KEVENT done;
    IO_STATUS_BLOCK iosb{};
    KSSTREAM_HEADER headers[2]{};
    PIRP irp = nullptr;
    NTSTATUS sent = STATUS_SUCCESS;

    PendingWrite(const KsPin& pin, BYTE* data, ULONG bytes, ULONG count = 1)
    {
        KeInitializeEvent(&done, NotificationEvent, FALSE);
        for (ULONG i = 0; i < count; ++i) {
            headers[i].Size = sizeof(KSSTREAM_HEADER);
            headers[i].Data = data + i * bytes;
            headers[i].FrameExtent = headers[i].DataUsed = bytes;
        }
        PDEVICE_OBJECT top = IoGetRelatedDeviceObject(pin.FileObject());
        irp = IoBuildDeviceIoControlRequest(IOCTL_KS_WRITE_STREAM, top, nullptr, 0, headers,
                                            count * sizeof(KSSTREAM_HEADER), FALSE, &done, &iosb);
        IoGetNextIrpStackLocation(irp)->FileObject = pin.FileObject();
        sent = IoCallDriver(top, irp);
    }
    bool Finished() const { return KeReadStateEvent(const_cast<PKEVENT>(&done)) != 0; }
};

TEST_F(StreamingTest, QueuedPacketsCompleteWhenCopiedAndAreCancelledAtStopOrOnRequest)
{
    KsFilter wave;
    KsPin pin;
    OpenRender(&wave, &pin);
    ASSERT_EQ(pin.MoveTo(KSSTATE_PAUSE), STATUS_SUCCESS);
    const ULONG buffer = m_world->bufferBytes;
    std::vector<BYTE> data(4 * buffer, 0x11);

    // Two headers in one packet, both fitting the buffer: done at once.
    PendingWrite both(pin, data.data(), 1920, 2);
    EXPECT_EQ(both.sent, STATUS_PENDING);
    ASSERT_TRUE(both.Finished());
    EXPECT_EQ(both.iosb.Status, STATUS_SUCCESS);
    EXPECT_EQ(both.iosb.Information, 2 * sizeof(KSSTREAM_HEADER));

    // More than the buffer holds: it waits for the device, which is paused.
    PendingWrite big(pin, data.data(), 2 * buffer);
    PendingWrite next(pin, data.data(), 1920);
    Delay(50);
    EXPECT_FALSE(big.Finished());
    EXPECT_FALSE(next.Finished());
    IoCancelIrp(next.irp);
    ASSERT_TRUE(next.Finished());
    EXPECT_EQ(next.iosb.Status, STATUS_CANCELLED);
    KSAUDIO_POSITION position{};
    ASSERT_EQ(pin.GetPosition(&position), STATUS_SUCCESS);
    EXPECT_EQ(position.WriteOffset, buffer);  // full, the rest still queued

    ASSERT_EQ(pin.MoveTo(KSSTATE_STOP), STATUS_SUCCESS);
    ASSERT_TRUE(big.Finished());
    EXPECT_EQ(big.iosb.Status, STATUS_CANCELLED);
}

TEST_F(StreamingTest, WavFileRoundTripsAndStreams)
{
    std::vector<BYTE> sine = Sine(0.5, 1000.0);
    KSDATAFORMAT_WAVEFORMATEX f = ks::MakeWaveFormat(kRate, 2, 16, 16);
    std::string path = ::testing::TempDir() + "portcls_sine.wav";
    ASSERT_EQ(WriteWavFile(path, f.WaveFormatExt.Format, sine.data(), sine.size()), STATUS_SUCCESS);
    WavData wav;
    ASSERT_EQ(ReadWavFile(path, &wav), STATUS_SUCCESS);
    EXPECT_EQ(wav.samples, sine);
    EXPECT_EQ(wav.format.Format.nSamplesPerSec, kRate);

    KsFilter wave;
    KsPin pin;
    OpenRender(&wave, &pin);
    ASSERT_EQ(pin.RenderWavFile(path), STATUS_SUCCESS);
    ASSERT_EQ(pin.MoveTo(KSSTATE_STOP), STATUS_SUCCESS);
    EXPECT_TRUE(std::equal(sine.begin(), sine.end(), Stream(0)->read.begin()));
    ASSERT_EQ(pin.Close(), STATUS_SUCCESS);

    // A file in another format is refused; capture goes to a file in the pin's.
    KSDATAFORMAT_WAVEFORMATEX mono = ks::MakeWaveFormat(22050, 1, 16, 16);
    std::string monoPath = ::testing::TempDir() + "portcls_mono.wav";
    ASSERT_EQ(WriteWavFile(monoPath, mono.WaveFormatExt.Format, sine.data(), 4000), STATUS_SUCCESS);
    KsPin again;
    OpenRender(&wave, &again);
    EXPECT_EQ(again.RenderWavFile(monoPath), STATUS_NO_MATCH);
    KsPin capture;
    KSDATAFORMAT_WAVEFORMATEX stereo = ks::MakeWaveFormat(kRate, 2, 16, 16);
    ASSERT_EQ(wave.CreatePin(2, &stereo.DataFormat, &capture), STATUS_SUCCESS);
    std::string capturePath = ::testing::TempDir() + "portcls_capture.wav";
    ASSERT_EQ(capture.CaptureWavFile(capturePath, 4801), STATUS_SUCCESS);
    WavData captured;
    ASSERT_EQ(ReadWavFile(capturePath, &captured), STATUS_SUCCESS);
    ASSERT_EQ(captured.samples.size(), 4800u);
    EXPECT_EQ(captured.samples[1], static_cast<BYTE>(1 * 7 + 3));
    EXPECT_EQ(captured.format.Format.nChannels, 2);
}

}  // namespace
}  // namespace kx::pc::test
