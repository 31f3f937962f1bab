#include "LoudnessFilters.h"

namespace {

struct DESIGN_BIQUAD {
    double B[3];
    double A[3];
};

// At 48 kHz: the K-weighting of ITU-R BS.1770 and the 1/2/4 kHz splitters.
const DESIGN_BIQUAD kDesigns[LoudnessFilterCount] = {
    {{1.5351249, -2.6916962, 1.1983929}, {1.0, -1.6906593, 0.73248076}},
    {{1.0, -2.0, 1.0}, {1.0, -1.9900475, 0.99007225}},
    {{0.0039161267, 0.007832253, 0.0039161267}, {1.0, -1.8153411, 0.8310056}},
    {{0.0144014405, 0.028802881, 0.0144014405}, {1.0, -1.6329932, 0.6905989}},
    {{0.049489956, 0.09897991, 0.049489956}, {1.0, -1.2796324, 0.47759226}},
    {{0.91158664, -1.8231733, 0.91158664}, {1.0, -1.8153411, 0.8310056}},
    {{0.83089805, -1.6617961, 0.83089805}, {1.0, -1.6329932, 0.6905989}},
    {{0.68930614, -1.3786123, 0.68930614}, {1.0, -1.2796324, 0.47759226}},
};

// A quadratic in z^-1 through the inverse bilinear transform at the design
// rate (z^-1 = (1 - u) / (1 + u), u = s / (2 x 48000)) and back at the new
// rate (u = c (1 - z^-1) / (1 + z^-1), c = rate / 48000), times (1 + z^-1)^2.
VOID Remap(const double* p, double c, double* q)
{
    const double n0 = p[0] + p[1] + p[2];  // the analog quadratic in u: n0 + n1 u + n2 u^2
    const double n1 = 2.0 * (p[0] - p[2]);
    const double n2 = p[0] - p[1] + p[2];
    q[0] = n0 + n1 * c + n2 * c * c;
    q[1] = 2.0 * n0 - 2.0 * n2 * c * c;
    q[2] = n0 - n1 * c + n2 * c * c;
}

}  // namespace

LOUDNESS_BIQUAD LoudnessBiquad(LOUDNESS_FILTER filter, ULONG rate)
{
    const DESIGN_BIQUAD& d = kDesigns[static_cast<ULONG>(filter) < LoudnessFilterCount ? static_cast<ULONG>(filter) : 0u];
    LOUDNESS_BIQUAD out = {};
    if (rate == kLoudnessDesignRate || rate == 0) {
        for (ULONG k = 0; k < 3; ++k) {
            out.B[k] = static_cast<float>(d.B[k]);
            out.A[k] = static_cast<float>(d.A[k]);
        }
        return out;
    }
    const double c = static_cast<double>(rate) / kLoudnessDesignRate;
    double b[3], a[3];
    Remap(d.B, c, b);
    Remap(d.A, c, a);
    for (ULONG k = 0; k < 3; ++k) {
        out.B[k] = static_cast<float>(b[k] / a[0]);
        out.A[k] = static_cast<float>(a[k] / a[0]);
    }
    return out;
}
