/*
 * Buffers stream bytes and cuts them into frames, and builds the bytes of outgoing frames. Append
 * adds at the end while m_start marks where the unread bytes begin; Next is called repeatedly
 * until it stops returning frames. An oversized length latches m_bad, after which Append ignores
 * data and Next keeps answering Bad.
 */
#include "simlink/FrameReader.h"

namespace kx::simlink {

namespace {

uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 24));
}

}  // namespace

void FrameReader::Append(const uint8_t* data, size_t size)
{
    if (m_bad || size == 0)
        return;
    // Drop what was handed out before the buffer grows again.
    if (m_start > 0 && m_start * 2 >= m_buffer.size()) {
        // Waiting until at least half is consumed keeps the move cheap: with 60 of 100 bytes
        // handed out, 40 are shifted.
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    m_buffer.insert(m_buffer.end(), data, data + size);
}

FrameReader::Result FrameReader::Next(Frame* frame)
{
    if (m_bad)
        return Result::Bad;
    const size_t available = m_buffer.size() - m_start;
    if (available < kFrameHeaderBytes)
        return Result::NeedMore;
    const uint8_t* p = m_buffer.data() + m_start;
    const uint32_t length = ReadU32(p);
    // Checked as soon as the header is in, so an oversized payload is never waited for or buffered
    // whole.
    if (length > kMaxPayloadBytes) {
        m_bad = true;
        m_buffer.clear();
        m_start = 0;
        return Result::Bad;
    }
    // The header check above keeps this subtraction from wrapping. A 5-byte payload needs 17
    // bytes; with 16, 4 < 5 asks for more.
    if (available - kFrameHeaderBytes < length)
        return Result::NeedMore;
    frame->kind = ReadU32(p + 4);
    frame->id = ReadU32(p + 8);
    frame->payload.assign(p + kFrameHeaderBytes, p + kFrameHeaderBytes + length);
    m_start += kFrameHeaderBytes + length;
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    return Result::Frame;
}

bool EncodeFrame(uint32_t kind, uint32_t id, const std::vector<uint8_t>& payload, std::vector<uint8_t>* bytes)
{
    if (payload.size() > kMaxPayloadBytes)
        return false;
    bytes->clear();
    bytes->reserve(kFrameHeaderBytes + payload.size());
    PutU32(*bytes, static_cast<uint32_t>(payload.size()));
    PutU32(*bytes, kind);
    PutU32(*bytes, id);
    bytes->insert(bytes->end(), payload.begin(), payload.end());
    return true;
}

}  // namespace kx::simlink
