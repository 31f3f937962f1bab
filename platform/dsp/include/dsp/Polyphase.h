// Fixed-ratio polyphase resampling over a table of phases.
//
// A PolyphaseTable of L phases and an output step of M phases resamples by
// L / M: the output at cursor (p, f) is
//   y = sum_{t<T} rows[f][t] x[p - (T - 1) + t]
// (each row holds its taps oldest input first), then f += M and, while
// f >= L, f -= L and p += 1. The table is the caller's const data; nothing
// is allocated and nothing is kept between calls but the cursor.
#pragma once

#include <cstdint>

#include "dsp/Status.h"

namespace kx::dsp {

struct PolyphaseTable {
    const float* rows;  // phases x taps
    int taps;           // 1 .. kPolyphaseMaxTaps
    int phases;         // L >= 1
    int step;           // M, 1 .. 2L - 1 (at most two input steps per output)
};

constexpr int kPolyphaseMaxTaps = 256;
constexpr int kPolyphaseMaxChannels = 2;

struct PolyphaseCursor {
    int32_t position;  // newest input of the next output, 0 = src[c][0]
    int32_t phase;     // 0 .. L - 1
};

// Computes outputs of `channels` (1 or 2) channels while the cursor's
// position lies below `frames` and fewer than `capacity` were written;
// src[c][i] must be readable for position - (taps - 1) <= i < frames.
// The cursor ends after the last output written; produced may be null.
Status PolyphaseResample(const PolyphaseTable& table, const float* const* src, int channels, int frames,
                         PolyphaseCursor* cursor, float* const* dst, int capacity, int* produced);

// Outputs a pass of `frames` inputs would make from `cursor`, and the cursor
// after them (the same walk without the filter).
int PolyphaseSkip(const PolyphaseTable& table, int frames, PolyphaseCursor* cursor);

}  // namespace kx::dsp
