// CFloatBlock: an owned, zero-filled array of floats.
//
// Pool blocks come from non-paged pool with the owner's tag; aligned
// blocks come from the signal-processing primitives (32-byte boundary, tag
// "IPP " through the driver's hooks), for arrays the vector kernels stream
// over. Allocation happens at set-up; the block is freed with its owner.
#pragma once

#include "nt/ntddk.h"

class CFloatBlock {
public:
    CFloatBlock() = default;
    ~CFloatBlock() { Free(); }
    CFloatBlock(const CFloatBlock&) = delete;
    CFloatBlock& operator=(const CFloatBlock&) = delete;

    // Replaces any held block; FALSE (and no block) for 0 floats, an
    // overflowing count or an exhausted pool.
    BOOLEAN AllocatePool(SIZE_T count, ULONG tag);
    BOOLEAN AllocateAligned(SIZE_T count);
    VOID Free();
    VOID Clear();
    // Exchanges the blocks of two owners.
    VOID Swap(CFloatBlock& other);

    float* Get() const { return m_Data; }
    SIZE_T Count() const { return m_Count; }
    float& operator[](SIZE_T i) const { return m_Data[i]; }

private:
    float* m_Data = nullptr;
    SIZE_T m_Count = 0;
    BOOLEAN m_Aligned = FALSE;
};
