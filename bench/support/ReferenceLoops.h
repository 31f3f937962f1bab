// The loops the vector kernels are measured against, in two builds of one
// source (ReferenceLoops.inc): `scalar` kept scalar (tree vectorisation off),
// and `plain` built at -O3, as the compiler auto-vectorises the same loop.
// The difference between the two figures is what the hand kernels add over
// the compiler.
#pragma once

#include <cstdint>

#define KX_REFERENCE_LOOP_DECLARATIONS                                                  \
    void Add(const float* a, const float* b, float* d, int n);                          \
    void MultiplyConst(const float* a, float k, float* d, int n);                       \
    void AddProduct(const float* a, const float* b, float* d, int n);                   \
    float Dot(const float* a, const float* b, int n);                                   \
    void Divide(const float* a, const float* b, float* d, int n);                       \
    void Sqrt(const float* a, float* d, int n);                                         \
    void Ln(const float* a, float* d, int n);                                           \
    void Exp(const float* a, float* d, int n);                                          \
    void MaxWithFloor(const float* a, float f, float* d, int n);                        \
    void ToInt16(const float* a, int16_t* d, int n);                                    \
    void FromInt16(const int16_t* a, float* d, int n);                                  \
    void InterpolateInt16(const int16_t* x, uint32_t phase, uint32_t step, float* d, int n); \
    void Interleave2(const float* l, const float* r, float* d, int n);                  \
    void Fir(const float* taps, int t, const float* line, float* d, int n);             \
    void PackedMultiplyAccumulate(const float* a, const float* b, float* acc, int n);

namespace kx::bench::scalar {
KX_REFERENCE_LOOP_DECLARATIONS
}
namespace kx::bench::plain {
KX_REFERENCE_LOOP_DECLARATIONS
}
