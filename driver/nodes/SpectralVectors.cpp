/*
 * Holds the framing steps and element-wise loops shared by the spectral processors. AnalyseHop and
 * OverlapAddHop are the two ends of a hop, and the caller keeps the history and tail between
 * calls.
 */
#include "SpectralVectors.h"

#include "SpectralFft.h"

#include <cmath>

namespace {

// sqrt((1 - cos(pi k / overlap)) / 2), in double precision.
float RaisedSine(ULONG k, ULONG overlap)
{
    const double pi = 3.14159265358979323846;
    // Equals sin(pi k / (2 overlap)), so it runs from 0 at k = 0 to 1 at k = overlap.
    return static_cast<float>(std::sqrt((1.0 - std::cos(pi * k / overlap)) / 2.0));
}

}  // namespace

VOID MakeSineWindow(float* w, ULONG overlap, ULONG length)
{
    if (!overlap || overlap > length) {
        for (ULONG i = 0; i < length; ++i)
            w[i] = 1.0f;
        return;
    }
    for (ULONG i = 0; i < overlap; ++i)
        w[i] = RaisedSine(i + 1, overlap);
    for (ULONG i = overlap; i + overlap < length; ++i)
        w[i] = 1.0f;
    // The fall starts after the rise even when the two would overlap. For overlap 4 and length 8,
    // k rises 1, 2, 3, 4 and falls 3, 2, 1, 0, so the squares of samples 4 apart add to 1.
    const ULONG fall = overlap > length - overlap ? overlap : length - overlap;
    ULONG d = length - fall;
    for (ULONG i = fall; i < length; ++i)
        w[i] = RaisedSine(--d, overlap);
}

VOID AnalyseHop(const float* input, float* history, const float* window, float* re, float* im, ULONG N, ULONG W,
                ULONG H)
{
    const ULONG O = W - H;
    memset(re, 0, N * sizeof(float));
    memcpy(re, history, O * sizeof(float));
    memcpy(re + O, input, H * sizeof(float));
    // Saved before the window is applied; otherwise the next frame would window these samples
    // twice.
    memcpy(history, re + H, O * sizeof(float));
    MultiplyVectors(re, window, re, W);
    ForwardRealFft(re, im, N);
}

VOID OverlapAddHop(const float* frame, float* tail, float* out, ULONG W, ULONG H)
{
    const ULONG O = W - H;
    for (ULONG i = 0; i < O; ++i)
        out[i] = frame[i] + tail[i];
    // Needs O <= H, as the unsigned H - O would wrap. The tail is replaced only after it was added
    // above.
    memcpy(out + O, frame + O, (H - O) * sizeof(float));
    memcpy(tail, frame + H, O * sizeof(float));
}

// The loops are plain so the compiler vectorises them; a result does not
// depend on how the elements are grouped.
VOID ScaleVector(const float* x, float a, float* out, ULONG n)
{
    for (ULONG i = 0; i < n; ++i)
        out[i] = a * x[i];
}

VOID MixVectors(const float* x, const float* y, float a, float b, float* out, ULONG n)
{
    for (ULONG i = 0; i < n; ++i)
        out[i] = a * x[i] + b * y[i];
}

VOID MultiplyAddVector(const float* x, const float* y, float a, float* out, ULONG n)
{
    for (ULONG i = 0; i < n; ++i)
        out[i] = a * x[i] + y[i];
}

VOID MultiplyVectors(const float* x, const float* y, float* out, ULONG n)
{
    for (ULONG i = 0; i < n; ++i)
        out[i] = x[i] * y[i];
}

VOID PowerSpectrum(const float* re, const float* im, float* out, ULONG n)
{
    for (ULONG i = 0; i < n; ++i)
        out[i] = re[i] * re[i] + im[i] * im[i];
}
