#include "RateConverter.h"

#include "dsp/Polyphase.h"

// Outermost pair first; they sum to 0.5, so each interpolated phase has
// unity gain at DC.
const float g_HalfBandTaps[kHalfBandPairs] = {
    -6.4598603e-6f, 4.392199e-5f,  -1.445552e-4f, 3.639992e-4f,  -7.8494835e-4f, 1.5226745e-3f,
    -2.7301414e-3f, 4.6033408e-3f, -7.3888344e-3f, 1.1398043e-2f, -1.703794e-2f,  2.48793e-2f,
    -3.5813034e-2f, 5.1432632e-2f, -7.509215e-2f,  0.115522794f,  -0.20492686f,   0.63415915f};

namespace {

constexpr LONG kHalfBandSpan = 2 * kHalfBandPairs - 1;  // 35

kx::dsp::PolyphaseTable Table(POLYPHASE_DIRECTION direction)
{
    if (direction == Polyphase44To48)
        return {&g_Polyphase44To48[0][0], static_cast<int>(kTaps44To48), static_cast<int>(kPhases44To48), 147};
    return {&g_Polyphase48To44[0][0], static_cast<int>(kTaps48To44), static_cast<int>(kPhases48To44), 160};
}

kx::dsp::PolyphaseCursor Cursor(POLYPHASE_POSITION position)
{
    return {static_cast<int32_t>(position.Position), static_cast<int32_t>(position.Phase)};
}

}  // namespace

VOID HalfBandUp(const float* x, ULONG inputs, float* y, BOOLEAN add)
{
    for (ULONG k = 0; k < inputs; ++k) {
        const LONG n = static_cast<LONG>(k);
        float even = 0.0f;
        for (LONG j = 0; j < static_cast<LONG>(kHalfBandPairs); ++j)
            even += g_HalfBandTaps[j] * (x[n - j] + x[n - kHalfBandSpan + j]);
        const float odd = x[n - 17];
        if (add) {
            y[2 * k] += even;
            y[2 * k + 1] += odd;
        } else {
            y[2 * k] = even;
            y[2 * k + 1] = odd;
        }
    }
}

VOID HalfBandDown(const float* x, ULONG outputs, float* y, BOOLEAN add)
{
    for (ULONG i = 0; i < outputs; ++i) {
        const LONG n = 2 * static_cast<LONG>(i);
        float sum = 0.0f;
        for (LONG j = 0; j < static_cast<LONG>(kHalfBandPairs); ++j)
            sum += g_HalfBandTaps[j] * (x[n - 2 * j] + x[n - 2 * kHalfBandSpan + 2 * j]);
        const float value = 0.5f * (x[n - kHalfBandSpan] + sum);
        if (add)
            y[i] += value;
        else
            y[i] = value;
    }
}

ULONG PolyphaseOutputCount(POLYPHASE_DIRECTION direction, POLYPHASE_POSITION position, ULONG frames)
{
    kx::dsp::PolyphaseCursor cursor = Cursor(position);
    return static_cast<ULONG>(kx::dsp::PolyphaseSkip(Table(direction), static_cast<int>(frames), &cursor));
}

ULONG PolyphaseConvert(POLYPHASE_DIRECTION direction, const float* left, const float* right, ULONG frames,
                       POLYPHASE_POSITION position, float* outLeft, float* outRight, ULONG capacity)
{
    kx::dsp::PolyphaseCursor cursor = Cursor(position);
    const float* src[2] = {left, right};
    float* dst[2] = {outLeft, outRight};
    int produced = 0;
    if (kx::dsp::PolyphaseResample(Table(direction), src, 2, static_cast<int>(frames), &cursor, dst,
                                   static_cast<int>(capacity), &produced) != kx::dsp::Status::Ok)
        return 0;
    return static_cast<ULONG>(produced);
}

ULONG PolyphaseAdvance(POLYPHASE_DIRECTION direction, POLYPHASE_POSITION* position, ULONG frames)
{
    kx::dsp::PolyphaseCursor cursor = Cursor(*position);
    const int outputs = kx::dsp::PolyphaseSkip(Table(direction), static_cast<int>(frames), &cursor);
    position->Position = cursor.position - static_cast<LONG>(frames);
    position->Phase = static_cast<ULONG>(cursor.phase);
    return static_cast<ULONG>(outputs);
}
