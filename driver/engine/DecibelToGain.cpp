#include "DriverContext.h"

#include <cmath>

namespace {

LONG TableGain(LONG db)
{
    return static_cast<LONG>(1024.0 * std::pow(10.0, db / 20.0));
}

}  // namespace

LONG DecibelToGain(LONG gainDb)
{
    constexpr LONG kFloor = -100 * 65536;
    constexpr LONG kCeiling = 23 * 65536;
    if (gainDb < kFloor)
        return 0;
    if (gainDb >= kCeiling)
        return 14464;
    const LONG whole = gainDb >> 16;  // floor
    const LONG steps = (gainDb & 0xFFFF) >> 8;  // 1/256 dB
    const LONG low = TableGain(whole);
    const LONG high = TableGain(whole + 1);
    const LONG gain = low + ((high - low) * steps) / 256;
    if (gain < 0 || gain > 0x7FFF)
        return 0x7FFF;
    return gain;
}
