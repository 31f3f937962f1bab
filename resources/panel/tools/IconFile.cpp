#include "IconFile.h"

namespace mornvale::tools {
namespace {

void Put16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v));
    out.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& out, uint32_t v)
{
    Put16(out, static_cast<uint16_t>(v));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

constexpr uint32_t kHeaderBytes = 6 + 16;
constexpr uint32_t kInfoBytes = 40;
constexpr uint32_t kColourBytes = kIconSide * kIconSide * 4;
constexpr uint32_t kMaskBytes = kIconSide * (kIconSide / 8);  // rows of 4 bytes: already 32-bit aligned

}  // namespace

std::string MakeIconFile(const uint32_t* argb, int stride)
{
    std::string out;
    // Directory: reserved, type 1 (icon), one entry.
    Put16(out, 0), Put16(out, 1), Put16(out, 1);
    // Entry: 32 x 32, no palette, 1 plane, 32 bits, size, offset.
    out.push_back(kIconSide), out.push_back(kIconSide), out.push_back(0), out.push_back(0);
    Put16(out, 1), Put16(out, 32);
    Put32(out, kInfoBytes + kColourBytes + kMaskBytes);
    Put32(out, kHeaderBytes);
    // Image header: the height counts the colour and mask halves.
    Put32(out, kInfoBytes), Put32(out, kIconSide), Put32(out, kIconSide * 2);
    Put16(out, 1), Put16(out, 32);
    Put32(out, 0), Put32(out, kColourBytes + kMaskBytes);
    Put32(out, 0), Put32(out, 0), Put32(out, 0), Put32(out, 0);
    for (int y = kIconSide - 1; y >= 0; --y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(argb) + y * stride);
        for (int x = 0; x < kIconSide; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            auto plain = [a](uint32_t c) { return static_cast<char>(a ? (c * 255 + a / 2) / a : 0); };
            out.push_back(plain(p & 0xFF));
            out.push_back(plain(p >> 8 & 0xFF));
            out.push_back(plain(p >> 16 & 0xFF));
            out.push_back(static_cast<char>(a));
        }
    }
    out.append(kMaskBytes, '\0');
    return out;
}

}  // namespace mornvale::tools
