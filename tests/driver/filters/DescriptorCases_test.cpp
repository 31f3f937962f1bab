// The AudioControl walk on descriptor buffers: the edge cases of the walk
// and the link step, and broken descriptors, each either parsed to a
// smaller valid graph or refused with an error status.
#include "support/DescriptorDeviceIo.h"
#include "support/UnitGraphFixture.h"

#include "usb/usbaudio.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace kx::test {
namespace {

using Bytes = std::vector<UCHAR>;

Bytes Cs(UCHAR subtype, std::initializer_list<UCHAR> body)
{
    Bytes d = {UCHAR(body.size() + 3), uac::CS_INTERFACE, subtype};
    d.insert(d.end(), body);
    return d;
}

Bytes It(UCHAR id, USHORT type = uac::TT_USB_STREAMING)
{
    return Cs(uac::AC_INPUT_TERMINAL, {id, UCHAR(type), UCHAR(type >> 8), 0, 2, 3, 0, 0, 0});
}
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
    d[0] = UCHAR(d.size());
    return d;
}
Bytes Mixer(UCHAR id, const Bytes& sources)
{
    Bytes d = Cs(uac::AC_MIXER_UNIT, {id, UCHAR(sources.size())});
    d.insert(d.end(), sources.begin(), sources.end());
    for (UCHAR b : std::initializer_list<UCHAR>{2, 3, 0, 0, 0xFF, 0})
        d.push_back(b);
    d[0] = UCHAR(d.size());
    return d;
}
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
    for (ULONG w : words)
        for (int i = 0; i < 4; ++i)
            d.push_back(UCHAR(w >> (8 * i)));
    d.push_back(0);
    d[0] = UCHAR(d.size());
    return d;
}
Bytes It2(UCHAR id, UCHAR clock) { return Cs(uac::AC_INPUT_TERMINAL, {id, 1, 1, 0, clock, 2, 3, 0, 0, 0, 0, 0, 0, 0}); }
Bytes Ot2(UCHAR id, UCHAR source, UCHAR clock) { return Cs(uac::AC_OUTPUT_TERMINAL, {id, 1, 1, 0, source, clock, 0, 0, 0}); }
Bytes Clock(UCHAR id) { return Cs(uac::AC2_CLOCK_SOURCE, {id, 3, 7, 0, 0}); }

// Configuration, AudioControl interface, header, the units, then a
// standard endpoint descriptor that ends the block.
Bytes Configuration(UCHAR protocol, const std::vector<Bytes>& units)
{
    Bytes ac = protocol ? Cs(uac::AC_HEADER, {0, 2, 0, 0, 0, 0}) : Cs(uac::AC_HEADER, {0, 1, 0, 0, 0});
    for (const Bytes& u : units)
        ac.insert(ac.end(), u.begin(), u.end());
    Bytes body = {9, USB_INTERFACE_DESCRIPTOR_TYPE, 0, 0, 1, USB_DEVICE_CLASS_AUDIO, uac::SUBCLASS_AUDIOCONTROL, protocol, 0};
    body.insert(body.end(), ac.begin(), ac.end());
    for (UCHAR b : std::initializer_list<UCHAR>{7, USB_ENDPOINT_DESCRIPTOR_TYPE, 0x83, 3, 2, 0, 32})
        body.push_back(b);
    Bytes config = {9, USB_CONFIGURATION_DESCRIPTOR_TYPE, 0, 0, 1, 1, 0, 0x80, 50};
    config.insert(config.end(), body.begin(), body.end());
    config[2] = UCHAR(config.size());
    config[3] = UCHAR(config.size() >> 8);
    return config;
}

class DescriptorCaseTest : public UnitGraphTest {
protected:
    NTSTATUS StartBytes(const Bytes& configuration, UCHAR protocol, USHORT product = 0x1001)
    {
        StopFunction();
        auto* device = new (NonPagedPool, KX_POOL_TAG("TDev")) CDescriptorDeviceIo;
        device->NonDelegatingAddRef();
        device->SetIdentity(0x3A11, product);
        m_device = device;
        // Clock 9 runs at 48 kHz only.
        const UCHAR rates[] = {1, 0, 0x80, 0xBB, 0, 0, 0x80, 0xBB, 0, 0, 0, 0, 0, 0};
        device->AddReply(uac::RANGE, 0x0100, 9, rates, sizeof(rates));
        EXPECT_EQ(device->SetConfiguration(configuration.data(), ULONG(configuration.size())), STATUS_SUCCESS);
        NTSTATUS status = StartRaw(device, protocol);
        device->NonDelegatingRelease();
        return status;
    }
    CDescriptorDeviceIo* m_device = nullptr;
};

struct Case {
    const char* name;
    UCHAR protocol;
    std::vector<Bytes> units;
    NTSTATUS status;
    const char* graph;  // checked when the start succeeds
};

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
        if (NT_SUCCESS(status) && c.graph) {
            EXPECT_EQ(Graph(), c.graph) << c.name;
        }
    }
}

TEST_F(DescriptorCaseTest, AnInterfaceOfTheOtherClassVersionIsRefused)
{
    EXPECT_EQ(StartBytes(Configuration(0x20, {It(1)}), 0), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(StartBytes(Configuration(0, {It(1)}), 0x20), STATUS_INVALID_PARAMETER);
}

TEST_F(DescriptorCaseTest, UnitIndexesRunInDescriptorOrder)
{
    ASSERT_EQ(StartBytes(Configuration(0, {It(4), Fu(7, 4, {1}), Ot(2, 7)}), 0), STATUS_SUCCESS);
    const ULONG ids[] = {4, 7, 2};
    for (ULONG i = 0; i < 3; ++i) {
        CUACUnit* unit = nullptr;
        ASSERT_EQ(m_function->FindUnitObject(ids[i], &unit), STATUS_SUCCESS);
        EXPECT_EQ(unit->GetIndex(), i);
    }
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

TEST_F(DescriptorCaseTest, AZeroResolutionStepsByOne)
{
    // The device answers every GET with zeros: GET_RES included.
    ASSERT_EQ(StartBytes(Configuration(0, {It(1), Fu(2, 1, {0x02}), Ot(3, 2)}), 0), STATUS_SUCCESS);
    auto* volume = As<IUACLevelControl>(Node(UacNodeVolume), IID_IUACLevelControl);
    ASSERT_NE(volume, nullptr);
    LONG maximum = 1, minimum = 1, step = 0;
    ASSERT_EQ(volume->GetRange(&maximum, &minimum, &step), STATUS_SUCCESS);
    EXPECT_EQ(step, 1);
    EXPECT_EQ(volume->SetLevel(0, 12345), STATUS_SUCCESS);
}

}  // namespace
}  // namespace kx::test
