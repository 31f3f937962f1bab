// Sample format conversions and channel interleaving.
//
// Integer to float: dst = src x scale. Float to integer: src x scale is
// rounded (to nearest with ties to even, or toward zero), then saturated to
// the target range; NaN converts to 0. The integer formats:
//   Int16  -32768 .. 32767
//   Int24  a 24-bit sample sign-extended in a 32-bit word, -8388608 .. 8388607
//   Int32  -2147483648 .. 2147483647
// Lengths and null checks as in Vector.h.
#pragma once

#include <cstdint>

#include "dsp/Status.h"

namespace kx::dsp {

enum class Rounding : int32_t { Nearest = 0, TowardZero = 1 };

Status Int16ToFloat(const int16_t* src, float* dst, int n, float scale);
Status Int24ToFloat(const int32_t* src, float* dst, int n, float scale);  // reads the low 24 bits
Status Int32ToFloat(const int32_t* src, float* dst, int n, float scale);

Status FloatToInt16(const float* src, int16_t* dst, int n, float scale, Rounding rounding);
Status FloatToInt24(const float* src, int32_t* dst, int n, float scale, Rounding rounding);
Status FloatToInt32(const float* src, int32_t* dst, int n, float scale, Rounding rounding);

constexpr int kMaxChannels = 8;

// Linear interpolation of 16-bit samples read every `stride` elements (one
// channel of interleaved frames, stride 1 .. kMaxChannels), at positions
// p = phase + i x step in 16.16 fixed point (phase and step as 16.16 input
// frames; step at most kMaxInterpolationStep):
//   v = trunc((f x src[(k + 1) x stride] + (65536 - f) x src[k x stride]) / 65536),
//   k = p >> 16, f = p & 0xFFFF,
// exact in integers, then dst[i] = v, or dst[i] += v when `accumulate`.
// src[(k + 1) x stride] of the last output must be readable.
constexpr uint32_t kMaxInterpolationStep = 16u << 16;
Status InterpolateInt16ToFloat(const int16_t* src, int stride, uint32_t phase, uint32_t step, float* dst, int n,
                               bool accumulate);

// Planar channels[c][frame] to interleaved dst[frame * channels + c], and back;
// channels 1 .. kMaxChannels.
Status Interleave(const float* const* src, int channels, int frames, float* dst);
Status Deinterleave(const float* src, int channels, int frames, float* const* dst);
// Interleaved 16-bit frames to planar float (x scale), and back with rounding
// and saturation.
Status DeinterleaveInt16ToFloat(const int16_t* src, int channels, int frames, float scale,
                                float* const* dst);
Status InterleaveFloatToInt16(const float* const* src, int channels, int frames, float scale,
                              Rounding rounding, int16_t* dst);

}  // namespace kx::dsp
