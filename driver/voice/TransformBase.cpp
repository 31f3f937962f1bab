/*
 * Holds the block sizes, format records and flags that transform objects inherit; the setters
 * write the input and output side alike, and the getters answer from the output side.
 */
#include "TransformBase.h"

#include <cstring>

namespace {

constexpr LONG kDefaultBlockSize = 128;

TRANSFORM_FORMAT DefaultPcmFormat()
{
    TRANSFORM_FORMAT f;
    memset(&f, 0, sizeof(f));
    f.FormatTag = 1;
    f.Channels = 2;
    f.SamplesPerSecond = 44100;
    // 44100 frames of 4 bytes, each two 16-bit samples.
    f.BytesPerSecond = 176400;
    f.BlockAlign = 4;
    f.BitsPerSample = 16;
    return f;
}

}  // namespace

CTransformBase::CTransformBase()
    : m_InputBlockSize(kDefaultBlockSize),
      m_OutputBlockSize(kDefaultBlockSize),
      m_InputFormat(DefaultPcmFormat()),
      m_OutputFormat(DefaultPcmFormat()),
      m_Dirty(0),
      m_Valid(TRUE)
{
}

VOID CTransformBase::SetBlockSize(LONG size)
{
    m_InputBlockSize = size;
    m_OutputBlockSize = size;
}

LONG CTransformBase::GetBlockSize() const
{
    return m_OutputBlockSize;
}

VOID CTransformBase::SetFormat(const TRANSFORM_FORMAT& format)
{
    m_InputFormat = format;
    m_OutputFormat = format;
}

const TRANSFORM_FORMAT& CTransformBase::GetOutputFormat() const
{
    return m_OutputFormat;
}

VOID CTransformBase::Reset()
{
    // Only the pending flags go; sizes, formats and validity outlive a reset.
    m_Dirty = 0;
}
