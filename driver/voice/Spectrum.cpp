#include "Spectrum.h"

#include "dsp/Vector.h"

BOOLEAN ForwardSpectrum(CFftCache& fft, float* x, float* im, LONG n)
{
    kx::dsp::Zero(im, n);
    if (fft.Transform(x, im, x, im, n) != n)
        return FALSE;
    kx::dsp::MultiplyConst(im, -1.0f, im, n);
    return TRUE;
}

BOOLEAN InverseSpectrum(CFftCache& fft, float* re, float* im, LONG n)
{
    // Exchanging the parts turns the forward transform into the inverse
    // one, time-reversed; the swap below puts the samples back in order.
    if (fft.Transform(im, re, im, re, n) != n)
        return FALSE;
    kx::dsp::MultiplyConst(re, 1.0f / float(n), re, n);
    kx::dsp::MultiplyConst(im, -1.0f / float(n), im, n);
    for (LONG i = 1; i < n / 2; ++i) {
        const float t = re[i];
        re[i] = re[n - i];
        re[n - i] = t;
    }
    return TRUE;
}

VOID CompleteConjugateSymmetry(float* re, float* im, LONG n)
{
    for (LONG k = n / 2 + 1; k < n; ++k) {
        re[k] = re[n - k];
        im[k] = -im[n - k];
    }
}
