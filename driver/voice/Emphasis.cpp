/*
 * Two first-order filters that undo each other, apart from rounding, when both start from the same
 * carried value and each stream keeps its own.
 */
#include "Emphasis.h"

namespace {

constexpr float kEmphasis = 0.95f;

}  // namespace

VOID PreEmphasise(float* x, ULONG n, float* last)
{
    float previous = *last;
    for (ULONG i = 0; i < n; ++i) {
        // Saved before the overwrite, since the next step needs the unfiltered sample.
        const float raw = x[i];
        x[i] = raw - kEmphasis * previous;
        previous = raw;
    }
    *last = previous;
}

VOID DeEmphasise(float* x, ULONG n, float* last)
{
    float previous = *last;
    for (ULONG i = 0; i < n; ++i) {
        previous = x[i] + kEmphasis * previous;
        x[i] = previous;
    }
    *last = previous;
}
