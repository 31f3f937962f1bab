#include "ShippedRooms.h"

namespace kx::filterdata {
namespace {

constexpr uint8_t kEmptySlotType = 0;

// -3 dB and the near/far weights of the chain's folds.
constexpr double kCentre = 0.70795;
constexpr double kNear = 0.87096;
constexpr double kFar = 0.48978;

RoomResponse MatrixRoom(uint8_t room, const char* label,
                        const std::array<std::array<double, kRoomEars>, kRoomInputs>& matrix)
{
    RoomResponse r;
    r.room = room;
    r.rateCode = kRoomRateEvery;
    r.label = label;
    r.matrix = matrix;
    return r;
}

}  // namespace

const std::vector<RoomDesign>& ShippedRoomDesigns()
{
    static const std::vector<RoomDesign> rooms = {
        // A small treated room: RT60 about 0.28 s.
        {1, "Studio", {5.0, 4.0, 2.8}, {2.2, 1.85, 1.2}, 0.80, 6000.0, 1.5},
        // A hall with a long, darker decay: RT60 about 0.9 s, kept for the
        // first 149 ms at 48 kHz (the late part's reach).
        {2, "Hall", {12.0, 9.0, 5.0}, {5.0, 4.2, 1.5}, 0.88, 4000.0, 3.0},
    };
    return rooms;
}

bool BuildShippedRecords(std::vector<Record>* out)
{
    std::vector<Record>& records = *out;
    records.clear();
    for (const RoomDesign& design : ShippedRoomDesigns())
        for (uint8_t code : kShippedRateCodes) {
            RoomResponse room;
            if (!RoomResponseOf(design, code, &room))
                return false;
            records.push_back(BuildRoomRecord(room));
        }
    records.push_back(BuildRoomRecord(MatrixRoom(
        kRoomMatrixPlain, "Plain downmix", {{{1, 0}, {kCentre, kCentre}, {0, 1}, {1, 0}, {0, 1}}})));
    records.push_back(BuildRoomRecord(MatrixRoom(
        kRoomMatrixSpeakers, "Speaker matrix", {{{1, 0}, {kCentre, kCentre}, {0, 1}, {kNear, kFar}, {kFar, kNear}}})));
    while (records.size() < kFilterRecordCount)
        records.push_back(BuildPlaceholderRecord(kEmptySlotType));
    for (const Record& r : records)
        if (r.empty())
            return false;
    return true;
}

std::string ShippedPreamble()
{
    std::string text =
        "KELVANEX room filter data\n"
        "Written by kelvanex-make-filter-data (sim/filterdata); layout in sim/filterdata/README.md.\n"
        "Room responses: image-source model of shoebox rooms with a spherical-head shadow.\n";
    for (const RoomDesign& d : ShippedRoomDesigns())
        text += "room " + std::to_string(d.room) + ": " + d.label + ", RT60 " +
                std::to_string(static_cast<int>(1000 * SabineRt60(d))) + " ms\n";
    text += "room 0: plain downmix; room 4: speaker matrix\n";
    return text;
}

}  // namespace kx::filterdata
