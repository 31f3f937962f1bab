// The shipped headset fixtures: the committed blob and settings files are
// what the generator writes, each parses into the model it declares, and
// each broken variant shows its fault in the model's issues.
#include "headset/DeviceModel.h"
#include "headset/Fixtures.h"
#include "headset/Headset.h"
#include "usb/usbaudio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

namespace headset {
namespace {

std::string FixturePath(const std::string& name, const char* ext)
{
    return std::string(KX_FIXTURES_DIR) + "/usb/" + name + ext;
}

std::vector<UCHAR> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(HeadsetFixtures, CommittedFilesMatchTheGenerator)
{
    for (const Fixture& f : AllFixtures()) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(ReadFile(FixturePath(f.name, ".bin")), f.descriptors.ToBlob())
            << "regenerate with kx_headset_fixtures tests/fixtures/usb";
        std::vector<UCHAR> model = ReadFile(FixturePath(f.name, ".model"));
        EXPECT_EQ(std::string(model.begin(), model.end()), f.settings.ToText());
    }
}

TEST(HeadsetFixtures, FilesRebuildTheSameHeadset)
{
    for (const Fixture& f : {StereoHeadset(), SurroundHeadset(), ToneControlDevice()}) {
        SCOPED_TRACE(f.name);
        std::string error;
        auto h = Headset::FromFiles(FixturePath(f.name, ".bin"), FixturePath(f.name, ".model"), &error);
        ASSERT_NE(h, nullptr) << error;
        EXPECT_EQ(h->Descriptors().configuration, f.descriptors.configuration);
        EXPECT_EQ(h->Descriptors().strings, f.descriptors.strings);
        EXPECT_EQ(h->Settings().ToText(), f.settings.ToText());
        EXPECT_TRUE(h->Model().issues.empty()) << h->Model().issues.front();
    }
}

struct ModelCase {
    Fixture (*build)();
    USHORT audioVersion;
    size_t units;
    size_t interfaces;
    bool hid;
    bool statusEndpoint;
};

TEST(HeadsetFixtures, ModelsDeclareTheirUnitsAndInterfaces)
{
    const ModelCase cases[] = {
        {StereoHeadset, 0x0100, 6, 4, true, true},
        {SurroundHeadset, 0x0200, 7, 3, false, true},
        {ToneControlDevice, 0x0100, 6, 2, false, false},
    };
    for (const ModelCase& c : cases) {
        Fixture f = c.build();
        SCOPED_TRACE(f.name);
        DeviceModel m = BuildDeviceModel(f.descriptors);
        EXPECT_TRUE(m.issues.empty()) << m.issues.front();
        EXPECT_EQ(m.audioVersion, c.audioVersion);
        EXPECT_EQ(m.units.size(), c.units);
        EXPECT_EQ(m.interfaces.size(), c.interfaces);
        EXPECT_EQ(m.hidEndpoint != 0, c.hid);
        EXPECT_EQ(m.statusEndpoint != 0, c.statusEndpoint);
    }
}

// The audio function of a configuration with several functions: its class
// version and units, whatever function (or header) comes first or last;
// and its streaming interfaces by the direction of their data endpoint.
TEST(HeadsetFixtures, ModelsTakeTheAudioFunctionAndItsDataEndpoints)
{
    struct Case {
        Fixture (*build)();
        USHORT audioVersion;
        UCHAR controlInterface;
        size_t functions;
        size_t units;
        UCHAR playback, capture;
    };
    const Case cases[] = {
        {MidiAndAudioInterface, 0x0200, 2, 2, 7, 3, 4},
        {WebcamMicrophone, 0x0100, 2, 1, 3, 0xFF, 3},
        // The playback interface's class 1.0 synch endpoint (IN) is not data.
        {FeedbackInterface, 0x0100, 0, 1, 6, 1, 2},
        {StereoHeadset, 0x0100, 0, 1, 6, 1, 2},
    };
    for (const Case& c : cases) {
        Fixture f = c.build();
        SCOPED_TRACE(f.name);
        DeviceModel m = BuildDeviceModel(f.descriptors);
        EXPECT_TRUE(m.issues.empty()) << m.issues.front();
        EXPECT_EQ(m.audioVersion, c.audioVersion);
        EXPECT_EQ(m.controlInterface, c.controlInterface);
        EXPECT_EQ(m.functions.size(), c.functions);
        EXPECT_EQ(m.units.size(), c.units);
        EXPECT_EQ(m.StreamingInterface(false), c.playback);
        EXPECT_EQ(m.StreamingInterface(true), c.capture);
    }
    DeviceModel feedback = BuildDeviceModel(FeedbackInterface().descriptors);
    const AltSettingInfo* play = feedback.FindInterface(1)->Find(1);
    ASSERT_NE(play->FeedbackEndpoint(), nullptr);
    EXPECT_EQ(play->DataEndpoint()->address, 0x01);
    EXPECT_EQ(play->FeedbackEndpoint()->address, 0x81);
}

TEST(HeadsetFixtures, SurroundHeadsetOffersEveryWidthAtEightChannels)
{
    DeviceModel m = BuildDeviceModel(SurroundHeadset().descriptors);
    const InterfaceInfo* play = m.FindInterface(1);
    ASSERT_NE(play, nullptr);
    std::vector<std::pair<USHORT, USHORT>> widths;
    for (const AltSettingInfo& a : play->alternates)
        if (a.hasFormat) {
            EXPECT_EQ(a.format.channels, 8);
            widths.push_back({a.format.subslot, a.format.bits});
        }
    EXPECT_EQ(widths, (std::vector<std::pair<USHORT, USHORT>>{{2, 16}, {3, 24}, {4, 32}}));
}

TEST(HeadsetFixtures, EachBrokenVariantShowsItsFault)
{
    const std::pair<BrokenDescriptor, const char*> cases[] = {
        {BrokenDescriptor::ZeroLength, "bLength 0"},
        {BrokenDescriptor::LengthPastTotal, "runs past wTotalLength"},
        {BrokenDescriptor::SelfSource, "names itself as its source"},
        {BrokenDescriptor::UnitCycle, "lie on a cycle"},
        {BrokenDescriptor::ZeroControlSize, "subtype 6: its counts"},
        {BrokenDescriptor::ZeroMaxPacket, "wMaxPacketSize 0"},
        {BrokenDescriptor::RepeatedInterface, "interface 3 repeats alternate setting 0"},
    };
    for (auto [fault, text] : cases) {
        Fixture f = BrokenHeadset(fault);
        SCOPED_TRACE(f.name);
        Headset h(f.descriptors, f.settings);  // attachable whatever the fault
        bool found = false;
        for (const std::string& issue : h.Model().issues)
            found = found || issue.find(text) != std::string::npos;
        EXPECT_TRUE(found) << "issues: " << (h.Model().issues.empty() ? "none" : h.Model().issues.front());
    }
}

TEST(HeadsetFixtures, MutatedDescriptorsNeverBreakTheModel)
{
    // Random byte damage to every fixture: the model must parse what it can,
    // and the device must keep answering requests, never read out of bounds.
    std::mt19937 random(20261231);
    ULONG withIssues = 0;
    for (const Fixture& f : AllFixtures()) {
        for (int round = 0; round < 300; ++round) {
            DescriptorSet set = f.descriptors;
            auto& c = set.configuration;
            int hits = 1 + int(random() % 4);
            for (int i = 0; i < hits; ++i)
                c[random() % c.size()] = UCHAR(random());
            if (random() % 4 == 0)
                c.resize(random() % c.size());
            Headset h(set, f.settings);
            withIssues += !h.Model().issues.empty();
            h.SetConfiguration(h.Model().configurationValue);
            for (const InterfaceInfo& itf : h.Model().interfaces)
                for (const AltSettingInfo& alt : itf.alternates)
                    h.SetInterface(itf.number, alt.alternate);
            UCHAR data[64];
            ULONG got;
            for (USHORT value : {0x0100, 0x0201, 0x0200, 0x0300, 0x0000})
                for (UCHAR unit = 0; unit < 8; ++unit)
                    for (UCHAR request : {uac::GET_CUR, uac::GET_MIN, uac::RANGE, uac::MEM})
                        h.ControlTransfer({0xA1, request, value, USHORT(unit << 8 | h.Model().controlInterface), 64},
                                          data, &got);
            for (int frame = 0; frame < 4; ++frame) {
                h.StartOfFrame(ULONG(frame), 0);
                h.IsochronousOut(0x01, data, sizeof data);
                h.IsochronousIn(0x81, data, sizeof data);
                h.IsochronousIn(0x82, data, sizeof data);
            }
        }
    }
    EXPECT_GT(withIssues, 0u);
}

TEST(HeadsetBlob, ARawConfigurationGetsAGenericDeviceDescriptor)
{
    DescriptorSet set;
    std::string error;
    std::vector<UCHAR> config = StereoHeadset().descriptors.configuration;
    ASSERT_TRUE(ParseBlob(config, &set, &error)) << error;
    EXPECT_EQ(set.device.size(), 18u);
    EXPECT_EQ(set.configuration, config);
    EXPECT_TRUE(set.strings.empty());
}

TEST(HeadsetBlob, MalformedBlobsAreRefused)
{
    std::vector<UCHAR> good = StereoHeadset().descriptors.ToBlob();
    std::vector<UCHAR> oddString = good;
    oddString.push_back(3);  // a string descriptor of odd length
    oddString.push_back(3);
    oddString.push_back(0);
    const std::vector<UCHAR> cases[] = {
        {},
        {18, 1, 0},                       // device descriptor cut short
        {9, 2, 5, 0, 1, 1, 0, 0x80, 50},  // wTotalLength below 9
        oddString,
    };
    for (const auto& blob : cases) {
        DescriptorSet set;
        std::string error;
        EXPECT_FALSE(ParseBlob(blob, &set, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(HeadsetSettings, MalformedLinesAreRefusedWithTheirLine)
{
    const char* cases[] = {
        "speed warp\n",
        "ppm lots\n",
        "fifo_ms 0\n",
        "range 2 2 10 0 1 0\n",       // min above max
        "range 2 2 -10 0 0 0\n",      // zero resolution
        "range 300 2 -10 0 1 0\n",    // entity past a byte
        "jack 3 0 0x3 0x0 maybe\n",
        "mem 2 ABC\n",
        "output_types 3\n",
        "colour blue\n",
    };
    for (const char* text : cases) {
        HeadsetSettings s;
        std::string error;
        EXPECT_FALSE(ParseSettings(std::string("# comment\n") + text, &s, &error)) << text;
        EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
    }
}

}  // namespace
}  // namespace headset
