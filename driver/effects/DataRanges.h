// The streaming pin's data ranges built from a stream's format list: a
// KSDATARANGE_AUDIO for each distinct PCM format (so no range offers a
// format an open refuses), and one per other sub-format with its channels,
// bits and rates merged; the PCM ranges come first and form the primary
// list, the others the secondary list.
#pragma once

#include "StreamEngineInterface.h"
#include "ks/ksmedia.h"

struct STREAM_DATA_RANGES {
    KSDATARANGE_AUDIO* Ranges;  // paged pool, tag "WAVC"
    ULONG RangeCount;
    PKSDATARANGE* Primary;
    ULONG PrimaryCount;
    PKSDATARANGE* Secondary;    // null when there is one range
    ULONG SecondaryCount;
};

// Fills `ranges` (previous contents are freed first). STATUS_INSUFFICIENT_RESOURCES
// when memory runs out or no format is PCM; a format read failure is returned.
NTSTATUS BuildDataRanges(IStreamEngine* stream, STREAM_DATA_RANGES* ranges);
VOID FreeDataRanges(STREAM_DATA_RANGES* ranges);
