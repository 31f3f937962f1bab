// The analysis/synthesis window and the small vector functions that the
// spectral nodes (voice clarity, spectral bass enhancer) share.
#pragma once

#include "base/wintypes.h"

// A frame of W samples with overlap O: rising as sqrt((1 - cos(pi (i + 1) / O)) / 2)
// over the first O samples, 1 in the middle, falling to 0 over the last O.
// With W = 2H and O = H the product of analysis and synthesis windows of
// frames H apart adds to exactly 1 (power complementary).
VOID MakeSineWindow(float* w, ULONG overlap, ULONG length);

// out[i] = a x[i]
VOID ScaleVector(const float* x, float a, float* out, ULONG n);
// out[i] = a x[i] + b y[i]
VOID MixVectors(const float* x, const float* y, float a, float b, float* out, ULONG n);
// out[i] = a x[i] + y[i]
VOID MultiplyAddVector(const float* x, const float* y, float a, float* out, ULONG n);
// out[i] = x[i] y[i]
VOID MultiplyVectors(const float* x, const float* y, float* out, ULONG n);
// out[i] = re[i]^2 + im[i]^2
VOID PowerSpectrum(const float* re, const float* im, float* out, ULONG n);
