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
        // PCM formats are ranges of their own: a merged range would offer
        // every rate, width and channel count between them, and a capture
        // open takes only the device's own formats.
        KSDATARANGE_AUDIO single;
        InitRange(&single, format);
        const BOOLEAN pcm = IsEqualGUID(format.SubFormat, KSDATAFORMAT_SUBTYPE_PCM);
        ULONG r = 0;
        while (r < m && (pcm ? memcmp(&work[r], &single, sizeof(single)) != 0
                             : !IsEqualGUID(work[r].DataRange.SubFormat, format.SubFormat)))
            ++r;
        if (r == m)
            work[m++] = single;
        else if (!pcm)
            WidenRange(&work[r], format);
    }
    // PCM ranges first, in the stream's order; they are the primary list.
    ULONG pcmCount = 0;
    for (ULONG r = 0; r < m; ++r)
        if (IsEqualGUID(work[r].DataRange.SubFormat, KSDATAFORMAT_SUBTYPE_PCM))
            ++pcmCount;
    if (pcmCount == 0) {
        FreeBlock(work);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    const ULONG otherCount = m - pcmCount;
    auto* block = static_cast<KSDATARANGE_AUDIO*>(AllocateZeroedPool(PagedPool, m * sizeof(KSDATARANGE_AUDIO), kRangeTag));
    auto* primary =
        static_cast<PKSDATARANGE*>(AllocateZeroedPool(PagedPool, pcmCount * sizeof(PKSDATARANGE), kRangeTag));
    auto* secondary = otherCount != 0 ? static_cast<PKSDATARANGE*>(
                                            AllocateZeroedPool(PagedPool, otherCount * sizeof(PKSDATARANGE), kRangeTag))
                                      : nullptr;
    if (!block || !primary || (otherCount != 0 && !secondary)) {
        FreeBlock(block);
        FreeBlock(primary);
        FreeBlock(secondary);
        FreeBlock(work);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    ULONG placed = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (ULONG r = 0; r < m; ++r)
            if ((IsEqualGUID(work[r].DataRange.SubFormat, KSDATAFORMAT_SUBTYPE_PCM) ? 0 : 1) == pass)
                block[placed++] = work[r];
    FreeBlock(work);
    for (ULONG r = 0; r < pcmCount; ++r)
        primary[r] = &block[r].DataRange;
    for (ULONG r = 0; r < otherCount; ++r)
        secondary[r] = &block[pcmCount + r].DataRange;
    ranges->Ranges = block;
    ranges->RangeCount = m;
    ranges->Primary = primary;
    ranges->PrimaryCount = pcmCount;
    ranges->Secondary = secondary;
    ranges->SecondaryCount = otherCount;
    return STATUS_SUCCESS;
}
