// Mix helpers over planar float channels (one pointer per channel).
// Node channel order: FL, FR, C, LFE, BL, BR, SL, SR.
#pragma once

#include "base/wintypes.h"

// The float nearest 0.707 (the downmix's centre weight; not sqrt(1/2)).
inline constexpr float kDownmixCentreWeight = 0.707f;

// nIn 1: in[0] to out[0]; nIn 2: in[0], in[1] to out[0], out[1] (skipped
// where the pointers are equal); otherwise nOut 2: the stereo downmix;
// otherwise PlanarCopyChannels.
VOID PlanarMix(float* const* out, ULONG nOut, const float* const* in, ULONG nIn, ULONG frames, float gain);

// nIn 6 or 8: L = (FL + 0.707 C + LFE + BL) / gain, R = (FR + 0.707 C + LFE +
// BR) / gain, with 8 inputs also + SL / gain and + SR / gain. Works in place
// (each output sample is written after its inputs are read). Other input
// counts write nothing.
VOID PlanarDownmixToStereo(float* const* out, const float* const* in, ULONG nIn, ULONG frames, float gain);
VOID PlanarDownmixToStereoPair(float* outL, float* outR, const float* const* in, ULONG nIn, ULONG frames,
                               float gain);

// out[i] = in[i] for i < nIn (skipped where the pointers are equal), else 0.
VOID PlanarCopyChannels(float* const* out, ULONG nOut, const float* const* in, ULONG nIn, ULONG frames);

// out[i] = a[i] + b[i].
VOID VectorAdd(const float* a, const float* b, float* out, ULONG n);
