// The filter data table: the 13 records of the room filter data file, read
// once by the driver context and kept until it goes. The table in the
// context owns its records; a copy (the room convolver's) holds the same
// pointers and owns nothing.
#pragma once

#include "FilterDataFormat.h"

struct FILTER_DATA_TABLE {
    UCHAR* Records[kFilterRecordCount];
};
static_assert(sizeof(FILTER_DATA_TABLE) == 104);

// Fills an empty table from `fileName` in the System folder of the system
// root, else in System32. 1 on success, and at once when the table is
// already present (entry 0 set). 0 when the file is missing, too short, a
// record's length is below the header or beyond the file, a read comes back
// short or memory runs out; the table is then empty and nothing is kept.
ULONG LoadFilterData(FILTER_DATA_TABLE* table, PCSTR fileName);
// Sets every entry to null; returns the table.
FILTER_DATA_TABLE* ClearFilterData(FILTER_DATA_TABLE* table);
// An empty source clears the target and gives 0; else the 13 pointers are
// copied (not the records) and the result is 1.
ULONG CopyFilterData(const FILTER_DATA_TABLE* source, FILTER_DATA_TABLE* target);
// Frees every record of the table and nulls its entry.
VOID FreeFilterData(FILTER_DATA_TABLE* table);

inline BOOLEAN FilterDataPresent(const FILTER_DATA_TABLE* table)
{
    return table && table->Records[0] ? TRUE : FALSE;
}

// The length field of a record's header.
inline ULONG FilterRecordLength(const UCHAR* record)
{
    return static_cast<ULONG>(record[1]) | (static_cast<ULONG>(record[2]) << 8) |
           (static_cast<ULONG>(record[3]) << 16) | (static_cast<ULONG>(record[4]) << 24);
}
