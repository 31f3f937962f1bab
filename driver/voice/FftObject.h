// CFftObject: an unscaled complex FFT of 2^m points on split real and
// imaginary arrays, the transform object the FFT cache keeps per size.
//
// SetSize(n) takes m = floor(log2 n); n below 2, or the order it already
// has, changes nothing. Prepare builds the primitives' setup and the work
// block when the size changed (0), reports an unchanged size with -1, and
// kPrepareFailed when the setup or block cannot be had (the order lies
// outside the primitives' 3..15, or the pool is exhausted). Transform runs
// Prepare, transforms (re in, im in) forward, X[k] = sum x[t] e^(-2 pi i k t / N),
// into the work arrays and copies them out: inputs and outputs may be the
// same arrays. It returns n, or 0 when there is no setup or n is not the
// transform length.
#pragma once

#include "FloatBlock.h"
#include "TransformBase.h"

namespace kx::dsp {
struct FftSetup;
}

inline constexpr LONG kPrepareRebuilt = 0;
inline constexpr LONG kPrepareUnchanged = -1;
inline constexpr LONG kPrepareFailed = -2;

class CFftObject : public CTransform {
public:
    CFftObject() = default;
    ~CFftObject() override;

    VOID SetSize(LONG n);
    LONG Order() const { return m_Order; }
    LONG Length() const { return m_Length; }
    BOOLEAN IsPrepared() const { return m_Setup != nullptr; }

    LONG Prepare() override;
    // In place: Transform(re, im, re, im, n).
    LONG Process(float* re, float* im, LONG n) override;
    LONG Transform(const float* reIn, const float* imIn, float* reOut, float* imOut, LONG n) override;

private:
    VOID ReleaseSetup();

    LONG m_Order = 0;
    LONG m_Length = 0;
    kx::dsp::FftSetup* m_Setup = nullptr;
    // Real work array, imaginary work array, then the primitives' work area.
    CFloatBlock m_Work;
};
