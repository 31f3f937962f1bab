// The room filter data file (Kestflt.dll in the system folder) and its
// room records: the layout both the driver (FilterData, RoomRecord) and the
// host tool that writes the file (sim/filterdata) follow. The file's
// layout is described in sim/filterdata/README.md.
//
//   file:    [preamble, not read][record 0][record 1] ... [record 12]
//            ^0                  ^kFilterDataOffset
//   record:  [type][length L, LE32][6 header bytes][L - 11 body bytes]
//
// The 13 records are scrambled as one stream by a running key: the byte at
// stream position t (counted from the first header byte) is XORed with
// (key[t mod 29] + t / 29) mod 256.
#pragma once

#include "base/wintypes.h"

inline constexpr ULONG kFilterRecordCount = 13;
inline constexpr ULONG kFilterDataOffset = 24752;
inline constexpr ULONG kFilterHeaderBytes = 11;

inline constexpr ULONG kFilterKeyLength = 29;
inline constexpr char kFilterDataKey[kFilterKeyLength + 1] = "Kelvanex:RoomFilters/2026-v1!";
static_assert(sizeof(kFilterDataKey) == kFilterKeyLength + 1);

// XORs `count` bytes with the keystream from stream position `position`;
// scrambling and descrambling are the same operation.
inline VOID ApplyRunningKey(UCHAR* bytes, SIZE_T count, ULONGLONG position)
{
    ULONG index = static_cast<ULONG>(position % kFilterKeyLength);
    UCHAR counter = static_cast<UCHAR>(position / kFilterKeyLength);
    for (SIZE_T i = 0; i < count; ++i) {
        bytes[i] ^= static_cast<UCHAR>(static_cast<UCHAR>(kFilterDataKey[index]) + counter);
        if (++index == kFilterKeyLength) {
            index = 0;
            ++counter;
        }
    }
}

// --- room records (type 2) ---------------------------------------------------
//
//   offset  width   field
//   0       1       type, kRoomRecordType
//   1       4       record length L
//   5       2       reverberation time RT60 in ms (informative, not read)
//   7, 8    1 each  0 (not read)
//   9       1       room index (0 and 4: the plain matrix)
//   10      1       rate code (kRoomRateCodes)
//   11      1       partition flags (kRoomHas...)
//   12      1       maximum tap width B in bits
//   13      1       scale exponent E: a tap is its integer value x 2^-(E-1)
//   14      5 x 2   send gains to the late part, Q2.14, in input order
//   24      12 x 2  coverage counts: late partition j serves bins 0 .. count - 1
//   48      5 x 4   matrix gains (to left, to right), Q2.14, in input order
//   68      1       0 (not read)
//   69      1       label length minus 1 (n)
//   70      n + 1   label
//   71 + n  rest    packed taps
//
// Input order: front left, centre, front right, side left, side right.
// Packed taps, most significant bit first, in groups of 16: a 5-bit width w
// then 16 two's-complement values of min(w, B) bits, each shifted left by
// w - B when w > B. 32 groups make a 512-tap partition. Partitions follow as
// the late part (left ear, right ear, 12 each) when present, then for each
// input whose flag is set its early part (left ear, right ear, 2 each).
inline constexpr UCHAR kRoomRecordType = 2;

inline constexpr ULONG kRoomOffsetRt60 = 5;
inline constexpr ULONG kRoomOffsetRoom = 9;
inline constexpr ULONG kRoomOffsetRate = 10;
inline constexpr ULONG kRoomOffsetFlags = 11;
inline constexpr ULONG kRoomOffsetTapWidth = 12;
inline constexpr ULONG kRoomOffsetScale = 13;
inline constexpr ULONG kRoomOffsetSendGains = 14;
inline constexpr ULONG kRoomOffsetCoverage = 24;
inline constexpr ULONG kRoomOffsetMatrix = 48;
inline constexpr ULONG kRoomOffsetLabelLength = 69;
inline constexpr ULONG kRoomOffsetLabel = 70;

inline constexpr UCHAR kRoomHasLate = 0x01;
inline constexpr UCHAR kRoomHasFrontPair = 0x02;
inline constexpr UCHAR kRoomHasCentre = 0x04;
inline constexpr UCHAR kRoomHasSideLeft = 0x08;
inline constexpr UCHAR kRoomHasSideRight = 0x10;

inline constexpr ULONG kRoomInputs = 5;
inline constexpr ULONG kRoomEars = 2;
inline constexpr ULONG kRoomLatePartitions = 12;
inline constexpr ULONG kRoomEarlyPartitions = 2;
inline constexpr ULONG kRoomPartitionTaps = 512;
inline constexpr ULONG kRoomTapGroup = 16;
inline constexpr ULONG kRoomWidthBits = 5;
inline constexpr ULONG kRoomCoverageMax = kRoomPartitionTaps / 2;

// Rooms that select the plain 5-to-2 matrix.
inline constexpr UCHAR kRoomMatrixPlain = 0;
inline constexpr UCHAR kRoomMatrixSpeakers = 4;

// The flag bit of input i's early part.
inline constexpr UCHAR kRoomInputFlags[kRoomInputs] = {kRoomHasFrontPair, kRoomHasCentre, kRoomHasFrontPair,
                                                       kRoomHasSideLeft, kRoomHasSideRight};

inline constexpr UCHAR kRoomRateEvery = 0xFF;
struct ROOM_RATE_CODE {
    UCHAR Code;
    ULONG Rate;
};
inline constexpr ROOM_RATE_CODE kRoomRateCodes[] = {{0, 48000}, {1, 44100}, {2, 32000},
                                                   {3, 22050}, {16, 192000}, {17, 96000}};

// The rate of a rate code; 0 for a code outside the table (and for the
// every-rate code, which the caller tests first).
inline ULONG RoomRateOfCode(UCHAR code)
{
    for (const ROOM_RATE_CODE& row : kRoomRateCodes)
        if (row.Code == code)
            return row.Rate;
    return 0;
}
