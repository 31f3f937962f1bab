// FFT kernels for processors with AVX2 and FMA (chosen at run time).
#define KX_FFT_NAMESPACE avx2
#define KX_FFT_LANES 8
#include "FftKernels.inc"
