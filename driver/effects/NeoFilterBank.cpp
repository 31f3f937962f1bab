#include "NeoFilterBank.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr ULONG kFold = 2 * kNeoBands;    // 64: the kernel changes sign every 64 samples
constexpr ULONG kAnalysisOffset = 16;     // analysis kernel at n + 16, synthesis at n - 16

VOID Dct2By4(const NEO_TRANSFORM_TABLES& t, const double* x, double* y)
{
    for (ULONG j = 0; j < 4; ++j) {
        double s = 0;
        for (ULONG i = 0; i < 4; ++i)
            s += x[i] * t.Kernel4[j][i];
        y[j] = s;
    }
}

// Unnormalised DCT-II of n = 32, 16 or 8 points, split into two halves:
// even outputs from the sums, odd ones from the weighted differences.
VOID Dct2(const NEO_TRANSFORM_TABLES& t, const double* x, double* y, ULONG n)
{
    if (n == 4) {
        Dct2By4(t, x, y);
        return;
    }
    const double* factor = n == 32 ? t.Butterfly32 : (n == 16 ? t.Butterfly16 : t.Butterfly8);
    const ULONG h = n / 2;
    double g[16] = {}, d[16] = {}, G[16] = {}, H[17] = {};
    for (ULONG i = 0; i < h; ++i) {
        g[i] = x[i] + x[n - 1 - i];
        d[i] = (x[i] - x[n - 1 - i]) * factor[i];
    }
    Dct2(t, g, G, h);
    Dct2(t, d, H, h);
    H[h] = 0;
    for (ULONG k = 0; k < h; ++k) {
        y[2 * k] = G[k];
        y[2 * k + 1] = H[k] + H[k + 1];
    }
}

}  // namespace

VOID BuildNeoTransformTables(NEO_TRANSFORM_TABLES* t)
{
    for (ULONG n = 0; n < 32; ++n)
        t->PreTwiddle[n] = 1.0 / (2.0 * std::cos((2 * n + 1) * kPi / 128.0));
    for (ULONG m = 0; m < 16; ++m)
        t->Butterfly32[m] = 1.0 / (2.0 * std::cos((2 * m + 1) * kPi / 64.0));
    for (ULONG m = 0; m < 8; ++m)
        t->Butterfly16[m] = 1.0 / (2.0 * std::cos((2 * m + 1) * kPi / 32.0));
    for (ULONG m = 0; m < 4; ++m)
        t->Butterfly8[m] = 1.0 / (2.0 * std::cos((2 * m + 1) * kPi / 16.0));
    for (ULONG j = 0; j < 4; ++j)
        for (ULONG i = 0; i < 4; ++i)
            t->Kernel4[j][i] = std::cos(j * (2 * i + 1) * kPi / 8.0);
}

// DCT-IV through a DCT-II: with v[n] = x[n] / (2 cos((2n + 1) pi / 128)),
// y[k] = D[k] + D[k + 1] of the DCT-II D of v (D[32] = 0).
VOID NeoDct4(const NEO_TRANSFORM_TABLES& t, const double* x, double* y)
{
    double v[32], d[33];
    for (ULONG n = 0; n < 32; ++n)
        v[n] = x[n] * t.PreTwiddle[n];
    Dct2(t, v, d, 32);
    d[32] = 0;
    for (ULONG k = 0; k < 32; ++k)
        y[k] = d[k] + d[k + 1];
}

VOID NeoAnalyze(const NEO_TRANSFORM_TABLES& t, const double* history, double* bands)
{
    // Tap n weighs x[t - n], the newest sample being history[511]. The
    // kernel at n + 16 folds onto 64 partial sums (its sign changes every
    // 64 samples; the block signs are in the window).
    double partial[kFold] = {};
    for (ULONG n = 0; n < kNeoTaps; ++n) {
        const ULONG i = n % kFold;
        const double z = g_NeoWindow[n] * history[kNeoTaps - 1 - n];
        if (i + kAnalysisOffset < kFold)
            partial[i + kAnalysisOffset] += z;
        else
            partial[i + kAnalysisOffset - kFold] -= z;
    }
    double folded[kNeoBands];
    for (ULONG i = 0; i < kNeoBands; ++i)
        folded[i] = partial[i] - partial[kFold - 1 - i];
    NeoDct4(t, folded, bands);
}

VOID NeoSynthesize(const NEO_TRANSFORM_TABLES& t, const double* bands, NEO_SYNTHESIS_STATE* state, double gain,
                   float* out)
{
    double u[kNeoBands];
    NeoDct4(t, bands, u);
    // The 64 kernel values of one sign period from the 32 by symmetry.
    double period[kFold];
    for (ULONG r = 0; r < kNeoBands; ++r) {
        period[r] = u[r];
        period[kFold - 1 - r] = -u[r];
    }
    double* sum = state->Sum;
    for (ULONG n = 0; n < kNeoTaps; ++n) {
        const ULONG i = n % kFold;
        const double k = i >= kAnalysisOffset ? period[i - kAnalysisOffset] : -period[i + kFold - kAnalysisOffset];
        sum[n] += g_NeoWindow[n] * k;
    }
    for (ULONG i = 0; i < kNeoBands; ++i)
        out[i] = static_cast<float>(gain * sum[i]);
    memmove(sum, sum + kNeoBands, (kNeoTaps - kNeoBands) * sizeof(double));
    memset(sum + kNeoTaps - kNeoBands, 0, kNeoBands * sizeof(double));
}
