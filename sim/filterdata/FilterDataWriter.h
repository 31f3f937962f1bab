// Writing the room filter data file: room records with their taps packed,
// placeholder records, and the file with its preamble and the running-key
// scrambling (layout: README.md beside this file).
#pragma once

#include "FilterDataFormat.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kx::filterdata {

using Record = std::vector<uint8_t>;

inline constexpr size_t kEarlyTaps = kRoomEarlyPartitions * kRoomPartitionTaps;  // 1024
inline constexpr size_t kLateTaps = kRoomLatePartitions * kRoomPartitionTaps;    // 6144

// What one room record carries, in plain numbers.
struct RoomResponse {
    uint8_t room = 1;
    uint8_t rateCode = 0;
    std::string label = "room";    // 1 to 256 bytes
    uint16_t rt60Ms = 0;           // informative
    uint8_t tapWidth = 12;         // B, bits kept of each 16-tap group
    uint8_t flags = 0;             // kRoomHas...
    // Late part of each ear: taps 1024 .. 7167 after the direct sound,
    // fed by the send mix (kLateTaps each).
    std::array<std::vector<double>, kRoomEars> late;
    // Early part of each input and ear: taps 0 .. 1023 (kEarlyTaps each).
    std::array<std::array<std::vector<double>, kRoomEars>, kRoomInputs> early;
    std::array<double, kRoomInputs> send{};
    std::array<std::array<double, kRoomEars>, kRoomInputs> matrix{};
    std::array<uint16_t, kRoomLatePartitions> coverage{};
};

// A coverage of every bin for each late partition.
std::array<uint16_t, kRoomLatePartitions> FullCoverage();

// The record of a room: the scale exponent is chosen so the largest tap
// uses the widest code, each group of 16 taps keeps `tapWidth` bits. Taps
// of a part whose flag is clear are not written; missing taps count as 0.
// Empty for a label outside 1 to 256 bytes or a width outside 1 to 31.
Record BuildRoomRecord(const RoomResponse& room);
// A header-only record of another type (an empty table slot).
Record BuildPlaceholderRecord(uint8_t type);

// The whole file: the preamble text (zero-padded to the records' offset)
// and the 13 records, scrambled as one stream; empty when the preamble
// does not fit before the records.
std::vector<uint8_t> BuildFilterDataFile(const std::vector<Record>& records, const std::string& preamble);
// Writes bytes to a file; false on failure.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace kx::filterdata
