#include "DataRanges.h"

#include "PoolNew.h"

#include <cstring>

namespace {

constexpr ULONG kRangeTag = KX_POOL_TAG("WAVC");
// A stream offers a handful of formats; more than this is not a format list.
constexpr ULONG kMaximumFormats = 256;

VOID FreeBlock(PVOID block)
{
    if (block)
        ExFreePool(block);
}

VOID InitRange(KSDATARANGE_AUDIO* range, const WAVEFORMATEXTENSIBLE& format)
{
    memset(range, 0, sizeof(*range));
    range->DataRange.FormatSize = sizeof(KSDATARANGE_AUDIO);
    range->DataRange.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    range->DataRange.SubFormat = format.SubFormat;
    range->DataRange.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    range->MaximumChannels = format.Format.nChannels;
    range->MinimumBitsPerSample = range->MaximumBitsPerSample = format.Samples.wValidBitsPerSample;
    range->MinimumSampleFrequency = range->MaximumSampleFrequency = format.Format.nSamplesPerSec;
}

VOID WidenRange(KSDATARANGE_AUDIO* range, const WAVEFORMATEXTENSIBLE& format)
{
    const ULONG bits = format.Samples.wValidBitsPerSample;
    const ULONG rate = format.Format.nSamplesPerSec;
    if (format.Format.nChannels > range->MaximumChannels)
        range->MaximumChannels = format.Format.nChannels;
    if (bits < range->MinimumBitsPerSample)
        range->MinimumBitsPerSample = bits;
    if (bits > range->MaximumBitsPerSample)
        range->MaximumBitsPerSample = bits;
    if (rate < range->MinimumSampleFrequency)
        range->MinimumSampleFrequency = rate;
    if (rate > range->MaximumSampleFrequency)
        range->MaximumSampleFrequency = rate;
}

}  // namespace

VOID FreeDataRanges(STREAM_DATA_RANGES* ranges)
{
    FreeBlock(ranges->Ranges);
    FreeBlock(ranges->Primary);
    FreeBlock(ranges->Secondary);
    memset(ranges, 0, sizeof(*ranges));
}

NTSTATUS BuildDataRanges(IStreamEngine* stream, STREAM_DATA_RANGES* ranges)
{
    if (!stream || !ranges)
        return STATUS_INVALID_PARAMETER;
    FreeDataRanges(ranges);
    const ULONG n = stream->GetFormatCount();
    if (n == 0 || n > kMaximumFormats)
        return STATUS_INSUFFICIENT_RESOURCES;
    auto* work = static_cast<KSDATARANGE_AUDIO*>(AllocateZeroedPool(PagedPool, n * sizeof(KSDATARANGE_AUDIO), kRangeTag));
    if (!work)
        return STATUS_INSUFFICIENT_RESOURCES;
    ULONG m = 0;
    for (ULONG i = 0; i < n; ++i) {
        WAVEFORMATEXTENSIBLE format;
        memset(&format, 0, sizeof(format));
        const NTSTATUS status = stream->GetFormat(i, &format);
        if (!NT_SUCCESS(status)) {
            FreeBlock(work);
            return status;
        }
        ULONG r = 0;
        while (r < m && !IsEqualGUID(work[r].DataRange.SubFormat, format.SubFormat))
            ++r;
        if (r < m)
            WidenRange(&work[r], format);
        else
            InitRange(&work[m++], format);
    }
    ULONG pcm = 0;
    while (pcm < m && !IsEqualGUID(work[pcm].DataRange.SubFormat, KSDATAFORMAT_SUBTYPE_PCM))
        ++pcm;
    if (pcm == m) {
        FreeBlock(work);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    auto* block = static_cast<KSDATARANGE_AUDIO*>(AllocateZeroedPool(PagedPool, m * sizeof(KSDATARANGE_AUDIO), kRangeTag));
    auto* primary = static_cast<PKSDATARANGE*>(AllocateZeroedPool(PagedPool, sizeof(PKSDATARANGE), kRangeTag));
    auto* secondary = m > 1 ? static_cast<PKSDATARANGE*>(AllocateZeroedPool(PagedPool, (m - 1) * sizeof(PKSDATARANGE), kRangeTag))
                            : nullptr;
    if (!block || !primary || (m > 1 && !secondary)) {
        FreeBlock(block);
        FreeBlock(primary);
        FreeBlock(secondary);
        FreeBlock(work);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    memcpy(block, work, m * sizeof(KSDATARANGE_AUDIO));
    FreeBlock(work);
    if (pcm != 0) {
        const KSDATARANGE_AUDIO first = block[0];
        block[0] = block[pcm];
        block[pcm] = first;
    }
    primary[0] = &block[0].DataRange;
    for (ULONG r = 1; r < m; ++r)
        secondary[r - 1] = &block[r].DataRange;
    ranges->Ranges = block;
    ranges->RangeCount = m;
    ranges->Primary = primary;
    ranges->PrimaryCount = 1;
    ranges->Secondary = secondary;
    ranges->SecondaryCount = m - 1;
    return STATUS_SUCCESS;
}
