// The bass harmonizer's fourth-order low-pass as two second-order sections:
// tools/design_virtualiser_tables.py designs it (a Butterworth low-pass;
// why not the direct form is told there). Generated: do not edit.
#include "BlockIirFilter.h"

const float g_HarmonizerLowPassSections[2][6] = {
    {0.000152238667f, 0.000304477335f, 0.000152238667f, 1.0f, -1.95431417f, 0.95492312f},
    {0.000154275523f, 0.000308551046f, 0.000154275523f, 1.0f, -1.98046163f, 0.981078733f},
};
