// The SFX virtualiser's filter sets and crosstalk filters. Both tables are
// written by tools/design_sfx_filters.py, which documents the method: a
// spherical-head model (head shadow and interaural delay), first-order
// image-source reflections of a shoebox room, decaying-noise tails, and
// crosstalk cancellers by regularised inversion of the head model's
// two-speaker plant.
//
// A filter set row (length class 1..3, set id) holds ten early filters of
// 1024 taps (filter 2s + e: source s to ear e; sources front left, front
// right, centre, back left, back right; ears left, right) and a stereo tail
// of the class's length, applied from tap 1024 on to the sum of the
// sources. Family 0 (sets 24, 29, 34, 39: speakers at 25, 30, 35, 40
// degrees) is left-right symmetric, each source's direct sound reaching its
// nearer ear at tap 8; family 1 (sets 25, 30, 35, 40) places the listener
// off the room's centre line, direct sound at tap 0; set 31 is a larger
// room at 30 degrees with one 6144-tap tail for every class.
#pragma once

#include "base/wintypes.h"

inline constexpr ULONG kSfxEarlyFilters = 10;
inline constexpr ULONG kSfxEarlyTaps = 1024;
inline constexpr ULONG kSfxTailFilters = 2;
inline constexpr ULONG kSfxMaxTailTaps = 7168;
inline constexpr ULONG kSfxFilterSetRows = 27;  // 3 length classes x 9 sets
inline constexpr ULONG kSfxCrosstalkTaps = 256;
inline constexpr ULONG kSfxCrosstalkRows = 5;

// Stored taps: tap i = Values[i] x Scale.
struct SFX_TAPS {
    const SHORT* Values;
    float Scale;
};

struct SFX_FILTER_SET_ROW {
    LONG LengthClass;
    LONG SetId;
    ULONG TailLength;
    SFX_TAPS Early[kSfxEarlyFilters];
    SFX_TAPS Tail[kSfxTailFilters];
};

// Spans 5, 10, 15, 20, 30 (speakers at +-span degrees).
struct SFX_CROSSTALK_ROW {
    LONG Span;
    float Direct[kSfxCrosstalkTaps];
    float Cross[kSfxCrosstalkTaps];
};

extern const SFX_FILTER_SET_ROW g_SfxFilterSetTable[kSfxFilterSetRows];
extern const SFX_CROSSTALK_ROW g_SfxCrosstalkTable[kSfxCrosstalkRows];

// The row of a length class and set id, or null.
const SFX_FILTER_SET_ROW* FindSfxFilterSet(LONG lengthClass, LONG setId);
// The row of a span, or null.
const SFX_CROSSTALK_ROW* FindSfxCrosstalk(LONG span);
// count taps of stored filter `taps` as floats.
VOID ExpandSfxTaps(const SFX_TAPS& taps, ULONG count, float* out);
