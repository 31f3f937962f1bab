#include "simlink/Payload.h"

#include <cstring>

namespace kx::simlink {

PayloadWriter& PayloadWriter::U32(uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    m_data.insert(m_data.end(), bytes, bytes + 4);
    return *this;
}

PayloadWriter& PayloadWriter::Bytes(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (size)
        m_data.insert(m_data.end(), bytes, bytes + size);
    return *this;
}

PayloadWriter& PayloadWriter::Text(const std::u16string& text)
{
    U32(static_cast<uint32_t>(text.size()));
    for (char16_t unit : text) {
        m_data.push_back(uint8_t(unit));
        m_data.push_back(uint8_t(unit >> 8));
    }
    return *this;
}

PayloadWriter& PayloadWriter::Path(const std::string& path)
{
    U32(static_cast<uint32_t>(path.size()));
    return Bytes(path.data(), path.size());
}

PayloadWriter& PayloadWriter::Blob(const std::vector<uint8_t>& bytes)
{
    U32(static_cast<uint32_t>(bytes.size()));
    return Bytes(bytes.data(), bytes.size());
}

bool PayloadReader::Take(size_t size, const uint8_t** where)
{
    if (!m_ok || size > m_size - m_offset) {
        m_ok = false;
        return false;
    }
    *where = m_data + m_offset;
    m_offset += size;
    return true;
}

bool PayloadReader::U32(uint32_t* value)
{
    const uint8_t* p = nullptr;
    if (!Take(4, &p))
        return false;
    *value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return true;
}

bool PayloadReader::I32(int32_t* value)
{
    uint32_t raw = 0;
    if (!U32(&raw))
        return false;
    *value = static_cast<int32_t>(raw);
    return true;
}

bool PayloadReader::Bytes(void* out, size_t size)
{
    const uint8_t* p = nullptr;
    if (!Take(size, &p))
        return false;
    if (size)
        std::memcpy(out, p, size);
    return true;
}

bool PayloadReader::Text(std::u16string* text, uint32_t maxUnits)
{
    uint32_t units = 0;
    const uint8_t* p = nullptr;
    if (!U32(&units) || units > maxUnits || !Take(size_t(units) * 2, &p)) {
        m_ok = false;
        return false;
    }
    text->resize(units);
    for (uint32_t i = 0; i < units; ++i)
        (*text)[i] = char16_t(p[2 * i] | p[2 * i + 1] << 8);
    return true;
}

bool PayloadReader::Path(std::string* path, uint32_t maxBytes)
{
    uint32_t bytes = 0;
    const uint8_t* p = nullptr;
    if (!U32(&bytes) || bytes > maxBytes || !Take(bytes, &p)) {
        m_ok = false;
        return false;
    }
    path->assign(reinterpret_cast<const char*>(p), bytes);
    return true;
}

bool PayloadReader::Blob(std::vector<uint8_t>* out, uint32_t maxBytes)
{
    uint32_t bytes = 0;
    const uint8_t* p = nullptr;
    if (!U32(&bytes) || bytes > maxBytes || !Take(bytes, &p)) {
        m_ok = false;
        return false;
    }
    out->assign(p, p + bytes);
    return true;
}

}  // namespace kx::simlink
