// The rooms of the shipped filter data file and its 13 records.
#pragma once

#include "ImageSourceRoom.h"

namespace kx::filterdata {

// The convolution rooms (room indices 1 and 2).
const std::vector<RoomDesign>& ShippedRoomDesigns();
// The 13 records in table order: each convolution room at 48, 44.1, 96 and
// 192 kHz (room 1 at 48 kHz first), the plain downmix (room 0) and the
// speaker matrix (room 4) at every rate, and empty slots. False when a
// room cannot be built.
bool BuildShippedRecords(std::vector<Record>* records);
// The rate codes of each convolution room, in record order.
inline constexpr uint8_t kShippedRateCodes[] = {0, 1, 17, 16};  // 48000, 44100, 96000, 192000
// The text at the start of the file.
std::string ShippedPreamble();

}  // namespace kx::filterdata
