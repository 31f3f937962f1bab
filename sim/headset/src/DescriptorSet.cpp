#include "headset/DescriptorSet.h"

#include "usb/usbdesc.h"

#include <cstdio>

namespace headset {

namespace {

constexpr USHORT kLanguageEnglishUs = 0x0409;

std::vector<UCHAR> GenericDeviceDescriptor()
{
    ByteWriter w;
    w.U8(18).U8(USB_DEVICE_DESCRIPTOR_TYPE).U16(0x0200).U8(0).U8(0).U8(0).U8(64);
    w.U16(0x3A11).U16(0x0F00).U16(0x0100).U8(0).U8(0).U8(0).U8(1);
    return w.Bytes();
}

}  // namespace

std::vector<UCHAR> DescriptorSet::StringDescriptor(UCHAR index) const
{
    ByteWriter w;
    if (index == 0) {
        if (strings.empty())
            return {};
        w.U8(4).U8(USB_STRING_DESCRIPTOR_TYPE).U16(kLanguageEnglishUs);
        return w.Bytes();
    }
    if (index > strings.size())
        return {};
    const std::u16string& s = strings[index - 1];
    size_t chars = s.size() > 126 ? 126 : s.size();
    w.U8(ULONG(2 + 2 * chars)).U8(USB_STRING_DESCRIPTOR_TYPE);
    for (size_t i = 0; i < chars; ++i)
        w.U16(s[i]);
    return w.Bytes();
}

std::vector<UCHAR> DescriptorSet::ToBlob() const
{
    ByteWriter w;
    w.Append(device).Append(configuration);
    for (size_t i = 0; i <= strings.size() && !strings.empty(); ++i)
        w.Append(StringDescriptor(UCHAR(i)));
    return w.Bytes();
}

bool ParseBlob(const std::vector<UCHAR>& blob, DescriptorSet* out, std::string* error)
{
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    DescriptorSet set;
    size_t at = 0;
    if (blob.size() >= 2 && blob[1] == USB_DEVICE_DESCRIPTOR_TYPE) {
        if (blob[0] != sizeof(USB_DEVICE_DESCRIPTOR) || blob.size() < sizeof(USB_DEVICE_DESCRIPTOR))
            return fail("device descriptor is not 18 bytes");
        set.device.assign(blob.begin(), blob.begin() + 18);
        at = 18;
    } else {
        set.device = GenericDeviceDescriptor();
    }
    if (blob.size() - at < sizeof(USB_CONFIGURATION_DESCRIPTOR) || blob[at + 1] != USB_CONFIGURATION_DESCRIPTOR_TYPE)
        return fail("no configuration descriptor");
    size_t total = size_t(blob[at + 2]) | size_t(blob[at + 3]) << 8;
    if (total < sizeof(USB_CONFIGURATION_DESCRIPTOR))
        return fail("wTotalLength shorter than the configuration descriptor");
    size_t take = total < blob.size() - at ? total : blob.size() - at;
    set.configuration.assign(blob.begin() + long(at), blob.begin() + long(at + take));
    at += take;
    // Strings: the language table first, then one per index.
    bool first = true;
    while (blob.size() - at >= 2) {
        UCHAR length = blob[at];
        if (blob[at + 1] != USB_STRING_DESCRIPTOR_TYPE || length < 2 || length % 2 != 0 || length > blob.size() - at)
            return fail("malformed string descriptor");
        if (!first) {
            std::u16string s;
            for (size_t i = at + 2; i + 1 < at + length; i += 2)
                s.push_back(char16_t(blob[i] | blob[i + 1] << 8));
            set.strings.push_back(std::move(s));
        }
        first = false;
        at += length;
    }
    *out = std::move(set);
    return true;
}

bool LoadBlobFile(const std::string& path, DescriptorSet* out, std::string* error)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        if (error)
            *error = "cannot open " + path;
        return false;
    }
    std::vector<UCHAR> blob;
    UCHAR buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && blob.size() < (1u << 20))
        blob.insert(blob.end(), buffer, buffer + n);
    std::fclose(f);
    return ParseBlob(blob, out, error);
}

bool SaveBlobFile(const std::string& path, const DescriptorSet& set)
{
    std::vector<UCHAR> blob = set.ToBlob();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(blob.data(), 1, blob.size(), f) == blob.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace headset
