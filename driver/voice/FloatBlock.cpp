#include "FloatBlock.h"

#include "PoolNew.h"
#include "dsp/Memory.h"

#include <cstring>

namespace {

constexpr SIZE_T kMaxFloats = 0x3FFFFFFF;  // keeps the byte count within 32 bits

}  // namespace

BOOLEAN CFloatBlock::AllocatePool(SIZE_T count, ULONG tag)
{
    Free();
    if (count == 0 || count > kMaxFloats)
        return FALSE;
    m_Data = static_cast<float*>(AllocateZeroedPool(NonPagedPool, count * sizeof(float), tag));
    if (m_Data == nullptr)
        return FALSE;
    m_Count = count;
    m_Aligned = FALSE;
    return TRUE;
}

BOOLEAN CFloatBlock::AllocateAligned(SIZE_T count)
{
    Free();
    if (count == 0 || count > kMaxFloats)
        return FALSE;
    m_Data = kx::dsp::MallocFloats(count);
    if (m_Data == nullptr)
        return FALSE;
    m_Count = count;
    m_Aligned = TRUE;
    Clear();
    return TRUE;
}

VOID CFloatBlock::Free()
{
    if (m_Data != nullptr) {
        if (m_Aligned)
            kx::dsp::Free(m_Data);
        else
            ExFreePool(m_Data);
    }
    m_Data = nullptr;
    m_Count = 0;
}

VOID CFloatBlock::Clear()
{
    if (m_Data != nullptr)
        memset(m_Data, 0, m_Count * sizeof(float));
}

VOID CFloatBlock::Swap(CFloatBlock& other)
{
    float* data = m_Data;
    const SIZE_T count = m_Count;
    const BOOLEAN aligned = m_Aligned;
    m_Data = other.m_Data;
    m_Count = other.m_Count;
    m_Aligned = other.m_Aligned;
    other.m_Data = data;
    other.m_Count = count;
    other.m_Aligned = aligned;
}
