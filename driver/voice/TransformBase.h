// CTransformBase and CTransform: the common interface of the voice engine's
// transform objects (the FFT object and the tap delay line).
//
// The root carries an input and an output block size (128 each at
// construction), an input and an output format record (PCM, 2 channels,
// 44100 Hz, 16 bits at construction), a dirty-flag word (bit 0: the size
// changed) and a validity flag. The format records are plain data: no voice
// object reads them. CTransform adds the processing slots every derived
// class fills: Prepare, Process (a, b, n) and Transform (in a, in b, out a,
// out b, n).
#pragma once

#include "PoolNew.h"

// A 44-byte wave format record: the PCM header fields and zeroed room.
struct TRANSFORM_FORMAT {
    USHORT FormatTag;
    USHORT Channels;
    ULONG SamplesPerSecond;
    ULONG BytesPerSecond;
    USHORT BlockAlign;
    USHORT BitsPerSample;
    UCHAR Reserved[28];
};
static_assert(sizeof(TRANSFORM_FORMAT) == 44);

inline constexpr ULONG kTransformSizeChanged = 0x1;

class CTransformBase : public CPoolObject {
public:
    CTransformBase();
    virtual ~CTransformBase() = default;

    virtual VOID SetBlockSize(LONG size);
    virtual LONG GetBlockSize() const;
    virtual VOID SetFormat(const TRANSFORM_FORMAT& format);
    virtual const TRANSFORM_FORMAT& GetOutputFormat() const;
    virtual VOID Reset();

    BOOLEAN IsValid() const { return m_Valid; }

protected:
    LONG m_InputBlockSize;
    LONG m_OutputBlockSize;
    TRANSFORM_FORMAT m_InputFormat;
    TRANSFORM_FORMAT m_OutputFormat;
    ULONG m_Dirty;
    BOOLEAN m_Valid;
};

class CTransform : public CTransformBase {
public:
    virtual LONG Prepare() = 0;
    virtual LONG Process(float* a, float* b, LONG n) = 0;
    virtual LONG Transform(const float* inA, const float* inB, float* outA, float* outB, LONG n) = 0;
};
