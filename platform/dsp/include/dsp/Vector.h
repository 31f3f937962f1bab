// Element-wise vector arithmetic on 32-bit float.
//
// Every call takes a length n >= 0 (n = 0 does nothing) and refuses a null
// array when n > 0 or a negative n. Destination arrays may be the same as a
// source array (in-place use); partial overlaps are not allowed. The loops are
// written for the compiler to vectorise; none of them allocates.
#pragma once

#include "dsp/Status.h"

namespace kx::dsp {

Status Copy(const float* src, float* dst, int n);
Status Set(float value, float* dst, int n);
Status Zero(float* dst, int n);

Status Add(const float* a, const float* b, float* dst, int n);        // dst = a + b
Status Subtract(const float* a, const float* b, float* dst, int n);   // dst = a - b
Status Multiply(const float* a, const float* b, float* dst, int n);   // dst = a x b
Status Divide(const float* a, const float* b, float* dst, int n);     // dst = a / b (IEEE)
Status AddConst(const float* src, float value, float* dst, int n);    // dst = src + value
Status MultiplyConst(const float* src, float value, float* dst, int n);  // dst = src x value
Status AddProduct(const float* a, const float* b, float* acc, int n);    // acc += a x b
Status AddProductConst(const float* src, float value, float* acc, int n);  // acc += src x value
// Gain ramps and cross-fades, evaluated per element in the order written:
// Ramp: dst = (start + step x i) x src; AddRamp: acc += the same;
// CrossFade: dst = ga x wa x a + gb x wb x b (two gained signals under two
// weight curves); AddCrossFade: acc += the same.
Status Ramp(const float* src, float start, float step, float* dst, int n);
Status AddRamp(const float* src, float start, float step, float* acc, int n);
// Two ramps of one signal in one pass, each element as Ramp / AddRamp gives
// it (the two destinations distinct from each other and from src).
Status RampPair(const float* src, float start0, float step0, float* dst0, float start1, float step1, float* dst1,
                int n);
Status AddRampPair(const float* src, float start0, float step0, float* acc0, float start1, float step1, float* acc1,
                   int n);
Status CrossFade(const float* a, const float* wa, float ga, const float* b, const float* wb, float gb, float* dst,
                 int n);
Status AddCrossFade(const float* a, const float* wa, float ga, const float* b, const float* wb, float gb,
                    float* acc, int n);
// Two or four accumulators fed from one pair of signals in one pass, each
// element computed as AddProductConst / AddCrossFade computes it. count is 2
// or 4; accumulator k reads source k % 2; the accumulators must be distinct
// from each other and from every source.
//   AddProductConsts: acc[k] += g[k] x src[k % 2];
//   AddCrossFades: acc[k] += ga[k] x wa x a[k % 2] + gb[k] x wb x b[k % 2].
Status AddProductConsts(const float* const* src, const float* g, float* const* acc, int count, int n);
Status AddCrossFades(const float* const* a, const float* wa, const float* ga, const float* const* b,
                     const float* wb, const float* gb, float* const* acc, int count, int n);
// Sum of a[i] x b[i], accumulated in float over eight lanes.
Status DotProduct(const float* a, const float* b, int n, float* result);
Status Sum(const float* src, int n, float* result);
// Largest |src[i]|, 0 for n = 0.
Status MaxAbs(const float* src, int n, float* result);

Status Abs(const float* src, float* dst, int n);                           // dst = |src|
// dst = re^2 + im^2 of a split spectrum.
Status PowerSpectrum(const float* re, const float* im, float* dst, int n);

// Square root: negative inputs give NaN.
Status Sqrt(const float* src, float* dst, int n);
// Natural logarithm: 0 gives -inf, negative inputs NaN, +inf +inf.
// Relative error below 2e-7 over the normal range.
Status Ln(const float* src, float* dst, int n);
// e^x: results above the float range give +inf, below it 0.
// Relative error below 3e-7.
Status Exp(const float* src, float* dst, int n);

// dst = max(src, floor) / min(src, ceiling), element by element.
Status MaxWithFloor(const float* src, float floor, float* dst, int n);
Status MinWithCeiling(const float* src, float ceiling, float* dst, int n);
// dst = max(a, b) / min(a, b) of two vectors.
Status Maximum(const float* a, const float* b, float* dst, int n);
Status Minimum(const float* a, const float* b, float* dst, int n);

}  // namespace kx::dsp
