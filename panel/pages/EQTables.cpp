#include "pages/EQTables.h"

#include <cmath>

int MatchEQPreset(const EQGains& gains)
{
    for (int preset = 0; preset < kEQUserDefined; ++preset) {
        bool match = true;
        for (size_t band = 0; band < kEQBandCount && match; ++band) {
            const float difference = std::fabs(gains[band] - EQPresetTable[preset][band]);
            match = static_cast<double>(difference) <= 0.05;
        }
        if (match)
            return preset;
    }
    return kEQUserDefined;
}
