// Rate converters of the mixer rows, working on bus buffers in place.
//
// Every input pointer x addresses sample 0 of the current pass and has
// kBusHistory samples of the previous passes readable in front of it.
//
// x2 up / x2 down: a 71-tap half-band filter (centre 0.5, symmetric taps
// on odd offsets from the centre, zeros on even offsets). Up: y[2k] is the
// interpolated sample, y[2k+1] the delayed input. Down: y[i] is the full
// filter at input 2i, so what lies above a quarter of the input rate is
// removed before decimation.
//
// 44.1 <-> 48 kHz: polyphase filters over the tables of PolyphaseTables.h
// (rows oldest input first), run by the dsp library's polyphase kernel on
// both channels of a bus at once.
#pragma once

#include "PolyphaseTables.h"
#include "base/wintypes.h"

inline constexpr ULONG kBusHistory = 72;
inline constexpr ULONG kHalfBandPairs = 18;
extern const float g_HalfBandTaps[kHalfBandPairs];

// Writes 2 x inputs samples (added when add is set).
VOID HalfBandUp(const float* x, ULONG inputs, float* y, BOOLEAN add);
// Reads 2 x outputs samples, writes outputs samples (added when add is set).
VOID HalfBandDown(const float* x, ULONG outputs, float* y, BOOLEAN add);

// Input position and phase of a polyphase converter; position may run
// ahead of the current pass and is carried to the next one.
struct POLYPHASE_POSITION {
    LONG Position;
    ULONG Phase;
};

enum POLYPHASE_DIRECTION { Polyphase44To48, Polyphase48To44 };

// Outputs of one pass of `frames` inputs starting at `position`.
ULONG PolyphaseOutputCount(POLYPHASE_DIRECTION direction, POLYPHASE_POSITION position, ULONG frames);
// Computes the outputs of a channel pair (at most `capacity` each) from
// `position`; returns how many.
ULONG PolyphaseConvert(POLYPHASE_DIRECTION direction, const float* left, const float* right, ULONG frames,
                       POLYPHASE_POSITION position, float* outLeft, float* outRight, ULONG capacity);
// Moves the position past the pass (position -= frames afterwards); the
// outputs the pass makes (as PolyphaseOutputCount).
ULONG PolyphaseAdvance(POLYPHASE_DIRECTION direction, POLYPHASE_POSITION* position, ULONG frames);
