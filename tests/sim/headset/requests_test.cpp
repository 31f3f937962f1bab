// Class, vendor, HID and standard requests answered by the fixture headsets
// as a real device answers them.
#include "headset/Fixtures.h"
#include "headset/Headset.h"
#include "usb/usbaudio.h"

#include <gtest/gtest.h>

#include <optional>

namespace headset {
namespace {

using kxusb::UsbSetupPacket;

constexpr UCHAR kGetInterface = 0xA1, kSetInterface = 0x21, kGetEndpoint = 0xA2, kSetEndpoint = 0x22;
constexpr UCHAR kVendorIn = 0xC1, kVendorOut = 0x41;

struct Device {
    explicit Device(const Fixture& f) : h(f.descriptors, f.settings)
    {
        h.SetConfiguration(h.Model().configurationValue);
    }

    // Returns the bytes of an IN request, or nullopt on a stall.
    std::optional<std::vector<UCHAR>> In(UCHAR type, UCHAR request, USHORT value, USHORT index, USHORT length)
    {
        std::vector<UCHAR> data(length);
        ULONG got = 0;
        if (!h.ControlTransfer({type, request, value, index, length}, data.data(), &got))
            return std::nullopt;
        data.resize(got);
        return data;
    }
    bool Out(UCHAR type, UCHAR request, USHORT value, USHORT index, std::vector<UCHAR> data)
    {
        ULONG got = 0;
        return h.ControlTransfer({type, request, value, index, USHORT(data.size())}, data.data(), &got);
    }
    LONG Signed16(std::optional<std::vector<UCHAR>> v)
    {
        EXPECT_TRUE(v && v->size() == 2);
        return v && v->size() == 2 ? LONG(int16_t((*v)[0] | (*v)[1] << 8)) : 0x7FFFFFFF;
    }

    Headset h;
};

USHORT Index(UCHAR entity, UCHAR itf = 0) { return USHORT(entity << 8 | itf); }

TEST(HeadsetClassRequests10, FeatureUnitVolumeReportsItsDeclaredRange)
{
    struct Case {
        Fixture (*build)();
        UCHAR unit;
        UCHAR channel;
        LONG min, max, res;
    };
    const Case cases[] = {
        {StereoHeadset, 2, 1, -12032, 0, 256},
        {StereoHeadset, 2, 2, -12032, 0, 256},
        {StereoHeadset, 5, 0, -4608, 7680, 384},
        {ToneControlDevice, 5, 0, -15360, 1536, 256},
    };
    for (const Case& c : cases) {
        Device d(c.build());
        USHORT value = USHORT(uac::FU_VOLUME << 8 | c.channel);
        EXPECT_EQ(d.Signed16(d.In(kGetInterface, uac::GET_MIN, value, Index(c.unit), 2)), c.min);
        EXPECT_EQ(d.Signed16(d.In(kGetInterface, uac::GET_MAX, value, Index(c.unit), 2)), c.max);
        EXPECT_EQ(d.Signed16(d.In(kGetInterface, uac::GET_RES, value, Index(c.unit), 2)), c.res);
    }
}

TEST(HeadsetClassRequests10, SetCurOutsideTheRangeIsClampedOrStalled)
{
    // The stereo headset clamps (and snaps to its resolution); the tone
    // control device stalls what it cannot do.
    Device stereo(StereoHeadset());
    USHORT vol1 = USHORT(uac::FU_VOLUME << 8 | 1);
    ASSERT_TRUE(stereo.Out(kSetInterface, uac::SET_CUR, vol1, Index(2), {0x00, 0x10}));  // +16 dB
    EXPECT_EQ(stereo.Signed16(stereo.In(kGetInterface, uac::GET_CUR, vol1, Index(2), 2)), 0);
    ASSERT_TRUE(stereo.Out(kSetInterface, uac::SET_CUR, vol1, Index(2), {0x80, 0xF6}));  // -9.5 dB
    EXPECT_EQ(stereo.Signed16(stereo.In(kGetInterface, uac::GET_CUR, vol1, Index(2), 2)), -2560);  // snapped down to the 1 dB grid from -47 dB
    ASSERT_TRUE(stereo.Out(kSetInterface, uac::SET_CUR, vol1, Index(2), {0x00, 0x80}));  // silence
    EXPECT_EQ(stereo.Signed16(stereo.In(kGetInterface, uac::GET_CUR, vol1, Index(2), 2)), -32768);

    Device tone(ToneControlDevice());
    USHORT bass = USHORT(uac::FU_BASS << 8);
    EXPECT_FALSE(tone.Out(kSetInterface, uac::SET_CUR, bass, Index(5), {60}));
    ASSERT_TRUE(tone.Out(kSetInterface, uac::SET_CUR, bass, Index(5), {UCHAR(-13)}));
    auto cur = tone.In(kGetInterface, uac::GET_CUR, bass, Index(5), 1);
    ASSERT_TRUE(cur);
    EXPECT_EQ(int8_t((*cur)[0]), -16);  // -3.25 dB snaps down to the 1 dB grid from -12 dB
}

TEST(HeadsetClassRequests10, ToneControlSelectorMixerAndTrebleAnswer)
{
    Device d(ToneControlDevice());
    auto byte = [](std::optional<std::vector<UCHAR>> v) { return v && v->size() == 1 ? int((*v)[0]) : -1; };
    EXPECT_EQ(byte(d.In(kGetInterface, uac::GET_MIN, 0, Index(4), 1)), 1);
    EXPECT_EQ(byte(d.In(kGetInterface, uac::GET_MAX, 0, Index(4), 1)), 2);
    EXPECT_TRUE(d.Out(kSetInterface, uac::SET_CUR, 0, Index(4), {2}));
    EXPECT_EQ(byte(d.In(kGetInterface, uac::GET_CUR, 0, Index(4), 1)), 2);
    EXPECT_FALSE(d.Out(kSetInterface, uac::SET_CUR, 0, Index(4), {3}));  // no third input

    // Mixer: input channel 1 reaches output 1 at 0 dB, output 2 not at all.
    EXPECT_EQ(d.Signed16(d.In(kGetInterface, uac::GET_CUR, 0x0101, Index(3), 2)), 0);
    EXPECT_EQ(d.Signed16(d.In(kGetInterface, uac::GET_CUR, 0x0102, Index(3), 2)), -32768);
    EXPECT_EQ(d.Signed16(d.In(kGetInterface, uac::GET_CUR, 0x0402, Index(3), 2)), 0);
    EXPECT_FALSE(d.In(kGetInterface, uac::GET_CUR, 0x0501, Index(3), 2));  // only four input channels

    auto treble = d.In(kGetInterface, uac::GET_MAX, USHORT(uac::FU_TREBLE << 8), Index(5), 1);
    ASSERT_TRUE(treble);
    EXPECT_EQ(int8_t((*treble)[0]), 40);
    // Controls the unit does not declare stall.
    EXPECT_FALSE(d.In(kGetInterface, uac::GET_CUR, USHORT(uac::FU_MID << 8), Index(5), 1));
    EXPECT_FALSE(d.In(kGetInterface, uac::GET_CUR, USHORT(uac::FU_VOLUME << 8), Index(9), 2));
    EXPECT_FALSE(d.In(kGetInterface, uac::GET_CUR, USHORT(uac::FU_VOLUME << 8), Index(5, 1), 2));
}

TEST(HeadsetClassRequests10, EndpointSamplingFrequencyFollowsSetCur)
{
    Device d(StereoHeadset());
    ASSERT_EQ(d.h.StreamRate(1), 48000u);
    EXPECT_TRUE(d.Out(kSetEndpoint, uac::SET_CUR, 0x0100, 0x01, {0x44, 0xAC, 0x00}));
    EXPECT_EQ(d.h.StreamRate(1), 44100u);
    EXPECT_FALSE(d.Out(kSetEndpoint, uac::SET_CUR, 0x0100, 0x01, {0x00, 0x7D, 0x00}));  // 32 kHz
    auto cur = d.In(kGetEndpoint, uac::GET_CUR, 0x0100, 0x01, 3);
    EXPECT_EQ(cur, (std::vector<UCHAR>{0x44, 0xAC, 0x00}));
}

TEST(HeadsetClassRequests20, ClockSourceReportsDiscreteRatesAndTakesOnlyThose)
{
    Device d(SurroundHeadset());
    constexpr UCHAR kClock = 41;
    auto head = d.In(kGetInterface, uac::RANGE, 0x0100, Index(kClock), 14);
    ASSERT_TRUE(head);
    ASSERT_EQ(head->size(), 14u);
    EXPECT_EQ((*head)[0] | (*head)[1] << 8, 6);
    auto all = d.In(kGetInterface, uac::RANGE, 0x0100, Index(kClock), 2 + 12 * 6);
    ASSERT_TRUE(all);
    std::vector<ULONG> rates;
    for (int i = 0; i < 6; ++i) {
        const UCHAR* r = all->data() + 2 + 12 * i;
        ULONG min = r[0] | r[1] << 8 | r[2] << 16 | ULONG(r[3]) << 24;
        ULONG max = r[4] | r[5] << 8 | r[6] << 16 | ULONG(r[7]) << 24;
        EXPECT_EQ(min, max);
        EXPECT_EQ(r[8] | r[9] | r[10] | r[11], 0);
        rates.push_back(min);
    }
    EXPECT_EQ(rates, (std::vector<ULONG>{44100, 48000, 88200, 96000, 176400, 192000}));
    EXPECT_FALSE(d.Out(kSetInterface, uac::CUR, 0x0100, Index(kClock), {0x50, 0xC3, 0, 0}));  // 50 kHz
    EXPECT_TRUE(d.Out(kSetInterface, uac::CUR, 0x0100, Index(kClock), {0x00, 0x77, 0x01, 0}));  // 96 kHz
    EXPECT_EQ(d.h.StreamRate(1), 96000u);
    EXPECT_EQ(d.In(kGetInterface, uac::CUR, 0x0200, Index(kClock), 1), (std::vector<UCHAR>{1}));
}

TEST(HeadsetClassRequests20, FeatureUnitRangesAndParameterMemory)
{
    Device d(SurroundHeadset());
    auto range = d.In(kGetInterface, uac::RANGE, USHORT(uac::FU_VOLUME << 8 | 3), Index(2), 8);
    ASSERT_TRUE(range);
    ASSERT_EQ(range->size(), 8u);
    EXPECT_EQ((*range)[0] | (*range)[1] << 8, 1);
    EXPECT_EQ(int16_t((*range)[2] | (*range)[3] << 8), -16384);
    EXPECT_EQ(int16_t((*range)[4] | (*range)[5] << 8), 0);
    EXPECT_EQ(int16_t((*range)[6] | (*range)[7] << 8), 128);
    EXPECT_FALSE(d.In(kGetInterface, uac::RANGE, USHORT(uac::FU_MUTE << 8), Index(2), 8));  // a switch has none
    ASSERT_TRUE(d.Out(kSetInterface, uac::CUR, USHORT(uac::FU_VOLUME << 8 | 3), Index(2), {0x40, 0x01}));
    EXPECT_EQ(d.Signed16(d.In(kGetInterface, uac::CUR, USHORT(uac::FU_VOLUME << 8 | 3), Index(2), 2)), 0);
    // The parameter block: its length at offset 16, then the control words.
    EXPECT_EQ(d.In(kGetInterface, uac::MEM, 16, Index(2), 2), (std::vector<UCHAR>{54, 0}));
    auto block = d.In(kGetInterface, uac::MEM, 0, Index(2), 54);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->size(), 54u);
    EXPECT_TRUE(d.In(kGetInterface, uac::CUR, 0x9000, Index(2), 1));  // block selector 0x90, master
    EXPECT_FALSE(d.In(kGetInterface, uac::MEM, 0, Index(5), 2));      // the capture unit has none
}

TEST(HeadsetVendorRequests, JacksAndOutputTypesOfTheSurroundHeadset)
{
    Device d(SurroundHeadset());
    auto types = d.In(kVendorIn, kVendorGetOutputTypes, kOutputType, Index(3), 14);
    EXPECT_EQ(types, (std::vector<UCHAR>{2, 0, 0x01, 0x03, 0xFF, 0, 0, 0, 0x02, 0x03, 0x03, 0, 0, 0}));
    auto block = d.In(kVendorIn, kVendorGet, kJackBlock, Index(3), 64);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->size(), 1u + 4 * 8);  // four speaker jacks while speakers are selected
    EXPECT_EQ((*block)[0], 4);
    EXPECT_EQ(d.In(kVendorIn, kVendorGet, kJackPresence, Index(3), 6),
              (std::vector<UCHAR>{4, 0xFF, 0, 0, 0, 0}));

    ASSERT_TRUE(d.Out(kVendorOut, kVendorGet, kOutputType, Index(3), {0x02, 0x03}));
    EXPECT_EQ(d.In(kVendorIn, kVendorGet, kOutputType, Index(3), 2), (std::vector<UCHAR>{0x02, 0x03}));
    block = d.In(kVendorIn, kVendorGet, kJackBlock, Index(3), 64);
    ASSERT_TRUE(block);
    EXPECT_EQ((*block)[0], 1);
    EXPECT_FALSE(d.Out(kVendorOut, kVendorGet, kOutputType, Index(3), {0x05, 0x06}));  // not offered
    // A streaming terminal has no jacks.
    EXPECT_FALSE(d.In(kVendorIn, kVendorGet, kJackBlock, Index(1), 9));
}

TEST(HeadsetVendorRequests, JackUnplugRaisesTheStatusInterrupt)
{
    struct Case {
        Fixture (*build)();
        size_t jack;
        std::vector<UCHAR> message;
        UCHAR presenceTerminal;
        std::vector<UCHAR> presenceAfter;
    };
    const Case cases[] = {
        // Class 1.0: {bStatusType interrupt pending from the AudioControl interface, terminal}.
        {StereoHeadset, 0, {0x80, 3}, 3, {1, 0, 0, 0, 0, 0}},
        // Class 2.0: {bInfo, CUR, wValue (connector control), wIndex (terminal, interface)}.
        {SurroundHeadset, 0, {0x00, 0x01, 0x00, 0x02, 0x00, 3}, 3, {4, 0xFC, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Fixture f = c.build();
        SCOPED_TRACE(f.name);
        Device d(f);
        UCHAR ep = d.h.Model().statusEndpoint;
        UCHAR buffer[8];
        ULONG got = 0;
        EXPECT_FALSE(d.h.InterruptIn(ep, buffer, sizeof buffer, &got));  // NAK while nothing changed
        ASSERT_TRUE(d.h.SetJackPlugged(c.jack, false));
        ASSERT_TRUE(d.h.InterruptIn(ep, buffer, sizeof buffer, &got));
        EXPECT_EQ(std::vector<UCHAR>(buffer, buffer + got), c.message);
        EXPECT_EQ(d.In(kVendorIn, kVendorGet, kJackPresence, Index(c.presenceTerminal), 6), c.presenceAfter);
        EXPECT_EQ(d.h.StatusMessagesSent(), 1u);
    }
}

TEST(HeadsetHidButtons, APressIsAReportAndARelease)
{
    Device d(StereoHeadset());
    UCHAR ep = d.h.Model().hidEndpoint;
    ASSERT_NE(ep, 0);
    d.h.PressButton(HidButton::Mute);
    d.h.PressButton(HidButton::Vendor2);
    std::vector<UCHAR> reports;
    UCHAR b;
    ULONG got;
    while (d.h.InterruptIn(ep, &b, 1, &got))
        reports.push_back(b);
    EXPECT_EQ(reports, (std::vector<UCHAR>{0x04, 0x00, 0x10, 0x00}));
    auto report = d.In(0x81, kxusb::USB_REQUEST_GET_DESCRIPTOR, USB_HID_REPORT_DESCRIPTOR_TYPE << 8, 3, 255);
    EXPECT_EQ(report, ButtonReportDescriptor());
}

TEST(HeadsetStandardRequests, DescriptorsAreServedAsTheBlobHoldsThem)
{
    Fixture f = StereoHeadset();
    Device d(f);
    EXPECT_EQ(d.In(0x80, kxusb::USB_REQUEST_GET_DESCRIPTOR, 0x0100, 0, 18), f.descriptors.device);
    EXPECT_EQ(d.In(0x80, kxusb::USB_REQUEST_GET_DESCRIPTOR, 0x0200, 0, 4096), f.descriptors.configuration);
    auto head = d.In(0x80, kxusb::USB_REQUEST_GET_DESCRIPTOR, 0x0200, 0, 9);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->size(), 9u);
    auto product = d.In(0x80, kxusb::USB_REQUEST_GET_DESCRIPTOR, 0x0302, 0x0409, 255);
    ASSERT_TRUE(product);
    EXPECT_EQ((*product)[0], 2 + 2 * 17);
    EXPECT_FALSE(d.In(0x80, kxusb::USB_REQUEST_GET_DESCRIPTOR, 0x0309, 0x0409, 255));
}

// A class 1.0 endpoint's sampling-frequency control takes the rates of
// every alternate setting on that endpoint (one rate per setting), and any
// rate inside a continuous range; others stall.
TEST(HeadsetClassRequests10, EndpointRatesCoverEverySettingAndContinuousRanges)
{
    struct Case {
        Fixture (*build)();
        UCHAR endpoint;
        std::vector<ULONG> accepted, refused;
    };
    const Case cases[] = {
        {NarrowbandHeadset, 0x01, {8000, 16000}, {44100, 12000}},
        {Speakerphone, 0x01, {6400, 8000, 44100, 48000, 96000}, {6399, 96001}},
        {Speakerphone, 0x82, {4990, 8000, 44100, 48000, 55010}, {4989, 88200}},
    };
    for (const Case& c : cases) {
        const Fixture f = c.build();
        SCOPED_TRACE(f.name + " endpoint " + std::to_string(c.endpoint));
        Device d(f);
        for (ULONG rate : c.accepted) {
            EXPECT_TRUE(d.Out(kSetEndpoint, uac::SET_CUR, 0x0100, c.endpoint, {UCHAR(rate), UCHAR(rate >> 8), UCHAR(rate >> 16)}))
                << rate;
            auto cur = d.In(kGetEndpoint, uac::GET_CUR, 0x0100, c.endpoint, 3);
            ASSERT_TRUE(cur && cur->size() == 3);
            EXPECT_EQ(ULONG((*cur)[0] | (*cur)[1] << 8 | (*cur)[2] << 16), rate);
        }
        for (ULONG rate : c.refused)
            EXPECT_FALSE(d.Out(kSetEndpoint, uac::SET_CUR, 0x0100, c.endpoint, {UCHAR(rate), UCHAR(rate >> 8), UCHAR(rate >> 16)}))
                << rate;
    }
}

// A control the descriptors declare and the settings mark absent stalls
// every request; its neighbours answer.
TEST(HeadsetClassRequests20, AnAbsentControlStalls)
{
    Device d(GainPadHeadset());
    constexpr UCHAR kInputGainPad = 12;
    EXPECT_FALSE(d.In(kGetInterface, uac::CUR, USHORT(kInputGainPad << 8), Index(5), 2));
    EXPECT_FALSE(d.In(kGetInterface, uac::RANGE, USHORT(kInputGainPad << 8), Index(5), 14));
    EXPECT_TRUE(d.In(kGetInterface, uac::CUR, USHORT(uac::FU_VOLUME << 8), Index(5), 2));
    EXPECT_TRUE(d.In(kGetInterface, uac::CUR, USHORT(uac::FU_MUTE << 8), Index(5), 1));
}

}  // namespace
}  // namespace headset
