// The setup blocks behind the opaque FFT handles.
#pragma once

#include "FftPlan.h"
#include "dsp/Fft.h"

namespace kx::dsp {

// One allocation: this header, then the twiddle tables the plan points into.
struct FftSetup {
    detail::FftPlan plan;
    FftScale scale;
    detail::FftRunner runner;
};

namespace detail {
// The sides a plan's calls pass. A complex set-up takes any; the real
// transform's half always has one split and one strided side, so it never
// runs the kernels that take only interleaved sides (the 128-point
// register-held transform, the joined 256 to 4096 points) and needs none
// of their tables.
enum class FftPlanSides { Any, SplitAndStrided };
size_t FftPlanTwiddleFloats(int order, FftPlanSides sides);
void BuildFftPlan(int order, FftPlanSides sides, float* twiddles, FftPlan* plan);
}  // namespace detail

}  // namespace kx::dsp
