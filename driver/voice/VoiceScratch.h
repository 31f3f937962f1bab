// CVoiceScratch: the temporary vectors of the voice DSP code, three regions
// of n floats in one aligned block.
//
// Reserve(n) grows the block at set-up; the size is recorded only once the
// allocation succeeded, so a failed growth keeps the block held before.
// Region(i, n) hands out region i (0..2) when n floats fit, else null, and
// never allocates: callers check the pointer. Each engine owns its scratch
// (through its workspace), so no two engines share it.
#pragma once

#include "FloatBlock.h"

inline constexpr ULONG kScratchRegions = 3;

class CVoiceScratch {
public:
    BOOLEAN Reserve(ULONG n);
    float* Region(ULONG region, ULONG n) const;
    ULONG Size() const { return m_Size; }
    VOID Free();

    // c = a / max(b, floor); c may be a or b. FALSE when n floats of scratch
    // are not reserved (c is then left as it was).
    BOOLEAN DivideWithFloor(const float* a, const float* b, float floor, float* c, ULONG n) const;

private:
    CFloatBlock m_Block;
    ULONG m_Size = 0;
};
