// kelvanex-make-filter-data: writes the room filter data file the driver
// reads from the system folder (resources/Kestflt.dll), and checks that it
// reads back: every record descrambles to what was written and every room's
// taps decode to the designed ones within the packing's precision.
//
//   kelvanex-make-filter-data [OUT]      (default resources/Kestflt.dll)
#include "FilterDataReader.h"
#include "ShippedRooms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using namespace kx::filterdata;

// The decoded taps of a room record against the designed ones: the worst
// error relative to the largest tap.
double PackingError(const Record& record, const RoomResponse& room)
{
    RoomResponse decoded;
    if (!DecodeRoomRecord(record, &decoded))
        return 1.0;
    double worst = 0, largest = 0;
    auto compare = [&](const std::vector<double>& want, const std::vector<double>& got) {
        for (size_t k = 0; k < want.size(); ++k) {
            worst = std::fmax(worst, std::fabs(got[k] - want[k]));
            largest = std::fmax(largest, std::fabs(want[k]));
        }
    };
    for (size_t e = 0; e < kRoomEars; ++e) {
        compare(room.late[e], decoded.late[e]);
        for (size_t i = 0; i < kRoomInputs; ++i)
            compare(room.early[i][e], decoded.early[i][e]);
    }
    return largest > 0 ? worst / largest : 0;
}

int Fail(const char* what, const char* detail)
{
    std::fprintf(stderr, "kelvanex-make-filter-data: %s%s\n", what, detail);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* out = argc > 1 ? argv[1] : "resources/Kestflt.dll";
    std::vector<Record> records;
    if (!BuildShippedRecords(&records))
        return Fail("a room cannot be built", "");
    const std::vector<uint8_t> file = BuildFilterDataFile(records, ShippedPreamble());
    if (file.empty())
        return Fail("the preamble does not fit", "");
    // Descramble a copy and compare it with the records written.
    std::vector<uint8_t> plain(file.begin() + kFilterDataOffset, file.end());
    ApplyRunningKey(plain.data(), plain.size(), 0);
    size_t at = 0;
    for (const Record& r : records) {
        if (!std::equal(r.begin(), r.end(), plain.begin() + static_cast<long>(at)))
            return Fail("a record does not read back", "");
        at += r.size();
    }
    size_t index = 0;
    for (const RoomDesign& design : ShippedRoomDesigns())
        for (uint8_t code : kShippedRateCodes) {
            RoomResponse room;
            RoomResponseOf(design, code, &room);
            const double error = PackingError(records[index], room);
            std::printf("%-22s %6zu bytes, RT60 %u ms, worst packing error %.1f dB of the largest tap\n",
                        room.label.c_str(), records[index].size(), room.rt60Ms, 20 * std::log10(error + 1e-30));
            if (error > 1e-3)
                return Fail("the taps do not decode: ", room.label.c_str());
            ++index;
        }
    if (!WriteFile(out, file))
        return Fail("cannot write ", out);
    std::printf("%s: %zu bytes, %u records\n", out, file.size(), kFilterRecordCount);
    return 0;
}
