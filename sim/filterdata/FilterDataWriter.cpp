#include "FilterDataWriter.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace kx::filterdata {
namespace {

constexpr int kMaxWidth = 31;
constexpr double kLargestCode = 1073741823.0;  // 2^30 - 1, the widest code's top

class BitWriter {
public:
    explicit BitWriter(Record* out) : m_out(out) {}
    void Put(uint64_t value, unsigned bits)
    {
        for (unsigned i = bits; i-- > 0;) {
            if (m_used == 0)
                m_out->push_back(0);
            if ((value >> i) & 1)
                m_out->back() |= static_cast<uint8_t>(0x80 >> m_used);
            m_used = (m_used + 1) & 7;
        }
    }

private:
    Record* m_out;
    unsigned m_used = 0;
};

// Bits of the two's-complement form of v (0 for 0).
int WidthOf(int64_t v)
{
    if (v == 0)
        return 0;
    int w = 1;
    while (v < -(int64_t(1) << (w - 1)) || v > (int64_t(1) << (w - 1)) - 1)
        ++w;
    return w;
}

void PackGroup(BitWriter* bits, const double* taps, double scale, int maxWidth)
{
    int64_t values[kRoomTapGroup];
    int width = 0;
    for (size_t k = 0; k < kRoomTapGroup; ++k) {
        values[k] = std::llround(std::clamp(taps[k] * scale, -kLargestCode, kLargestCode));
        width = std::max(width, WidthOf(values[k]));
    }
    int64_t stored[kRoomTapGroup];
    for (;;) {
        const int shift = width > maxWidth ? width - maxWidth : 0;
        bool fits = true;
        for (size_t k = 0; k < kRoomTapGroup; ++k) {
            stored[k] = std::llround(std::ldexp(static_cast<double>(values[k]), -shift));
            fits = fits && WidthOf(stored[k]) <= width - shift;
        }
        if (fits)
            break;
        if (width == kMaxWidth) {
            const int64_t top = (int64_t(1) << (maxWidth - 1)) - 1;
            for (int64_t& v : stored)
                v = std::clamp(v, -top - 1, top);
            break;
        }
        ++width;  // rounding carried into a bit the width does not have
    }
    const int kept = std::min(width, maxWidth);
    bits->Put(static_cast<uint64_t>(width), kRoomWidthBits);
    for (int64_t v : stored)
        bits->Put(static_cast<uint64_t>(v) & ((uint64_t(1) << kept) - 1), static_cast<unsigned>(kept));
}

void PackPartitions(BitWriter* bits, const std::vector<double>& taps, size_t partitions, double scale,
                    int maxWidth)
{
    std::vector<double> padded(taps);
    padded.resize(partitions * kRoomPartitionTaps, 0.0);
    for (size_t g = 0; g < padded.size(); g += kRoomTapGroup)
        PackGroup(bits, &padded[g], scale, maxWidth);
}

void PutLe(Record* r, uint64_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        r->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutQ2_14(Record* r, double gain)
{
    const long q = std::lround(std::clamp(gain * 16384.0, -32768.0, 32767.0));
    PutLe(r, static_cast<uint16_t>(static_cast<int16_t>(q)), 2);
}

double LargestTap(const RoomResponse& room)
{
    double largest = 0;
    auto scan = [&](const std::vector<double>& taps) {
        for (double t : taps)
            largest = std::max(largest, std::fabs(t));
    };
    if (room.flags & kRoomHasLate)
        for (const auto& ear : room.late)
            scan(ear);
    for (size_t i = 0; i < kRoomInputs; ++i)
        if (room.flags & kRoomInputFlags[i])
            for (const auto& ear : room.early[i])
                scan(ear);
    return largest;
}

}  // namespace

std::array<uint16_t, kRoomLatePartitions> FullCoverage()
{
    std::array<uint16_t, kRoomLatePartitions> all{};
    all.fill(static_cast<uint16_t>(kRoomCoverageMax));
    return all;
}

Record BuildRoomRecord(const RoomResponse& room)
{
    if (room.label.empty() || room.label.size() > 256 || room.tapWidth == 0 || room.tapWidth > kMaxWidth)
        return {};
    // Taps are integers times 2^-(E-1); E puts the largest tap at the top
    // of the widest code.
    const double largest = LargestTap(room);
    const int exponent =
        largest > 0 ? std::clamp(static_cast<int>(std::floor(std::log2(kLargestCode / largest))) + 1, 0, 255) : 1;
    const double scale = std::ldexp(1.0, exponent - 1);

    Record r;
    r.push_back(kRoomRecordType);
    PutLe(&r, 0, 4);  // length, filled in below
    PutLe(&r, room.rt60Ms, 2);
    r.push_back(0);
    r.push_back(0);
    r.push_back(room.room);
    r.push_back(room.rateCode);
    r.push_back(room.flags);
    r.push_back(room.tapWidth);
    r.push_back(static_cast<uint8_t>(exponent));
    for (double g : room.send)
        PutQ2_14(&r, g);
    for (uint16_t c : room.coverage)
        PutLe(&r, c, 2);
    for (const auto& gains : room.matrix)
        for (double g : gains)
            PutQ2_14(&r, g);
    r.push_back(0);
    r.push_back(static_cast<uint8_t>(room.label.size() - 1));
    r.insert(r.end(), room.label.begin(), room.label.end());
    BitWriter bits(&r);
    if (room.flags & kRoomHasLate)
        for (const auto& ear : room.late)
            PackPartitions(&bits, ear, kRoomLatePartitions, scale, room.tapWidth);
    for (size_t i = 0; i < kRoomInputs; ++i)
        if (room.flags & kRoomInputFlags[i])
            for (const auto& ear : room.early[i])
                PackPartitions(&bits, ear, kRoomEarlyPartitions, scale, room.tapWidth);
    const uint32_t length = static_cast<uint32_t>(r.size());
    for (size_t i = 0; i < 4; ++i)
        r[1 + i] = static_cast<uint8_t>(length >> (8 * i));
    return r;
}

Record BuildPlaceholderRecord(uint8_t type)
{
    Record r(kFilterHeaderBytes, 0);
    r[0] = type;
    r[1] = static_cast<uint8_t>(kFilterHeaderBytes);
    return r;
}

std::vector<uint8_t> BuildFilterDataFile(const std::vector<Record>& records, const std::string& preamble)
{
    if (preamble.size() >= kFilterDataOffset)
        return {};
    std::vector<uint8_t> file(preamble.begin(), preamble.end());
    file.resize(kFilterDataOffset, 0);
    for (const Record& r : records)
        file.insert(file.end(), r.begin(), r.end());
    ApplyRunningKey(file.data() + kFilterDataOffset, file.size() - kFilterDataOffset, 0);
    return file;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace kx::filterdata
