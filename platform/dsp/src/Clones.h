// Marks a kernel to be built twice, for AVX2 and for the baseline; the
// loader picks the one the processor runs.
#pragma once

#if defined(__x86_64__) && !defined(__clang__)
#define KX_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KX_VECTOR_CLONES
#endif
