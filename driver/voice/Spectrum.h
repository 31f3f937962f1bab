// Forward and inverse spectra of a real frame of N points, on the FFT
// cache's unscaled transform.
//
// ForwardSpectrum(x, im, N): x (real, overwritten by the real part) and im
// (cleared first) become the spectrum with the imaginary part negated,
//     x[k] + i im[k] = sum x[t] e^(+2 pi i k t / N),
// the layout the voice stages' gains and cross-spectra work on.
// InverseSpectrum(re, im, N) undoes it: a spectrum whose bins 1 .. N-1 are
// conjugate-symmetric returns to the real frame in re (im keeps the
// negligible imaginary remainder). Both return FALSE, leaving the arrays as
// they were, when the cache has no prepared transform of N points.
#pragma once

#include "FftCache.h"

BOOLEAN ForwardSpectrum(CFftCache& fft, float* x, float* im, LONG n);
BOOLEAN InverseSpectrum(CFftCache& fft, float* re, float* im, LONG n);

// Bins K .. N-1 (K = N/2 + 1) from bins 1 .. N/2 - 1: real part mirrored,
// imaginary part mirrored and negated.
VOID CompleteConjugateSymmetry(float* re, float* im, LONG n);
