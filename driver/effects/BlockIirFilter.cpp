/*
 * Filters one block sample by sample, using the coefficients, history and buffers its descriptor
 * points to. The caller owns the state and must pass it back unchanged for the next block, or the
 * signal breaks at the boundary.
 */
#include "BlockIirFilter.h"

const float g_SurroundOutputHighPass[6] = {0.996081f, -1.99216f, 0.996081f, 1.0f, -1.99214f, 0.992177f};
const float g_CenterDetectorLowPass[6] = {0.1255404f, 0.2510808f, 0.1255404f, 1.0f, -0.8134709f, 0.3214473f};
const float g_CenterDetectorHighPass[6] = {0.9701664f, -1.940333f, 0.9701664f, 1.0f, -1.962395f, 0.9632069f};
const float g_HarmonizerBandLowPass[6] = {0.002110524f, 0.004221049f, 0.002110524f, 1.0f, -1.874732f, 0.883272f};
const float g_HarmonizerBandHighPass[6] = {0.9793252f, -1.95865f, 0.9793252f, 1.0f, -1.981228f, 0.981433f};
const float g_DiffusionLoopLowPass[6] = {0.125318f, 0.250636f, 0.125318f, 1.0f, -0.779971f, 0.281242f};

VOID BlockIirFilter(const BLOCK_IIR_FILTER& f)
{
    const ULONG N = f.Order;
    if (!f.Input || !f.Coefficients || !f.State || !f.Output || N == 0 || N > kBlockIirMaxOrder ||
        f.Length > kBlockIirMaxLength)
        return;
    const float* b = f.Coefficients;
    const float* a = f.Coefficients + N + 1;
    double* xs = f.State;      // x[n-1] .. x[n-N]
    double* ys = f.State + N;  // y[n-1] .. y[n-N]
    for (ULONG n = 0; n < f.Length; ++n) {
        // Read before the output is written, which lets both share a buffer.
        const float x = f.Input[n];
        double y = static_cast<double>(b[0]) * x;
        for (ULONG k = 1; k <= N; ++k)
            y += static_cast<double>(b[k]) * xs[k - 1] - static_cast<double>(a[k]) * ys[k - 1];
        // Shifts from the oldest value down, so none is overwritten before it moves. For N = 1 the
        // loop does not run.
        for (ULONG k = N - 1; k > 0; --k) {
            xs[k] = xs[k - 1];
            ys[k] = ys[k - 1];
        }
        xs[0] = x;
        ys[0] = y;
        f.Output[n] = static_cast<float>(y);
    }
}
