// FFT kernels for the baseline instruction set.
#define KX_FFT_NAMESPACE generic
#include "FftKernels.inc"
