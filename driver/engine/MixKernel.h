// Voice read kernels: client samples (8/16/24/32-bit integer or 32-bit
// float containers, up to eight channels) held in a history buffer,
// resampled to the voice's internal rate with a 16.16 step and linear
// interpolation, and delivered as planar floats in 16-bit units
// (full scale +-32768).
//
// The history holds 8-bit samples as bytes, 16-bit samples as SHORTs and
// everything wider as floats already scaled to 16-bit units. Kernels run in
// the render period: they allocate nothing and move the unread tail with one
// block copy per read.
#pragma once

#include "base/wintypes.h"

inline constexpr ULONG kUnityStep = 0x10000;
inline constexpr ULONG kMaximumStep = 0xA0000;  // ten input frames per output frame
inline constexpr ULONG kMaxVoiceChannels = 8;
// Frames a read fetches beyond the ones it consumes (interpolation look-ahead).
inline constexpr ULONG kKernelLookahead = 4;

// Kernel families, chosen by channel count, layout and width.
enum MIX_KERNEL : ULONG {
    MixKernelMono8,
    MixKernelMono16,
    MixKernelMonoFloat,
    MixKernelFour16,
    MixKernelSix16,
    MixKernelEight16,
    MixKernelMultiFloat,
    MixKernelRemap16,
    MixKernelRemapFloat,
    MixKernelNone,
};

MIX_KERNEL SelectMixKernel(ULONG channels, BOOLEAN layoutSupported, ULONG bits);
// The pair read's kernel (2-channel voices read by a stereo mixer): 8 and
// 16 bits have their own, wider samples go through the float pair kernel.
MIX_KERNEL SelectPairKernel(ULONG bits);

// The 16.16 step from pitch (16.16), client and internal rates, limited so
// the input never runs faster than maximumRate and capped at kMaximumStep.
// 64-bit intermediates: 192 kHz products do not wrap.
ULONG ComputeVoiceStep(ULONG pitch, ULONG clientRate, ULONG internalRate, ULONG maximumRate);

// Data source of a read: copies up to `frames` client frames into `buffer`
// and returns the frames copied; the kernel zero-fills the rest.
typedef ULONG (*VOICE_FETCH)(PVOID context, PVOID buffer, ULONG frames);

struct MIX_KERNEL_STATE {
    PVOID History;
    ULONG Capacity;  // frames the history holds
    ULONG Held;
    ULONG Step;
    ULONG Phase;     // only the fraction survives a read
    ULONG Channels;  // client channels
    ULONG Bits;      // 8, 16, 24 or 32
    BOOLEAN Float;   // 32-bit containers hold IEEE floats
    VOICE_FETCH Fetch;
    PVOID FetchContext;
};

// Bytes of a history holding `frames` frames of this state's samples.
SIZE_T MixHistoryBytes(ULONG frames, ULONG channels, ULONG bits);

// Reads `frames` output frames. outputs[o] receives the client channel
// map[o] (planar floats); when `add` is set the output accumulates into
// outputs already holding samples (remapped layouts fold channels into
// one). A map entry of -1 leaves its output untouched. FALSE when the
// read would not fit the history (nothing is written).
BOOLEAN MixKernelRead(MIX_KERNEL_STATE* state, float* const* outputs, const LONG* map, ULONG outputCount, ULONG frames,
                      BOOLEAN add);

// Pair read of a 2-channel state: left, right and mid = (left + right) x 0.5
// (mid may be null).
BOOLEAN MixKernelReadPair(MIX_KERNEL_STATE* state, float* mid, float* left, float* right, ULONG frames);

// Converts one client sample to 16-bit units (the kernels' scale).
float MixSampleToFloat(const BYTE* sample, ULONG bits, BOOLEAN isFloat);
