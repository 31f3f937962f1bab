// The head-related filters of the headphone surround engine: ten tables,
// one per input (FL, FR, side L, side R, C) and ear (left, right), table
// 2 x input + ear. Each holds a 1024-tap response as two partitions of 512
// taps, each zero-padded to 1024 and transformed: bins 0..512 of the
// forward 1024-point DFT, interleaved real and imaginary. Designed at
// 48 kHz by tools/design_virtualiser_tables.py (spherical-head model,
// first-order room reflections).
#pragma once

#include "base/wintypes.h"

inline constexpr ULONG kHrtfInputs = 5;
inline constexpr ULONG kHrtfTables = 2 * kHrtfInputs;
inline constexpr ULONG kHrtfPartitions = 2;
inline constexpr ULONG kHrtfBins = 513;
inline constexpr ULONG kHrtfPartitionFloats = 2 * kHrtfBins;

extern const float g_HrtfTables[kHrtfTables][kHrtfPartitions][kHrtfPartitionFloats];
