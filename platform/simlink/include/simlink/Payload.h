// Little-endian payload building and bounded reading. A reader that runs
// short, or meets a count over its limit, fails and stays failed, so a
// decoder checks once at its end.
#pragma once

#include "base/wintypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kx::simlink {

class PayloadWriter {
public:
    PayloadWriter& U32(uint32_t value);
    PayloadWriter& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    PayloadWriter& Bytes(const void* data, size_t size);
    PayloadWriter& Guid(const GUID& guid) { return Bytes(&guid, sizeof(guid)); }
    // u32 unit count, then the UTF-16 units.
    PayloadWriter& Text(const std::u16string& text);
    // u32 byte count, then the bytes.
    PayloadWriter& Path(const std::string& path);
    // u32 byte count, then the bytes.
    PayloadWriter& Blob(const std::vector<uint8_t>& bytes);

    const std::vector<uint8_t>& Data() const { return m_data; }
    std::vector<uint8_t>& Data() { return m_data; }

private:
    std::vector<uint8_t> m_data;
};

class PayloadReader {
public:
    PayloadReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    explicit PayloadReader(const std::vector<uint8_t>& data) : PayloadReader(data.data(), data.size()) {}

    bool U32(uint32_t* value);
    bool I32(int32_t* value);
    bool Bytes(void* out, size_t size);
    bool Guid(GUID* guid) { return Bytes(guid, sizeof(*guid)); }
    bool Text(std::u16string* text, uint32_t maxUnits);
    bool Path(std::string* path, uint32_t maxBytes);
    bool Blob(std::vector<uint8_t>* bytes, uint32_t maxBytes);

    bool Ok() const { return m_ok; }
    // Every byte consumed and nothing failed.
    bool Done() const { return m_ok && m_offset == m_size; }
    size_t Remaining() const { return m_ok ? m_size - m_offset : 0; }

private:
    bool Take(size_t size, const uint8_t** where);

    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset = 0;
    bool m_ok = true;
};

}  // namespace kx::simlink
