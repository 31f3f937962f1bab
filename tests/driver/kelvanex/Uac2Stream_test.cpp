// The class 2.0 surround headset booted with the driver: its
// AudioStreaming interfaces become wave filters, and what plays on them
// arrives on the high-speed wire.
#include "UsbStream20Capture.h"
#include "UsbStream20Render.h"

#include "ks/wave_format.h"
#include "ksclient/audio_client.h"
#include "support/BootedPc.h"
#include "support/ChannelTones.h"
#include "support/WireAnalysis.h"
#include "DeviceExtension.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <vector>

namespace {

using kx::test::kPlaybackInterface;
using kx::test::SetDeviceFormat;
using kx::test::Sleep;

class Uac2StreamTest : public ::testing::Test, protected kx::test::BootedPc {
protected:
    void SetUp() override
    {
        kx::test::ResetSimulatedPc();
        m_fixture = headset::SurroundHeadset();
    }
    void Boot() { Start(m_fixture, "kx-uac2-wire.wav", kx::test::SurroundHeadsetIdentity()); }
    void TearDown() override { Shutdown(); }
    IAudioHal* Adapter() { return GetDeviceRecord(IoGetAttachedDevice(m_port->PhysicalDeviceObject()))->adapter; }

    headset::Fixture m_fixture;

    // The wire as recorded, once the pins are closed.
    kx::ksclient::WavData Wire()
    {
        m_headset->FlushRecordings();
        kx::ksclient::WavData wav;
        EXPECT_EQ(kx::ksclient::ReadWavFile(m_wire, &wav), STATUS_SUCCESS);
        return wav;
    }
    void ExpectNoGlitch()
    {
        const headset::SinkCounters sink = m_headset->Sink(kPlaybackInterface);
        EXPECT_GT(sink.packets, 0u);
        EXPECT_EQ(sink.underruns, 0u);
        EXPECT_EQ(sink.overruns, 0u);
        EXPECT_EQ(sink.discontinuities, 0u);
        EXPECT_EQ(sink.malformedPackets, 0u);
    }
};

using kx::test::ChannelTones;
using kx::test::PlayOutcome;
using kx::test::ToneMatrix;

double Level(const std::vector<double>& s, double rate, double frequency)
{
    return kx::test::ToneLevel(s.data(), 1, s.size(), rate, frequency);
}

PlayOutcome Play(const char16_t* filterName, ULONG rate, WORD channels, const std::vector<SHORT>& samples)
{
    return kx::test::PlayPcm(filterName, rate, channels, samples);
}

}  // namespace

namespace {

ULONG MaxChannelsOf(const kx::ksclient::PinInfo& pin)
{
    ULONG channels = 0;
    for (const std::vector<BYTE>& bytes : pin.dataRanges) {
        if (bytes.size() < sizeof(KSDATARANGE_AUDIO))
            continue;
        KSDATARANGE_AUDIO range;
        std::memcpy(&range, bytes.data(), sizeof(range));
        channels = std::max(channels, range.MaximumChannels);
    }
    return channels;
}

}  // namespace

TEST_F(Uac2StreamTest, TheSurroundHeadsetListsItsSpeakerAndMicrophoneWaveFilters)
{
    Boot();
    struct Expected {
        const char16_t* name;
        KSPIN_DATAFLOW flow;
        WORD channels;
        DWORD mask;
        std::vector<WORD> bits;
    };
    // 7.1 playback in 16-, 24- and 32-bit subslots; the two-microphone
    // array in 16 and 24 bits; each at every rate of the clock source.
    const Expected expected[2] = {{u"SPKOut00Wave", KSPIN_DATAFLOW_IN, 8, 0x63F, {16, 24, 32}},
                                  {u"MicIn00Wave", KSPIN_DATAFLOW_OUT, 2, 0x3, {16, 24}}};
    const ULONG rates[] = {44100, 48000, 88200, 96000, 176400, 192000};
    IAudioHal* hal = Adapter();
    ASSERT_EQ(hal->GetStreamCount(), 2u);
    CClockLease* leases[2] = {};
    for (ULONG i = 0; i < 2; ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(std::string(e.name, e.name + std::char_traits<char16_t>::length(e.name)));
        kx::ksclient::KsFilter filter;
        ASSERT_EQ(filter.Open(e.name), STATUS_SUCCESS);
        kx::ksclient::PinInfo pin;
        ASSERT_EQ(filter.GetPin(0, &pin), STATUS_SUCCESS);
        EXPECT_EQ(pin.dataFlow, e.flow);
        EXPECT_EQ(MaxChannelsOf(pin), e.channels);

        IStreamEngine* engine = nullptr;
        ASSERT_EQ(hal->GetStream(i, &engine), STATUS_SUCCESS);
        std::vector<std::pair<ULONG, WORD>> offered, wanted;
        for (ULONG f = 0; f < engine->GetFormatCount(); ++f) {
            WAVEFORMATEXTENSIBLE format = {};
            ASSERT_EQ(engine->GetFormat(f, &format), STATUS_SUCCESS);
            EXPECT_EQ(format.Format.nChannels, e.channels);
            EXPECT_EQ(format.dwChannelMask, e.mask);
            offered.emplace_back(format.Format.nSamplesPerSec, format.Format.wBitsPerSample);
        }
        for (WORD bits : e.bits)
            for (ULONG rate : rates)
                wanted.emplace_back(rate, bits);
        std::sort(offered.begin(), offered.end());
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(offered, wanted);
        CUSBStream* stream = static_cast<CUSBStream*>(engine);
        leases[i] = i == 0 ? static_cast<CUSBStream20Render*>(stream)->GetClockLease()
                           : static_cast<CUSBStream20Capture*>(stream)->GetClockLease();
    }
    // Both interfaces run on the one clock source and share its lease.
    ASSERT_NE(leases[0], nullptr);
    EXPECT_EQ(leases[0], leases[1]);
    EXPECT_EQ(leases[0]->GetClockId(), 0x29);
}

namespace {

// A client playing channel tones through the speaker filter with the
// device in deviceRate/8 channels/deviceBits.
struct SurroundCase {
    const char* name;
    ULONG deviceRate;
    WORD deviceBits;
    ULONG clientRate;
    WORD clientChannels;
};

class Uac2PlayTest : public Uac2StreamTest, public ::testing::WithParamInterface<SurroundCase> {};

std::string CaseName(const ::testing::TestParamInfo<SurroundCase>& info) { return info.param.name; }

constexpr double kAmplitude = 6000;

}  // namespace

TEST_P(Uac2PlayTest, PlaysWithoutAGlitchAndKeepsEveryChannelApart)
{
    const SurroundCase& c = GetParam();
    Boot();
    ASSERT_EQ(SetDeviceFormat(u"SPKOut00Wave", c.deviceRate, 8, c.deviceBits), STATUS_SUCCESS);
    PlayOutcome played = Play(u"SPKOut00Wave", c.clientRate, c.clientChannels,
                              ChannelTones(c.clientRate, c.clientChannels, c.clientRate, kAmplitude));
    ASSERT_EQ(played.open, STATUS_SUCCESS);
    ASSERT_EQ(played.rendered, STATUS_SUCCESS);
    ExpectNoGlitch();
    // The clock source runs at the device rate the stream programmed.
    EXPECT_EQ(m_headset->StreamRate(kPlaybackInterface), c.deviceRate);
    kx::ksclient::WavData wav = Wire();
    ASSERT_EQ(wav.format.Format.nChannels, 8u);
    ASSERT_EQ(wav.format.Format.wBitsPerSample, c.deviceBits);
    ASSERT_EQ(wav.format.Format.nSamplesPerSec, c.deviceRate);
    ASSERT_GE(wav.samples.size() / wav.format.Format.nBlockAlign, size_t(c.deviceRate / 2));
    const auto tones = ToneMatrix(wav, c.clientChannels);
    // Each client channel's tone arrives whole on exactly one wire channel,
    // and no wire channel carries two: nothing lost, doubled or mixed.
    std::vector<int> carriedBy(c.clientChannels, -1);
    for (WORD w = 0; w < 8; ++w) {
        for (WORD k = 0; k < c.clientChannels; ++k) {
            if (tones[w][k] > kAmplitude * 0.4) {
                EXPECT_EQ(carriedBy[k], -1) << "tone " << k << " on wire channels " << carriedBy[k] << " and " << w;
                carriedBy[k] = w;
            } else {
                EXPECT_LT(tones[w][k], kAmplitude * 0.01) << "tone " << k << " leaks into wire channel " << w;
            }
        }
    }
    for (WORD k = 0; k < c.clientChannels; ++k)
        EXPECT_NE(carriedBy[k], -1) << "tone " << k << " is lost";
    // The front pair, centre and LFE keep their places.
    for (WORD k = 0; k < std::min<WORD>(c.clientChannels, 4); ++k)
        EXPECT_EQ(carriedBy[k], k) << "tone " << k;
}

INSTANTIATE_TEST_SUITE_P(Surround, Uac2PlayTest,
                         ::testing::Values(SurroundCase{"seven_one_48k_16bit", 48000, 16, 48000, 8},
                                           SurroundCase{"seven_one_96k_16bit", 96000, 16, 96000, 8},
                                           SurroundCase{"seven_one_48k_24bit", 48000, 24, 48000, 8},
                                           SurroundCase{"seven_one_48k_32bit", 48000, 32, 48000, 8},
                                           SurroundCase{"stereo_client_48k", 48000, 16, 48000, 2}),
                         CaseName);

// Every channel of a 7.1 client (mask 0x63F, the order of the device's
// bmChannelConfig: FL FR C LFE BL BR SL SR) in its own place on the wire.
// The effect chain's default output map routes the engine's side slots to
// device channels 4 and 5 and its back slots to 6 and 7 (a device order
// with the side pair first), so the back and side pairs arrive swapped;
// enable once the output map follows the device format's channel mask.
TEST_F(Uac2StreamTest, SevenOneKeepsTheBackAndSidePairsInPlace)
{
    Boot();
    const ULONG rate = 48000;
    ASSERT_EQ(SetDeviceFormat(u"SPKOut00Wave", rate, 8, 16), STATUS_SUCCESS);
    PlayOutcome played = Play(u"SPKOut00Wave", rate, 8, ChannelTones(rate, 8, rate, kAmplitude));
    ASSERT_EQ(played.rendered, STATUS_SUCCESS);
    const auto tones = ToneMatrix(Wire(), 8);
    for (WORD k = 0; k < 8; ++k)
        EXPECT_GT(tones[k][k], kAmplitude * 0.4) << "channel " << k;
}

TEST_F(Uac2StreamTest, TheMicrophoneArrayRecordsThroughItsWaveFilter)
{
    // The capture side of the class 2.0 headset: a 2-channel 48 kHz pin on
    // the microphone filter gets the headset's tone on both microphones.
    const double tone = 1000.0;
    const ULONG rate = 48000;
    Boot();
    m_headset->SetCaptureTone(2, tone);
    ASSERT_EQ(SetDeviceFormat(u"MicIn00Wave", rate, 2, 16), STATUS_SUCCESS);
    kx::ksclient::KsFilter filter;
    ASSERT_EQ(filter.Open(u"MicIn00Wave"), STATUS_SUCCESS);
    KSDATAFORMAT_WAVEFORMATEX format = {};
    format.DataFormat.FormatSize = sizeof(format);
    format.DataFormat.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    format.DataFormat.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    format.DataFormat.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    format.DataFormat.SampleSize = 4;
    format.WaveFormatExt = ks::MakeWaveFormat(rate, 2, 16, 16).WaveFormatExt;
    kx::ksclient::KsPin pin;
    ASSERT_EQ(filter.CreatePin(0, &format.DataFormat, &pin), STATUS_SUCCESS);
    const ULONG frames = rate / 2;
    std::vector<SHORT> captured(2 * frames);
    ASSERT_EQ(pin.Capture(reinterpret_cast<BYTE*>(captured.data()), captured.size() * 2), STATUS_SUCCESS);
    pin.Close();
    EXPECT_EQ(m_headset->StreamRate(2), rate);
    // The last half of the capture (past any start-up silence).
    for (WORD channel = 0; channel < 2; ++channel) {
        std::vector<double> s;
        for (ULONG i = frames / 2; i < frames; ++i)
            s.push_back(captured[2 * i + channel]);
        const double level = Level(s, rate, tone);
        EXPECT_GT(level, 1000.0) << "microphone " << channel;
        EXPECT_LT(Level(s, rate, 1.37 * tone), level / 100) << "microphone " << channel;
    }
}

namespace {

// The descriptor of `type` (and class-specific `subtype`, or any) that
// follows interface `number`, setting `alternate`, in a configuration blob;
// null when there is none before the next interface.
UCHAR* FindInSetting(std::vector<UCHAR>& c, UCHAR number, UCHAR alternate, UCHAR type, int subtype)
{
    bool inSetting = false;
    for (size_t o = 0; o + 2 <= c.size() && c[o] >= 2 && o + c[o] <= c.size(); o += c[o]) {
        if (c[o + 1] == 4) {
            inSetting = c[o + 2] == number && c[o + 3] == alternate;
        } else if (inSetting && c[o + 1] == type && (subtype < 0 || c[o + 2] == subtype)) {
            return &c[o];
        }
    }
    return nullptr;
}

struct MutationCase {
    const char* name;
    void (*mutate)(std::vector<UCHAR>& configuration);
    ULONG renderFormats;  // 0: no render stream
    ULONG renderMask;
};

constexpr UCHAR kCsInterfaceType = 0x24;
constexpr UCHAR kEndpointType = 5;

const MutationCase kMutations[] = {
    {"as_published", [](std::vector<UCHAR>&) {}, 18, 0x63F},
    // Seven 16-byte frames per microframe carry 44.1 and 48 kHz (with the
    // asynchronous clock's extra frame), nothing faster.
    {"small_packets_keep_the_slow_rates",
     [](std::vector<UCHAR>& c) {
         UCHAR* e = FindInSetting(c, 1, 1, kEndpointType, -1);
         e[4] = 7 * 16, e[5] = 0;
     },
     2 + 6 + 6, 0x63F},
    {"no_room_for_a_frame",
     [](std::vector<UCHAR>& c) {
         UCHAR* e = FindInSetting(c, 1, 2, kEndpointType, -1);
         e[4] = 20, e[5] = 0;
     },
     6 + 6, 0x63F},
    {"one_byte_subslots_are_not_streamed",
     [](std::vector<UCHAR>& c) {
         UCHAR* f = FindInSetting(c, 1, 2, kCsInterfaceType, 2);
         f[4] = 1, f[5] = 8;
     },
     6 + 6, 0x63F},
    {"resolution_wider_than_the_subslot",
     [](std::vector<UCHAR>& c) { FindInSetting(c, 1, 3, kCsInterfaceType, 2)[5] = 33; }, 6 + 6, 0x63F},
    {"not_pcm", [](std::vector<UCHAR>& c) { FindInSetting(c, 1, 3, kCsInterfaceType, 1)[6] = 0; }, 6 + 6, 0x63F},
    {"no_channels", [](std::vector<UCHAR>& c) { FindInSetting(c, 1, 1, kCsInterfaceType, 1)[10] = 0; }, 6 + 6,
     0x63F},
    {"more_channels_than_the_engine_mixes",
     [](std::vector<UCHAR>& c) { FindInSetting(c, 1, 1, kCsInterfaceType, 1)[10] = 12; }, 6 + 6, 0x63F},
    // A layout that does not name one position per channel leaves the
    // default one.
    {"layout_short_of_positions",
     [](std::vector<UCHAR>& c) {
         for (UCHAR alt = 1; alt <= 3; ++alt) {
             UCHAR* general = FindInSetting(c, 1, alt, kCsInterfaceType, 1);
             general[11] = 0x3F, general[12] = 0;
         }
     },
     18, 0x63F},
    // 7.1 with the front-of-centre pair in place of the side pair.
    {"layout_from_the_descriptor",
     [](std::vector<UCHAR>& c) {
         for (UCHAR alt = 1; alt <= 3; ++alt) {
             UCHAR* general = FindInSetting(c, 1, alt, kCsInterfaceType, 1);
             general[11] = 0xFF, general[12] = 0;
         }
     },
     18, 0xFF},
    {"link_to_no_terminal",
     [](std::vector<UCHAR>& c) {
         for (UCHAR alt = 1; alt <= 3; ++alt)
             FindInSetting(c, 1, alt, kCsInterfaceType, 1)[3] = 0x77;
     },
     0, 0},
};

class Uac2DescriptorTest : public Uac2StreamTest, public ::testing::WithParamInterface<MutationCase> {};

std::string MutationName(const ::testing::TestParamInfo<MutationCase>& info) { return info.param.name; }

}  // namespace

TEST_P(Uac2DescriptorTest, EachSettingOffersOnlyWhatItsDescriptorsAllow)
{
    const MutationCase& c = GetParam();
    c.mutate(m_fixture.descriptors.configuration);
    Boot();
    IAudioHal* hal = Adapter();
    IStreamEngine* render = nullptr;
    ULONG capture = 0;
    for (ULONG i = 0; i < hal->GetStreamCount(); ++i) {
        IStreamEngine* engine = nullptr;
        ASSERT_EQ(hal->GetStream(i, &engine), STATUS_SUCCESS);
        if (engine->GetDirection() == StreamRender)
            render = engine;
        else
            ++capture;
    }
    // The microphones are never touched by the playback interface's faults.
    EXPECT_EQ(capture, 1u);
    if (!c.renderFormats) {
        EXPECT_EQ(render, nullptr);
        return;
    }
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->GetFormatCount(), c.renderFormats);
    for (ULONG f = 0; f < render->GetFormatCount(); ++f) {
        WAVEFORMATEXTENSIBLE format = {};
        ASSERT_EQ(render->GetFormat(f, &format), STATUS_SUCCESS);
        EXPECT_EQ(format.dwChannelMask, c.renderMask);
        EXPECT_EQ(format.Format.nChannels, 8u);
    }
}

INSTANTIATE_TEST_SUITE_P(Playback, Uac2DescriptorTest, ::testing::ValuesIn(kMutations), MutationName);

TEST_F(Uac2StreamTest, AtFullSpeedOnlyTheRatesAFramePacketCarriesAreOffered)
{
    // The same headset on a full-speed port: one packet a millisecond. With
    // 63 frames of room the 16-bit setting carries 44.1 and 48 kHz (one
    // frame spare for the fast clock); the 400- and 800-byte settings carry
    // none. It then plays 7.1 at 48 kHz with 10.14 feedback, glitch-free.
    m_fixture.settings.highSpeed = false;
    UCHAR* endpoint = FindInSetting(m_fixture.descriptors.configuration, kPlaybackInterface, 1, kEndpointType, -1);
    ASSERT_NE(endpoint, nullptr);
    endpoint[4] = UCHAR(63 * 16), endpoint[5] = UCHAR((63 * 16) >> 8);
    Boot();
    IAudioHal* hal = Adapter();
    IStreamEngine* render = nullptr;
    for (ULONG i = 0; i < hal->GetStreamCount(); ++i) {
        IStreamEngine* engine = nullptr;
        ASSERT_EQ(hal->GetStream(i, &engine), STATUS_SUCCESS);
        if (engine->GetDirection() == StreamRender)
            render = engine;
    }
    ASSERT_NE(render, nullptr);
    std::vector<ULONG> rates;
    for (ULONG f = 0; f < render->GetFormatCount(); ++f) {
        WAVEFORMATEXTENSIBLE format = {};
        ASSERT_EQ(render->GetFormat(f, &format), STATUS_SUCCESS);
        EXPECT_EQ(format.Format.wBitsPerSample, 16u);
        rates.push_back(format.Format.nSamplesPerSec);
    }
    std::sort(rates.begin(), rates.end());
    EXPECT_EQ(rates, (std::vector<ULONG>{44100, 48000}));

    ASSERT_EQ(SetDeviceFormat(u"SPKOut00Wave", 48000, 8, 16), STATUS_SUCCESS);
    PlayOutcome played = Play(u"SPKOut00Wave", 48000, 8, ChannelTones(48000, 8, 48000, kAmplitude));
    ASSERT_EQ(played.rendered, STATUS_SUCCESS);
    ExpectNoGlitch();
    EXPECT_EQ(m_headset->StreamRate(kPlaybackInterface), 48000u);
    // The packets followed the device's clock, 250 ppm fast.
    const double measured =
        double(static_cast<CUSBStream20Render*>(static_cast<CUSBStream*>(render))->GetEffectiveRateMilliHz()) / 1000;
    EXPECT_NEAR(measured, 48000 * (1 + m_fixture.settings.ppm * 1e-6), 0.1);
}
