// Look-ups over the generated SFX tables.
#include "SfxFilterSetTable.h"

const SFX_FILTER_SET_ROW* FindSfxFilterSet(LONG lengthClass, LONG setId)
{
    // Scans linearly and returns the first match, a pointer into the static table that the caller
    // must not free.
    for (const SFX_FILTER_SET_ROW& row : g_SfxFilterSetTable)
        if (row.LengthClass == lengthClass && row.SetId == setId)
            return &row;
    return nullptr;
}

const SFX_CROSSTALK_ROW* FindSfxCrosstalk(LONG span)
{
    for (const SFX_CROSSTALK_ROW& row : g_SfxCrosstalkTable)
        if (row.Span == span)
            return &row;
    return nullptr;
}

VOID ExpandSfxTaps(const SFX_TAPS& taps, ULONG count, float* out)
{
    // Reading starts at Values[0], so a caller wanting later taps advances the pointer first, as
    // TransformPartition does.
    for (ULONG i = 0; i < count; ++i)
        out[i] = static_cast<float>(taps.Values[i]) * taps.Scale;
}
