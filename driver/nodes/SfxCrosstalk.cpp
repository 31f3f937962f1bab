/*
 * Runs a stereo block through two FIR filters, one on its sum and one on its difference, and
 * recombines the results in place. SetSpan chooses the taps; Process appends the block to 255
 * retained samples, filters, then shifts the histories for the next call, so blocks must arrive in
 * playing order.
 */
#include "SfxCrosstalk.h"

#include "dsp/Vector.h"

#include <cstring>

VOID CSfxCrosstalk::SetPassThrough()
{
    m_TapCount = 1;
    m_SumTaps[0] = m_DifferenceTaps[0] = 1.0f;
}

VOID CSfxCrosstalk::SetSpan(LONG span)
{
    if (span == m_Span)
        return;
    m_Span = span;
    const SFX_CROSSTALK_ROW* row = FindSfxCrosstalk(span);
    if (row) {
        m_TapCount = kSfxCrosstalkTaps;
        for (ULONG i = 0; i < kSfxCrosstalkTaps; ++i) {
            // (D + C)(L + R) / 2 + (D - C)(L - R) / 2 = D L + C R, so two convolutions do the work
            // of four.
            m_SumTaps[i] = row->Direct[i] + row->Cross[i];
            m_DifferenceTaps[i] = row->Direct[i] - row->Cross[i];
        }
    } else {
        SetPassThrough();
    }
    Clear();
}

VOID CSfxCrosstalk::Clear()
{
    memset(m_SumHistory, 0, sizeof(m_SumHistory));
    memset(m_DifferenceHistory, 0, sizeof(m_DifferenceHistory));
}

// out[i] = sum(c < count) taps[c] x history[count - 1 + i - c]: with 256
// taps the filter itself, with one tap the input 255 samples earlier.
VOID CSfxCrosstalk::Run(const float* taps, ULONG count, const float* history, float* out, ULONG frames)
{
    kx::dsp::Zero(out, static_cast<int>(frames));
    for (ULONG c = 0; c < count; ++c)
        kx::dsp::AddProductConst(history + count - 1 - c, taps[c], out, static_cast<int>(frames));
}

VOID CSfxCrosstalk::Process(float* left, float* right, ULONG frames)
{
    if (frames > kSfxCrosstalkBlock)
        frames = kSfxCrosstalkBlock;
    float* sum = m_SumHistory + kSfxCrosstalkHistory;
    float* difference = m_DifferenceHistory + kSfxCrosstalkHistory;
    // Both inputs must be consumed in full here, because Run then uses left and right as its
    // output buffers.
    for (ULONG i = 0; i < frames; ++i) {
        sum[i] = left[i] + right[i];
        difference[i] = left[i] - right[i];
    }
    Run(m_SumTaps, m_TapCount, m_SumHistory, left, frames);
    Run(m_DifferenceTaps, m_TapCount, m_DifferenceHistory, right, frames);
    for (ULONG i = 0; i < frames; ++i) {
        const float s = left[i], d = right[i];
        left[i] = 0.5f * (s + d);
        right[i] = 0.5f * (s - d);
    }
    // The newest 255 samples move to the front; with fewer than 255 frames source and target
    // overlap, hence memmove.
    memmove(m_SumHistory, m_SumHistory + frames, kSfxCrosstalkHistory * sizeof(float));
    memmove(m_DifferenceHistory, m_DifferenceHistory + frames, kSfxCrosstalkHistory * sizeof(float));
}
