#include "PowerOfBase.h"

#include <cmath>

namespace {

constexpr int kFractionSteps = 200;

// 10^(i/200) for i = 0 .. 199, built once.
struct DecadeTable {
    FLOAT value[kFractionSteps];
    DecadeTable()
    {
        for (int i = 0; i < kFractionSteps; ++i)
            value[i] = static_cast<FLOAT>(std::pow(10.0, static_cast<double>(i) / kFractionSteps));
    }
};

const DecadeTable& Decade()
{
    static const DecadeTable table;
    return table;
}

constexpr FLOAT kPowersOfTwo[16] = {1,   2,   4,    8,    16,   32,   64,    128,
                                    256, 512, 1024, 2048, 4096, 8192, 16384, 32768};

// Beyond this many decades a float has overflowed or flushed to zero anyway.
constexpr int kMaxDecades = 64;

}  // namespace

FLOAT PowerOfBase(FLOAT base, FLOAT exponent)
{
    if (base == 2.0f) {
        long n = std::lround(exponent);  // half away from zero
        if (n >= 0 && n < 16)
            return kPowersOfTwo[n];
        return std::ldexp(1.0f, static_cast<int>(n < -200 ? -200 : n > 200 ? 200 : n));
    }
    if (base != 10.0f)
        return 0.0f;
    if (!std::isfinite(exponent))
        return exponent > 0 ? HUGE_VALF : 0.0f;

    // Split into a whole number of decades and a fraction in [0, 1); a
    // fraction that rounds up to a whole decade carries into the integer part.
    float whole = std::floor(exponent);
    int step = static_cast<int>(std::lround((exponent - whole) * kFractionSteps));
    if (step >= kFractionSteps) {
        step = 0;
        whole += 1.0f;
    }
    FLOAT value = Decade().value[step];
    int decades = whole > kMaxDecades ? kMaxDecades : whole < -kMaxDecades ? -kMaxDecades : static_cast<int>(whole);
    for (; decades > 0; --decades)
        value *= 10.0f;
    for (; decades < 0; ++decades)
        value /= 10.0f;
    return value;
}
