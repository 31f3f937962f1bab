// Pre-emphasis y[i] = x[i] - 0.95 x[i-1] and its inverse, the de-emphasis
// y[i] = x[i] + 0.95 y[i-1], in place over a hop; *last carries the
// previous raw input (pre-emphasis) or output (de-emphasis) across hops.
#pragma once

#include "nt/ntddk.h"

VOID PreEmphasise(float* x, ULONG n, float* last);
VOID DeEmphasise(float* x, ULONG n, float* last);
