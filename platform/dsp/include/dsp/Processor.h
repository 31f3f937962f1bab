// Processor features the primitives choose their kernels by.
//
// Kernels are picked on first use without any call; a component that wants
// the choice made at set-up time (outside the processing path) calls
// DetectProcessor once there. The result does not change afterwards.
#pragma once

#include <cstdint>

namespace kx::dsp {

enum class ProcessorLevel : int32_t {
    Baseline = 0,  // x86-64 SSE2 (or another architecture): portable kernels
    Avx2Fma = 1,   // AVX2 with FMA: the eight-lane FFT kernels and the AVX2 vector clones
};

ProcessorLevel DetectProcessor();

}  // namespace kx::dsp
