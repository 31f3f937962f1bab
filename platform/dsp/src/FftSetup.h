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
size_t FftPlanTwiddleFloats(int order);
void BuildFftPlan(int order, float* twiddles, FftPlan* plan);
}  // namespace detail

}  // namespace kx::dsp
