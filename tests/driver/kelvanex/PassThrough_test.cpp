// The pass-through pin of an S/PDIF wave filter on the digital output
// fixture: its compressed range, IEC 61937 AC-3 bursts reaching the wire
// bit-exact, the refusals (a second pass-through pin, PCM on pin 2, a
// bitstream on pin 0) and the PCM path that waits while the pass-through
// runs and plays again once it has gone. Over a stream in miniature: the
// miniport's one-stream rule and open flag, and the position's clock.
#include "KernelLibWaveCyclic.h"
#include "MiniportWaveStreamPassThrough.h"
#include "support/BootedPc.h"
#include "support/WaveFakes.h"
#include "support/WireAnalysis.h"

#include "ks/wave_format.h"
#include "ksclient/audio_client.h"
#include "nt/sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using kx::test::kPlaybackInterface;
using kx::test::Sleep;
constexpr ULONG kPassThroughPin = 2;
constexpr const char16_t* kFilterName = u"SPDIFOut00Wave";
constexpr ULONG kRate = 48000;
// IEC 61937 AC-3: one burst every 1536 stereo frames.
constexpr ULONG kBurstFrames = 1536;
constexpr USHORT kPreambleA = 0xF872;
constexpr USHORT kPreambleB = 0x4E1F;
constexpr USHORT kDataTypeAc3 = 0x0001;
constexpr ULONG kPayloadWords = 960;

// `bursts` AC-3 bursts: preamble Pa Pb Pc Pd, a payload that differs in
// every word and every burst, zeros to the end of the repetition period.
std::vector<USHORT> Ac3Bursts(ULONG bursts)
{
    std::vector<USHORT> words(static_cast<size_t>(bursts) * kBurstFrames * 2, 0);
    for (ULONG b = 0; b < bursts; ++b) {
        USHORT* burst = words.data() + static_cast<size_t>(b) * kBurstFrames * 2;
        burst[0] = kPreambleA;
        burst[1] = kPreambleB;
        burst[2] = kDataTypeAc3;
        burst[3] = static_cast<USHORT>(kPayloadWords * 16);  // length in bits
        for (ULONG i = 0; i < kPayloadWords; ++i)
            burst[4 + i] = static_cast<USHORT>(((b + 1) * 7919u + i * 104729u) | 0x0101);
    }
    return words;
}

// Where the first burst starts on the wire (in 16-bit words), or npos.
size_t FindPreamble(const std::vector<BYTE>& wire)
{
    const auto* w = reinterpret_cast<const USHORT*>(wire.data());
    const size_t words = wire.size() / 2;
    for (size_t i = 0; i + 1 < words; i += 2)
        if (w[i] == kPreambleA && w[i + 1] == kPreambleB)
            return i;
    return std::string::npos;
}

// The level of a tone in the left channel of 16-bit stereo words [from, to).
double LeftToneLevel(const std::vector<BYTE>& wire, size_t fromFrame, size_t toFrame, double frequency)
{
    const auto* s = reinterpret_cast<const SHORT*>(wire.data());
    return toFrame > fromFrame ? kx::test::ToneLevel(s + 2 * fromFrame, 2, toFrame - fromFrame, kRate, frequency) : 0;
}

KSDATAFORMAT_WAVEFORMATEX Ac3Format()
{
    return ks::MakeWaveFormat(kRate, 2, 16, 16, KSDATAFORMAT_SUBTYPE_IEC61937_DOLBY_DIGITAL);
}

// A PCM client on pin 0 streaming a 1 kHz sine on a thread of its own.
struct PcmClient : kx::test::ClientThread {
    // Returns once the pin is open.
    void Start(ULONG frames)
    {
        filterName = kFilterName;
        format = ks::MakeWaveFormat(kRate, 2, 16, 16);
        samples.resize(2 * frames);
        for (ULONG i = 0; i < frames; ++i)
            samples[2 * i] = samples[2 * i + 1] = static_cast<SHORT>(std::lround(6000 * std::sin(2 * M_PI * 1000.0 * i / kRate)));
        ASSERT_NO_FATAL_FAILURE(ClientThread::Start());
        WaitOpened();
    }
};

// Boots the driver on a headset built from `fixture`.
class BootedDeviceTest : public ::testing::Test, protected kx::test::BootedPc {
protected:
    void Boot(const headset::Fixture& fixture)
    {
        BootedPc::Boot(fixture, "kx-passthrough-wire.wav", kx::test::DigitalOutputIdentity());
    }
    void PrepareHeadset(headset::Headset& headset) override
    {
        ASSERT_TRUE(headset.Model().issues.empty()) << headset.Model().issues.front();
    }
    void TearDown() override
    {
        m_filter.Close();
        if (!m_driver)
            return;
        Shutdown();
    }

    kx::ksclient::KsFilter m_filter;
};

// A client streaming AC-3 bursts into pin 2 on a thread of its own.
struct BurstClient : kx::test::ClientThread {
    std::vector<USHORT> stream;

    // Returns once the pin is open.
    void Start(ULONG bursts)
    {
        filterName = kFilterName;
        pinId = kPassThroughPin;
        format = ks::MakeWaveFormat(kRate, 2, 16, 16, KSDATAFORMAT_SUBTYPE_IEC61937_DOLBY_DIGITAL);
        stream = Ac3Bursts(bursts);
        samples.assign(stream.begin(), stream.end());
        ASSERT_NO_FATAL_FAILURE(ClientThread::Start());
        WaitOpened();
    }
};

// The bursts of `stream` found whole on the wire, each in order.
ULONG WholeBursts(const std::vector<BYTE>& wire, const std::vector<USHORT>& stream)
{
    const size_t burstBytes = kBurstFrames * 4;
    const auto* expected = reinterpret_cast<const BYTE*>(stream.data());
    const size_t bursts = stream.size() * 2 / burstBytes;
    ULONG whole = 0;
    size_t next = 0;
    for (size_t at = 0; at + burstBytes <= wire.size() && next < bursts; at += 4) {
        for (size_t b = next; b < bursts; ++b) {
            if (std::memcmp(wire.data() + at, expected + b * burstBytes, burstBytes) == 0) {
                ++whole;
                next = b + 1;
                at += burstBytes - 4;
                break;
            }
        }
    }
    return whole;
}

class PassThroughTest : public BootedDeviceTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Boot(headset::SpdifOutputDevice()));
        ASSERT_EQ(m_filter.Open(kFilterName), STATUS_SUCCESS);
    }
    // Pin 2 in the format the filter's intersection gives for AC-3.
    NTSTATUS OpenPassThrough(kx::ksclient::KsPin* pin)
    {
        KSDATARANGE_AUDIO wanted = kx::ksclient::RangeFor(kRate, 2, 16, KSDATAFORMAT_SUBTYPE_IEC61937_DOLBY_DIGITAL);
        std::vector<BYTE> format;
        NTSTATUS status = m_filter.Intersect(kPassThroughPin, &wanted.DataRange, &format);
        if (!NT_SUCCESS(status))
            return status;
        return m_filter.CreatePin(kPassThroughPin, reinterpret_cast<const KSDATAFORMAT*>(format.data()), pin);
    }
    std::vector<BYTE> Wire()
    {
        m_headset->FlushRecordings();
        kx::ksclient::WavData wav;
        EXPECT_EQ(kx::ksclient::ReadWavFile(m_wire, &wav), STATUS_SUCCESS);
        EXPECT_EQ(wav.format.Format.nSamplesPerSec, kRate);
        EXPECT_EQ(wav.format.Format.nBlockAlign, 4);
        return wav.samples;
    }
};

TEST_F(PassThroughTest, TheDigitalOutputListsThePassThroughPinWithTheCompressedRange)
{
    ULONG pins = 0;
    ASSERT_EQ(m_filter.PinCount(&pins), STATUS_SUCCESS);
    ASSERT_EQ(pins, 3u);
    kx::ksclient::PinInfo info;
    ASSERT_EQ(m_filter.GetPin(kPassThroughPin, &info), STATUS_SUCCESS);
    EXPECT_EQ(info.dataFlow, KSPIN_DATAFLOW_IN);
    EXPECT_EQ(info.communication, KSPIN_COMMUNICATION_SINK);
    EXPECT_EQ(info.instances.PossibleCount, 1u);
    ASSERT_EQ(info.dataRanges.size(), 1u);
    ASSERT_GE(info.dataRanges[0].size(), sizeof(KSDATARANGE_AUDIO));
    KSDATARANGE_AUDIO range;
    std::memcpy(&range, info.dataRanges[0].data(), sizeof(range));
    EXPECT_TRUE(IsEqualGUID(range.DataRange.SubFormat, KSDATAFORMAT_SUBTYPE_IEC61937_DOLBY_DIGITAL));
    EXPECT_EQ(range.MaximumChannels, 2u);
    EXPECT_EQ(range.MinimumBitsPerSample, 16u);
    EXPECT_EQ(range.MaximumBitsPerSample, 16u);
    EXPECT_EQ(range.MinimumSampleFrequency, kRate);
    EXPECT_EQ(range.MaximumSampleFrequency, kRate);
    // The streaming pin keeps the PCM range alone.
    ASSERT_EQ(m_filter.GetPin(0, &info), STATUS_SUCCESS);
    ASSERT_EQ(info.dataRanges.size(), 1u);
    std::memcpy(&range, info.dataRanges[0].data(), sizeof(range));
    EXPECT_TRUE(IsEqualGUID(range.DataRange.SubFormat, KSDATAFORMAT_SUBTYPE_PCM));
}

TEST_F(PassThroughTest, CompressedBurstsReachTheWireBitExact)
{
    kx::ksclient::KsPin pin;
    ASSERT_EQ(OpenPassThrough(&pin), STATUS_SUCCESS);
    const std::vector<USHORT> stream = Ac3Bursts(24);  // 0.77 s
    const SIZE_T bytes = stream.size() * 2;
    ASSERT_EQ(pin.Render(reinterpret_cast<const BYTE*>(stream.data()), bytes), STATUS_SUCCESS);
    KSAUDIO_POSITION position = {};
    ASSERT_EQ(pin.GetPosition(&position), STATUS_SUCCESS);
    EXPECT_EQ(position.PlayOffset, bytes);  // drained: the wire took it all
    pin.Close();
    const headset::SinkCounters sink = m_headset->Sink(kPlaybackInterface);
    EXPECT_EQ(sink.malformedPackets, 0u);
    EXPECT_EQ(sink.discontinuities, 0u);

    const std::vector<BYTE> wire = Wire();
    const size_t start = FindPreamble(wire);
    ASSERT_NE(start, std::string::npos) << "no burst on the wire of " << wire.size() << " bytes";
    ASSERT_GE(wire.size(), start * 2 + bytes);
    size_t firstDifference = 0;
    while (firstDifference < bytes && wire[start * 2 + firstDifference] == reinterpret_cast<const BYTE*>(stream.data())[firstDifference])
        ++firstDifference;
    EXPECT_EQ(firstDifference, bytes) << "the wire departs from the stream at byte " << firstDifference;
}

TEST_F(PassThroughTest, ASecondPassThroughPinIsRefusedUntilTheFirstCloses)
{
    kx::ksclient::KsPin first, second;
    ASSERT_EQ(OpenPassThrough(&first), STATUS_SUCCESS);
    EXPECT_FALSE(NT_SUCCESS(OpenPassThrough(&second)));
    EXPECT_FALSE(second.IsOpen());
    first.Close();
    EXPECT_EQ(OpenPassThrough(&second), STATUS_SUCCESS);
}

// The port checks only the header's sub-format against the pin's range: the
// wave format behind it is what the miniport refuses.
TEST_F(PassThroughTest, EachPinRefusesTheOthersKindOfFormat)
{
    const KSDATAFORMAT_WAVEFORMATEX ac3 = Ac3Format();
    KSDATAFORMAT_WAVEFORMATEX pcmUnderAc3Header = ks::MakeWaveFormat(kRate, 2, 16, 16);
    pcmUnderAc3Header.DataFormat.SubFormat = KSDATAFORMAT_SUBTYPE_IEC61937_DOLBY_DIGITAL;
    KSDATAFORMAT_WAVEFORMATEX plainPcmUnderAc3Header = pcmUnderAc3Header;
    plainPcmUnderAc3Header.DataFormat.FormatSize = kDataFormatWaveFormatExSize;
    plainPcmUnderAc3Header.WaveFormatExt.Format = {WAVE_FORMAT_PCM, 2, kRate, kRate * 4, 4, 16, 0};
    KSDATAFORMAT_WAVEFORMATEX ac3UnderPcmHeader = ac3;
    ac3UnderPcmHeader.DataFormat.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    const KSDATAFORMAT_WAVEFORMATEX pcm = ks::MakeWaveFormat(kRate, 2, 16, 16);
    struct Case {
        const char* what;
        ULONG pin;
        const KSDATAFORMAT_WAVEFORMATEX* format;
        NTSTATUS expected;
    } cases[] = {
        {"PCM range asked of pin 2", kPassThroughPin, &pcm, STATUS_NO_MATCH},
        {"extensible PCM behind an AC-3 header on pin 2", kPassThroughPin, &pcmUnderAc3Header, STATUS_NO_MATCH},
        {"plain PCM behind an AC-3 header on pin 2", kPassThroughPin, &plainPcmUnderAc3Header, STATUS_NO_MATCH},
        {"AC-3 behind a PCM header on pin 0", 0, &ac3UnderPcmHeader, STATUS_NO_MATCH},
    };
    for (const Case& c : cases) {
        kx::ksclient::KsPin pin;
        EXPECT_EQ(m_filter.CreatePin(c.pin, &c.format->DataFormat, &pin), c.expected) << c.what;
        EXPECT_FALSE(pin.IsOpen()) << c.what;
    }
    // None of them left the pass-through taken.
    kx::ksclient::KsPin pin;
    EXPECT_EQ(OpenPassThrough(&pin), STATUS_SUCCESS);
}

TEST_F(PassThroughTest, PcmWaitsWhileThePassThroughRunsAndPlaysAgainOnceItCloses)
{
    PcmClient pcm;
    pcm.Start(kRate * 3 / 2);  // 1.5 s of 1 kHz
    ASSERT_EQ(pcm.open, STATUS_SUCCESS);
    Sleep(300);  // the sine is on the wire
    const std::vector<USHORT> stream = Ac3Bursts(12);
    const SIZE_T bytes = stream.size() * 2;
    {
        kx::ksclient::KsPin pin;
        ASSERT_EQ(OpenPassThrough(&pin), STATUS_SUCCESS);
        ASSERT_EQ(pin.Render(reinterpret_cast<const BYTE*>(stream.data()), bytes), STATUS_SUCCESS);
    }
    pcm.Wait();
    EXPECT_EQ(pcm.rendered, STATUS_SUCCESS);
    Sleep(100);

    const std::vector<BYTE> wire = Wire();
    const size_t start = FindPreamble(wire);
    ASSERT_NE(start, std::string::npos);
    ASSERT_GE(wire.size(), start * 2 + bytes);
    // The bursts went out whole: nothing of the mix in them.
    EXPECT_EQ(std::memcmp(wire.data() + start * 2, stream.data(), bytes), 0);
    const size_t burstFrame = start / 2;
    const size_t afterFrame = burstFrame + bytes / 4;
    const size_t wireFrames = wire.size() / 4;
    // The sine before the pass-through, and again after it.
    EXPECT_GT(LeftToneLevel(wire, burstFrame > kRate / 5 ? burstFrame - kRate / 5 : 0, burstFrame, 1000.0), 4000.0);
    ASSERT_GT(wireFrames, afterFrame + kRate / 5);
    const size_t resumed = afterFrame + kRate / 10;  // past the zeros the pass-through left
    EXPECT_GT(LeftToneLevel(wire, resumed, resumed + kRate / 10, 1000.0), 4000.0);
}

TEST_F(PassThroughTest, ThePassThroughIsSilentWhileTheSystemSleepsAndGoesOnAfter)
{
    BurstClient client;
    client.Start(60);  // 1.9 s
    ASSERT_EQ(client.open, STATUS_SUCCESS);
    Sleep(300);
    ASSERT_EQ(kx::nt::PnpSetSystemPower(PowerSystemSleeping3), STATUS_SUCCESS);
    const ULONGLONG packets = m_port->Counters().packetsSent;
    Sleep(500);
    EXPECT_EQ(m_port->Counters().packetsSent, packets) << "packets went out while the system sleeps";
    ASSERT_EQ(kx::nt::PnpSetSystemPower(PowerSystemWorking), STATUS_SUCCESS);
    client.Wait();
    EXPECT_EQ(client.rendered, STATUS_SUCCESS);
    const std::vector<BYTE> wire = Wire();
    // A burst the sleep cut may be lost; every other one arrives whole.
    EXPECT_GE(WholeBursts(wire, client.stream), 58u);
}

TEST_F(PassThroughTest, AnUnplugEndsARunningPassThroughWithAFailure)
{
    BurstClient client;
    client.Start(60);
    ASSERT_EQ(client.open, STATUS_SUCCESS);
    Sleep(200);
    m_filter.Close();
    ASSERT_EQ(m_port->Unplug(), STATUS_SUCCESS);
    client.Wait();
    EXPECT_FALSE(NT_SUCCESS(client.rendered)) << "a stream over a removed device reported success";
}

// The digital output with one descriptor changed: which streaming settings
// the driver takes. `pins` 0: no wave filter for the output at all.
struct DescriptorVariant {
    const char* name;
    std::vector<UCHAR> find;
    std::vector<UCHAR> replace;
    ULONG pins;
};

// Class-specific AS descriptors of the fixture: AS_GENERAL (terminal 1,
// delay 1, tag) and the format descriptor (type, channels, subframe, bits,
// one rate).
const std::vector<UCHAR> kAc3General = {7, 0x24, 1, 1, 1, 0x01, 0x20};
const std::vector<UCHAR> kPcmGeneral = {7, 0x24, 1, 1, 1, 0x01, 0x00};
const std::vector<UCHAR> kAc3Format = {11, 0x24, 2, 3, 2, 2, 16, 1};
const std::vector<UCHAR> kPcmFormat = {11, 0x24, 2, 1, 2, 2, 16, 1};

const DescriptorVariant kVariants[] = {
    {"as_shipped", kAc3General, kAc3General, 3},
    // An IEC 61937 MPEG-1 layer 1 tag: not a burst the pin offers.
    {"mpeg_bursts", kAc3General, {7, 0x24, 1, 1, 1, 0x02, 0x20}, 2},
    {"type_iii_with_pcm_tag", kAc3General, kPcmGeneral, 2},
    {"ac3_in_24_bit_subframes", kAc3Format, {11, 0x24, 2, 3, 2, 3, 24, 1}, 2},
    // Both settings compressed: a wave filter plays PCM, so none.
    {"no_pcm_setting", kPcmFormat, kAc3Format, 0},
};

class DescriptorVariantTest : public BootedDeviceTest, public ::testing::WithParamInterface<DescriptorVariant> {};

TEST_P(DescriptorVariantTest, TheOutputOffersTheCompressedPinOnlyForAc3Bursts)
{
    const DescriptorVariant& v = GetParam();
    headset::Fixture fixture = headset::SpdifOutputDevice();
    auto& c = fixture.descriptors.configuration;
    auto at = std::search(c.begin(), c.end(), v.find.begin(), v.find.end());
    ASSERT_NE(at, c.end());
    std::copy(v.replace.begin(), v.replace.end(), at);
    if (v.pins == 0) {
        // The other setting's AS_GENERAL names the AC-3 tag too.
        auto general = std::search(c.begin(), c.end(), kPcmGeneral.begin(), kPcmGeneral.end());
        ASSERT_NE(general, c.end());
        std::copy(kAc3General.begin(), kAc3General.end(), general);
    }
    ASSERT_NO_FATAL_FAILURE(Boot(fixture));
    const NTSTATUS open = m_filter.Open(kFilterName);
    if (v.pins == 0) {
        EXPECT_FALSE(NT_SUCCESS(open));
        return;
    }
    ASSERT_EQ(open, STATUS_SUCCESS);
    ULONG pins = 0;
    ASSERT_EQ(m_filter.PinCount(&pins), STATUS_SUCCESS);
    EXPECT_EQ(pins, v.pins);
}

INSTANTIATE_TEST_SUITE_P(Settings, DescriptorVariantTest, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<DescriptorVariant>& info) { return info.param.name; });

// The miniport and its pass-through stream over a fake USB stream.
class PassThroughStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        m_world.stream.endpointType = kWavePassThroughEndpointType;
        m_world.stream.usbStream = &m_usb;
        WAVEFORMATEXTENSIBLE ac3 = kx::wave::test::Pcm(2, 44100, 16);
        ac3.SubFormat = KSDATAFORMAT_SUBTYPE_IEC61937_DOLBY_DIGITAL;
        m_world.stream.formats = {kx::wave::test::Pcm(2, 44100, 16), ac3};
        ASSERT_EQ(m_world.Start(), STATUS_SUCCESS);
        m_ac3 = ks::MakeWaveFormat(44100, 2, 16, 16, KSDATAFORMAT_SUBTYPE_IEC61937_DOLBY_DIGITAL);
    }
    void TearDown() override
    {
        Close(&m_opened);
        m_world.Stop();
    }
    struct Opened {
        PMINIPORTWAVECYCLICSTREAM stream = nullptr;
        PDMACHANNEL dma = nullptr;
        PSERVICEGROUP group = nullptr;
    };
    NTSTATUS Open(const KSDATAFORMAT_WAVEFORMATEX& format, Opened* opened)
    {
        auto* data = const_cast<KSDATAFORMAT*>(&format.DataFormat);
        return m_world.miniport->NewStream(&opened->stream, nullptr, NonPagedPool, kWavePassThroughPin, FALSE, data,
                                           &opened->dma, &opened->group);
    }
    static void Close(Opened* opened)
    {
        if (opened->stream)
            opened->stream->Release();
        if (opened->dma)
            opened->dma->Release();
        if (opened->group)
            opened->group->Release();
        *opened = {};
    }
    // The wire takes `bytes` in transfers of at most 4 ms.
    void Consume(ULONG bytes)
    {
        for (ULONG taken = 0; taken < bytes;) {
            const ULONG n = std::min<ULONG>(bytes - taken, 176 * 4 * 4);
            ASSERT_EQ(m_usb.RequestData(n).size(), n);
            taken += n;
        }
    }
    ULONG Position()
    {
        ULONG position = 0;
        EXPECT_EQ(m_opened.stream->GetPosition(&position), STATUS_SUCCESS);
        return position;
    }
    CKernelLibWaveCyclic* Miniport() { return m_world.Object(); }

    kx::wave::test::FakeUsbStream m_usb;
    kx::wave::test::WaveWorld m_world;
    KSDATAFORMAT_WAVEFORMATEX m_ac3 = {};
    Opened m_opened;
};

TEST_F(PassThroughStreamTest, OnlyOneStreamAtATimeAndTheOpenFlagFollowsIt)
{
    ASSERT_EQ(Open(m_ac3, &m_opened), STATUS_SUCCESS);
    EXPECT_TRUE(Miniport()->IsPassThroughOpen());
    EXPECT_EQ(Miniport()->OpenStreamCount(), 1);
    EXPECT_EQ(m_opened.group, Miniport()->PassThroughServiceGroup());
    EXPECT_EQ(m_usb.RegisteredCount(), 1u);
    EXPECT_EQ(m_usb.clients[0].kind, static_cast<ULONG>(StreamClientWaveStream));
    EXPECT_TRUE(IsEqualGUID(m_usb.clients[0].format.SubFormat, KSDATAFORMAT_SUBTYPE_IEC61937_DOLBY_DIGITAL));

    Opened second;
    EXPECT_EQ(Open(m_ac3, &second), STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(second.stream, nullptr);
    EXPECT_EQ(m_usb.RegisteredCount(), 1u);

    Close(&m_opened);
    EXPECT_FALSE(Miniport()->IsPassThroughOpen());
    EXPECT_EQ(Miniport()->OpenStreamCount(), 0);
    EXPECT_EQ(m_usb.RegisteredCount(), 0u);
    EXPECT_EQ(Open(m_ac3, &m_opened), STATUS_SUCCESS);
}

TEST_F(PassThroughStreamTest, APcmFormatOpensNothing)
{
    const KSDATAFORMAT_WAVEFORMATEX pcm = ks::MakeWaveFormat(44100, 2, 16, 16);
    EXPECT_EQ(Open(pcm, &m_opened), STATUS_NO_MATCH);
    EXPECT_EQ(m_opened.stream, nullptr);
    EXPECT_FALSE(Miniport()->IsPassThroughOpen());
    EXPECT_EQ(Miniport()->OpenStreamCount(), 0);
    EXPECT_EQ(m_usb.RegisteredCount(), 0u);
}

TEST_F(PassThroughStreamTest, TheWireGetsTheBufferAsTheClientWroteIt)
{
    ASSERT_EQ(Open(m_ac3, &m_opened), STATUS_SUCCESS);
    const ULONG size = m_opened.dma->BufferSize();
    ASSERT_EQ(size, 176400u / 20);
    std::vector<BYTE> pattern(size);
    for (ULONG i = 0; i < size; ++i)
        pattern[i] = static_cast<BYTE>(i * 31 + 7);
    m_opened.dma->CopyTo(m_opened.dma->SystemAddress(), pattern.data(), size);
    ASSERT_EQ(m_opened.stream->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    // Transfers of whole frames that wrap at the buffer's end; a request
    // that ends in a part frame gets zeros there.
    std::vector<BYTE> wire;
    for (ULONG n : {size - 400, 800u, 402u}) {
        const std::vector<BYTE> piece = m_usb.RequestData(n);
        wire.insert(wire.end(), piece.begin(), piece.end());
    }
    std::vector<BYTE> expected(pattern.begin(), pattern.end() - 400);
    expected.insert(expected.end(), pattern.end() - 400, pattern.end());
    expected.insert(expected.end(), pattern.begin(), pattern.begin() + 400);
    expected.insert(expected.end(), pattern.begin() + 400, pattern.begin() + 800);
    expected.insert(expected.end(), {0, 0});
    EXPECT_EQ(wire, expected);
    // Paused, the stream's client is released: the wire asks it nothing.
    ASSERT_EQ(m_opened.stream->SetState(KSSTATE_PAUSE), STATUS_SUCCESS);
    EXPECT_FALSE(m_usb.clients[0].acquired);
    EXPECT_TRUE(m_usb.RequestData(8).empty());
}

// The engine mixes into the endpoint's current format: with no saved
// format the stream offers, the first PCM format stands in, never the
// compressed one listed before it.
TEST(PassThroughCurrentFormatTest, TheCompressedFormatNeverBecomesTheEnginesFormat)
{
    NtSimReset();
    kx::wave::test::WaveWorld world;
    WAVEFORMATEXTENSIBLE ac3 = kx::wave::test::Pcm(2, 48000, 16);
    ac3.SubFormat = KSDATAFORMAT_SUBTYPE_IEC61937_DOLBY_DIGITAL;
    world.stream.endpointType = kWavePassThroughEndpointType;
    world.stream.formats = {ac3, kx::wave::test::Pcm(2, 96000, 24), kx::wave::test::Pcm(2, 48000, 16)};
    ASSERT_EQ(world.Start(), STATUS_SUCCESS);
    const WAVEFORMATEXTENSIBLE current = world.Object()->CurrentFormat();
    EXPECT_TRUE(IsEqualGUID(current.SubFormat, KSDATAFORMAT_SUBTYPE_PCM));
    EXPECT_EQ(current.Format.nSamplesPerSec, 96000u);
}

// 44.1 kHz frames: 176.4 bytes a millisecond. The clock's fraction carries
// over from read to read, so a second read a millisecond at a time ends on
// the exact byte; and it never runs ahead of what the wire took.
TEST_F(PassThroughStreamTest, ThePositionKeepsTheExactRateAndWaitsForTheWire)
{
    ASSERT_EQ(Open(m_ac3, &m_opened), STATUS_SUCCESS);
    const ULONG size = m_opened.dma->BufferSize();
    ASSERT_EQ(m_opened.stream->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    Consume(1000);
    Sleep(100);
    EXPECT_EQ(Position(), 1000u);  // the clock waits for the wire
    Consume(176400 + 2000);
    ULONGLONG played = 0;
    ULONG last = Position();
    for (int ms = 0; ms < 1000; ++ms) {
        Sleep(1);
        const ULONG now = Position();
        EXPECT_EQ(now % 4, 0u);
        played += now >= last ? now - last : size - last + now;
        last = now;
    }
    EXPECT_EQ(played, 176400u);
    // Once the wire is passed the position holds there.
    Sleep(100);
    const ULONG held = Position();
    played += held >= last ? held - last : size - last + held;
    EXPECT_EQ(1000 + played, 1000u + 176400u + 2000u);
}

}  // namespace
