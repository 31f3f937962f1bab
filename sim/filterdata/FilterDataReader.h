// Reading a room record back as the driver reads it: its gains, coverage
// and taps decoded by the driver's own parser (RoomRecord.h).
#pragma once

#include "FilterDataWriter.h"

namespace kx::filterdata {

// Every part sized (kLateTaps, kEarlyTaps), absent parts zero; false when
// the record is not a room record the convolver binds.
bool DecodeRoomRecord(const Record& record, RoomResponse* room);

}  // namespace kx::filterdata
