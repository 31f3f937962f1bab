/*
 * Fills window tables with raised-cosine shapes, whole or as separate rising and falling edges.
 */
#include "AnalysisWindow.h"

#include <cmath>

VOID MakeHannWindow(float* w, LONG n)
{
    for (LONG i = 0; i < n; ++i)
        w[i] = float(0.5 - 0.5 * std::cos(2.0 * M_PI * (i + 1) / (n + 1)));
}

VOID MakeSqrtHannWindow(float* w, LONG rise, LONG n)
{
    if (rise <= 0) {
        for (LONG i = 0; i < n; ++i)
            w[i] = 1.0f;
        return;
    }
    auto half = [rise](LONG d) { return float(std::sqrt((1.0 - std::cos(M_PI * d / rise)) / 2.0)); };
    for (LONG i = 0; i < rise && i < n; ++i)
        w[i] = half(i + 1);
    for (LONG i = rise; i < n - rise; ++i)
        w[i] = 1.0f;
    const LONG fallStart = rise > n - rise ? rise : n - rise;
    // With rise 2 and n 4 the rise is 0.707, 1 and the fall 0.707, 0, so squares two samples apart
    // sum to 1.
    for (LONG i = fallStart, d = n - fallStart - 1; i < n; ++i, --d)
        w[i] = half(d);
}
