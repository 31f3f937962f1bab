// The streaming pin's data ranges built from a stream's format list: one
// KSDATARANGE_AUDIO per distinct sub-format with channels, bits and rates
// merged; the PCM range is first and alone in the primary list, the others
// form the secondary list.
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
