/*
 * Checks a room record's length and kind, and unpacks its taps from a bit stream into floats. Both
 * classes keep a pointer to the record's bytes and copy none of them, so the bytes must outlive
 * both. A CTapReader keeps its bit position between calls, so partitions come out strictly in
 * stored order.
 */
#include "RoomRecord.h"

#include "FilterData.h"

#include <cmath>

BOOLEAN CRoomRecord::Bind(const UCHAR* record)
{
    m_Bytes = nullptr;
    m_Length = 0;
    if (!record)
        return FALSE;
    const ULONG length = FilterRecordLength(record);
    if (length <= kRoomOffsetLabelLength)
        return FALSE;
    const ULONG taps = kRoomOffsetLabel + static_cast<ULONG>(record[kRoomOffsetLabelLength]) + 1;
    if (length < taps)
        return FALSE;
    m_Bytes = record;
    m_Length = length;
    return TRUE;
}

BOOLEAN CRoomRecord::IsRoom() const
{
    return m_Bytes && Byte(0) == kRoomRecordType && (EveryRate() || Rate() != 0) ? TRUE : FALSE;
}

ULONG CRoomRecord::Rate() const
{
    return EveryRate() ? 0 : RoomRateOfCode(Byte(kRoomOffsetRate));
}

// The scale is 2^(1 - exponent): an exponent of 16 gives 2^-15.
CTapReader::CTapReader(const CRoomRecord& record)
    : m_Bytes(record.Bytes()), m_BitEnd(8ull * record.Length()), m_BitPosition(8ull * record.TapOffset()),
      m_MaxWidth(record.TapWidth()),
      m_Scale(static_cast<float>(std::ldexp(1.0, 1 - static_cast<int>(record.ScaleExponent()))))
{
}

ULONG CTapReader::Bits(ULONG count)
{
    ULONG value = 0;
    for (ULONG i = 0; i < count; ++i, ++m_BitPosition) {
        ULONG bit = 0;
        if (m_BitPosition < m_BitEnd)
            bit = (m_Bytes[m_BitPosition >> 3] >> (7 - (m_BitPosition & 7))) & 1;
        value = (value << 1) | bit;
    }
    return value;
}

VOID CTapReader::ReadPartition(float* taps)
{
    for (ULONG group = 0; group < kRoomPartitionTaps / kRoomTapGroup; ++group) {
        const ULONG width = Bits(kRoomWidthBits);
        // With a group width of 12 and a record limit of 8, 8 bits are read and the step is 16
        // times the scale.
        const ULONG stored = width < m_MaxWidth ? width : m_MaxWidth;
        // A value of `stored` bits carries the top of a `width`-bit one.
        const float step = m_Scale * static_cast<float>(1u << (width - stored));
        for (ULONG k = 0; k < kRoomTapGroup; ++k) {
            const ULONG raw = Bits(stored);
            LONGLONG value = raw;
            // Sign extension: 8 bits of 0xFF become 255 - 256 = -1. A width of 0 must skip the
            // shift; its taps are all 0.
            if (stored && (raw >> (stored - 1)))
                value -= 1ll << stored;
            *taps++ = static_cast<float>(value) * step;
        }
    }
}
