#include "ResampleFilter.h"

#include <cstring>

// Symmetric around tap 35; taps 2, 5, 8, ... are zero except the centre.
constexpr float kResampleFilter[kResampleTaps] = {
    -0.000289139658f, -0.000412017223f, 0.0f, 0.000733814435f, 0.000938346609f, 0.0f,
    -0.00145006587f, -0.00176403834f, 0.0f, 0.00252713892f, 0.00298483297f, 0.0f,
    -0.00407730369f, -0.00472381711f, 0.0f, 0.00625330815f, 0.00715434598f, 0.0f,
    -0.00928815454f, -0.010552817f, 0.0f, 0.0135903833f, 0.0154289585f, 0.0f,
    -0.0199996959f, -0.0228949208f, 0.0f, 0.0306213666f, 0.0359865166f, 0.0f,
    -0.0526655465f, -0.066929169f, 0.0f, 0.136829972f, 0.27516222f, 0.333333343f,
    0.27516222f, 0.136829972f, 0.0f, -0.066929169f, -0.0526655465f, 0.0f,
    0.0359865166f, 0.0306213666f, 0.0f, -0.0228949208f, -0.0199996959f, 0.0f,
    0.0154289585f, 0.0135903833f, 0.0f, -0.010552817f, -0.00928815454f, 0.0f,
    0.00715434598f, 0.00625330815f, 0.0f, -0.00472381711f, -0.00407730369f, 0.0f,
    0.00298483297f, 0.00252713892f, 0.0f, -0.00176403834f, -0.00145006587f, 0.0f,
    0.000938346609f, 0.000733814435f, 0.0f, -0.000412017223f, -0.000289139658f,
};

namespace {

constexpr bool IsSymmetric()
{
    for (ULONG k = 0; k < kResampleTaps; ++k)
        if (kResampleFilter[k] != kResampleFilter[kResampleTaps - 1 - k])
            return false;
    return true;
}
static_assert(IsSymmetric());

}  // namespace

VOID ResampleFilter::Init()
{
    memset(Ring, 0, sizeof(Ring));
    Index = 0;
    TapCount = kResampleTaps;
}

VOID ResampleFilter::DecimateBy3(const float* input, ULONG outputs, float* output)
{
    for (ULONG i = 0; i < outputs; ++i) {
        Push(input[3 * i]);
        Push(input[3 * i + 1]);
        Push(input[3 * i + 2]);
        float acc = 0.0f;
        for (ULONG k = 0; k < TapCount; ++k)
            acc += Ring[UCHAR(Index - k)] * kResampleFilter[k];
        output[i] = acc;
    }
}

VOID ResampleFilter::InterpolateBy3(const float* input, ULONG inputs, float* output)
{
    for (ULONG i = 0; i < inputs; ++i) {
        Push(input[i]);
        for (ULONG j = 0; j < kResampleFactor; ++j) {
            float acc = 0.0f;
            for (ULONG m = 0; j + kResampleFactor * m < TapCount; ++m)
                acc += kResampleFilter[j + kResampleFactor * m] * Ring[UCHAR(Index - m)];
            output[kResampleFactor * i + j] = float(kResampleFactor) * acc;
        }
    }
}
