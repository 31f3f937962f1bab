// Third-order Butterworth sections of the effect-node framework;
// tools/design_butterworth.py designs them (bilinear, pre-warped).
#include "ButterworthTables.h"

// Rows 0..3: Wn 1/2, 1/3, 1/4, 1/5 (resampling ratios 1..4).
const BUTTERWORTH_SECTION g_LowPassTable[kLowPassRows] = {
    {{0.166666667f, 0.5f, 0.5f, 0.166666667f}, {1.0f, 0.0f, 0.333333333f, 0.0f}},
    {{0.0638559245f, 0.191567774f, 0.191567774f, 0.0638559245f}, {1.0f, -0.965779713f, 0.582644166f, -0.106017057f}},
    {{0.0316893438f, 0.0950680315f, 0.0950680315f, 0.0316893438f}, {1.0f, -1.45902906f, 0.910369f, -0.197825187f}},
    {{0.018098933f, 0.054296799f, 0.054296799f, 0.018098933f}, {1.0f, -1.76004188f, 1.18289326f, -0.278059918f}},
};

// Rows 0..2: Wn 1/2, 1/3, 1/4 (split-band ratios 2..4).
const BUTTERWORTH_SECTION g_HighPassTable[kHighPassRows] = {
    {{0.166666667f, -0.5f, 0.5f, -0.166666667f}, {1.0f, 0.0f, 0.333333333f, 0.0f}},
    {{0.331805117f, -0.995415351f, 0.995415351f, -0.331805117f}, {1.0f, -0.965779713f, 0.582644166f, -0.106017057f}},
    {{0.445902906f, -1.33770872f, 1.33770872f, -0.445902906f}, {1.0f, -1.45902906f, 0.910369f, -0.197825187f}},
};
