// The equaliser's user profiles file: records of {name length N (uint32
// LE, 1..255), N UTF-16LE units, ten float32 LE gains in dB}, no header,
// in name order, each name once.
//
// Reading stops at a length of 0 or over 255 and at a record cut by the
// end of the data (earlier entries stay); a record with a non-finite gain
// is dropped; a name stored twice keeps the first. Writing goes to a
// hidden temporary file beside the target, which then replaces it, so a
// failure leaves the old file as it was.
#pragma once

#include "pages/EQTables.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using EQProfiles = std::map<std::u16string, EQGains>;

inline constexpr size_t kEQProfileNameMax = 255;

// The profiles held in the bytes.
EQProfiles ParseEQProfiles(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> SerializeEQProfiles(const EQProfiles& profiles);

// Empty when the file cannot be opened or read.
EQProfiles ReadEQProfileFile(const std::u16string& path);
// false (and the old file untouched) when it could not be written.
bool WriteEQProfileFile(const std::u16string& path, const EQProfiles& profiles);
