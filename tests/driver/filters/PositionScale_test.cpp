#include "PositionScale.h"

#include <gtest/gtest.h>

namespace {

// The plain product in 128 bits, truncated toward zero as the driver's
// division is.
LONGLONG Reference(LONGLONG position, ULONG numerator, ULONG denominator)
{
    return static_cast<LONGLONG>(static_cast<__int128>(position) * numerator / denominator);
}

TEST(PositionScale, MatchesTheWideProductWhereTheSixtyFourBitOneOverflows)
{
    struct Case {
        LONGLONG position;
        ULONG numerator;
        ULONG denominator;
    };
    const Case cases[] = {
        {192000, 10000000, 192000},             // one second of mono 8-bit
        {0, 10000000, 48000},
        {1, 2500000, 44100},                    // less than one tick
        {LONGLONG(1) << 40, 10000000, 4608000},  // 66 hours of 8-channel 24-bit 192 kHz
        {281474976645120, 10000000, 192000},    // a byte position the 64-bit product overflowed at
        {52776558067712, 1250000, 48000},
        {-1234567890123, 10000000, 176400},     // before the start: toward zero
        {0x7FFFFFFFFFFFll, 10000000, 0xFFFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScalePosition(c.position, c.numerator, c.denominator),
                  Reference(c.position, c.numerator, c.denominator))
            << c.position << " * " << c.numerator << " / " << c.denominator;
}

}  // namespace
