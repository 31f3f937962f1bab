#include "VoiceScratch.h"

#include "dsp/Vector.h"

BOOLEAN CVoiceScratch::Reserve(ULONG n)
{
    if (n <= m_Size)
        return TRUE;
    CFloatBlock grown;
    if (!grown.AllocateAligned(SIZE_T(kScratchRegions) * n))
        return FALSE;
    m_Block.Swap(grown);  // the old block leaves with `grown`
    m_Size = n;
    return TRUE;
}

float* CVoiceScratch::Region(ULONG region, ULONG n) const
{
    if (region >= kScratchRegions || n > m_Size || m_Block.Get() == nullptr)
        return nullptr;
    return m_Block.Get() + SIZE_T(region) * m_Size;
}

VOID CVoiceScratch::Free()
{
    m_Block.Free();
    m_Size = 0;
}

BOOLEAN CVoiceScratch::DivideWithFloor(const float* a, const float* b, float floor, float* c, ULONG n) const
{
    float* bounded = Region(0, n);
    if (bounded == nullptr)
        return FALSE;
    kx::dsp::MaxWithFloor(b, floor, bounded, LONG(n));
    kx::dsp::Divide(a, bounded, c, LONG(n));
    return TRUE;
}
