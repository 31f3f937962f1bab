#include "FilterDataReader.h"

#include "RoomRecord.h"

namespace kx::filterdata {

bool DecodeRoomRecord(const Record& record, RoomResponse* room)
{
    CRoomRecord view;
    if (record.size() < kFilterHeaderBytes || record[0] != kRoomRecordType || !view.Bind(record.data()))
        return false;
    CTapReader reader(view);
    auto read = [&](std::vector<double>* taps, size_t partitions, bool present) {
        taps->assign(partitions * kRoomPartitionTaps, 0.0);
        for (size_t p = 0; p < partitions && present; ++p) {
            float part[kRoomPartitionTaps];
            reader.ReadPartition(part);
            for (size_t k = 0; k < kRoomPartitionTaps; ++k)
                (*taps)[p * kRoomPartitionTaps + k] = part[k];
        }
    };
    RoomResponse& r = *room;
    r = RoomResponse();
    r.room = view.Room();
    r.rateCode = record[kRoomOffsetRate];
    r.flags = view.Flags();
    r.tapWidth = view.TapWidth();
    const ULONG labelBytes = record[kRoomOffsetLabelLength] + 1u;
    r.label.assign(record.begin() + kRoomOffsetLabel, record.begin() + kRoomOffsetLabel + labelBytes);
    for (auto& ear : r.late)
        read(&ear, kRoomLatePartitions, (r.flags & kRoomHasLate) != 0);
    for (ULONG i = 0; i < kRoomInputs; ++i) {
        for (auto& ear : r.early[i])
            read(&ear, kRoomEarlyPartitions, (r.flags & kRoomInputFlags[i]) != 0);
        r.send[i] = view.SendGain(i);
        for (ULONG ear = 0; ear < kRoomEars; ++ear)
            r.matrix[i][ear] = view.MatrixGain(i, ear);
    }
    for (ULONG p = 0; p < kRoomLatePartitions; ++p)
        r.coverage[p] = static_cast<uint16_t>(view.Coverage(p));
    return true;
}

}  // namespace kx::filterdata
