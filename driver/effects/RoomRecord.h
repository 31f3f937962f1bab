// CRoomRecord: the fields of one room record as the room convolver reads
// them, and CTapReader, the bit reader of its packed taps (layout in
// FilterDataFormat.h). Every read past the record's end gives 0.
#pragma once

#include "FilterDataFormat.h"

class CRoomRecord {
public:
    CRoomRecord() : m_Bytes(nullptr), m_Length(0) {}
    // Binds a record of the table. FALSE when it is shorter than its own
    // label says (71 + n bytes, n at offset 69) or shorter than the fields
    // before the label; the record is then not bound.
    BOOLEAN Bind(const UCHAR* record);

    // A room record whose rate code is known.
    BOOLEAN IsRoom() const;
    UCHAR Room() const { return Byte(kRoomOffsetRoom); }
    // Samples per second, or 0 for the every-rate code.
    ULONG Rate() const;
    BOOLEAN EveryRate() const { return Byte(kRoomOffsetRate) == kRoomRateEvery; }
    UCHAR Flags() const { return Byte(kRoomOffsetFlags); }
    // The send gain of input i to the late part, and its matrix gains.
    float SendGain(ULONG input) const { return Q2_14(kRoomOffsetSendGains + 2 * input); }
    float MatrixGain(ULONG input, ULONG ear) const { return Q2_14(kRoomOffsetMatrix + 4 * input + 2 * ear); }
    // Late partition j serves bins 0 .. Coverage(j) - 1 of the lower half.
    ULONG Coverage(ULONG partition) const { return Word(kRoomOffsetCoverage + 2 * partition); }
    UCHAR TapWidth() const { return Byte(kRoomOffsetTapWidth); }
    UCHAR ScaleExponent() const { return Byte(kRoomOffsetScale); }
    ULONG TapOffset() const { return kRoomOffsetLabel + Byte(kRoomOffsetLabelLength) + 1; }
    const UCHAR* Bytes() const { return m_Bytes; }
    ULONG Length() const { return m_Length; }

private:
    UCHAR Byte(ULONG offset) const { return offset < m_Length ? m_Bytes[offset] : 0; }
    ULONG Word(ULONG offset) const { return Byte(offset) | (static_cast<ULONG>(Byte(offset + 1)) << 8); }
    float Q2_14(ULONG offset) const { return static_cast<float>(static_cast<SHORT>(Word(offset))) / 16384.0f; }

    const UCHAR* m_Bytes;
    ULONG m_Length;
};

class CTapReader {
public:
    // The packed taps of a bound record.
    explicit CTapReader(const CRoomRecord& record);
    // Decodes the next 512 taps.
    VOID ReadPartition(float* taps);

private:
    ULONG Bits(ULONG count);

    const UCHAR* m_Bytes;
    ULONGLONG m_BitEnd;
    ULONGLONG m_BitPosition;
    ULONG m_MaxWidth;
    float m_Scale;
};
