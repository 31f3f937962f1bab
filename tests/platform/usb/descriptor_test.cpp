// The bus library's descriptor walkers stay inside the buffer whatever the
// descriptors claim.
#include "usb/usbaudio.h"
#include "usb/usbdesc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

std::vector<UCHAR> Config(std::vector<UCHAR> body)
{
    const UCHAR head[9] = {9, USB_CONFIGURATION_DESCRIPTOR_TYPE, 0, 0, 2, 1, 0, 0x80, 50};
    // Sized once and filled (GCC 12 misreads an insert after an
    // initializer list as a write past it under -O2).
    std::vector<UCHAR> c(sizeof(head) + body.size());
    std::copy(head, head + sizeof(head), c.begin());
    std::copy(body.begin(), body.end(), c.begin() + sizeof(head));
    c[2] = UCHAR(c.size());
    c[3] = UCHAR(c.size() >> 8);
    return c;
}

const std::vector<UCHAR> kAudioControl = {9, 4, 0, 0, 0, 1, 1, 0, 0};
const std::vector<UCHAR> kStreamingAlt1 = {9, 4, 1, 1, 1, 1, 2, 0, 0};

TEST(UsbParseConfigurationDescriptorEx, FindsInterfacesByEachCriterion)
{
    std::vector<UCHAR> body = kAudioControl;
    body.insert(body.end(), {10, uac::CS_INTERFACE, uac::AC_HEADER, 0, 1, 10, 0, 1, 1, 0});
    body.insert(body.end(), kStreamingAlt1.begin(), kStreamingAlt1.end());
    std::vector<UCHAR> c = Config(body);
    auto* cfg = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(c.data());
    struct Case {
        LONG number, alternate, cls, subclass, protocol;
        LONG offset;  // of the expected interface, -1 for none
    };
    const Case cases[] = {
        {-1, -1, 1, 1, -1, 9},
        {-1, -1, 1, 2, -1, 28},
        {1, 1, -1, -1, -1, 28},
        {1, 0, -1, -1, -1, -1},
        {-1, -1, 1, 1, 0x20, -1},
    };
    for (const Case& k : cases) {
        PUSB_INTERFACE_DESCRIPTOR d =
            USBD_ParseConfigurationDescriptorEx(cfg, cfg, k.number, k.alternate, k.cls, k.subclass, k.protocol);
        LONG offset = d ? LONG(reinterpret_cast<UCHAR*>(d) - c.data()) : -1;
        EXPECT_EQ(offset, k.offset);
    }
}

TEST(UsbParseConfigurationDescriptorEx, StopsAtMalformedLengths)
{
    struct Case {
        const char* what;
        std::vector<UCHAR> body;
        LONG totalAdjust;
    };
    const Case cases[] = {
        {"zero bLength before the interface", {0, 0x24, 1, 0, 0, 0, 0, 0, 0}, 0},
        {"bLength past wTotalLength", {40, 0x24, 1, 0, 0, 0, 0, 0, 0}, 0},
        {"interface cut by wTotalLength", {9, 0x24, 1, 0, 0, 0, 0, 0, 0}, -4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<UCHAR> body = k.body;
        body.insert(body.end(), kStreamingAlt1.begin(), kStreamingAlt1.end());
        std::vector<UCHAR> c = Config(body);
        USHORT total = USHORT(c.size() + k.totalAdjust);
        c[2] = UCHAR(total);
        c[3] = UCHAR(total >> 8);
        auto* cfg = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(c.data());
        EXPECT_EQ(USBD_ParseConfigurationDescriptorEx(cfg, cfg, -1, -1, 1, 2, -1), nullptr);
    }
}

TEST(UsbParseDescriptors, FindsATypeFromAStartPositionInsideTheBuffer)
{
    std::vector<UCHAR> c = Config(kAudioControl);
    c.insert(c.end(), {7, USB_ENDPOINT_DESCRIPTOR_TYPE, 0x81, 3, 2, 0, 32});
    ULONG total = ULONG(c.size());
    auto* ep = USBD_ParseDescriptors(c.data(), total, c.data(), USB_ENDPOINT_DESCRIPTOR_TYPE);
    ASSERT_NE(ep, nullptr);
    EXPECT_EQ(reinterpret_cast<UCHAR*>(ep) - c.data(), 18);
    EXPECT_EQ(USBD_ParseDescriptors(c.data(), total, c.data() + total, -1), nullptr);
    EXPECT_EQ(USBD_ParseDescriptors(c.data(), total - 1, c.data() + 18, -1), nullptr);  // runs past the end
}

}  // namespace
