// A device's descriptors as a host reads them: the device descriptor, the
// whole configuration descriptor and the string descriptors. The blob file
// form is those descriptors back to back: device, configuration (as many
// bytes as wTotalLength claims, or what the file holds), then strings 0..n.
#pragma once

#include "base/wintypes.h"

#include <string>
#include <vector>

namespace headset {

struct DescriptorSet {
    std::vector<UCHAR> device;         // 18 bytes
    std::vector<UCHAR> configuration;  // configuration descriptor and all that follows it
    std::vector<std::u16string> strings;  // strings[i] is string index i + 1

    std::vector<UCHAR> ToBlob() const;
    // The string descriptor of an index (0: the language table), empty when none.
    std::vector<UCHAR> StringDescriptor(UCHAR index) const;
};

// Reads a blob. A file that starts with a configuration descriptor (a dump of
// one from a real device) gets a generic device descriptor. Returns false
// with a reason when the file cannot be split into descriptors at all; the
// configuration bytes are kept as they stand, however broken.
bool ParseBlob(const std::vector<UCHAR>& blob, DescriptorSet* out, std::string* error);
bool LoadBlobFile(const std::string& path, DescriptorSet* out, std::string* error);
bool SaveBlobFile(const std::string& path, const DescriptorSet& set);

// Little-endian byte appender used by the descriptor builders.
class ByteWriter {
public:
    ByteWriter& U8(ULONG v)
    {
        m_bytes.push_back(UCHAR(v));
        return *this;
    }
    ByteWriter& U16(ULONG v) { return U8(v).U8(v >> 8); }
    ByteWriter& U24(ULONG v) { return U16(v).U8(v >> 16); }
    ByteWriter& U32(ULONG v) { return U16(v).U16(v >> 16); }
    ByteWriter& Append(const std::vector<UCHAR>& v)
    {
        m_bytes.insert(m_bytes.end(), v.begin(), v.end());
        return *this;
    }
    size_t Size() const { return m_bytes.size(); }
    std::vector<UCHAR>& Bytes() { return m_bytes; }

private:
    std::vector<UCHAR> m_bytes;
};

}  // namespace headset
