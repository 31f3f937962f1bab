// Fast Fourier transforms on 32-bit float.
//
// Complex transforms of 2^order points, order 3 to 15, on interleaved
// (Complex) or split (separate real and imaginary arrays) data, and real
// transforms of 2^order points, order 4 to 15, with the packed output layout.
//
// A setup is created once per size (twiddles and the stage plan live in
// it) and is read-only afterwards: several threads may run transforms on one
// setup, each with its own work buffer. Every transform call takes a
// caller-provided work buffer of at least the setup's WorkBytes (any
// alignment; 32 bytes is fastest) and allocates nothing. Source and
// destination may be the same arrays (in-place use); they must not otherwise
// overlap the work buffer or each other.
//
// Sign convention: forward X[k] = sum x[t] e^(-2 pi i k t / N); inverse
// x[t] = s * sum X[k] e^(+2 pi i k t / N), with the scale s of the setup.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dsp/Status.h"

namespace kx::dsp {

struct Complex {
    float re;
    float im;
};
static_assert(sizeof(Complex) == 8);

enum class FftScale : int32_t {
    None = 0,        // neither direction scaled
    InverseByN = 1,  // inverse scaled by 1/N, forward unscaled (a round trip is the identity)
    ForwardByN = 2,  // forward scaled by 1/N, inverse unscaled
};

constexpr int kFftMinOrder = 3;
constexpr int kFftMaxOrder = 15;
constexpr int kRealFftMinOrder = 4;
constexpr int kRealFftMaxOrder = 15;

struct FftSetup;
struct RealFftSetup;

// Kernel set of the setups created from now on. Auto picks the
// fastest the processor runs (AVX2 with FMA, else the baseline); Baseline
// forces the baseline kernels, so tests and benchmarks can reach both.
enum class FftKernels : int32_t { Auto = 0, Baseline = 1 };
void SetFftKernels(FftKernels kernels);

// ---- complex ------------------------------------------------------------
Status CreateFft(int order, FftScale scale, FftSetup** setup);
void DestroyFft(FftSetup* setup);  // null is ignored
int FftLength(const FftSetup* setup);
size_t FftWorkBytes(const FftSetup* setup);

Status FftForward(const FftSetup* setup, const Complex* src, Complex* dst, void* work);
Status FftInverse(const FftSetup* setup, const Complex* src, Complex* dst, void* work);
Status FftForwardSplit(const FftSetup* setup, const float* srcRe, const float* srcIm,
                       float* dstRe, float* dstIm, void* work);
Status FftInverseSplit(const FftSetup* setup, const float* srcRe, const float* srcIm,
                       float* dstRe, float* dstIm, void* work);

// ---- real, packed layout -------------------------------------------------
// The packed spectrum of N real samples is N floats:
//   [0] = Re X[0], [1] = Re X[N/2], then [2k] = Re X[k], [2k+1] = Im X[k]
//   for k = 1 .. N/2 - 1. (X[0] and X[N/2] of a real signal are real.)
Status CreateRealFft(int order, FftScale scale, RealFftSetup** setup);
void DestroyRealFft(RealFftSetup* setup);  // null is ignored
int RealFftLength(const RealFftSetup* setup);
size_t RealFftWorkBytes(const RealFftSetup* setup);

Status RealFftForward(const RealFftSetup* setup, const float* src, float* dstPacked, void* work);
Status RealFftInverse(const RealFftSetup* setup, const float* srcPacked, float* dst, void* work);

// Element-wise product of two packed spectra of `length` floats (length even,
// at least 2): the first two entries multiply as reals, every following pair as
// a complex number. dst may be a or b.
Status PackedMultiply(const float* a, const float* b, float* dst, int length);
// acc += a x b in the same layout.
Status PackedMultiplyAccumulate(const float* a, const float* b, float* acc, int length);

// acc[k] += a[k] x b[k] over n interleaved complex values (n >= 0).
Status ComplexMultiplyAccumulate(const Complex* a, const Complex* b, Complex* acc, int n);

}  // namespace kx::dsp
