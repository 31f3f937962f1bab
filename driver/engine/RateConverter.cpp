#include "RateConverter.h"

// Outermost pair first; they sum to 0.5, so each interpolated phase has
// unity gain at DC.
const float g_HalfBandTaps[kHalfBandPairs] = {
    -6.4598603e-6f, 4.392199e-5f,  -1.445552e-4f, 3.639992e-4f,  -7.8494835e-4f, 1.5226745e-3f,
    -2.7301414e-3f, 4.6033408e-3f, -7.3888344e-3f, 1.1398043e-2f, -1.703794e-2f,  2.48793e-2f,
    -3.5813034e-2f, 5.1432632e-2f, -7.509215e-2f,  0.115522794f,  -0.20492686f,   0.63415915f};

namespace {

constexpr LONG kHalfBandSpan = 2 * kHalfBandPairs - 1;  // 35

struct PolyphaseShape {
    ULONG phases;  // L
    ULONG step;    // M
    ULONG taps;
    const float* table;
};

PolyphaseShape Shape(POLYPHASE_DIRECTION direction)
{
    if (direction == Polyphase44To48)
        return {kPhases44To48, 147, kTaps44To48, &g_Polyphase44To48[0][0]};
    return {kPhases48To44, 160, kTaps48To44, &g_Polyphase48To44[0][0]};
}

inline void Step(const PolyphaseShape& s, LONG* position, ULONG* phase)
{
    // step < 2 x phases: at most two wraps, no division per output.
    ULONG total = *phase + s.step;
    while (total >= s.phases) {
        total -= s.phases;
        ++*position;
    }
    *phase = total;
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
    const PolyphaseShape s = Shape(direction);
    ULONG count = 0;
    LONG p = position.Position;
    ULONG f = position.Phase;
    while (p < static_cast<LONG>(frames)) {
        ++count;
        Step(s, &p, &f);
    }
    return count;
}

ULONG PolyphaseConvert(POLYPHASE_DIRECTION direction, const float* x, ULONG frames, POLYPHASE_POSITION position,
                       float* out, ULONG capacity)
{
    const PolyphaseShape s = Shape(direction);
    ULONG count = 0;
    LONG p = position.Position;
    ULONG f = position.Phase;
    while (p < static_cast<LONG>(frames) && count < capacity) {
        const float* row = s.table + f * s.taps;
        const float* newest = x + p;
        // Four partial sums break the add chain (tap counts are multiples of 4).
        float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (ULONG t = 0; t < s.taps; t += 4)
            for (ULONG k = 0; k < 4; ++k)
                sum[k] += row[t + k] * newest[-static_cast<LONG>(t + k)];
        out[count++] = (sum[0] + sum[1]) + (sum[2] + sum[3]);
        Step(s, &p, &f);
    }
    return count;
}

VOID PolyphaseAdvance(POLYPHASE_DIRECTION direction, POLYPHASE_POSITION* position, ULONG frames)
{
    const PolyphaseShape s = Shape(direction);
    while (position->Position < static_cast<LONG>(frames))
        Step(s, &position->Position, &position->Phase);
    position->Position -= static_cast<LONG>(frames);
}
