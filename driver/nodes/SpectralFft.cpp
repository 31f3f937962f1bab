#include "SpectralFft.h"

#include <cmath>

namespace {

VOID BitReverse(float* re, float* im, ULONG n)
{
    ULONG j = 0;
    for (ULONG i = 0; i < n; ++i) {
        if (i < j) {
            const float r = re[i], m = im[i];
            re[i] = re[j];
            im[i] = im[j];
            re[j] = r;
            im[j] = m;
        }
        // Reversed-order increment of j.
        ULONG bit = n >> 1;
        while (bit && (j & bit)) {
            j ^= bit;
            bit >>= 1;
        }
        j |= bit;
    }
}

}  // namespace

VOID FftCore(float* re, float* im, ULONG n)
{
    if (n < 2)
        return;
    BitReverse(re, im, n);
    for (ULONG span = 1; span < n; span <<= 1) {
        // The twiddle e^(j pi k / span) of each butterfly group, by rotation
        // in double precision: within an ulp of cosf and sinf of the angle.
        const double step = 3.14159265358979323846 / static_cast<double>(span);
        const double stepCos = std::cos(step), stepSin = std::sin(step);
        double wr = 1.0, wi = 0.0;
        for (ULONG k = 0; k < span; ++k) {
            const float c = static_cast<float>(wr), s = static_cast<float>(wi);
            for (ULONG p = k; p < n; p += 2 * span) {
                const ULONG q = p + span;
                const float tr = re[q] * c - im[q] * s;
                const float ti = re[q] * s + im[q] * c;
                re[q] = re[p] - tr;
                im[q] = im[p] - ti;
                re[p] += tr;
                im[p] += ti;
            }
            const double r = wr * stepCos - wi * stepSin;
            wi = wr * stepSin + wi * stepCos;
            wr = r;
        }
    }
}

VOID ForwardRealFft(float* re, float* im, ULONG n)
{
    for (ULONG i = 0; i < n; ++i)
        im[i] = 0.0f;
    FftCore(re, im, n);
    for (ULONG i = 0; i < n; ++i)
        im[i] = -im[i];
}

VOID InverseFft(float* re, float* im, ULONG n)
{
    // With the arrays exchanged the positive transform yields the forward
    // transform of the spectrum, time-reversed below.
    FftCore(im, re, n);
    const float scale = 1.0f / static_cast<float>(n);
    for (ULONG i = 0; i < n; ++i) {
        re[i] *= scale;
        im[i] *= -scale;
    }
    for (ULONG i = 1; i < n / 2; ++i) {
        const float t = re[i];
        re[i] = re[n - i];
        re[n - i] = t;
    }
}
