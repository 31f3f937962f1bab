/*
 * Copies, adds and downmixes planar float channels. PlanarMix chooses by input count first: one or
 * two inputs are plain copies that ignore gain and nOut, and other counts go to the stereo downmix
 * or to a channel-by-channel copy. No state is kept between calls.
 */
#include "PlanarMix.h"

#include <cstring>

namespace {

VOID CopyChannel(float* dst, const float* src, ULONG frames)
{
    if (dst != src)
        memmove(dst, src, frames * sizeof(float));
}

}  // namespace

VOID PlanarMix(float* const* out, ULONG nOut, const float* const* in, ULONG nIn, ULONG frames, float gain)
{
    if (nIn == 1) {
        CopyChannel(out[0], in[0], frames);
    } else if (nIn == 2) {
        CopyChannel(out[0], in[0], frames);
        CopyChannel(out[1], in[1], frames);
    } else if (nOut == 2) {
        PlanarDownmixToStereo(out, in, nIn, frames, gain);
    } else {
        PlanarCopyChannels(out, nOut, in, nIn, frames);
    }
}

VOID PlanarDownmixToStereoPair(float* outL, float* outR, const float* const* in, ULONG nIn, ULONG frames,
                               float gain)
{
    if (nIn != 6 && nIn != 8)
        return;
    const float* fl = in[0];
    const float* fr = in[1];
    const float* c = in[2];
    const float* lfe = in[3];
    const float* bl = in[4];
    const float* br = in[5];
    for (ULONG i = 0; i < frames; ++i) {
        const float common = kDownmixCentreWeight * c[i] + lfe[i];
        // Both results stay in locals until the frame's inputs are all read, which is what makes
        // in-place use work. With all eight inputs at 1 and gain 2, l = 3.707 / 2 + 0.5 = 2.3535.
        float l = (fl[i] + common + bl[i]) / gain;
        float r = (fr[i] + common + br[i]) / gain;
        if (nIn == 8) {
            l += in[6][i] / gain;
            r += in[7][i] / gain;
        }
        outL[i] = l;
        outR[i] = r;
    }
}

VOID PlanarDownmixToStereo(float* const* out, const float* const* in, ULONG nIn, ULONG frames, float gain)
{
    PlanarDownmixToStereoPair(out[0], out[1], in, nIn, frames, gain);
}

VOID PlanarCopyChannels(float* const* out, ULONG nOut, const float* const* in, ULONG nIn, ULONG frames)
{
    // Channels go in ascending order, so an out[i] that shares memory with a later input
    // overwrites it before that input is copied.
    for (ULONG i = 0; i < nOut; ++i) {
        if (i < nIn)
            CopyChannel(out[i], in[i], frames);
        else
            memset(out[i], 0, frames * sizeof(float));
    }
}

VOID VectorAdd(const float* a, const float* b, float* out, ULONG n)
{
    for (ULONG i = 0; i < n; ++i)
        out[i] = a[i] + b[i];
}
