// Room records for the convolver's tests: rooms of seeded noise taps, a
// table over records kept in memory, the taps as the convolver decodes them,
// and the direct convolution those taps define, in double precision.
#pragma once

#include "FilterData.h"
#include "FilterDataReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace kx::test {

using kx::filterdata::Record;
using kx::filterdata::RoomResponse;

inline constexpr uint8_t kEveryPart = kRoomHasLate | kRoomHasFrontPair | kRoomHasCentre | kRoomHasSideLeft |
                                      kRoomHasSideRight;

// A room of decaying seeded noise on every part whose flag is given, send
// and matrix gains of its own; full coverage.
inline RoomResponse NoiseRoom(uint8_t room, uint8_t rateCode, uint32_t seed, uint8_t flags = kEveryPart)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    RoomResponse r;
    r.room = room;
    r.rateCode = rateCode;
    r.label = "noise room " + std::to_string(seed);
    r.tapWidth = 16;
    r.flags = flags;
    r.coverage = kx::filterdata::FullCoverage();
    for (size_t i = 0; i < kRoomInputs; ++i) {
        r.send[i] = 0.3 + 0.1 * static_cast<double>(i);
        r.matrix[i] = {0.25 * static_cast<double>(i) - 0.5, 1.0 - 0.2 * static_cast<double>(i)};
        for (auto& ear : r.early[i]) {
            ear.resize(kx::filterdata::kEarlyTaps);
            for (size_t k = 0; k < ear.size(); ++k)
                ear[k] = 0.2 * noise(random) * std::exp(-static_cast<double>(k) / 300.0);
        }
    }
    for (auto& ear : r.late) {
        ear.resize(kx::filterdata::kLateTaps);
        for (size_t k = 0; k < ear.size(); ++k)
            ear[k] = 0.05 * noise(random) * std::exp(-static_cast<double>(k) / 2000.0);
    }
    return r;
}

// A matrix room (no taps).
inline RoomResponse MatrixRoom(uint8_t room, uint8_t rateCode, const std::array<std::array<double, 2>, 5>& gains)
{
    RoomResponse r;
    r.room = room;
    r.rateCode = rateCode;
    r.label = "matrix";
    r.matrix = gains;
    return r;
}

// Thirteen records in memory (empty slots after the given ones) and the
// table over them.
struct RecordTable {
    explicit RecordTable(std::vector<Record> given) : records(std::move(given))
    {
        while (records.size() < kFilterRecordCount)
            records.push_back(kx::filterdata::BuildPlaceholderRecord(0));
        for (size_t r = 0; r < kFilterRecordCount; ++r)
            table.Records[r] = records[r].data();
    }
    std::vector<Record> records;
    FILTER_DATA_TABLE table = {};
};

// The taps, gains and matrix of a record as the convolver reads them.
inline RoomResponse Decode(const Record& record)
{
    RoomResponse room;
    EXPECT_TRUE(kx::filterdata::DecodeRoomRecord(record, &room));
    return room;
}

using Inputs = std::array<std::vector<double>, kRoomInputs>;  // front left, centre, front right, side left, side right
using Ears = std::array<std::vector<double>, 2>;

// y_e = sum_i early_ie * x_i + late_e * (sum_i send_i x_i) delayed 1024.
// (RoomReference.cpp, built optimised: the references are long.)
Ears DirectConvolution(const RoomResponse& room, const Inputs& x);
// y_e = sum_i matrix_ie x_i.
Ears MatrixMix(const RoomResponse& room, const Inputs& x);

}  // namespace kx::test
