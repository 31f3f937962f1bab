// A fuzz input read front to back as the fields of a request: bytes,
// little-endian words and runs of bytes; past the end it yields zeros, so
// every input is a whole request.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx::fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t Word()
    {
        uint16_t low = Byte();
        return uint16_t(low | (uint16_t(Byte()) << 8));
    }
    uint32_t Ulong()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(Byte()) << (8 * i);
        return v;
    }
    void Bytes(void* out, size_t n)
    {
        auto* p = static_cast<uint8_t*>(out);
        for (size_t i = 0; i < n; ++i)
            p[i] = Byte();
    }
    // One of `count` choices.
    size_t Pick(size_t count) { return count ? Byte() % count : 0; }
    bool Done() const { return m_pos >= m_size; }
    size_t Left() const { return m_pos < m_size ? m_size - m_pos : 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

}  // namespace kx::fuzz
