// Splits a byte stream into frames (Wire.h). Bytes arrive in any pieces;
// a frame is handed out once whole. A header whose length is over the
// limit makes the stream bad for good: the connection is to be closed.
#pragma once

#include "simlink/Wire.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kx::simlink {

struct Frame {
    uint32_t kind = 0;
    uint32_t id = 0;
    std::vector<uint8_t> payload;
};

class FrameReader {
public:
    enum class Result { NeedMore, Frame, Bad };

    void Append(const uint8_t* data, size_t size);
    // The next whole frame, if any.
    Result Next(Frame* frame);
    bool Bad() const { return m_bad; }
    size_t Buffered() const { return m_buffer.size() - m_start; }

private:
    std::vector<uint8_t> m_buffer;
    size_t m_start = 0;
    bool m_bad = false;
};

// The bytes of one frame; false (nothing made) when the payload is over the limit.
bool EncodeFrame(uint32_t kind, uint32_t id, const std::vector<uint8_t>& payload, std::vector<uint8_t>* bytes);

}  // namespace kx::simlink
