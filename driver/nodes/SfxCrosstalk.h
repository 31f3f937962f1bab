// CSfxCrosstalk: the SFX engine's last stage. In the speaker branch a
// symmetric crosstalk filter pair (left out = direct * L + cross * R,
// right out = cross * L + direct * R) runs as two 256-tap filters on the
// sum and difference channels (taps direct + cross and direct - cross);
// in the headphone branch a one-tap pass-through delays both channels by
// 255 samples, the length of the filter's history.
#pragma once

#include "SfxFilterSetTable.h"

inline constexpr ULONG kSfxCrosstalkBlock = 512;
inline constexpr ULONG kSfxCrosstalkHistory = kSfxCrosstalkTaps - 1;

class CSfxCrosstalk {
public:
    CSfxCrosstalk() { SetPassThrough(); }

    // Spans 5, 10, 15, 20, 30 select their filter; any other value the
    // pass-through. Nothing happens for the current span; otherwise both
    // histories are zeroed.
    VOID SetSpan(LONG span);
    LONG Span() const { return m_Span; }
    ULONG TapCount() const { return m_TapCount; }
    // Up to 512 frames of both channels, in place.
    VOID Process(float* left, float* right, ULONG frames);
    VOID Clear();

private:
    VOID SetPassThrough();
    static VOID Run(const float* taps, ULONG count, const float* history, float* out, ULONG frames);

    LONG m_Span = -1;
    ULONG m_TapCount = 1;
    float m_SumTaps[kSfxCrosstalkTaps] = {};
    float m_DifferenceTaps[kSfxCrosstalkTaps] = {};
    // 255 earlier samples, then the block.
    float m_SumHistory[kSfxCrosstalkHistory + kSfxCrosstalkBlock] = {};
    float m_DifferenceHistory[kSfxCrosstalkHistory + kSfxCrosstalkBlock] = {};
};
