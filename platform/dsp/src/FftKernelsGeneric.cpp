// FFT kernels for the baseline instruction set.
#define KX_FFT_NAMESPACE generic
#define KX_FFT_LANES 4
#include "FftKernels.inc"
