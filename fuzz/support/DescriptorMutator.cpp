/*
 * Turns a descriptor blob into a list of whole descriptors, makes one change to it and writes it
 * back over the same buffer. Split copies the input into a Blob, MutateDescriptorBlob picks the
 * element and the change, and Join puts the parts together again and recomputes the total length.
 * Split leaves the buffer untouched, so any path that gives up on a structural change can still
 * pass the original bytes to LLVMFuzzerMutate.
 */
#include "support/DescriptorMutator.h"

#include "support/FuzzHooks.h"

#include <algorithm>
#include <random>
#include <vector>

namespace kx::fuzz {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kDeviceType = 1;
constexpr uint8_t kConfigurationType = 2;
constexpr size_t kDeviceLength = 18;
constexpr size_t kConfigurationLength = 9;

struct Blob {
    Bytes device;                    // empty when the blob starts at the configuration
    std::vector<Bytes> descriptors;  // [0] is the configuration descriptor
    Bytes tail;                      // strings, or whatever did not split
};

bool Split(const uint8_t* data, size_t size, Blob* blob)
{
    size_t at = 0;
    if (size >= kDeviceLength && data[0] == kDeviceLength && data[1] == kDeviceType) {
        blob->device.assign(data, data + kDeviceLength);
        at = kDeviceLength;
    }
    // The size test comes first because the lines below read up to offset 3 from here.
    if (size - at < kConfigurationLength || data[at + 1] != kConfigurationType)
        return false;
    // The stated total is little-endian and is cut to the bytes present: 0x40 0x01 says 320, but
    // with 100 bytes left the total is 100.
    const size_t total = std::min<size_t>(data[at + 2] | (data[at + 3] << 8), size - at);
    const size_t end = at + total;
    while (at + 2 <= end) {
        const size_t length = data[at];
        // A length under 2 has no type byte, and 0 would never advance. Stopping here means every
        // listed descriptor has at least 2 bytes, which SameKind and the offset arithmetic below
        // rely on.
        if (length < 2 || at + length > end)
            break;
        blob->descriptors.emplace_back(data + at, data + at + length);
        at += length;
    }
    // Whatever the loop did not take goes here, so no input byte is lost between Split and Join.
    blob->tail.assign(data + at, data + size);
    return !blob->descriptors.empty();
}

size_t Join(const Blob& blob, uint8_t* data, size_t maxSize)
{
    Bytes out = blob.device;
    const size_t start = out.size();
    for (const Bytes& d : blob.descriptors)
        out.insert(out.end(), d.begin(), d.end());
    const size_t total = out.size() - start;
    // Below 4 bytes there is no room for the field at offsets 2 and 3, and above 0xFFFF the total
    // does not fit it. A total of 300 (0x012C) is written as 2C 01.
    if (total >= 4 && total <= 0xFFFF) {
        out[start + 2] = uint8_t(total);
        out[start + 3] = uint8_t(total >> 8);
    }
    out.insert(out.end(), blob.tail.begin(), blob.tail.end());
    // The cut comes off the end, so the tail goes first, while the total written above still
    // counts the uncut descriptors.
    if (out.size() > maxSize)
        out.resize(maxSize);
    std::copy(out.begin(), out.end(), data);
    return out.size();
}

// Descriptors of the same kind: type, and for class-specific ones subtype.
bool SameKind(const Bytes& a, const Bytes& b)
{
    // Type 0x24 has bit 0x20 set, so byte 2 must match as well; type 0x04 has not, so the type
    // alone decides.
    if (a[1] != b[1])
        return false;
    return (a[1] & 0x20) == 0 || (a.size() > 2 && b.size() > 2 && a[2] == b[2]);
}

}  // namespace

size_t MutateDescriptorBlob(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    std::mt19937 rng(seed);
    Blob blob;
    // With fewer than two descriptors, the modulo below would divide by zero.
    if (rng() % 8 == 0 || !Split(data, size, &blob) || blob.descriptors.size() < 2)
        return LLVMFuzzerMutate(data, size, maxSize);
    auto& list = blob.descriptors;
    const size_t i = 1 + rng() % (list.size() - 1);  // the configuration descriptor stays first
    switch (rng() % 5) {
    case 0:
        list.insert(list.begin() + long(i), list[i]);
        break;
    case 1:
        list.erase(list.begin() + long(i));
        break;
    case 2: {
        Bytes moved = list[i];
        list.erase(list.begin() + long(i));
        // The list is one shorter by now, and a position equal to its size appends. From four
        // descriptors three remain, and the positions are 1 to 3.
        list.insert(list.begin() + long(1 + rng() % list.size()), moved);
        break;
    }
    case 3: {
        // A field of another descriptor of the same kind, at the same offset.
        std::vector<size_t> peers;
        for (size_t j = 1; j < list.size(); ++j)
            if (j != i && SameKind(list[i], list[j]))
                peers.push_back(j);
        if (peers.empty() || list[i].size() <= 2)
            return LLVMFuzzerMutate(data, size, maxSize);
        const Bytes& peer = list[peers[rng() % peers.size()]];
        // Offsets start at 2 to leave the length and type bytes alone. If the peer is too short to
        // have the offset, nothing changes.
        const size_t offset = 2 + rng() % (list[i].size() - 2);
        if (offset < peer.size())
            list[i][offset] = peer[offset];
        break;
    }
    default: {
        Bytes& d = list[i];
        Bytes body(d.begin() + 2, d.end());
        if (body.empty())
            break;
        // The limit equals the current size, so the body cannot grow and the descriptor's length
        // byte stays true. If fewer bytes come back, the old ones stay in place after them: with 5
        // kept of a 7-byte body, the last 2 are unchanged.
        const size_t kept = LLVMFuzzerMutate(body.data(), body.size(), body.size());
        std::copy(body.begin(), body.begin() + long(kept), d.begin() + 2);
        break;
    }
    }
    return Join(blob, data, maxSize);
}

}  // namespace kx::fuzz
