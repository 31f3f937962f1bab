// The effect-node library's own FFT for the spectral nodes: radix-2
// decimation in time, in place on separate real and imaginary arrays, with
// the twiddles computed once per butterfly group (no table: a rotation in
// double precision from one group to the next), and the real-frame forward
// and inverse transforms built on it.
#pragma once

#include "base/wintypes.h"

// The positive-exponent transform X[k] = sum x[t] e^(+j 2 pi k t / n) of
// n (a power of two) points, in place.
VOID FftCore(float* re, float* im, ULONG n);

// The ordinary forward DFT X[k] = sum x[t] e^(-j 2 pi k t / n) of the real
// frame in re (im is overwritten).
VOID ForwardRealFft(float* re, float* im, ULONG n);

// The inverse DFT (1/n) sum X[k] e^(+j 2 pi k t / n) into re (im is left
// holding the scaled imaginary part, which is zero for a conjugate-symmetric
// spectrum).
VOID InverseFft(float* re, float* im, ULONG n);
