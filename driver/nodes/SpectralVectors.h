// The analysis/synthesis window and the small vector functions that the
// spectral nodes (voice clarity, spectral bass enhancer) share.
#pragma once

#include "base/wintypes.h"

#include <cstring>

// A frame of W samples with overlap O: rising as sqrt((1 - cos(pi (i + 1) / O)) / 2)
// over the first O samples, 1 in the middle, falling to 0 over the last O.
// With W = 2H and O = H the product of analysis and synthesis windows of
// frames H apart adds to exactly 1 (power complementary).
VOID MakeSineWindow(float* w, ULONG overlap, ULONG length);

// The analysis frame of one hop: re = [history (O) | input (H) | zeros up
// to N], history = the frame's last O samples before windowing, then the
// first W samples times the window and the forward transform into re, im.
VOID AnalyseHop(const float* input, float* history, const float* window, float* re, float* im, ULONG N, ULONG W,
                ULONG H);
// Overlap-add of a synthesised frame of W = H + O samples: out[0..O) =
// frame + tail, out[O..H) = frame, tail = frame[H..H + O).
VOID OverlapAddHop(const float* frame, float* tail, float* out, ULONG W, ULONG H);

// out[i] = a x[i]
VOID ScaleVector(const float* x, float a, float* out, ULONG n);
// The analysis frame of one hop: re = [history (O) | input (H) | zeros up
// to N], history = the frame's last O samples before windowing, then the
// first W samples times the window and the forward transform into re, im.
VOID AnalyseHop(const float* input, float* history, const float* window, float* re, float* im, ULONG N, ULONG W,
                ULONG H);
// Overlap-add of a synthesised frame of W = H + O samples: out[0..O) =
// frame + tail, out[O..H) = frame, tail = frame[H..H + O).
VOID OverlapAddHop(const float* frame, float* tail, float* out, ULONG W, ULONG H);

// out[i] = a x[i] + b y[i]
VOID MixVectors(const float* x, const float* y, float a, float b, float* out, ULONG n);
// The analysis frame of one hop: re = [history (O) | input (H) | zeros up
// to N], history = the frame's last O samples before windowing, then the
// first W samples times the window and the forward transform into re, im.
VOID AnalyseHop(const float* input, float* history, const float* window, float* re, float* im, ULONG N, ULONG W,
                ULONG H);
// Overlap-add of a synthesised frame of W = H + O samples: out[0..O) =
// frame + tail, out[O..H) = frame, tail = frame[H..H + O).
VOID OverlapAddHop(const float* frame, float* tail, float* out, ULONG W, ULONG H);

// out[i] = a x[i] + y[i]
VOID MultiplyAddVector(const float* x, const float* y, float a, float* out, ULONG n);
// out[i] = x[i] y[i]
VOID MultiplyVectors(const float* x, const float* y, float* out, ULONG n);
// out[i] = re[i]^2 + im[i]^2
VOID PowerSpectrum(const float* re, const float* im, float* out, ULONG n);
