// Analysis and synthesis windows of the voice stages.
//
// MakeHannWindow(w, N): w[i] = 0.5 - 0.5 cos(2 pi (i+1) / (N+1)), i = 0..N-1
// (both ends non-zero).
// MakeSqrtHannWindow(w, V, N): a square-root Hann rise over the first V
// samples, 1.0 up to N - V - 1, and the mirrored fall ending at 0. Its
// square overlap-adds to 1 at a hop of N - V = V, so applying it before the
// transform and again after the inverse reconstructs the signal.
#pragma once

#include "nt/ntddk.h"

VOID MakeHannWindow(float* w, LONG n);
VOID MakeSqrtHannWindow(float* w, LONG rise, LONG n);
