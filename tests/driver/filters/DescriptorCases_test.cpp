// The AudioControl walk on descriptor buffers: the edge cases of the walk
// and the link step, and broken descriptors, each either parsed to a
// smaller valid graph or refused with an error status.
#include "support/DescriptorDeviceIo.h"
#include "support/UnitGraphFixture.h"

#include "nt/verifier.h"
#include "usb/usbaudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace kx::test {
namespace {

using Bytes = std::vector<UCHAR>;

// bLength counts the three header bytes as well, so a body of 5 bytes yields 8. The builders below
// that append to the result must set d[0] again, because the length written here covers only this
// body. A test that wants a truncated descriptor calls this directly with too few body bytes,
// which gives a consistent bLength around incomplete content.
Bytes Cs(UCHAR subtype, std::initializer_list<UCHAR> body)
{
    Bytes d = {UCHAR(body.size() + 3), uac::CS_INTERFACE, subtype};
    d.insert(d.end(), body);
    return d;
}

// The terminal type goes out low byte first: TT_USB_STREAMING, 0x0101, becomes 1, 1. The rest is
// fixed: two channels, channel mask 3 (left and right) and no strings, 12 bytes in all, the class
// 1.0 size.
Bytes It(UCHAR id, USHORT type = uac::TT_USB_STREAMING)
{
    return Cs(uac::AC_INPUT_TERMINAL, {id, UCHAR(type), UCHAR(type >> 8), 0, 2, 3, 0, 0, 0});
}
// The source is the bSourceID of the upstream unit, a descriptor id and not a position in the
// list. The link step turns it into an index, so tests can name units that come later or don't
// exist.
Bytes Ot(UCHAR id, UCHAR source, USHORT type = uac::TT_USB_STREAMING)
{
    return Cs(uac::AC_OUTPUT_TERMINAL, {id, UCHAR(type), UCHAR(type >> 8), 0, source, 0});
}
// Class 1.0 feature unit, one-byte bitmaps: master, then channels.
Bytes Fu(UCHAR id, UCHAR source, std::initializer_list<UCHAR> controls)
{
    Bytes d = Cs(uac::AC_FEATURE_UNIT, {id, source, 1});
    d.insert(d.end(), controls);
    d.push_back(0);
    // The control bytes and the closing string index came after Cs had set the length. Fu(2, 1,
    // {1}) is 6 bytes from Cs, one control byte and one string index, so 8.
    d[0] = UCHAR(d.size());
    return d;
}
// The source count comes from the list, so it matches the pins that follow; cases with a false
// count build the descriptor through Cs instead. The tail holds the output cluster (two channels,
// mask 3), one byte of mixer controls and the string index. Nine sources give 5 + 9 + 6 = 20
// bytes.
Bytes Mixer(UCHAR id, const Bytes& sources)
{
    Bytes d = Cs(uac::AC_MIXER_UNIT, {id, UCHAR(sources.size())});
    d.insert(d.end(), sources.begin(), sources.end());
    for (UCHAR b : std::initializer_list<UCHAR>{2, 3, 0, 0, 0xFF, 0})
        d.push_back(b);
    d[0] = UCHAR(d.size());
    return d;
}
// The order of the sources is the pin order, and pins are selected by number from 1: with {2, 1},
// pin 1 is unit 2.
Bytes Selector(UCHAR id, const Bytes& sources)
{
    Bytes d = Cs(uac::AC_SELECTOR_UNIT, {id, UCHAR(sources.size())});
    d.insert(d.end(), sources.begin(), sources.end());
    d.push_back(0);
    d[0] = UCHAR(d.size());
    return d;
}
// Class 2.0 feature unit with 32-bit control words.
Bytes Fu2(UCHAR id, UCHAR source, std::initializer_list<ULONG> words)
{
    Bytes d = Cs(uac::AC_FEATURE_UNIT, {id, source});
    // Each word is split low byte first, as USB sends it, whatever the host's byte order. Two
    // words, for master and one channel, make a descriptor of 5 + 8 + 1 = 14 bytes.
    for (ULONG w : words)
        for (int i = 0; i < 4; ++i)
            d.push_back(UCHAR(w >> (8 * i)));
    d.push_back(0);
    d[0] = UCHAR(d.size());
    return d;
}
// Class 2.0 terminals also name the clock entity that drives them. Several cases pass clock 9
// without describing it, and their graphs still start, so a missing clock doesn't stop the link
// step.
Bytes It2(UCHAR id, UCHAR clock) { return Cs(uac::AC_INPUT_TERMINAL, {id, 1, 1, 0, clock, 2, 3, 0, 0, 0, 0, 0, 0, 0}); }
Bytes Ot2(UCHAR id, UCHAR source, UCHAR clock) { return Cs(uac::AC_OUTPUT_TERMINAL, {id, 1, 1, 0, source, clock, 0, 0, 0}); }
Bytes Clock(UCHAR id) { return Cs(uac::AC2_CLOCK_SOURCE, {id, 3, 7, 0, 0}); }

// Configuration, AudioControl interface, header, the units, then a
// standard endpoint descriptor that ends the block.
Bytes Configuration(UCHAR protocol, const std::vector<Bytes>& units)
{
    // The class header keeps a total length of 0 whatever units follow. The walk therefore can't
    // be bounded by that field in these tests; it ends at the endpoint descriptor or the end of
    // the buffer.
    Bytes ac = protocol ? Cs(uac::AC_HEADER, {0, 2, 0, 0, 0, 0}) : Cs(uac::AC_HEADER, {0, 1, 0, 0, 0});
    for (const Bytes& u : units)
        ac.insert(ac.end(), u.begin(), u.end());
    Bytes body = {9, USB_INTERFACE_DESCRIPTOR_TYPE, 0, 0, 1, USB_DEVICE_CLASS_AUDIO, uac::SUBCLASS_AUDIOCONTROL, protocol, 0};
    body.insert(body.end(), ac.begin(), ac.end());
    for (UCHAR b : std::initializer_list<UCHAR>{7, USB_ENDPOINT_DESCRIPTOR_TYPE, 0x83, 3, 2, 0, 32})
        body.push_back(b);
    Bytes config = {9, USB_CONFIGURATION_DESCRIPTOR_TYPE, 0, 0, 1, 1, 0, 0x80, 50};
    config.insert(config.end(), body.begin(), body.end());
    // The total length can be written only once everything is appended. With no units and class
    // 1.0 it is 9 + 9 + 8 + 7 = 33. It counts the real bytes even when a unit inside lies about
    // its own bLength.
    config[2] = UCHAR(config.size());
    config[3] = UCHAR(config.size() >> 8);
    return config;
}

class DescriptorCaseTest : public UnitGraphTest {
protected:
    // Replaces the running function with one started on these bytes, so a test can call it in a
    // loop. The protocol is passed apart from the one inside the descriptors, which lets a test
    // make the two disagree. The returned status is that of the start; a refused configuration
    // buffer shows up as a separate test failure.
    NTSTATUS StartBytes(const Bytes& configuration, UCHAR protocol, USHORT product = 0x1001)
    {
        StopFunction();
        auto* device = new (NonPagedPool, KX_POOL_TAG("TDev")) CDescriptorDeviceIo;
        device->NonDelegatingAddRef();
        device->SetIdentity(0x3A11, product);
        m_device = device;
        // Clock 9 runs at 48 kHz only.
        const UCHAR rates[] = {1, 0, 0x80, 0xBB, 0, 0, 0x80, 0xBB, 0, 0, 0, 0, 0, 0};
        // The reply is one subrange with minimum and maximum both 0x0000BB80, which is 48000, and
        // resolution 0. It must be in place before the start. In 0x0100 the high byte is control
        // 1, the sampling frequency, and 9 is the id of the clock entity.
        device->AddReply(uac::RANGE, 0x0100, 9, rates, sizeof(rates));
        EXPECT_EQ(device->SetConfiguration(configuration.data(), ULONG(configuration.size())), STATUS_SUCCESS);
        NTSTATUS status = StartRaw(device, protocol);
        device->NonDelegatingRelease();  // the adapter keeps it
        return status;
    }
    // Borrowed: the adapter's reference keeps the device alive once StartBytes has released its
    // own. Each StartBytes call replaces the pointer, so settings such as failing writes end with
    // the start they were made for.
    CDescriptorDeviceIo* m_device = nullptr;
};

// In the graph text each node reads index:kKind[sources]. A linked source is a node index, while
// an unlinked one keeps the unit id from the descriptor. One feature unit can give several nodes:
// control bits 3 give a k2 and a k3 node, and the k2 node reads from the k3 node.
struct Case {
    const char* name;
    UCHAR protocol;
    std::vector<Bytes> units;
    NTSTATUS status;
    const char* graph;  // checked when the start succeeds
};

// Takes its argument by value and changes only the length byte, so the real bytes stay in the
// buffer and the walk meets a bLength that disagrees with them.
Bytes WithLength(Bytes d, UCHAR length)
{
    d[0] = length;
    return d;
}

TEST_F(DescriptorCaseTest, WalkAndLinkCases)
{
    Bytes pu = Cs(uac::AC1_PROCESSING_UNIT, {7, 0, 1, 1, 1, 2, 3, 0, 0, 0, 1, 0, 0});
    Bytes xu = Cs(uac::AC1_EXTENSION_UNIT, {8, 0, 1, 1, 1, 2, 3, 0, 0, 1, 0, 0});
    Bytes endpoint = {7, USB_ENDPOINT_DESCRIPTOR_TYPE, 0x81, 1, 8, 0, 1};
    // Malformed units have two outcomes. One whose bLength can still be stepped over is dropped,
    // and its reader keeps the raw id: with feature unit 2 gone, "0:k0[] 1:k1[2]" shows id 2, not
    // node 2. A bLength of 0, 1 or past the block leaves no next position, so the start fails.
    // Linking has a limit too: nine mixer inputs from unit 1 print as index 0, ten print as id 1.
    const Case cases[] = {
        {"header only", 0, {}, STATUS_SUCCESS, ""},
        {"a non class-specific descriptor ends the block", 0, {It(1), Ot(2, 1), endpoint, Fu(3, 2, {1})},
         STATUS_SUCCESS, "0:k0[] 1:k1[0]"},
        {"processing unit", 0, {It(1), pu}, STATUS_UNSUCCESSFUL, nullptr},
        {"class 1.0 extension unit", 0, {It(1), xu}, STATUS_UNSUCCESSFUL, nullptr},
        {"ten sources stay unlinked", 0, {It(1), Mixer(2, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1})}, STATUS_SUCCESS,
         "0:k0[] 1:k5[1,1,1,1,1,1,1,1,1,1]"},
        {"nine sources are linked", 0, {It(1), Mixer(2, {1, 1, 1, 1, 1, 1, 1, 1, 1})}, STATUS_SUCCESS,
         "0:k0[] 1:k5[0,0,0,0,0,0,0,0,0]"},
        {"zero sources", 0, {Mixer(2, {})}, STATUS_SUCCESS, "0:k5[]"},
        {"an unknown source id stays as it is", 0, {Ot(2, 9)}, STATUS_SUCCESS, "0:k1[9]"},
        {"the first of two units with one id wins", 0, {It(1), It(1, uac::TT_MICROPHONE), Ot(2, 1)}, STATUS_SUCCESS,
         "0:k0[] 1:k0[] 2:k1[0]"},
        {"selector inputs", 0, {It(1), It(2, uac::TT_LINE_CONNECTOR), Selector(3, {2, 1}), Ot(4, 3)}, STATUS_SUCCESS,
         "0:k0[] 1:k0[] 2:k4[1,0] 3:k1[2]"},
        // Broken descriptors.
        {"bLength 0", 0, {It(1), WithLength(Fu(2, 1, {1}), 0)}, STATUS_UNSUCCESSFUL, nullptr},
        {"bLength 1", 0, {It(1), WithLength(Fu(2, 1, {1}), 1)}, STATUS_UNSUCCESSFUL, nullptr},
        {"bLength past the block", 0, {It(1), WithLength(Ot(2, 1), 250)}, STATUS_UNSUCCESSFUL, nullptr},
        {"a class-specific descriptor without a subtype is dropped", 0, {It(1), Bytes{2, uac::CS_INTERFACE}, Ot(2, 1)},
         STATUS_SUCCESS, "0:k0[] 1:k1[0]"},
        {"bControlSize 0 is dropped", 0, {It(1), Cs(uac::AC_FEATURE_UNIT, {2, 1, 0, 1, 0}), Ot(3, 2)}, STATUS_SUCCESS,
         "0:k0[] 1:k1[2]"},
        {"bControlSize past bLength is dropped", 0, {It(1), Cs(uac::AC_FEATURE_UNIT, {2, 1, 4, 1, 0, 0}), Ot(3, 2)},
         STATUS_SUCCESS, "0:k0[] 1:k1[2]"},
        {"a feature unit below its minimum is dropped", 0, {It(1), Cs(uac::AC_FEATURE_UNIT, {2, 1, 1}), Ot(3, 2)},
         STATUS_SUCCESS, "0:k0[] 1:k1[2]"},
        {"a short input terminal is dropped", 0, {Cs(uac::AC_INPUT_TERMINAL, {1, 1, 1}), Ot(2, 1)}, STATUS_SUCCESS,
         "0:k1[1]"},
        {"mixer pins past bLength", 0, {It(1), Cs(uac::AC_MIXER_UNIT, {2, 200, 1, 2, 3, 0, 0, 0, 0, 0}), Ot(3, 2)},
         STATUS_SUCCESS, "0:k0[] 1:k1[2]"},
        {"selector pins past bLength", 0, {It(1), Cs(uac::AC_SELECTOR_UNIT, {2, 9, 1, 0}), Ot(3, 2)}, STATUS_SUCCESS,
         "0:k0[] 1:k1[2]"},
        {"a unit naming itself", 0, {It(1), Fu(2, 2, {1}), Ot(3, 2)}, STATUS_DEVICE_CONFIGURATION_ERROR, nullptr},
        {"two units feeding each other", 0, {It(1), Fu(2, 3, {1}), Fu(3, 2, {1}), Ot(4, 3)},
         STATUS_DEVICE_CONFIGURATION_ERROR, nullptr},
        {"a cycle through a mixer input", 0, {It(1), Mixer(2, {1, 3}), Fu(3, 2, {1}), Ot(4, 3)},
         STATUS_DEVICE_CONFIGURATION_ERROR, nullptr},
        // Class 2.0.
        {"class 2.0 graph", 0x20, {Clock(9), It2(1, 9), Fu2(2, 1, {0x3, 0}), Ot2(3, 2, 9)}, STATUS_SUCCESS,
         "0:k12[] 1:k0[] 2:k2[1] 3:k1[2]"},
        {"class 2.0 feature unit without a control word", 0x20, {It2(1, 9), Cs(uac::AC_FEATURE_UNIT, {2, 1, 0, 0, 0, 0}), Ot2(3, 2, 9)},
         STATUS_SUCCESS, "0:k0[] 1:k1[2]"},
        {"class 2.0 feature unit shorter than its header", 0x20, {It2(1, 9), Cs(uac::AC_FEATURE_UNIT, {2, 1}), Ot2(3, 2, 9)},
         STATUS_SUCCESS, "0:k0[] 1:k1[2]"},
        {"class 2.0 extension unit sums its inputs", 0x20,
         {It2(1, 9), It2(2, 9), Cs(uac::AC2_EXTENSION_UNIT, {5, 0, 0, 2, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0}), Ot2(6, 5, 9)},
         STATUS_SUCCESS, "0:k0[] 1:k0[] 2:k5[0,1] 3:k1[2]"},
        {"class 2.0 processing unit", 0x20, {It2(1, 9), Cs(uac::AC2_PROCESSING_UNIT, {4, 1, 0, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0})},
         STATUS_UNSUCCESSFUL, nullptr},
        {"class 2.0 clock selector", 0x20, {Cs(uac::AC2_CLOCK_SELECTOR, {9, 1, 8, 0, 0})}, STATUS_UNSUCCESSFUL, nullptr},
        {"class 2.0 mixer pins past bLength", 0x20, {It2(1, 9), Cs(uac::AC_MIXER_UNIT, {2, 50, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0}), Ot2(3, 2, 9)},
         STATUS_SUCCESS, "0:k0[] 1:k1[2]"},
    };
    for (const Case& c : cases) {
        NTSTATUS status = StartBytes(Configuration(c.protocol, c.units), c.protocol);
        EXPECT_EQ(status, c.status) << c.name;
        // Refused cases carry a null graph, since a failed start leaves nothing to print. The
        // expectations don't abort the test, so one wrong case still lets the others run, and the
        // name in the message tells them apart.
        if (NT_SUCCESS(status) && c.graph) {
            EXPECT_EQ(Graph(), c.graph) << c.name;
        }
    }
}

// Each configuration is valid for its own class version; only the version asked for at the start
// differs. The status is STATUS_INVALID_PARAMETER, which sets this refusal apart from the
// STATUS_UNSUCCESSFUL of a walk that breaks off.
TEST_F(DescriptorCaseTest, AnInterfaceOfTheOtherClassVersionIsRefused)
{
    EXPECT_EQ(StartBytes(Configuration(0x20, {It(1)}), 0), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(StartBytes(Configuration(0, {It(1)}), 0x20), STATUS_INVALID_PARAMETER);
}

TEST_F(DescriptorCaseTest, UnitIndexesRunInDescriptorOrder)
{
    ASSERT_EQ(StartBytes(Configuration(0, {It(4), Fu(7, 4, {1}), Ot(2, 7)}), 0), STATUS_SUCCESS);
    // The ids are deliberately out of numeric order: unit 4 must get index 0, unit 7 index 1 and
    // unit 2 index 2. An index taken from sorted ids would fail here.
    const ULONG ids[] = {4, 7, 2};
    for (ULONG i = 0; i < 3; ++i) {
        CUACUnit* unit = nullptr;
        ASSERT_EQ(m_function->FindUnitObject(ids[i], &unit), STATUS_SUCCESS);
        EXPECT_EQ(unit->GetIndex(), i);
    }
    // The non-null start value shows that a failed lookup writes null to the output and doesn't
    // just leave it alone. The pointer is never dereferenced.
    CUACUnit* none = reinterpret_cast<CUACUnit*>(1);
    EXPECT_EQ(m_function->FindUnitObject(3, &none), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(none, nullptr);
}

TEST_F(DescriptorCaseTest, TheCheckedProductNeedsOutputTerminals16And64)
{
    struct ProductCase {
        std::vector<Bytes> units;
        NTSTATUS status;
    };
    // In the third case id 64 exists but belongs to an input terminal, so finding the id alone
    // isn't enough: the unit's type counts as well.
    const ProductCase cases[] = {
        {{It(1), Ot(16, 1), Ot(64, 1)}, STATUS_SUCCESS},
        {{It(1), Ot(16, 1)}, STATUS_UNSUCCESSFUL},
        {{It(1), Ot(16, 1), It(64)}, STATUS_UNSUCCESSFUL},
    };
    for (const ProductCase& c : cases)
        EXPECT_EQ(StartBytes(Configuration(0, c.units), 0, kCheckedProductId), c.status);
    // Other products are not checked.
    EXPECT_EQ(StartBytes(Configuration(0, {It(1), Ot(16, 1)}), 0), STATUS_SUCCESS);
}

TEST_F(DescriptorCaseTest, DeviceModelsBuildTheGenericUnitsUnderTheirOwnTag)
{
    struct ModelCase {
        USHORT product;
        UsbAudioModel model;
        ULONG tag;
    };
    const ModelCase cases[] = {
        {0x1A01, UsbAudioModelA, KX_POOL_TAG("UAMA")},
        {0x1B01, UsbAudioModelB, KX_POOL_TAG("UAMB")},
        {0x1C01, UsbAudioModelC, KX_POOL_TAG("UAMC")},
        {0x1001, UsbAudioModelGeneric, KX_POOL_TAG("UAC1")},
    };
    for (const ModelCase& c : cases) {
        // The feature unit's control bits 3 produce two graph nodes from one unit object. That is
        // why the graph shows four nodes while the pool count below is made of one function object
        // and three units. The count also relies on StartBytes having stopped the previous
        // function before it builds the next.
        ASSERT_EQ(StartBytes(Configuration(0, {It(1), Fu(9, 1, {3}), Ot(16, 9)}), 0, c.product), STATUS_SUCCESS);
        EXPECT_EQ(static_cast<CUSBAudioFunction10*>(m_function)->GetModel(), c.model);
        // The function object and its three units.
        EXPECT_EQ(NtPoolOutstandingBlocksWithTag(NT_POOL_OWNER_ANY, c.tag), 4u) << c.product;
        EXPECT_EQ(Graph(), "0:k0[] 1:k2[2] 2:k3[0] 3:k1[1]");
    }
}

TEST_F(DescriptorCaseTest, SelectorsSelectWithTheirClassRequest)
{
    struct SelectorCase {
        UCHAR protocol;
        Bytes config;
        UCHAR request;
        USHORT value;
    };
    // Class 1.0 sends SET_CUR with value 0, since its selector has a single control. Class 2.0
    // sends CUR and puts the control number 1 in the high byte of the value, giving 0x0100.
    const SelectorCase cases[] = {
        {0, Configuration(0, {It(1), It(2), Selector(3, {1, 2}), Ot(4, 3)}), uac::SET_CUR, 0},
        {0x20, Configuration(0x20, {It2(1, 9), It2(2, 9), Cs(uac::AC_SELECTOR_UNIT, {3, 2, 1, 2, 0, 0}), Ot2(4, 3, 9)}),
         uac::CUR, 0x0100},
    };
    for (const SelectorCase& c : cases) {
        ASSERT_EQ(StartBytes(c.config, c.protocol), STATUS_SUCCESS);
        auto* selector = As<IUACSelector>(Node(UacNodeSelector), IID_IUACSelector);
        ASSERT_NE(selector, nullptr);
        ASSERT_EQ(selector->Select(2), STATUS_SUCCESS);
        // This refers into the adapter's request list, so it is read before the next Select can
        // add to that list. The index 3 << 8 holds the unit id in the high byte and interface 0 in
        // the low byte. The data byte is the pin number as passed in, counted from 1.
        const RecordedRequest& r = m_adapter->requests.back();
        EXPECT_EQ(r.request, c.request);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.index, 3 << 8);
        EXPECT_EQ(r.bytes, Bytes{2});
        EXPECT_EQ(selector->GetSelected(), 2u);
        // The selector has two pins, so 3 is out of range. The refusal comes back as an invalid
        // parameter, unlike the device's own refusal of a valid pin below.
        EXPECT_EQ(selector->Select(3), STATUS_INVALID_PARAMETER);
        // A refused selection is reported and not kept.
        m_device->SetFailWrites(TRUE);
        EXPECT_EQ(selector->Select(1), STATUS_UNSUCCESSFUL);
        EXPECT_EQ(selector->GetSelected(), 2u);
    }
}

TEST_F(DescriptorCaseTest, AZeroResolutionStepsByOne)
{
    // The device answers every GET with zeros: GET_RES included.
    ASSERT_EQ(StartBytes(Configuration(0, {It(1), Fu(2, 1, {0x02}), Ot(3, 2)}), 0), STATUS_SUCCESS);
    auto* volume = As<IUACLevelControl>(Node(UacNodeVolume), IID_IUACLevelControl);
    ASSERT_NE(volume, nullptr);
    // The start values differ from what the calls should return: a step still at 0 would show that
    // GetRange never replaced the device's zero resolution. SetLevel must then also work with the
    // replaced step on an arbitrary level.
    LONG maximum = 1, minimum = 1, step = 0;
    ASSERT_EQ(volume->GetRange(&maximum, &minimum, &step), STATUS_SUCCESS);
    EXPECT_EQ(step, 1);
    EXPECT_EQ(volume->SetLevel(0, 12345), STATUS_SUCCESS);
}

TEST_F(DescriptorCaseTest, EightChannelIndexesMapToTheDevicesChannelNumbers)
{
    // Class 1.0: volume on channels 1 to 8.
    ASSERT_EQ(StartBytes(Configuration(0, {It(1), Fu(2, 1, {0, 2, 2, 2, 2, 2, 2, 2, 2}), Ot(3, 2)}), 0),
              STATUS_SUCCESS);
    auto* volume = As<IUACLevelControl>(Node(UacNodeVolume), IID_IUACLevelControl);
    ASSERT_NE(volume, nullptr);
    // Indexes 4 and 5 go to device channels 7 and 8, and indexes 6 and 7 to channels 5 and 6; the
    // first four only gain one. The request value has the volume control, 2, in the high byte and
    // the channel in the low byte, so index 4 is sent as 0x0207.
    const USHORT wire[8] = {1, 2, 3, 4, 7, 8, 5, 6};
    for (ULONG channel = 0; channel < 8; ++channel) {
        ASSERT_EQ(volume->SetLevel(channel, 0), STATUS_SUCCESS);
        EXPECT_EQ(m_adapter->requests.back().value, 0x0200 | wire[channel]) << channel;
    }
}

TEST_F(DescriptorCaseTest, AClockWithAContinuousRangeIsRefused)
{
    // Builds a RANGE reply from minimum, maximum and resolution triples, each word low byte first,
    // after a 16-bit count of triples. Three words give a count of 1 and 14 bytes; nine words give
    // 3 and 38 bytes. The word count must be a multiple of three.
    auto rangeReply = [](std::initializer_list<ULONG> words) {
        Bytes b = {UCHAR(words.size() / 3), 0};
        for (ULONG w : words)
            for (int i = 0; i < 4; ++i)
                b.push_back(UCHAR(w >> (8 * i)));
        return b;
    };
    struct ClockCase {
        Bytes reply;
        NTSTATUS status;
        std::vector<ULONG> rates;
    };
    // A range counts as a single rate when its minimum equals its maximum. 44100 to 48000 in steps
    // of 1 is a true range and is refused, while three ranges of one rate each are accepted. A
    // reply with no ranges fails with a different status.
    const ClockCase cases[] = {
        {rangeReply({44100, 48000, 1}), STATUS_INVALID_PARAMETER, {}},
        {rangeReply({44100, 44100, 0, 48000, 48000, 0, 96000, 96000, 0}), STATUS_SUCCESS, {44100, 48000, 96000}},
        {Bytes{0, 0}, STATUS_UNSUCCESSFUL, {}},
    };
    for (const ClockCase& c : cases) {
        StopFunction();
        auto* device = new (NonPagedPool, KX_POOL_TAG("TDev")) CDescriptorDeviceIo;
        device->NonDelegatingAddRef();
        Bytes config = Configuration(0x20, {Clock(7), It2(1, 7), Ot2(2, 1, 7)});
        device->SetConfiguration(config.data(), ULONG(config.size()));
        // The start depends on this reply, so it is added before StartRaw. StartBytes isn't used
        // here because it installs its own reply, for clock 9, and the clock in this test is 7.
        device->AddReply(uac::RANGE, 0x0100, 7, c.reply.data(), ULONG(c.reply.size()));
        NTSTATUS status = StartRaw(device, 0x20);
        device->NonDelegatingRelease();
        EXPECT_EQ(status, c.status);
        if (!NT_SUCCESS(status))
            continue;
        CUACUnit* unit = nullptr;
        ASSERT_EQ(m_function->FindUnitObject(7, &unit), STATUS_SUCCESS);
        auto* clock = As<IUACClock>(unit, IID_IUACClock);
        ULONG rates[4] = {}, count = 0;
        // The room for two rates is smaller than the three available. The call still succeeds,
        // fills what fits and reports 2, so a caller can't tell from the status that the list was
        // cut short.
        ASSERT_EQ(clock->GetSupportedRates(2, rates, &count), STATUS_SUCCESS);
        EXPECT_EQ(std::vector<ULONG>(rates, rates + count), std::vector<ULONG>(c.rates.begin(), c.rates.begin() + 2));
        // The same question is put to the graph node, not the unit object, and with room for four
        // it must return all three rates in the order of the reply.
        auto* node = As<IUACClock>(Node(UacNodeClock), IID_IUACClock);
        ASSERT_EQ(node->GetSupportedRates(4, rates, &count), STATUS_SUCCESS);
        EXPECT_EQ(std::vector<ULONG>(rates, rates + count), c.rates);
    }
}

// Every broken variant of the stereo headset, on the virtual bus and as a
// bare descriptor buffer: a smaller valid graph or a failed start.
TEST_F(DescriptorCaseTest, BrokenHeadsetsParseSmallerOrFailToStart)
{
    using BD = headset::BrokenDescriptor;
    struct BrokenCase {
        BD fault;
        NTSTATUS onBus;    // the USB device refuses what does not chain inside wTotalLength
        NTSTATUS asBytes;
        const char* graph;  // of the descriptor-buffer start when it succeeds
    };
    // Two separate chains of four nodes. In the first, output terminal 3 reads node 1, which reads
    // node 2, which reads input terminal 0; nodes 4 to 7 repeat the pattern.
    const char* full = "0:k0[] 1:k2[2] 2:k3[0] 3:k1[1] 4:k0[] 5:k2[6] 6:k3[4] 7:k1[5]";
    // In the graph of the zero control size, "1:k1[2]" holds the unit id 2, although a node 2 also
    // exists there, the input terminal of the other chain. Losing the feature unit removes two
    // nodes, so the second chain moves from indexes 4 to 7 down to 2 to 5.
    const BrokenCase cases[] = {
        {BD::ZeroLength, STATUS_DEVICE_CONFIGURATION_ERROR, STATUS_UNSUCCESSFUL, nullptr},
        {BD::LengthPastTotal, STATUS_DEVICE_CONFIGURATION_ERROR, STATUS_SUCCESS, full},
        {BD::SelfSource, STATUS_DEVICE_CONFIGURATION_ERROR, STATUS_DEVICE_CONFIGURATION_ERROR, nullptr},
        {BD::UnitCycle, STATUS_DEVICE_CONFIGURATION_ERROR, STATUS_DEVICE_CONFIGURATION_ERROR, nullptr},
        // Feature unit 2 is dropped: output terminal 3 names it untranslated.
        {BD::ZeroControlSize, STATUS_SUCCESS, STATUS_SUCCESS, "0:k0[] 1:k1[2] 2:k0[] 3:k2[4] 4:k3[2] 5:k1[3]"},
        {BD::ZeroMaxPacket, STATUS_SUCCESS, STATUS_SUCCESS, full},
        // The interface listed twice is selected once, as first listed.
        {BD::RepeatedInterface, STATUS_SUCCESS, STATUS_SUCCESS, full},
    };
    // A fault added to the headset support without a row here stops the test at once, so the table
    // has to grow with that list.
    ASSERT_EQ(std::size(cases), std::size(headset::kAllBrokenDescriptors));
    for (const BrokenCase& c : cases) {
        headset::Fixture fixture = headset::BrokenHeadset(c.fault);
        // The function is stopped before its bus is replaced, because the assignment destroys the
        // old bus. Each fault gets a fresh bus, so no device from an earlier case remains on it.
        StopFunction();
        m_bus = std::make_unique<kxusb::VirtualUsbBus>();
        ASSERT_EQ(m_bus->Initialize(), STATUS_SUCCESS);
        EXPECT_EQ(Start(fixture), c.onBus) << fixture.name;
        NTSTATUS status = StartBytes(fixture.descriptors.configuration, 0);
        EXPECT_EQ(status, c.asBytes) << fixture.name;
        if (NT_SUCCESS(status) && c.graph) {
            EXPECT_EQ(Graph(), c.graph) << fixture.name;
        }
    }
}

// A feature unit control the descriptor declares and the device never
// answers (the microphone's input gain pad) is left out; the unit keeps its
// other controls and the device starts.
TEST_F(DescriptorCaseTest, AControlThatDoesNotAnswerIsLeftOut)
{
    headset::Fixture answering = headset::GainPadHeadset();
    // With the list of absent controls emptied, the same descriptors come from a device that
    // answers for all of them. This graph is the reference the second start is compared with.
    answering.settings.absent.clear();
    ASSERT_EQ(Start(answering), STATUS_SUCCESS);
    const std::string full = Graph();
    StopFunction();
    m_bus = std::make_unique<kxusb::VirtualUsbBus>();
    ASSERT_EQ(m_bus->Initialize(), STATUS_SUCCESS);
    ASSERT_EQ(Start(headset::GainPadHeadset()), STATUS_SUCCESS);
    const std::string partial = Graph();
    // Each node prints exactly one colon, after its index, so counting colons counts nodes.
    // Comparing the texts directly wouldn't work, since a missing node shifts the indexes after
    // it.
    auto nodes = [](const std::string& graph) { return std::count(graph.begin(), graph.end(), ':'); };
    EXPECT_EQ(nodes(partial) + 1, nodes(full)) << partial << " / " << full;
}

// A failed allocation anywhere in the start fails it cleanly (the fixture
// checks that no block of the graph is left).
TEST_F(DescriptorCaseTest, EveryAllocationFailureFailsTheStartCleanly)
{
    Bytes config = headset::StereoHeadset().descriptors.configuration;
    // Each round fails one allocation later than the round before. When n exceeds the number of
    // allocations a start makes, nothing is injected; that round must succeed and ends the loop.
    for (ULONG n = 1; n < 400; ++n) {
        StopFunction();
        auto* device = new (NonPagedPool, KX_POOL_TAG("TDev")) CDescriptorDeviceIo;
        device->NonDelegatingAddRef();
        device->SetConfiguration(config.data(), ULONG(config.size()));
        // Armed only after the test's own device exists and holds its configuration, so the count
        // begins with the allocations of the start. It is cleared right after the start, which
        // keeps the release and the stop free of injected failures.
        NtVerifierFailNthAllocation(n);
        NTSTATUS status = StartRaw(device, 0);
        bool injected = NtVerifierInjectedFailureCount() > 0;
        NtVerifierClearFaultInjection();
        device->NonDelegatingRelease();
        if (!injected) {
            EXPECT_EQ(status, STATUS_SUCCESS);
            break;
        }
        // Whatever the start left behind is torn down before the pool is counted, so a block still
        // found under one of these tags is a leak. The message gives n, which is enough to repeat
        // the failing round.
        StopFunction();
        const ULONG tags[] = {KX_POOL_TAG("AUAT"), KX_POOL_TAG("UA10"), KX_POOL_TAG("Topo"), KX_POOL_TAG("MTag"),
                              KX_POOL_TAG("VTag"), KX_POOL_TAG("Term"), KX_POOL_TAG("UAC1"), KX_POOL_TAG("UAFL")};
        for (ULONG tag : tags)
            ASSERT_EQ(NtPoolOutstandingBlocksWithTag(NT_POOL_OWNER_ANY, tag), 0u) << "allocation " << n;
    }
}

}  // namespace
}  // namespace kx::test
